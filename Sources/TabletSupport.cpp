/*
 * Filters the application object's events and re-sends pen proximity to the window. mInstalled
 * lets Uninstall run early and again from the destructor, removing the filter once.
 */
#include "TabletSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace Plastivox {

TabletSupport::TabletSupport(QWindow* window) : mWindow{window} {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
        mInstalled = true;
    }
}

TabletSupport::~TabletSupport() { Uninstall(); }

void TabletSupport::Uninstall() {
    if (!mInstalled) return;
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
    mInstalled = false;
}

bool TabletSupport::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::TabletEnterProximity || type == QEvent::TabletLeaveProximity) &&
        watched == QCoreApplication::instance() && mWindow) {
        // The re-sent event passes through this filter as well, but then with the window as
        // `watched`, so it falls through to the window instead of being forwarded again.
        QCoreApplication::sendEvent(mWindow, event);
        return true;
    }
    return false;
}

}  // namespace Plastivox
