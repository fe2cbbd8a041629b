// The update check stand-in: one information box over the window, not modal.
#include "platform/system/updater_controller.hpp"

#include <QApplication>

namespace vesklar::platform {

UpdaterController::UpdaterController(QString applicationName, QString version)
    : applicationName_(std::move(applicationName)), version_(std::move(version)) {}

QString UpdaterController::checkMessage() const {
    return QStringLiteral("You have %1 %2. This build does not check for updates.")
        .arg(applicationName_, version_);
}

void UpdaterController::checkForUpdates() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    if (!box_) {
        // A child of the window: Qt centres it over its parent, and a window with a parent is
        // not one whose closing the application waits for.
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Check for Updates"),
                                    checkMessage(), QMessageBox::Ok, window_.data());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box_ = box;
    }
    box_->show();
    box_->raise();
    box_->activateWindow();
}

} // namespace vesklar::platform
