// The one main window: the root view in a view host, the menu commands, and what happens when
// the window first appears.
#pragma once

#include "platform/view/view_host.hpp"

#include <QAction>
#include <QMainWindow>
#include <QSize>

namespace vesklar {

class AppState;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultContentSize{1040, 760};
    // The least the content is given; it takes more where a screen or sheet needs more.
    static constexpr QSize minimumContentSize{860, 620};

    explicit MainWindow(AppState& state, QWidget* parent = nullptr);

    platform::ViewHost& host() const { return *host_; }

    // The menu commands, for the menus and for whoever checks them.
    QAction* checkForUpdatesAction() const { return checkForUpdates_; }
    QAction* playStoryAction() const { return playStory_; }
    QAction* rerunAction() const { return rerun_; }
    QAction* settingsAction() const { return settings_; }
    QAction* quitAction() const { return quit_; }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildMenus();
    // A window larger than its screen's free area is made to fit it, and moved onto it: the
    // content scrolls where it needs more. Once as it appears, and once more when the window
    // manager's frame is known.
    void fitToScreen();
    // The first appearance: the analysis starts, except in screenshot mode.
    void onRootAppear();

    AppState& state_;
    platform::ViewHost* host_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    QAction* playStory_ = nullptr;
    QAction* rerun_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
    bool appeared_ = false;
    bool framed_ = false; // the window manager's frame was known when the window was fitted
};

// Resizes `window` so that `content`, a widget inside it, gets `size` (menus and other chrome
// come on top). Sizes below the window's minimum stay at the minimum.
void resizeForContent(QWidget& window, QWidget& content, QSize size);

} // namespace vesklar
