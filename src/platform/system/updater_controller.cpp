// The update check stand-in: a non-blocking information dialog.
#include "platform/system/updater_controller.hpp"

#include <QApplication>
#include <QMessageBox>

namespace vesklar::platform {

UpdaterController::UpdaterController(QString applicationName, QString version)
    : applicationName_(std::move(applicationName)), version_(std::move(version)), started_(true) {}

QString UpdaterController::checkMessage() const {
    return QStringLiteral("You have %1 %2. This build does not check for updates.")
        .arg(applicationName_, version_);
}

void UpdaterController::checkForUpdates() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Check for Updates"),
                                checkMessage(), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace vesklar::platform
