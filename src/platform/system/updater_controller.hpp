// The software-update controller. This build has no update feed and makes no network request:
// a check only tells the user which version is installed.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace vesklar::platform {

class UpdaterController {
public:
    UpdaterController(QString applicationName, QString version);

    // The window the check's box belongs to: the box is centred over it, lives no longer than
    // it, and never keeps the application alive once the window has closed.
    void setWindow(QWidget* window) { window_ = window; }

    // A user-initiated check: a short box naming the installed version, one at a time (a
    // second check brings the open box to the front). It leaves the window usable. Needs the
    // widgets application; without one it does nothing.
    void checkForUpdates();

    // The box's text, for the box and its tests.
    QString checkMessage() const;
    // The open box, if any.
    QMessageBox* box() const { return box_; }

private:
    QString applicationName_;
    QString version_;
    QPointer<QWidget> window_;
    QPointer<QMessageBox> box_;
};

} // namespace vesklar::platform
