// Quit under a real X server with a window manager: Ctrl+Q and the Vesklar menu's Quit item end
// the program with 0, as closing the window does; during a command-line export, quitting
// cancels it and ends with 1.
#include "app/x11_session.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/sample_results.hpp"
#include "state/cache_file.hpp"
#include "ui/story/story_exporter.hpp"

#include <QDir>
#include <QThread>

namespace vesklar::testing {

TEST(X11Quit, CtrlQAndTheQuitItemEndTheProgramWithZero) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    const QStringList ways[] = {
        {"key", "ctrl+q"},
        // The Vesklar menu opened with the mouse; Up from none highlighted is its last item.
        {"mousemove", "%x", "%y", "click", "1", "sleep", "0.5", "key", "Up", "key", "Return"},
    };
    for (QStringList way : ways) {
        SCOPED_TRACE(way.join(' ').toStdString());
        X11Session x11({.windowManager = true});
        ASSERT_TRUE(x11.start());
        TestHome home; // the permission screen
        QProcess app;
        const xcb_window_t window = x11.startWindow(app, home);
        ASSERT_NE(window, XCB_WINDOW_NONE);
        QThread::msleep(500);
        ASSERT_TRUE(x11.xdotool({"windowactivate", "--sync", QString::number(window)}));
        const QRect at = x11.geometry(window);
        way.replaceInStrings("%x", QString::number(at.x() + 25));
        way.replaceInStrings("%y", QString::number(at.y() + 10));
        ASSERT_TRUE(x11.xdotool(way));
        ASSERT_TRUE(app.waitForFinished(20000)) << "still running";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
    }
}

TEST(X11Quit, CtrlQDuringACommandLineExportCancelsItAndEndsWithOne) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    X11Session x11({.windowManager = true});
    ASSERT_TRUE(x11.start());
    TestHome home;
    ASSERT_TRUE(saveCache(sampleResult()));
    const QString dir = home.qpath() + "/videos";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/x.mp4";
    QProcess app;
    x11.startProgram(app, home, {"-exportStory", path});
    ASSERT_TRUE(app.waitForStarted(10000));
    const xcb_window_t window = x11.waitForWindow();
    ASSERT_NE(window, XCB_WINDOW_NONE);
    // Writing has begun: its temporary is there.
    ASSERT_TRUE(waitFor(
        [&] { return !QDir(dir).entryList({".x.mp4.*"}, QDir::Files | QDir::Hidden).isEmpty(); },
        60000));
    ASSERT_TRUE(x11.xdotool({"windowactivate", "--sync", QString::number(window)}));
    ASSERT_TRUE(x11.xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_EQ(readFile(path + ".error"), QByteArray("error: ") + StoryExporter::abandonedMessage);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"x.mp4.error"});
}

} // namespace vesklar::testing
