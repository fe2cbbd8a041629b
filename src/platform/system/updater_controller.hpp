// The software-update controller. This build has no update feed and makes no network request:
// a check only tells the user which version is installed.
#pragma once

#include <QString>

namespace vesklar::platform {

class UpdaterController {
public:
    // The updater counts as started from creation, as a real one would be.
    UpdaterController(QString applicationName, QString version);

    bool isStarted() const { return started_; }

    // A user-initiated check: a short dialog naming the installed version. Needs the widgets
    // application; without one it does nothing.
    void checkForUpdates();

    // The dialog's text, for the dialog and its tests.
    QString checkMessage() const;

private:
    QString applicationName_;
    QString version_;
    bool started_ = false;
};

} // namespace vesklar::platform
