// AppWindowInput.cpp: the input handlers of AppWindow. They only record: ImGui's input state,
// the stored key events and the pen state; the next frame reacts.
#include "AppWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include "InputState.h"
#include "ViewportRegion.h"

namespace Plastivox {

namespace {

// The results are ImGui's mouse button indices; side buttons and the rest give -1, which the press
// and release handlers pass on unchanged.
int ImGuiButtonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return 0;
        case Qt::RightButton: return 1;
        case Qt::MiddleButton: return 2;
        default: return -1;
    }
}

// toPoint() rounds to the nearest whole pixel, so (10.6, 4.2) becomes (11, 4).
Vector2 PositionOf(const QMouseEvent& event) {
    const QPoint point = event.windowPos().toPoint();
    return Vector2{float(point.x()), float(point.y())};
}

}  // namespace

bool AppWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TabletEnterProximity: PenInProximity = true; return true;
        case QEvent::TabletLeaveProximity: PenInProximity = false; return true;
        // Other types must reach the base class, whose event() dispatches to the handlers below.
        default: return QOpenGLWindow::event(event);
    }
}

void AppWindow::mousePressEvent(QMouseEvent* event) {
    // Events that arrive before the interface exists have nothing to reach.
    if (!mInitialized || mTornDown) return;
    // A press made while the pen is near counts as pen contact. PenPressure stays as it was, since
    // a mouse event carries none.
    if (PenInProximity && !PenDown) PenDown = true;
    mImGuiContext.HandleMousePress(PositionOf(*event), ImGuiButtonOf(event->button()));
}

void AppWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!mInitialized || mTornDown) return;
    if (PenInProximity && PenDown) PenDown = false;
    mImGuiContext.HandleMouseRelease(PositionOf(*event), ImGuiButtonOf(event->button()));
}

void AppWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!mInitialized || mTornDown) return;
    mImGuiContext.HandleMouseMove(PositionOf(*event));
}

void AppWindow::wheelEvent(QWheelEvent* event) {
    if (!mInitialized || mTornDown) return;
    const QPointF position = event->position();
    const QPoint delta = event->angleDelta();
    // Casting to int drops the fraction (10.6 gives 10). Qt reports 120 units for one notch of a
    // usual wheel, so a notch scrolls by 1.0 and a finer step of 60 by 0.5.
    mImGuiContext.HandleMouseScroll(Vector2{float(int(position.x())), float(int(position.y()))},
                                    Vector2{float(delta.x()) / 120.0f, float(delta.y()) / 120.0f});
}

void AppWindow::keyPressEvent(QKeyEvent* event) {
    if (!mInitialized || mTornDown) return;
    // The UTF-8 bytes are a temporary that lives only until this call returns.
    if (mTextInputActive) mImGuiContext.HandleTextInput(event->text().toUtf8().constData());
    if (!mImGuiContext.HandleKeyPress(event->key(), int(event->modifiers()))) {
        // Only a press for which HandleKeyPress returns false is stored. One slot holds it, so a
        // second such press before the slot is read replaces the first.
        LastKeyPress.emplace(*event);
        // Saved with the press because mTextInputActive may have changed by the time the press is
        // read.
        LastKeyPressDuringTextInput = mTextInputActive;
    }
}

void AppWindow::keyReleaseEvent(QKeyEvent* event) {
    if (!mInitialized || mTornDown) return;
    if (!mImGuiContext.HandleKeyRelease(event->key(), int(event->modifiers()))) LastKeyRelease.emplace(*event);
}

void AppWindow::tabletEvent(QTabletEvent* event) {
    switch (event->type()) {
        case QEvent::TabletPress:
            // When contact is already recorded, a further press leaves the pressure alone.
            if (!PenDown) {
                PenDown = true;
                PenPressure = float(event->pressure());
            }
            break;
        case QEvent::TabletMove:
            // A move with zero pressure keeps the last positive value: 0.6 followed by 0.0 leaves
            // 0.6.
            if (PenDown && float(event->pressure()) > 0.0f) PenPressure = float(event->pressure());
            break;
        case QEvent::TabletRelease:
            if (PenDown) PenDown = false;
            break;
        // Returns before ignore(), so the accepted flag of other event types is left alone.
        default: return;
    }
    // Left unaccepted, Qt makes the matching mouse events, which drive ImGui and the region.
    event->ignore();
}

void AppWindow::focusOutEvent(QFocusEvent* event) {
    // Keys released while another window has the keyboard never arrive here: forget them all.
    if (mInitialized && !mTornDown) mImGuiContext.ClearInput();
    // Outside the check above, so pending key events are dropped even when the interface is not
    // running.
    LastKeyPress.reset();
    LastKeyRelease.reset();
    AltNavigation = false;
    QOpenGLWindow::focusOutEvent(event);
}

}  // namespace Plastivox
