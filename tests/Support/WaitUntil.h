// WaitUntil.h: runs the Qt event loop until a condition holds, for tests of the running window.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace Plastivox::Test {

// True once condition() holds; false after timeoutMs without it. The deadline only keeps a broken
// window from hanging the suite: no test relies on how long the wait took.
template <class Condition>
bool WaitUntil(Condition&& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace Plastivox::Test
