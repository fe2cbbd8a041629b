// The desktop services through Qt: QDesktopServices, QProcess, QCoreApplication.
#include "platform/system/workspace.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace vesklar::platform {

namespace {

class SystemWorkspace final : public Workspace {
public:
    bool openUrl(const QUrl& url) override {
        if (!url.isValid())
            return false;
        return QDesktopServices::openUrl(url);
    }

    bool revealFile(const QString& path) override {
        const QFileInfo info(path);
        if (!info.exists())
            return false;
#if defined(Q_OS_MACOS)
        // The path is one argument of its own: nothing in it is read as an option or a command.
        return QProcess::startDetached(
            QStringLiteral("/usr/bin/open"),
            {QStringLiteral("-R"), QStringLiteral("--"), info.absoluteFilePath()});
#else
        // No portable way to select a file: show the folder that holds it.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
#endif
    }

    bool startNewInstance() override {
        if (QCoreApplication::instance() == nullptr)
            return false;
        const QString program = QCoreApplication::applicationFilePath();
        if (program.isEmpty())
            return false;
        return QProcess::startDetached(program, QCoreApplication::arguments().mid(1));
    }

    void quit() override {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
        }
    }
};

} // namespace

bool Workspace::openFolder(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    return openUrl(QUrl::fromLocalFile(path));
}

Workspace& Workspace::system() {
    static SystemWorkspace workspace;
    return workspace;
}

} // namespace vesklar::platform
