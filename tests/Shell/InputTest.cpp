// InputTest.cpp: the shortcut table, the key table against ImGui's keyboard capture, clicks,
// wheel steps, text input, focus loss, the pen and the frame's handling of stored input, in a
// window without GL.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "HeadlessWindow.h"
#include "InputState.h"
#include "Items/CameraItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "ShortcutTable.h"
#include "Tools/DeraroTool.h"
#include "Tools/ToolManager.h"
#include "Viewport.h"
#include "ViewportRegion.h"

namespace Plastivox::Test {
namespace {

// Sends key, mouse, wheel, text, focus and pen events to a window without GL and checks what
// becomes of them frame by frame. Send delivers an event at once and Frame then consumes what was
// stored, so where a test looks matters: before the frame it sees the stored input, after it the
// effect. The last key press, the pen state, the active tool and the change queue are globals that
// outlive a window, which is why some tests reset them. The shortcut table is checked first, with
// no window at all.
TEST(ShortcutTableTest, Keys) {
    struct Case {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool DuringTextInput;
        Shortcut Expected;
    };
    // The cases fix what an extra modifier does: Shift added to Ctrl+Z still undoes and Ctrl added
    // to F still frames everything, while Z and Y without Ctrl do nothing.
    const Case cases[] = {
        {"CtrlZ", Qt::Key_Z, Qt::ControlModifier, false, Shortcut::Undo},
        {"CtrlShiftZ", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false, Shortcut::Undo},
        {"CtrlY", Qt::Key_Y, Qt::ControlModifier, false, Shortcut::Redo},
        {"F", Qt::Key_F, Qt::NoModifier, false, Shortcut::FrameAll},
        {"ShiftF", Qt::Key_F, Qt::ShiftModifier, false, Shortcut::FrameSelection},
        {"CtrlF", Qt::Key_F, Qt::ControlModifier, false, Shortcut::FrameAll},
        {"PlainZ", Qt::Key_Z, Qt::NoModifier, false, Shortcut::None},
        {"PlainY", Qt::Key_Y, Qt::NoModifier, false, Shortcut::None},
        {"FTypedIntoAField", Qt::Key_F, Qt::NoModifier, true, Shortcut::None},
        {"Q", Qt::Key_Q, Qt::NoModifier, false, Shortcut::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QKeyEvent press{QEvent::KeyPress, c.Key, c.Modifiers};
        EXPECT_EQ(ShortcutTable::Find(press, c.DuringTextInput), c.Expected);
    }
}

using InputTest = HeadlessWindowTest;

TEST_F(InputTest, KeysAreStoredUnlessMappedAndCapturedByImGui) {
    struct Case {
        const char* Name;
        int Key;
        bool Mapped;
    };
    // Mapped is written out by hand and not read from the window, so a change to the key table has
    // to be repeated here.
    const Case cases[] = {{"Z", Qt::Key_Z, true},         {"Control", Qt::Key_Control, true},
                          {"Return", Qt::Key_Return, true}, {"Tab", Qt::Key_Tab, true},
                          {"Space", Qt::Key_Space, true},   {"A", Qt::Key_A, true},
                          {"F", Qt::Key_F, false},          {"Q", Qt::Key_Q, false},
                          {"S", Qt::Key_S, false},          {"F5", Qt::Key_F5, false}};
    for (const bool captured : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string{c.Name} + (captured ? " captured" : " free"));
            // The frame drops the key stored by the case before. It has to run before the capture
            // flag is set, because ImGui works that flag out anew in each new frame.
            Frame();
            IO().WantCaptureKeyboard = captured;
            QKeyEvent press{QEvent::KeyPress, c.Key, Qt::NoModifier};
            QKeyEvent release{QEvent::KeyRelease, c.Key, Qt::NoModifier};
            Send(press);
            Send(release);
            // Only both conditions together hold a key back. With capture on, Z is mapped and goes
            // to ImGui alone, while F is not mapped and is still stored.
            const bool stored = !(c.Mapped && captured);
            EXPECT_EQ(LastKeyPress.has_value(), stored);
            EXPECT_EQ(LastKeyRelease.has_value(), stored);
            if (stored) {
                EXPECT_EQ(LastKeyPress->key(), c.Key);
            }
        }
    }
}

TEST_F(InputTest, AStoredKeyLivesOneFrame) {
    Frame();
    QKeyEvent first{QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier};
    QKeyEvent second{QEvent::KeyPress, Qt::Key_W, Qt::NoModifier};
    // No frame runs between the two presses, so they compete for the single stored slot.
    Send(first);
    Send(second);
    ASSERT_TRUE(LastKeyPress.has_value());
    EXPECT_EQ(LastKeyPress->key(), Qt::Key_W) << "the last press replaces the earlier one";
    Frame();
    EXPECT_FALSE(LastKeyPress.has_value());
}

TEST_F(InputTest, PressAndReleaseBetweenFramesMakeOneClick) {
    Frame();
    QMouseEvent press{QEvent::MouseButtonPress, QPointF{400, 300}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier};
    QMouseEvent release{QEvent::MouseButtonRelease, QPointF{400, 300}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier};
    Send(press);
    Send(release);
    // Both events came before this frame, so the button is already up in reality. The press must
    // still show as a click here, and the release is held over to the next frame; otherwise a
    // quick click would be lost.
    Frame();
    EXPECT_TRUE(ImGui::IsMouseClicked(0));
    EXPECT_EQ(IO().MousePos.x, 400.0f);
    Frame();
    EXPECT_FALSE(ImGui::IsMouseClicked(0));
    EXPECT_TRUE(ImGui::IsMouseReleased(0));
    EXPECT_FALSE(ImGui::IsMouseDown(0));
}

TEST_F(InputTest, WheelNotchesAccumulate) {
    Frame();
    QWheelEvent notch{QPointF{10, 10}, QPointF{10, 10}, QPoint{}, QPoint{0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false};
    Send(notch);
    Send(notch);
    // Two notches of 120 units give 2.0. The value is read before the frame, since ImGui clears
    // the wheel when a frame ends.
    EXPECT_FLOAT_EQ(IO().MouseWheel, 2.0f);
    Frame();
    QWheelEvent fine{QPointF{10, 10}, QPointF{10, 10}, QPoint{}, QPoint{60, 60}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false};
    Send(fine);
    // 60 of 120 units make half a notch, here on both axes.
    EXPECT_FLOAT_EQ(IO().MouseWheel, 0.5f);
    EXPECT_FLOAT_EQ(IO().MouseWheelH, 0.5f);
}

TEST_F(InputTest, TextReachesImGuiOnlyDuringTextInputAndItsLetterFramesNothing) {
    // Gives F something to frame, so the orbit distance can show whether the shortcut ran.
    Registry::AddItem(new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f}), false);
    Frame();
    QKeyEvent f{QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, "f"};
    Send(f);
    EXPECT_EQ(IO().InputQueueCharacters.Size, 0);
    // This frame uses up the first F, which was pressed outside text input, so it cannot disturb
    // the distance set below.
    Frame();
    // An active text field asks for text input in the next frame.
    GImGui->WantTextInputNextFrame = 1;
    Frame();
    ASSERT_TRUE(Window->TextInputActive());
    // A known value that framing the null would change.
    Window->CurrentViewport()->mOrbitDistance = 12.5f;
    Send(f);
    EXPECT_EQ(IO().InputQueueCharacters.Size, 1);
    EXPECT_TRUE(LastKeyPress.has_value());
    // The press remembers whether text was being typed when it arrived. The frame handles it later
    // and must go by that moment, as the stored key alone looks like an ordinary F.
    EXPECT_TRUE(LastKeyPressDuringTextInput);
    Frame();
    EXPECT_EQ(Window->CurrentViewport()->mOrbitDistance, 12.5f) << "the f went into the field";
    // Outside text input the same press frames the null.
    QKeyEvent again{QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, "f"};
    GImGui->WantTextInputNextFrame = 0;
    Frame();
    ASSERT_FALSE(Window->TextInputActive());
    Send(again);
    Frame();
    EXPECT_NE(Window->CurrentViewport()->mOrbitDistance, 12.5f);
}

TEST_F(InputTest, FocusLossReleasesKeysModifiersButtonsAndAlt) {
    Frame();
    QKeyEvent shift{QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier};
    QKeyEvent tab{QEvent::KeyPress, Qt::Key_Tab, Qt::ShiftModifier};
    QMouseEvent press{QEvent::MouseButtonPress, QPointF{400, 300}, Qt::RightButton, Qt::RightButton, Qt::NoModifier};
    // Shift, Tab and the right button go down and no release follows, as happens when another
    // window takes the focus while they are held.
    Send(shift);
    Send(tab);
    Send(press);
    AltNavigation = true;
    QFocusEvent out{QEvent::FocusOut};
    Send(out);
    // Alt navigation and the stored key are cleared by the event itself; ImGui's keys and buttons
    // are looked at after a frame.
    EXPECT_FALSE(AltNavigation);
    EXPECT_FALSE(LastKeyPress.has_value());
    Frame();
    EXPECT_FALSE(IO().KeyShift);
    EXPECT_FALSE(IO().KeysDown[ImGuiKey_Tab]);
    EXPECT_FALSE(ImGui::IsMouseDown(1));
}

TEST_F(InputTest, PenSequences) {
    // Earlier tests may have left these globals set.
    PenInProximity = PenDown = false;
    PenPressure = 0.0f;
    EXPECT_FLOAT_EQ(BrushPressure(), 1.0f) << "a mouse presses fully";
    // Qt sends proximity to the application object; the filter hands it to the window.
    QTabletEvent enter{QEvent::TabletEnterProximity, QPointF{}, QPointF{}, QTabletEvent::Stylus, QTabletEvent::Pen,
                       0.0, 0, 0, 0.0, 0.0, 0, Qt::NoModifier, 1, Qt::NoButton, Qt::NoButton};
    QCoreApplication::sendEvent(Application.get(), &enter);
    EXPECT_TRUE(PenInProximity);
    QMouseEvent press{QEvent::MouseButtonPress, QPointF{400, 300}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier};
    // With the pen in proximity, a mouse press counts as the pen touching down.
    Send(press);
    EXPECT_TRUE(PenDown);
    const auto tablet = [](QEvent::Type type, double pressure) {
        return QTabletEvent{type, QPointF{400, 300}, QPointF{400, 300}, QTabletEvent::Stylus, QTabletEvent::Pen,
                            pressure, 0, 0, 0.0, 0.0, 0, Qt::NoModifier, 1, Qt::LeftButton, Qt::LeftButton};
    };
    QTabletEvent tabletPress = tablet(QEvent::TabletPress, 0.7);
    // The pen is already down, so the 0.7 of this press is not taken over; the first pressure
    // comes from the move that follows.
    Send(tabletPress);
    EXPECT_FLOAT_EQ(PenPressure, 0.0f) << "the mouse press put the pen down first";
    QTabletEvent move = tablet(QEvent::TabletMove, 0.4);
    Send(move);
    EXPECT_FLOAT_EQ(PenPressure, 0.4f);
    QTabletEvent zero = tablet(QEvent::TabletMove, 0.0);
    Send(zero);
    EXPECT_FLOAT_EQ(PenPressure, 0.4f) << "zero pressure keeps the stored one";
    EXPECT_FLOAT_EQ(BrushPressure(), 0.4f);
    QTabletEvent leave{QEvent::TabletLeaveProximity, QPointF{}, QPointF{}, QTabletEvent::Stylus, QTabletEvent::Pen,
                       0.0, 0, 0, 0.0, 0.0, 0, Qt::NoModifier, 1, Qt::NoButton, Qt::NoButton};
    QCoreApplication::sendEvent(Application.get(), &leave);
    EXPECT_FALSE(PenInProximity);
    EXPECT_TRUE(PenDown) << "leaving proximity does not lift the pen";
    // The stored 0.4 is still there and the pen still counts as down, yet out of proximity the
    // brush goes back to full pressure.
    EXPECT_FLOAT_EQ(BrushPressure(), 1.0f);
    QTabletEvent tabletRelease = tablet(QEvent::TabletRelease, 0.0);
    Send(tabletRelease);
    EXPECT_FALSE(PenDown);
    // Now the pen is up, so unlike the press above this one does store its pressure.
    QTabletEvent freshPress = tablet(QEvent::TabletPress, 0.9);
    Send(freshPress);
    EXPECT_TRUE(PenDown);
    EXPECT_FLOAT_EQ(PenPressure, 0.9f) << "a tablet press works without proximity";
    PenInProximity = PenDown = false;
}

TEST_F(InputTest, AnIdleFrameProcessesNothing) {
    Frame();
    // Without this the frame below would have a reason to process and the test would say nothing
    // about idle ones.
    ASSERT_FALSE(SceneChanged);
    // Queued without raising SceneChanged: an idle frame must not run the processing.
    SceneItem* camera = Window->CurrentViewport()->mCamera;
    Registry::ChangeQueue.insert(camera->Id);
    const std::uint64_t frames = Window->FrameCount();
    Frame();
    // The counter shows that the frame ran, so the id still waiting in the queue was passed over
    // and not merely never reached.
    EXPECT_EQ(Window->FrameCount(), frames + 1);
    EXPECT_EQ(Registry::ChangeQueue.count(camera->Id), 1u);
    // The queue is global and would carry the id into a later test.
    Registry::ChangeQueue.clear();
}

TEST_F(InputTest, TheDeraroToolboxIsBegunOnlyUnderTheDeraroTool) {
    // The menu bar takes its height in the first frame; the viewport follows in the second.
    Frame();
    Frame();
    // ImGui keeps a window findable once it has been begun, so its absence has to be checked
    // before the tool is made active.
    EXPECT_EQ(ImGui::FindWindowByName("Deraro Toolbox"), nullptr);
    EXPECT_NE(ImGui::FindWindowByName("Outliner"), nullptr);
    for (const auto& [id, tool] : ToolMap)
        if (dynamic_cast<DeraroTool*>(tool)) {
            ActiveToolId = id;  // as if activated, without the layer set-up
            Frame();
            EXPECT_NE(ImGui::FindWindowByName("Deraro Toolbox"), nullptr);
            // The active tool is global as well, so the default is put back.
            ActiveToolId = DefaultToolId;
        }
}

TEST_F(InputTest, EventsBeforeTheInterfaceExistAreIgnored) {
    // The fixture's window goes first, and the new one is never initialised, so events reach it
    // while it has no interface. Send cannot be used here because it targets the fixture's window.
    Window.reset();
    AppWindow fresh;
    QKeyEvent press{QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier};
    QMouseEvent click{QEvent::MouseButtonPress, QPointF{1, 1}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier};
    // A press left from an earlier test would look like one stored by the new window.
    LastKeyPress.reset();
    QCoreApplication::sendEvent(&fresh, &press);
    QCoreApplication::sendEvent(&fresh, &click);
    EXPECT_FALSE(LastKeyPress.has_value());
}

}  // namespace
}  // namespace Plastivox::Test
