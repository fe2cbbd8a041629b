// End to end under a real X server (Xvfb) with Qt's X11 platform: the built program opens its
// window on a generated home, analyses it and caches the summary the dump computes; a
// screenshot of the real window is kept; the window manager's close request (WM_DELETE_WINDOW)
// ends it with exit code 0, and it wrote nothing but its cache folder.
#include "app/child_run.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/test_output.hpp"
#include "state/cache_file.hpp"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QThread>
#include <nlohmann/json.hpp>
#include <set>
#include <xcb/xcb.h>

namespace vesklar::testing {

namespace {

// An X server of the test's own, on a display number it picks itself.
class Xvfb {
public:
    bool start() {
        // -displayfd 1: the server writes its display number to standard output once ready.
        process_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24",
                                                "-nolisten", "tcp", "-nolisten", "unix-abstract"});
        if (!process_.waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains('\n') && t.elapsed() < 20000 &&
               process_.state() == QProcess::Running) {
            process_.waitForReadyRead(200);
            out += process_.readAllStandardOutput();
        }
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        display_ = ok ? QStringLiteral(":%1").arg(n) : QString();
        return ok;
    }
    ~Xvfb() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

std::string propertyText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string text;
    if (reply) {
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
        free(reply);
    }
    return text;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// The mapped top-level window with this title.
xcb_window_t findWindow(xcb_connection_t* c, xcb_window_t root,
                        const std::string& title = "Vesklar") {
    xcb_window_t found = XCB_WINDOW_NONE;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (viewable && (propertyText(c, children[i], netName) == title ||
                         propertyText(c, children[i], XCB_ATOM_WM_NAME) == title))
            found = children[i];
    }
    free(tree);
    return found;
}

// What the server shows of a window, as a picture.
QImage windowImage(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g)
        return {};
    const int width = g->width, height = g->height;
    free(g);
    xcb_get_image_reply_t* img =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(width),
                                          uint16_t(height), ~0u),
                            nullptr);
    if (!img)
        return {};
    QImage out;
    if (img->depth == 24 && xcb_get_image_data_length(img) >= width * height * 4) {
        out =
            QImage(xcb_get_image_data(img), width, height, width * 4, QImage::Format_RGB32).copy();
    }
    free(img);
    return out;
}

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

// The close button's request, as a window manager sends it.
void requestClose(xcb_connection_t* c, xcb_window_t window) {
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = atom(c, "WM_PROTOCOLS");
    close.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    xcb_flush(c);
}

// Real input through the server's test extension, as a person's mouse and keyboard give it.
bool xdotool(const QString& display, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

// Starts the program's window on the server's display, in `home`.
void startOnDisplay(QProcess& app, const TestHome& home, const QString& display) {
    QProcessEnvironment env = home.processEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(home.qpath());
    app.start(QStringLiteral(VESKLAR_BINARY_DIR "/vesklar"), {});
}

nlohmann::json withoutGenerated(const QByteArray& bytes) {
    nlohmann::json j = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    if (j.is_object())
        j.erase("generated");
    return j;
}

} // namespace

TEST(X11Window, AnalysesCachesAndClosesThroughTheWindowManagersRequest) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "Xvfb is missing (scripts/install-deps installs it)";
        GTEST_SKIP() << "no Xvfb";
    }
    Xvfb server;
    ASSERT_TRUE(server.start());

    TestHome home;
    QProcess generate;
    generate.start(QStringLiteral(VESKLAR_BINARY_DIR "/sample-home"),
                   {"--out", home.qpath(), "--messages", "3000", "--seed", "11"});
    ASSERT_TRUE(generate.waitForFinished(60000));
    ASSERT_EQ(generate.exitCode(), 0) << generate.readAllStandardError().toStdString();
    const std::set<QString> before = filesBelow(home.qpath());

    QProcess app;
    startOnDisplay(app, home, server.display());
    ASSERT_TRUE(app.waitForStarted(10000));

    // The window's analysis writes the cache.
    ASSERT_TRUE(waitFor([&] { return readCache().has_value(); }, 60000))
        << app.readAllStandardError().toStdString();
    EXPECT_TRUE(internetSockets(app.processId()).empty()) << "no network socket";

    xcb_connection_t* c = xcb_connect(server.display().toUtf8().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(waitFor([&] { return (window = findWindow(c, root)) != XCB_WINDOW_NONE; }));

    // After a fresh analysis the story lies over the report: wait until it has faded in, dark
    // at the edges around a bright slide.
    QImage shot;
    EXPECT_TRUE(waitFor(
        [&] {
            shot = windowImage(c, window);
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
            shot = windowImage(c, window);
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

    requestClose(c, window);
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    xcb_disconnect(c);

    // Nothing new but the cache folder (the runtime folder is the test's own).
    for (const QString& file : filesBelow(home.qpath())) {
        if (before.count(file))
            continue;
        EXPECT_TRUE(file.startsWith(".local/share/Vesklar/") || file.startsWith(".runtime/"))
            << file.toStdString();
    }
}

TEST(X11Window, ClosingTheWindowEndsTheProgramWithTheUpdateBoxOpen) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << tool << " is missing (scripts/install-deps installs it)";
            GTEST_SKIP() << "no " << tool;
        }
    }
    Xvfb server;
    ASSERT_TRUE(server.start());
    TestHome home; // no Messages database: the permission screen
    QProcess app;
    startOnDisplay(app, home, server.display());
    ASSERT_TRUE(app.waitForStarted(10000));

    xcb_connection_t* c = xcb_connect(server.display().toUtf8().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(waitFor([&] { return (window = findWindow(c, root)) != XCB_WINDOW_NONE; }));
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    ASSERT_NE(at, nullptr);
    const int x = at->dst_x, y = at->dst_y;
    free(at);

    // "Check for Updates…", the second item of the application menu, by mouse and keys.
    xcb_window_t box = XCB_WINDOW_NONE;
    for (int attempt = 0; attempt < 3 && box == XCB_WINDOW_NONE; ++attempt) {
        ASSERT_TRUE(xdotool(server.display(), {"mousemove", QString::number(x + 25),
                                               QString::number(y + 10), "click", "1"}));
        QThread::msleep(400);
        ASSERT_TRUE(xdotool(server.display(), {"key", "Down", "Down", "Return"}));
        waitFor([&] { return (box = findWindow(c, root, "Check for Updates")) != XCB_WINDOW_NONE; },
                3000);
    }
    ASSERT_NE(box, XCB_WINDOW_NONE) << "the update box opened";
    QThread::msleep(300);
    EXPECT_TRUE(windowImage(c, root).save(testOutputPath("screens/x11-update-box.png")));

    requestClose(c, window);
    ASSERT_TRUE(app.waitForFinished(20000)) << "closing the one window quits";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    xcb_disconnect(c);
}

} // namespace vesklar::testing
