// The delegate at launch in the widgets application: closing the last window quits, and only
// real windows (not menus or tooltips) count as the application's.
#include "fixtures/event_loop.hpp"
#include "state/app_delegate.hpp"

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

namespace vesklar::testing {

TEST(AppLaunch, AppliesTheQuitRuleAndRaisesNoHiddenWindow) {
    const bool before = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    QWidget shown, hidden;
    shown.setWindowTitle("shown");
    shown.show();
    QMenu menu;
    menu.addAction("item");
    menu.popup({10, 10});
    ASSERT_TRUE(waitFor([&] { return shown.isVisible() && menu.isVisible(); }));

    const QList<QWidget*> windows = applicationWindows();
    EXPECT_TRUE(windows.contains(&shown));
    EXPECT_TRUE(windows.contains(&hidden));
    EXPECT_FALSE(windows.contains(&menu)) << "a menu is no window of the application";
    menu.close();

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(hidden.isVisible()) << "raising brings no hidden window up";

    QGuiApplication::setQuitOnLastWindowClosed(before);
}

} // namespace vesklar::testing
