// End to end under a real X server (Xvfb) with Qt's X11 platform: the built program opens its
// window on a generated home, analyses it and caches the summary the dump computes; a
// screenshot of the real window is kept; the window manager's close request (WM_DELETE_WINDOW)
// ends it with exit code 0, and it wrote nothing but its cache folder.
#include "app/child_run.hpp"
#include "app/x11_session.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/test_output.hpp"
#include "state/cache_file.hpp"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <nlohmann/json.hpp>
#include <set>

namespace vesklar::testing {

namespace {

std::set<QString> filesBelow(const QString& dir) {
    std::set<QString> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.insert(it.next().mid(dir.size() + 1));
    return out;
}

// The inodes of the internet sockets (TCP, UDP, raw; IPv4 and IPv6) among the open files of
// process `pid`. Its connection to the X server is a local socket and does not count.
std::vector<QString> internetSockets(qint64 pid) {
    std::set<QString> internet;
    for (const char* table : {"tcp", "tcp6", "udp", "udp6", "raw", "raw6"}) {
        const QStringList lines =
            QString::fromUtf8(readFile(QStringLiteral("/proc/net/") + table)).split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList fields = lines[i].simplified().split(' ');
            if (fields.size() > 9)
                internet.insert(fields[9]);
        }
    }
    std::vector<QString> out;
    QDirIterator it(QStringLiteral("/proc/%1/fd").arg(pid), QDir::System | QDir::Files);
    while (it.hasNext()) {
        const QString target = QFileInfo(it.next()).symLinkTarget();
        const QString name = target.section('/', -1);
        if (name.startsWith("socket:[")) {
            const QString inode = name.mid(8).chopped(1);
            if (internet.count(inode))
                out.push_back(inode);
        }
    }
    return out;
}

nlohmann::json withoutGenerated(const QByteArray& bytes) {
    nlohmann::json j = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    if (j.is_object())
        j.erase("generated");
    return j;
}

} // namespace

TEST(X11Window, AnalysesCachesAndClosesThroughTheWindowManagersRequest) {
    REQUIRE_TOOLS("Xvfb");
    X11Session x11;
    ASSERT_TRUE(x11.start());

    TestHome home;
    QProcess generate;
    generate.start(QStringLiteral(VESKLAR_BINARY_DIR "/sample-home"),
                   {"--out", home.qpath(), "--messages", "3000", "--seed", "11"});
    ASSERT_TRUE(generate.waitForFinished(60000));
    ASSERT_EQ(generate.exitCode(), 0) << generate.readAllStandardError().toStdString();
    const std::set<QString> before = filesBelow(home.qpath());

    QProcess app;
    x11.startProgram(app, home);
    ASSERT_TRUE(app.waitForStarted(10000));

    // The window's analysis writes the cache.
    ASSERT_TRUE(waitFor([&] { return readCache().has_value(); }, 60000))
        << app.readAllStandardError().toStdString();
    EXPECT_TRUE(internetSockets(app.processId()).empty()) << "no network socket";

    xcb_connection_t* c = x11.connection();
    const xcb_window_t root = x11.root();
    const xcb_window_t window = x11.waitForWindow();
    ASSERT_NE(window, XCB_WINDOW_NONE);

    // After a fresh analysis the story lies over the report: wait until it has faded in, dark
    // at the edges around a bright slide.
    QImage shot;
    EXPECT_TRUE(waitFor(
        [&] {
            shot = x11.windowImage(window);
            return !shot.isNull() && shot.pixelColor(8, shot.height() - 8).lightness() < 25 &&
                   shot.pixelColor(shot.width() / 2, shot.height() / 3).lightness() > 170;
        },
        20000));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 1040);
    EXPECT_TRUE(shot.save(testOutputPath("screens/x11-window.png")));

    // Escape, sent by the server to the window, closes the story over the report.
    xcb_key_press_event_t key{};
    key.response_type = XCB_KEY_PRESS;
    key.detail = 9; // Escape in the server's default keymap
    key.root = root;
    key.event = window;
    key.child = XCB_WINDOW_NONE;
    key.same_screen = 1;
    key.time = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_KEY_PRESS, reinterpret_cast<const char*>(&key));
    key.response_type = XCB_KEY_RELEASE;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_KEY_RELEASE, reinterpret_cast<const char*>(&key));
    xcb_flush(c);
    EXPECT_TRUE(waitFor(
        [&] {
            shot = x11.windowImage(window);
            return !shot.isNull() && shot.pixelColor(8, shot.height() - 8).lightness() > 200;
        },
        20000))
        << "the report shows again";
    EXPECT_TRUE(shot.save(testOutputPath("screens/x11-window-report.png")));

    // The cache holds what the dump computes, apart from when.
    const ChildRun dump = runVesklar(home, {"-dump"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    const nlohmann::json cached = withoutGenerated(readFile(home.cacheFile()));
    ASSERT_TRUE(cached.is_object());
    EXPECT_EQ(cached, withoutGenerated(dump.out));

    EXPECT_TRUE(internetSockets(app.processId()).empty()) << "no network socket";

    x11.requestClose(window);
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    // Nothing new but the cache folder (the runtime folder is the test's own).
    for (const QString& file : filesBelow(home.qpath())) {
        if (before.count(file))
            continue;
        EXPECT_TRUE(file.startsWith(".local/share/Vesklar/") || file.startsWith(".runtime/"))
            << file.toStdString();
    }
}

TEST(X11Window, ClosingTheWindowEndsTheProgramWithTheUpdateBoxOpen) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    X11Session x11({.windowManager = true});
    ASSERT_TRUE(x11.start());
    TestHome home; // no Messages database: the permission screen
    QProcess app;
    const xcb_window_t window = x11.startWindow(app, home);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const QRect at = x11.geometry(window);
    ASSERT_FALSE(at.isEmpty());
    const int x = at.x(), y = at.y();

    // "Check for Updates…", the second item of the application menu, by mouse and keys.
    xcb_window_t box = XCB_WINDOW_NONE;
    for (int attempt = 0; attempt < 3 && box == XCB_WINDOW_NONE; ++attempt) {
        ASSERT_TRUE(x11.xdotool(
            {"mousemove", QString::number(x + 25), QString::number(y + 10), "click", "1"}));
        QThread::msleep(400);
        ASSERT_TRUE(x11.xdotool({"key", "Down", "Down", "Return"}));
        box = x11.waitForWindow("Check for Updates", 3000);
    }
    ASSERT_NE(box, XCB_WINDOW_NONE) << "the update box opened";
    QThread::msleep(300);
    EXPECT_TRUE(x11.windowImage(x11.root()).save(testOutputPath("screens/x11-update-box.png")));

    x11.requestClose(window);
    ASSERT_TRUE(app.waitForFinished(20000)) << "closing the one window quits";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace vesklar::testing
