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
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        QGuiApplication::setQuitOnLastWindowClosed(
            applicationShouldTerminateAfterLastWindowClosed());
    }
    int windows = 0;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Menus and tooltips are top-level widgets too, but no windows of the application.
            if (!w->isWindow() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
                continue;
            ++windows;
            if (w->isVisible()) {
                w->raise();
                w->activateWindow();
            }
        }
    }
    if (isScreenshotMode())
        debugLog("didFinishLaunching windows=" + std::to_string(windows));
}

} // namespace vesklar
