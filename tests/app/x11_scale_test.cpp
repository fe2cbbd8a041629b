// A 1920 x 1200 screen at display scales 2 and 1.5, under a real X server with a window
// manager: the window's frame starts within the screen; the settings sheet, reached and used
// from the keyboard, asks its delete question in a dialog of the window, centred on it, with
// nothing to minimise or maximise.
#include "app/x11_session.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_output.hpp"
#include "state/cache_file.hpp"

#include <QThread>
#include <vector>

namespace vesklar::testing {

namespace {

// The window manager's frame around a program's window: its ancestor just below the root.
xcb_window_t frameOf(const X11Session& x11, xcb_window_t w) {
    for (;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(x11.connection(), xcb_query_tree(x11.connection(), w), nullptr);
        if (!tree)
            return w;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == x11.root() || parent == XCB_WINDOW_NONE)
            return w;
        w = parent;
    }
}

uint32_t propertyWord(const X11Session& x11, xcb_window_t w, xcb_atom_t property, int index) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        x11.connection(),
        xcb_get_property(x11.connection(), 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 32),
        nullptr);
    uint32_t value = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4 * (index + 1))
        value = static_cast<const uint32_t*>(xcb_get_property_value(r))[index];
    free(r);
    return value;
}

// The viewable windows below `parent` that are transient for `owner`.
void transientsOf(const X11Session& x11, xcb_window_t parent, xcb_window_t owner,
                  std::vector<xcb_window_t>& out) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(x11.connection(), xcb_query_tree(x11.connection(), parent), nullptr);
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
            x11.connection(), xcb_get_window_attributes(x11.connection(), children[i]), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (!viewable)
            continue;
        if (propertyWord(x11, children[i], XCB_ATOM_WM_TRANSIENT_FOR, 0) == owner)
            out.push_back(children[i]);
        transientsOf(x11, children[i], owner, out);
    }
    free(tree);
}

} // namespace

TEST(X11Scale, AtScalesTwoAndOneAndAHalfTheWindowStartsWithinTheScreen) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    const QRect screen(0, 0, 1920, 1200);
    for (const char* scale : {"2", "1.5"}) {
        SCOPED_TRACE(scale);
        X11Session x11({.screen = QStringLiteral("1920x1200x24"), .windowManager = true});
        ASSERT_TRUE(x11.start());
        TestHome home;
        ASSERT_TRUE(saveCache(richResult())); // the report, with its year picker and menu
        QProcess app;
        QProcessEnvironment env = x11.environment(home.processEnvironment());
        env.insert("QT_SCALE_FACTOR", scale);
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(home.qpath());
        app.start(QStringLiteral(VESKLAR_BINARY_DIR "/vesklar"));
        ASSERT_TRUE(app.waitForStarted(10000));
        const xcb_window_t window = x11.waitForWindow();
        ASSERT_NE(window, XCB_WINDOW_NONE);
        // Framed and fitted: the frame stands still once the program has moved it.
        QRect frame, last;
        waitFor(
            [&] {
                last = frame;
                frame = x11.geometry(frameOf(x11, window));
                QThread::msleep(300);
                return frame == last && frame != x11.geometry(window) && screen.contains(frame);
            },
            15000);
        x11.windowImage(x11.root())
            .save(testOutputPath(QStringLiteral("screens/x11-scale-%1.png").arg(scale)));
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();

        // Settings from the keyboard: Ctrl+, then Tab to "Delete cached results", the fourth
        // control, and Space.
        ASSERT_TRUE(x11.xdotool({"windowactivate", "--sync", QString::number(window)}));
        ASSERT_TRUE(x11.xdotool({"key", "ctrl+comma"}));
        QThread::msleep(500);
        ASSERT_TRUE(x11.xdotool({"key", "Tab", "Tab", "Tab", "Tab", "space"}));
        std::vector<xcb_window_t> dialogs;
        ASSERT_TRUE(waitFor(
            [&] {
                dialogs.clear();
                transientsOf(x11, x11.root(), window, dialogs);
                return !dialogs.empty();
            },
            5000))
            << "no dialog transient for the window";
        QThread::msleep(500);
        x11.windowImage(x11.root())
            .save(testOutputPath(QStringLiteral("screens/x11-scale-%1-dialog.png").arg(scale)));
        const xcb_window_t dialog = dialogs.front();
        EXPECT_EQ(propertyWord(x11, dialog, x11.atom("_NET_WM_WINDOW_TYPE"), 0),
                  x11.atom("_NET_WM_WINDOW_TYPE_DIALOG"));
        // Motif hints: flags, functions, decorations. With the function flag set, the functions
        // hold neither minimise (8) nor maximise (16).
        const xcb_atom_t motif = x11.atom("_MOTIF_WM_HINTS");
        EXPECT_TRUE(propertyWord(x11, dialog, motif, 0) & 1)
            << "the functions are given: " << propertyWord(x11, dialog, motif, 0) << " "
            << propertyWord(x11, dialog, motif, 1) << " " << propertyWord(x11, dialog, motif, 2);
        EXPECT_EQ(propertyWord(x11, dialog, motif, 1) & (8 | 16), 0u);
        // The window manager offers no maximising (openbox keeps iconifying a dialog with its
        // window whatever the hints say).
        const xcb_atom_t allowed = x11.atom("_NET_WM_ALLOWED_ACTIONS");
        for (int i = 0; i < 16; ++i)
            EXPECT_NE(propertyWord(x11, dialog, allowed, i),
                      x11.atom("_NET_WM_ACTION_MAXIMIZE_HORZ"));
        const QRect box = x11.geometry(dialog);
        const QRect main = x11.geometry(window);
        EXPECT_NEAR(box.center().x(), main.center().x(), 4) << "centred on the window";
        EXPECT_TRUE(screen.contains(x11.geometry(frameOf(x11, dialog))));
        app.kill();
        app.waitForFinished(5000);
    }
}

} // namespace vesklar::testing
