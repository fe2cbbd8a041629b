// Window titles under a real X server and window manager: the built program's window and the
// dialog it opens over the settings sheet are both titled with the application's name.
#include "app/x11_session.hpp"
#include "fixtures/app_state_harness.hpp"
#include "fixtures/test_output.hpp"
#include "platform/view/render.hpp"
#include "ui/screens/root_view.hpp"

#include <QThread>
#include <cstring>
#include <cstdint>
#include <vector>

namespace vesklar::testing {

namespace {

// The windows the window manager manages, by their title.
std::vector<std::string> clientTitles(const X11Session& x11) {
    const std::string list = x11.propertyText(x11.root(), x11.atom("_NET_CLIENT_LIST"));
    std::vector<std::string> titles;
    for (size_t at = 0; at + sizeof(uint32_t) <= list.size(); at += sizeof(uint32_t)) {
        uint32_t window = 0;
        std::memcpy(&window, list.data() + at, sizeof window);
        titles.push_back(x11.propertyText(window, x11.atom("_NET_WM_NAME")));
    }
    return titles;
}

} // namespace

class X11Titles : public AppStateTest {};

TEST_F(X11Titles, TheWindowAndTheDeleteConfirmationCarryTheApplicationsName) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    // Where the settings sheet puts its delete button in the window's content at its default
    // size: the same views with the same embedded fonts as the program draws.
    AppState& s = makeState();
    s.setShowSettings(true);
    const QSize content(1040, 760);
    const auto tags = platform::tagRects(platform::View(RootView{s}), QSizeF(content));
    ASSERT_TRUE(tags.count("settings.delete"));
    const QPointF deleteButton = tags.at("settings.delete").center();

    X11Session x11({.windowManager = true});
    ASSERT_TRUE(x11.start());
    // The fixture's home has no Messages database: the program shows the permission screen.
    QProcess app;
    const xcb_window_t window = x11.startWindow(app, home);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const QRect at = x11.geometry(window);
    ASSERT_EQ(at.width(), content.width());
    // The content fills the window below its menu bar.
    const int contentTop = at.height() - content.height();
    ASSERT_GE(contentTop, 0);

    ASSERT_TRUE(x11.xdotool({"mousemove", QString::number(at.x() + 200),
                             QString::number(at.y() + contentTop + 300), "click", "1"}));
    ASSERT_TRUE(x11.xdotool({"key", "ctrl+comma"}));
    QThread::msleep(500);
    ASSERT_TRUE(x11.xdotool({"mousemove", QString::number(at.x() + int(deleteButton.x())),
                             QString::number(at.y() + contentTop + int(deleteButton.y())),
                             "click", "1"}));
    std::vector<std::string> titles;
    EXPECT_TRUE(waitFor(
        [&] {
            titles = clientTitles(x11);
            return titles.size() >= 2;
        },
        10000))
        << "the confirmation opened";
    QThread::msleep(300);
    EXPECT_TRUE(x11.windowImage(x11.root()).save(testOutputPath("screens/x11-delete-dialog.png")));
    for (const std::string& title : titles)
        EXPECT_EQ(title, "Vesklar");

    // Escape answers the dialog with Cancel; then the window may close.
    ASSERT_TRUE(x11.xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitFor([&] { return clientTitles(x11).size() == 1; }, 10000));
    x11.requestClose(window);
    ASSERT_TRUE(app.waitForFinished(20000));
}

} // namespace vesklar::testing
