// The application delegate.
#include "state/app_delegate.hpp"

#include "state/screenshot_mode.hpp"
#include "vesklar_config.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <string>

namespace vesklar {

namespace {
// Set by the newest delegate's constructor and cleared only when that same delegate is destroyed,
// so an older delegate's destructor leaves a newer one in place.
AppDelegate* sharedDelegate = nullptr;
}

AppDelegate::AppDelegate() {
    sharedDelegate = this;
    updater_ = std::make_unique<platform::UpdaterController>(QStringLiteral("Vesklar"),
                                                             QStringLiteral(VESKLAR_VERSION));
}

AppDelegate::~AppDelegate() {
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
}

AppDelegate* AppDelegate::shared() {
    return sharedDelegate;
}

void checkForUpdatesAction() {
    if (AppDelegate* d = AppDelegate::shared(); d != nullptr && d->updater() != nullptr)
        d->updater()->checkForUpdates();
}

void AppDelegate::applicationDidFinishLaunching() {
    // Only a GUI application has the quit-on-last-window setting; under a plain core application
    // this step is skipped.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        QGuiApplication::setQuitOnLastWindowClosed(
            applicationShouldTerminateAfterLastWindowClosed());
    }
    const QList<QWidget*> windows = applicationWindows();
    for (QWidget* w : windows) {
        // Hidden windows stay hidden; only visible ones are brought forward and given focus.
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
    }
    if (isScreenshotMode())
        debugLog("didFinishLaunching windows=" + std::to_string(windows.size()));
}

QList<QWidget*> applicationWindows() {
    QList<QWidget*> out;
    // Without a QApplication there are no widgets to list, so the list stays empty.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // Only plain windows, dialogs and sheets count; popups, tooltips and similar top-level
        // widgets are left out.
        if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet))
            out.push_back(w);
    }
    return out;
}

} // namespace vesklar
