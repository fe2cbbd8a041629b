// The main window and its menus.
#include "app/main_window.hpp"

#include "app/window_chrome.hpp"
#include "state/app_delegate.hpp"
#include "state/app_state.hpp"
#include "state/screenshot_mode.hpp"
#include "ui/kit/app_icon.hpp"
#include "ui/screens/root_view.hpp"
#include "vesklar_config.hpp"

#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>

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
    // Quit ends the program as closing the window does (an export on the command line is then
    // cancelled). The standard shortcut is Ctrl+Q here, Command-Q on macOS, where the role moves
    // the item into the application menu.
    app->addSeparator();
    quit_ = app->addAction(QStringLiteral("Quit Vesklar"));
    // Where the platform names no Quit key (off screen, Windows), Ctrl+Q as on Linux.
    const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    quit_->setShortcuts(quitKeys.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)}
                                           : quitKeys);
    quit_->setMenuRole(QAction::QuitRole);
    connect(quit_, &QAction::triggered, this, &QWidget::close);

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
    addActions({checkForUpdates_, quit_, playStory_, rerun_, settings_});

    // A menu closed with Escape leaves the menu bar holding the keys, so that the next Down or
    // Space would open a menu again; closing a menu gives the keys back to the content.
    for (QMenu* menu : {app, view}) {
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // Queued: the menu bar takes the keys only after the menu has gone.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (menuBar()->hasFocus() && !QApplication::activePopupWidget())
                        host_->setFocus(Qt::PopupFocusReason);
                },
                Qt::QueuedConnection);
        });
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (appeared_)
        return;
    appeared_ = true;
    hideTitleBar(*this);
    onRootAppear();
    fitToScreen();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // A window manager puts its frame around the window after it appeared.
    if (appeared_ && !framed_ && frameGeometry() != geometry()) {
        framed_ = true;
        fitToScreen();
    }
}

void MainWindow::fitToScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr)
        return;
    // The content's minimum, now that the frame and the screen are known, first.
    host_->setMinimumFromContent(minimumContentSize);
    if (QLayout* layout = this->layout())
        layout->activate();
    // The content's minimum is bounded by the screen too (there the content scrolls), so the
    // window fits in both directions.
    const QRect free = screen->availableGeometry();
    const QSize over = (frameGeometry().size() - free.size()).expandedTo(QSize(0, 0));
    if (over.width() > 0 || over.height() > 0)
        resize((size() - over).expandedTo(minimumSize()));
    const QRect frame = frameGeometry();
    QPoint at = frame.topLeft();
    at.setX(std::max(free.left(), std::min(at.x(), free.right() + 1 - frame.width())));
    at.setY(std::max(free.top(), std::min(at.y(), free.bottom() + 1 - frame.height())));
    if (at != frame.topLeft())
        move(at); // a window's position is its frame's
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
