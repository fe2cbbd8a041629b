// A real desktop for end-to-end window tests: an X server of the test's own (Xvfb) with a
// screen of a chosen size, optionally the openbox window manager on it, a connection to read
// windows and their pixels, and real input through the server's test extension (xdotool).
#pragma once

#include "fixtures/event_loop.hpp"
#include "fixtures/test_home.hpp"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <xcb/xcb.h>

namespace vesklar::testing {

// Skips the test when a tool is missing, or fails it under CI, where the install script puts
// every tool in place: `REQUIRE_TOOLS("Xvfb", "xdotool");`
#define REQUIRE_TOOLS(...)                                                                        \
    for (const char* tool_ : {__VA_ARGS__}) {                                                     \
        if (QStandardPaths::findExecutable(tool_).isEmpty()) {                                    \
            if (qEnvironmentVariableIsSet("CI"))                                                  \
                FAIL() << tool_ << " is missing (scripts/install-deps installs it)";              \
            GTEST_SKIP() << "no " << tool_;                                                       \
        }                                                                                         \
    }

class X11Session {
public:
    struct Options {
        QString screen = QStringLiteral("1280x1024x24");
        bool windowManager = false; // openbox: decorations, resizing, the close request
    };

    X11Session() : X11Session(Options{}) {}
    explicit X11Session(Options options) : options_(std::move(options)) {}
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    ~X11Session() {
        if (connection_ != nullptr)
            xcb_disconnect(connection_);
        for (QProcess* p : {&windowManager_, &server_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            p->waitForFinished(5000);
        }
    }

    // Starts the server (and the window manager) and connects; false when any step fails.
    bool start() {
        // -displayfd 1: the server writes its display number to standard output once ready.
        server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", options_.screen,
                                               "-nolisten", "tcp", "-nolisten", "unix-abstract"});
        if (!server_.waitForStarted(10000))
            return false;
        QByteArray out;
        waitFor(
            [&] {
                out += server_.readAllStandardOutput();
                return out.contains('\n') || server_.state() != QProcess::Running;
            },
            20000);
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        if (!ok)
            return false;
        display_ = QStringLiteral(":%1").arg(n);
        connection_ = xcb_connect(display_.toUtf8().constData(), nullptr);
        if (xcb_connection_has_error(connection_))
            return false;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        if (options_.windowManager) {
            windowManager_.setProcessEnvironment(environment());
            windowManager_.start(QStringLiteral("openbox"), {"--sm-disable"});
            if (!windowManager_.waitForStarted(10000))
                return false;
            // Ready once it has claimed the screen's window-manager selection.
            const xcb_atom_t selection = atom("WM_S0");
            if (!waitFor([&] { return selectionOwner(selection) != XCB_WINDOW_NONE; }, 10000))
                return false;
        }
        return true;
    }

    const QString& display() const { return display_; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    // The system's environment pointed at this display, for a child process. No session bus:
    // the user's is not the test's, and with none to find libdbus would start one of its own
    // through dbus-launch where that is installed, writing into the home and outliving the test.
    QProcessEnvironment environment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display_);
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus");
        return env;
    }

    // Starts the program's window on this display, in `home`.
    void startProgram(QProcess& app, const TestHome& home, const QStringList& arguments = {}) const {
        app.setProcessEnvironment(environment(home.processEnvironment()));
        app.setWorkingDirectory(home.qpath());
        app.start(QStringLiteral(VESKLAR_BINARY_DIR "/vesklar"), arguments);
    }

    // Starts the program's window on this display, in `home`, and waits for it to show;
    // XCB_WINDOW_NONE when it does not.
    xcb_window_t startWindow(QProcess& app, const TestHome& home) const {
        startProgram(app, home);
        return app.waitForStarted(10000) ? waitForWindow() : xcb_window_t(XCB_WINDOW_NONE);
    }

    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    std::string propertyText(xcb_window_t w, xcb_atom_t property) const {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        std::string text;
        if (reply) {
            text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        size_t(xcb_get_property_value_length(reply)));
            free(reply);
        }
        return text;
    }

    // The mapped window with this title, at any depth below the root (a window manager puts
    // its frame between the root and the program's window).
    xcb_window_t findWindow(const std::string& title = "Vesklar") const {
        return findBelow(root_, title);
    }

    // Waits for the window with this title; XCB_WINDOW_NONE when it does not come.
    xcb_window_t waitForWindow(const std::string& title = "Vesklar", int timeoutMs = 20000) const {
        xcb_window_t w = XCB_WINDOW_NONE;
        waitFor([&] { return (w = findWindow(title)) != XCB_WINDOW_NONE; }, timeoutMs);
        return w;
    }

    // Where a window is on the screen, in pixels.
    QRect geometry(xcb_window_t w) const {
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, w), nullptr);
        if (!g)
            return {};
        const QSize size(g->width, g->height);
        free(g);
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, w, root_, 0, 0), nullptr);
        if (!at)
            return {};
        const QRect r(QPoint(at->dst_x, at->dst_y), size);
        free(at);
        return r;
    }

    // What the server shows of a window, as a picture.
    QImage windowImage(xcb_window_t w) const {
        const QRect g = geometry(w);
        if (g.isEmpty())
            return {};
        xcb_get_image_reply_t* img = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(g.width()),
                          uint16_t(g.height()), ~0u),
            nullptr);
        if (!img)
            return {};
        QImage out;
        if (img->depth == 24 && xcb_get_image_data_length(img) >= g.width() * g.height() * 4) {
            out = QImage(xcb_get_image_data(img), g.width(), g.height(), g.width() * 4,
                         QImage::Format_RGB32)
                      .copy();
        }
        free(img);
        return out;
    }

    // The close button's request, as a window manager sends it.
    void requestClose(xcb_window_t window) const {
        xcb_client_message_event_t close{};
        close.response_type = XCB_CLIENT_MESSAGE;
        close.format = 32;
        close.window = window;
        close.type = atom("WM_PROTOCOLS");
        close.data.data32[0] = atom("WM_DELETE_WINDOW");
        close.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&close));
        xcb_flush(connection_);
    }

    // Real input through the server's test extension, as a person's mouse and keyboard give
    // it: xdotool with these arguments.
    bool xdotool(const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral("xdotool"), args);
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }

private:
    xcb_window_t selectionOwner(xcb_atom_t selection) const {
        xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, selection), nullptr);
        const xcb_window_t owner = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
        free(r);
        return owner;
    }

    xcb_window_t findBelow(xcb_window_t parent, const std::string& title) const {
        xcb_window_t found = XCB_WINDOW_NONE;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const xcb_atom_t netName = atom("_NET_WM_NAME");
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
            if (!viewable)
                continue;
            if (propertyText(children[i], netName) == title ||
                propertyText(children[i], XCB_ATOM_WM_NAME) == title)
                found = children[i];
            else
                found = findBelow(children[i], title);
        }
        free(tree);
        return found;
    }

    Options options_;
    QProcess server_;
    QProcess windowManager_;
    QString display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

} // namespace vesklar::testing
