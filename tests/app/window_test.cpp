// The main window through real Qt events: its title, sizes and menus, the menu shortcuts in
// every phase, and the first appearance that starts the analysis (not in screenshot mode).
#include "app/main_window.hpp"
#include "fixtures/app_state_harness.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/gui_test_support.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_output.hpp"
#include "platform/view/view_host_probe.hpp"
#include "state/app_delegate.hpp"
#include "state/cache_file.hpp"
#include "state/screenshot_mode.hpp"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

namespace vesklar::testing {

// Runs the main window through real Qt events over an AppState from the fixture. The window lives
// in window_, so each test has at most one, and it is destroyed in TearDown.
class WindowTest : public AppStateTest {
protected:
    void TearDown() override {
        // The window goes first, before the screenshot settings are reset and the base teardown
        // runs, so no window from this test is left alive into the next one.
        window_.reset();
        screenshotSettings() = {};
        AppStateTest::TearDown();
    }

    MainWindow& show(AppState& s) {
        // Replaces any earlier window. The returned reference stays valid only until window_ is
        // reset.
        window_ = std::make_unique<MainWindow>(s);
        window_->show();
        window_->activateWindow();
        // An EXPECT, not an ASSERT, so a window that never becomes active is reported and the test
        // still goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }

    // The tags on screen, after the host has caught up with the state.
    std::map<QString, QRectF> onScreen() {
        window_->host().rebuildNow();
        return window_->host().tagRects();
    }

    // Qt::ControlModifier is the Command key on macOS, so this sends Ctrl or Command plus the key
    // to the window.
    void press(int key) { QTest::keyClick(window_.get(), Qt::Key(key), Qt::ControlModifier); }

    std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowTest, TitleSizesAndMenus) {
    AppState& s = makeState();
    MainWindow& w = show(s);
    EXPECT_EQ(w.windowTitle(), "Vesklar");
    EXPECT_EQ(w.objectName(), "main");
    EXPECT_EQ(w.host().size(), QSize(1040, 760)) << "the default size is the content's";
    // 400 by 300 is below the content's minimum, so the host keeps at least 860 by 620.
    w.resize(400, 300);
    EXPECT_GE(w.host().width(), 860) << "the minimum comes from the content";
    EXPECT_GE(w.host().height(), 620);
    EXPECT_EQ(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // The menu bar holds two menus: the application menu with About, Check for Updates, a
    // separator and Quit, then the View menu with three commands.
    const QList<QAction*> menus = w.menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    const QList<QAction*> app = menus[0]->menu()->actions();
    ASSERT_EQ(app.size(), 4);
    EXPECT_EQ(app[0]->menuRole(), QAction::AboutRole);
    EXPECT_EQ(app[1], w.checkForUpdatesAction()) << "right after the About item";
    EXPECT_EQ(app[1]->text(), QString::fromUtf8("Check for Updates\u2026"));
    EXPECT_TRUE(app[2]->isSeparator());
    EXPECT_EQ(app[3], w.quitAction());
    EXPECT_EQ(app[3]->text(), QString("Quit Vesklar"));
    EXPECT_EQ(app[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(app[3]->menuRole(), QAction::QuitRole);

    struct Command {
        QAction* action;
        const char* title;
        QKeySequence shortcut;
    };
    const QList<QAction*> view = menus[1]->menu()->actions();
    const Command commands[] = {
        {w.playStoryAction(), "Play Your Story", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {w.rerunAction(), "Rerun Analysis", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {w.settingsAction(), "Settings\u2026", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
    };
    ASSERT_EQ(view.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view[i], commands[i].action);
        EXPECT_EQ(view[i]->text(), QString::fromUtf8(commands[i].title));
        EXPECT_EQ(view[i]->shortcut(), commands[i].shortcut);
        EXPECT_TRUE(view[i]->isEnabled());
    }
    EXPECT_EQ(w.settingsAction()->menuRole(), QAction::NoRole) << "stays where it is on macOS";
    // Scans the items of every menu so that no item starting with "New" shows up in either one.
    for (QAction* menu : menus)
        for (QAction* a : menu->menu()->actions())
            EXPECT_FALSE(a->text().startsWith("New")) << "no New item";

    // Quit closes the window, as its close button does (the program ends with its last window).
    w.quitAction()->trigger();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(WindowTest, AtItsMinimumTheWindowStillShowsTheWholePermissionColumn) {
    AppState& s = makeState();
    MainWindow& w = show(s);
    // 31 seconds without access is past the wait that makes waitedTooLong true, so the permission
    // screen shows its "why" label.
    advance(std::chrono::seconds(31));
    ASSERT_TRUE(s.waitedTooLong());
    const QPoint why = onScreen().at("permission.whyLabel").center().toPoint();
    QTest::mouseClick(&w.host(), Qt::LeftButton, {}, why);
    // Clicking the label opens the explanation, and the test waits until its tag appears.
    ASSERT_TRUE(waitFor([&] { return onScreen().count("permission.why") != 0; }));
    QTest::qWait(400); // the hint has faded in

    // As small as a person can drag it: the minimum follows the column, hint and text shown.
    auto fitsAtMinimum = [&] {
        // Every try asks for 100 by 100, which the window clamps to its minimum. The try passes
        // once the icon's top is not cut off and the explanation's bottom fits inside the host.
        // waitFor retries it because the minimum can change after a later layout.
        w.resize(100, 100);
        const auto r = onScreen();
        return w.host().height() >= 620 && r.at("permission.icon").top() >= 0 &&
               r.at("permission.why").bottom() <= w.host().height();
    };
    EXPECT_TRUE(waitFor(fitsAtMinimum))
        << "column " << onScreen().at("permission.content").height() << " in " << w.host().height();
    EXPECT_GE(w.host().width(), 860);
    // This height, with the explanation open, is the baseline that closing it must beat.
    const int tall = w.host().height();
    w.host().grab().save(testOutputPath("screens/window-minimum-permission.png"));

    // Closing the text gives the space back.
    QTest::mouseClick(&w.host(), Qt::LeftButton, {},
                      onScreen().at("permission.whyLabel").center().toPoint());
    // A second click on the label closes the explanation, and the minimum height must drop below
    // the baseline.
    EXPECT_TRUE(waitFor([&] {
        w.resize(100, 100);
        return w.host().height() < tall;
    }));
}

TEST_F(WindowTest, CommandRInThePermissionPhaseKeepsTheScreenAndWaitsFromThen) {
    AppState& s = makeState();
    show(s); // appearing starts: no cache, no access
    ASSERT_EQ(s.phase().kind(), AppState::Phase::Kind::permission);
    ASSERT_TRUE(s.isPolling());
    advance(std::chrono::seconds(25));
    // The rerun comes 25 s after launch with no access, so the state stays in permission and the
    // loader is never called.
    press(Qt::Key_R);
    EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::permission);
    EXPECT_TRUE(onScreen().count("permission.content"));
    EXPECT_EQ(loader.calls(), 0);

    advance(std::chrono::seconds(10)); // 35 s since the launch, 10 since the rerun
    // Gives the state a few poll ticks after the clock moves and before the wait is checked. The
    // wait now counts from the rerun, 10 s, not from launch.
    ASSERT_TRUE(waitForTicks(3));
    EXPECT_FALSE(s.waitedTooLong());
    advance(std::chrono::seconds(21));
    EXPECT_TRUE(s.waitedTooLong());
    EXPECT_TRUE(onScreen().count("permission.hint"));
}

TEST_F(WindowTest, CommandCommaOpensSettingsFromEveryPhase) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        AppState::Phase::Kind phase;
        const char* screenTag;
    };
    // Each setUp runs before makeState, so the cache and the readable flag are in place when the
    // new state starts. The report case has no screen tag and checks only for the sheet.
    const Case cases[] = {
        {"permission", [] {}, AppState::Phase::Kind::permission, "permission.content"},
        {"analyzing", [this] { readable = true; }, AppState::Phase::Kind::analyzing,
         "analyzing.block"},
        {"report", [] { ASSERT_TRUE(saveCache(richResult())); }, AppState::Phase::Kind::report, nullptr},
        {"failed",
         [this] {
             readable = true;
             // Detached so that this thread can run the event loop. The helper waits for the first
             // load and releases it as a failure, which moves the state to failed.
             std::thread([this] {
                 loader.waitForCalls(1);
                 loader.release(0, LoadOutcome::fail);
             }).detach();
         },
         AppState::Phase::Kind::failed, "failed.message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        AppState& s = makeState();
        show(s);
        EXPECT_TRUE(waitFor([&] { return s.phase().kind() == c.phase; }));
        press(Qt::Key_Comma);
        EXPECT_TRUE(s.showSettings());
        const auto tags = onScreen();
        EXPECT_TRUE(tags.count("settings.sheet"));
        if (c.screenTag) {
            EXPECT_TRUE(tags.count(c.screenTag)) << "over the phase's own screen";
        }
        // A state left alive would go on polling and take the next case's load.
        window_.reset();
        // The loader, states, cache and readable flag go back to their starting values, so the
        // next case starts like the first one.
        loader.reset();
        dropStates();
        deleteCache();
        readable = false;
    }
}

TEST_F(WindowTest, CommandPWithoutAResultSetsTheFlagAndShowsNothingYet) {
    AppState& s = makeState();
    show(s);
    press(Qt::Key_P);
    EXPECT_TRUE(s.showStory());
    // Without a result the story flag is set, but no play control is drawn and the permission
    // screen stays.
    EXPECT_FALSE(onScreen().count("playPause"));
    EXPECT_TRUE(onScreen().count("permission.content"));
}

TEST_F(WindowTest, OverAPlayingStoryMenusAndDialogsTakeTheirOwnKeys) {
    ASSERT_TRUE(saveCache(richResult()));
    AppState& s = makeState();
    MainWindow& w = show(s);
    ASSERT_TRUE(s.result());
    press(Qt::Key_P);
    ASSERT_TRUE(waitFor([&] { return onScreen().count("playPause") != 0; }));
    // Gives an empty rectangle when the slide counter is not on screen, so comparisons never
    // throw.
    auto counter = [&] {
        return onScreen().count("counter") ? onScreen().at("counter") : QRectF();
    };
    QMenuBar* bar = w.menuBar();
    QAction* viewMenu = bar->actions()[1];
    // Opens View by clicking its title in the menu bar, and gives nullptr if the menu never
    // becomes visible.
    auto openViewMenu = [&]() -> QMenu* {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(viewMenu).center());
        QMenu* menu = viewMenu->menu();
        return waitFor([&] { return menu->isVisible(); }) ? menu : nullptr;
    };

    // Escape closes the menu, not the story behind it.
    QMenu* menu = openViewMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !menu->isVisible(); }));
    EXPECT_TRUE(s.showStory());

    // Return chooses the highlighted item ("Settings…"); the story stays on its slide.
    const QRectF before = counter();
    menu = openViewMenu();
    ASSERT_NE(menu, nullptr);
    // Three presses of Down move the highlight onto the third item, Settings; the assert below
    // checks that.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), w.settingsAction());
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(s.showSettings()) << "the item was chosen";
    EXPECT_TRUE(s.showStory());
    ASSERT_TRUE(waitFor([&] { return onScreen().count("settings.sheet") != 0; }));
    // An unchanged counter rectangle shows that Return did not advance the story to another slide.
    EXPECT_EQ(counter(), before);

    // The delete confirmation over the story: Escape and Return answer the dialog.
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_Return}) {
        const QPoint del = onScreen().at("settings.delete").center().toPoint();
        QTest::mouseClick(&w.host(), Qt::LeftButton, {}, del);
        QMessageBox* box = nullptr;
        ASSERT_TRUE(waitFor(
            [&] { return (box = platform::ViewHostProbe(w.host()).activeDialog()) != nullptr; }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QTest::keyClick(box, k);
        EXPECT_TRUE(
            waitFor([&] { return platform::ViewHostProbe(w.host()).activeDialog() == nullptr; }));
        EXPECT_TRUE(s.showSettings());
        EXPECT_TRUE(s.showStory());
        EXPECT_TRUE(readCache().has_value()) << "nothing deleted";
    }
    // With the sheet in front, Escape closes the sheet and leaves the story playing.
    QTest::keyClick(&w.host(), Qt::Key_Escape);
    EXPECT_FALSE(s.showSettings());
    EXPECT_TRUE(s.showStory());
    // Rebuilds the host after the sheet has closed, so the second Escape reaches the story.
    onScreen();
    QTest::keyClick(&w.host(), Qt::Key_Escape);
    EXPECT_FALSE(s.showStory());
}

TEST_F(WindowTest, CheckForUpdatesShowsOneBoxOverTheWindow) {
    // Its updater supplies the message that the box must show.
    AppDelegate delegate;
    AppState& s = makeState();
    MainWindow& w = show(s);
    w.move(40, 30);
    QMenu* menu = w.menuBar()->actions()[0]->menu();
    // Chooses Check for Updates three times. Each time a box must be visible before the next
    // click.
    for (int i = 0; i < 3; ++i) {
        menu->popup(w.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(w.checkForUpdatesAction()).center());
        ASSERT_TRUE(waitFor([&] { return visibleMessageBox() != nullptr; }));
    }
    int boxes = 0;
    // Counts the visible message boxes among all top-level widgets, so any duplicate box would be
    // caught.
    for (QWidget* top : QApplication::topLevelWidgets())
        boxes += qobject_cast<QMessageBox*>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(boxes, 1) << "three checks, one box";
    QMessageBox* box = visibleMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), delegate.updater()->checkMessage());
    EXPECT_EQ(box->parentWidget(), &w) << "the window's own";
    EXPECT_FALSE(box->isModal());
    const QPoint offCentre = box->frameGeometry().center() - w.frameGeometry().center();
    // The box's centre lies within 40 px, summed over x and y, of the window's centre.
    EXPECT_LE(offCentre.manhattanLength(), 40) << "centred over the window";
    // The window stays usable meanwhile (closing it with the box open is the X11 test's).
    press(Qt::Key_Comma);
    EXPECT_TRUE(s.showSettings());
    // Closed here so that the box does not stay open after the test.
    box->close();
}

TEST_F(WindowTest, ScreenshotModeShowsTheWindowWithoutStarting) {
    ASSERT_TRUE(saveCache(richResult()));
    // A cache and readable access would both start a normal launch, so anything loaded here would
    // show that screenshot mode started anyway.
    readable = true;
    screenshotSettings().path = home.qpath().toStdString() + "/shot.png";
    AppState& s = makeState();
    MainWindow& w = show(s);
    ASSERT_TRUE(drain()); // an analysis, had one started, would have called the loader by now
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(loader.calls(), 0);
    EXPECT_FALSE(s.result()) << "not even the cache is read";
    EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::permission);
    EXPECT_TRUE(onScreen().count("permission.content"));
    EXPECT_FALSE(s.isPolling()) << "the permission screen does not poll either";
    // The log written next to the screenshot path records that the window appeared.
    EXPECT_TRUE(readFile(home.qpath() + "/shot.png.log").contains(" onAppear\n"));
}

} // namespace vesklar::testing
