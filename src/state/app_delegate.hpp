// The application delegate: owns the update controller, brings the application to the front at
// launch and ends it when its one window closes.
#pragma once

#include "platform/system/updater_controller.hpp"

#include <QList>
#include <QObject>
#include <memory>

class QWidget;

namespace vesklar {

class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Becomes `shared` and starts the update controller.
    AppDelegate();
    ~AppDelegate() override;

    // The delegate of this process; null before one exists (or after it is gone).
    static AppDelegate* shared();

    platform::UpdaterController* updater() const { return updater_.get(); }

    // Closing the one window quits the application.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // Called once the event loop runs: applies the quit rule and raises the windows.
    void applicationDidFinishLaunching();

private:
    std::unique_ptr<platform::UpdaterController> updater_;
};

// "Check for updates": a user-initiated check by the delegate's updater; nothing while there is
// no delegate. The application menu, the report's menu and the settings sheet all call it.
void checkForUpdatesAction();

// The application's windows: top-level widgets that are not menus, tooltips or the like. Empty
// without a widgets application.
QList<QWidget*> applicationWindows();

} // namespace vesklar
