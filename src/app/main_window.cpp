// The main window and its menus.
#include "app/main_window.hpp"

#include "app/window_chrome.hpp"
#include "ui/kit/app_icon.hpp"
#include "state/app_delegate.hpp"
#include "state/app_state.hpp"
#include "state/screenshot_mode.hpp"
#include "ui/screens/root_view.hpp"
#include "vesklar_config.hpp"

#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>

namespace vesklar {

MainWindow::MainWindow(AppState& state, QWidget* parent) : QMainWindow(parent), state_(state) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Vesklar"));
    setWindowIcon(appIcon());

    AppState* s = &state_;
    host_ = new platform::ViewHost([s] { return platform::View(RootView{*s}); }, this);
    host_->watch(s);
    // The window may not be made smaller than the content allows, however the content
    // changes (a screen grows, a sheet opens); there is no maximum.
    host_->setMinimumFromContent(minimumContentSize);
    setCentralWidget(host_);

    buildMenus();
    // The update check's box belongs to this window.
    if (AppDelegate* delegate = AppDelegate::shared(); delegate && delegate->updater())
        delegate->updater()->setWindow(this);
    resizeForContent(*this, *host_, defaultContentSize);
}

void MainWindow::buildMenus() {
    AppState* s = &state_;

    // The application menu: the update check right after the About item. On macOS Qt moves
    // both into the system's application menu by their roles.
    QMenu* app = menuBar()->addMenu(QStringLiteral("Vesklar"));
    QAction* about = app->addAction(QStringLiteral("About Vesklar"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] {
        QMessageBox::about(this, QStringLiteral("About Vesklar"),
                           QStringLiteral("Vesklar " VESKLAR_VERSION));
    });
    checkForUpdates_ = app->addAction(QStringLiteral("Check for Updates\u2026"));
    checkForUpdates_->setMenuRole(QAction::ApplicationSpecificRole);
    connect(checkForUpdates_, &QAction::triggered, this, [] { vesklar::checkForUpdatesAction(); });

    // The story commands, always enabled. Ctrl is Command on macOS.
    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    playStory_ = view->addAction(QStringLiteral("Play Your Story"));
    playStory_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(playStory_, &QAction::triggered, this, [s] { s->setShowStory(true); });
    rerun_ = view->addAction(QStringLiteral("Rerun Analysis"));
    rerun_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(rerun_, &QAction::triggered, this, [s] { s->rerun(); });
    settings_ = view->addAction(QStringLiteral("Settings\u2026"));
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Without a role of its own Qt would move it into the application menu on macOS.
    settings_->setMenuRole(QAction::NoRole);
    connect(settings_, &QAction::triggered, this, [s] { s->setShowSettings(true); });

    // Shortcuts keep working however the menu bar is shown (a global menu, or none).
    addActions({checkForUpdates_, playStory_, rerun_, settings_});
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (appeared_)
        return;
    appeared_ = true;
    hideTitleBar(*this);
    onRootAppear();
}

void MainWindow::onRootAppear() {
    debugLog("onAppear");
    if (!isScreenshotMode())
        state_.start();
    // The first frame shows what start chose (a cached report), not the screen before it.
    host_->rebuildNow();
}

void resizeForContent(QWidget& window, QWidget& content, QSize size) {
    window.resize(size);
    if (QLayout* layout = window.layout())
        layout->activate();
    const QSize chrome = window.size() - content.size();
    window.resize(size + chrome.expandedTo(QSize(0, 0)));
}

} // namespace vesklar
