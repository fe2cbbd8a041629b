// The desktop services through Qt: QDesktopServices, QProcess, QCoreApplication.
#include "platform/system/workspace.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace vesklar::platform {

namespace {

void logFailedOpen(const QUrl& url, const char* why) {
    qWarning("[Vesklar/workspace] could not open %s: %s",
             qUtf8Printable(url.toDisplayString(QUrl::PreferLocalFile)), why);
}

class SystemWorkspace final : public Workspace {
public:
    bool openUrl(const QUrl& url) override {
        if (!url.isValid()) {
            logFailedOpen(url, "not a valid address");
            return false;
        }
#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
        // Qt hands everything to xdg-open here; without it nothing would happen at all.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
            logFailedOpen(url, "no desktop opener (xdg-open, from xdg-utils, is not installed)");
            return false;
        }
#endif
        if (!QDesktopServices::openUrl(url)) {
            logFailedOpen(url, "the desktop opener could not be started");
            return false;
        }
        return true;
    }

    bool revealFile(const QString& path) override {
        const QFileInfo info(path);
        if (!info.exists()) {
            logFailedOpen(QUrl::fromLocalFile(path), "no such file");
            return false;
        }
#if defined(Q_OS_MACOS)
        // The path is one argument of its own: nothing in it is read as an option or a command.
        return QProcess::startDetached(
            QStringLiteral("/usr/bin/open"),
            {QStringLiteral("-R"), QStringLiteral("--"), info.absoluteFilePath()});
#else
        // No portable way to select a file: show the folder that holds it.
        return openUrl(QUrl::fromLocalFile(info.absolutePath()));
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
    if (path.isEmpty())
        return false;
    if (!QDir().mkpath(path)) {
        logFailedOpen(QUrl::fromLocalFile(path), "the folder could not be made");
        return false;
    }
    return openUrl(QUrl::fromLocalFile(path));
}

Workspace& Workspace::system() {
    static SystemWorkspace workspace;
    return workspace;
}

} // namespace vesklar::platform
