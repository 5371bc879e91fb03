// TabletSupport.h: TabletSupport, which brings pen proximity to the main window.
#pragma once

#include <QObject>

class QWindow;

namespace Plastivox {

// Pen tablets reach the program as Qt's own tablet events (the Wintab route is Windows-only
// and not built). Qt 5 sends the proximity events to the application object, never to a
// window: this filter on the application object forwards them to the main window.
class TabletSupport : public QObject {
public:
    explicit TabletSupport(QWindow* window);
    ~TabletSupport() override;

    // Removes the filter (harmless when it is not installed).
    void Uninstall();
    bool IsInstalled() const { return mInstalled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow* mWindow = nullptr;  // not owned
    bool mInstalled = false;
};

}  // namespace Plastivox
