// The keyboard alone, under a real X server with a window manager: the report scrolls with the
// arrow, page, Space, Home and End keys, read from where its scroll bar stands in the window's
// pixels, and a menu closed with Escape gives the keys back to it.
#include "app/x11_session.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_output.hpp"
#include "state/cache_file.hpp"

#include <QThread>
#include <optional>

namespace vesklar::testing {

namespace {

// Where the report's scroll bar stands: the rows its knob covers, a thin darker capsule near
// the window's right edge over the lighter backdrop.
struct Knob {
    int top = 0, bottom = 0;
    bool operator==(const Knob&) const = default;
};

std::optional<Knob> knobOf(const QImage& shot) {
    if (shot.isNull())
        return std::nullopt;
    const int x = shot.width() - 6, beside = shot.width() - 20;
    std::optional<Knob> knob;
    for (int y = 0; y < shot.height(); ++y) {
        const bool darker =
            shot.pixelColor(x, y).lightness() + 25 < shot.pixelColor(beside, y).lightness();
        if (darker && !knob)
            knob = Knob{y, y};
        else if (darker && knob && knob->bottom == y - 1)
            knob->bottom = y;
    }
    if (knob && knob->bottom - knob->top < 20)
        return std::nullopt; // no capsule: a stray pixel of the backdrop or the menu bar
    return knob;
}

class ReportOnScreen {
public:
    // Starts the report's window; where its knob stands at the top, or nothing when it did not
    // show.
    std::optional<Knob> start() {
        if (!x11_.start())
            return std::nullopt;
        if (!saveCache(richResult())) // the report opens from it, without a Messages database
            return std::nullopt;
        x11_.startProgram(app_, home_);
        if (!app_.waitForStarted(10000))
            return std::nullopt;
        window_ = x11_.waitForWindow();
        std::optional<Knob> top;
        if (window_ != XCB_WINDOW_NONE)
            waitFor([&] { return (top = knob()).has_value(); }, 20000);
        return top;
    }
    ~ReportOnScreen() {
        app_.kill();
        app_.waitForFinished(5000);
    }

    std::optional<Knob> knob() const { return knobOf(x11_.windowImage(window_)); }
    // Presses `keys` and gives where the knob settles once it moved, or where it stayed.
    std::optional<Knob> press(const QStringList& keys) {
        const std::optional<Knob> before = knob();
        EXPECT_TRUE(x11_.xdotool(QStringList{"key"} + keys));
        std::optional<Knob> now = before;
        waitFor([&] { return (now = knob()) != before; }, 3000);
        return now;
    }
    const X11Session& x11() const { return x11_; }
    xcb_window_t window() const { return window_; }

private:
    X11Session x11_{{.windowManager = true}};
    TestHome home_;
    QProcess app_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

} // namespace

TEST(X11Keys, TheReportScrollsFromTheKeyboard) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    ReportOnScreen report;
    const std::optional<Knob> top = report.start();
    ASSERT_TRUE(top);

    const std::optional<Knob> line = report.press({"Down"});
    ASSERT_TRUE(line);
    const int lineStep = line->top - top->top;
    EXPECT_GT(lineStep, 0) << "an arrow moves a line";
    EXPECT_EQ(report.press({"Up"}), top);

    const std::optional<Knob> page = report.press({"Next"});
    ASSERT_TRUE(page);
    const int pageStep = page->top - top->top;
    EXPECT_GT(pageStep, 8 * lineStep) << "Page Down moves a page";
    const std::optional<Knob> space = report.press({"space"});
    ASSERT_TRUE(space);
    EXPECT_NEAR(space->top - page->top, pageStep, 2) << "Space as Page Down";
    EXPECT_EQ(report.press({"shift+space"}), page) << "Shift+Space back";
    EXPECT_EQ(report.press({"Prior"}), top) << "Page Up";

    const std::optional<Knob> end = report.press({"End"});
    ASSERT_TRUE(end);
    EXPECT_GT(end->top, page->top);
    const QImage atEnd = report.x11().windowImage(report.window());
    EXPECT_GE(end->bottom, atEnd.height() - 6) << "at the bottom";
    atEnd.save(testOutputPath("screens/x11-keys-end.png"));
    EXPECT_EQ(report.press({"Home"}), top);
}

TEST(X11Keys, AMenuClosedWithEscapeGivesTheKeysBackToTheReport) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    ReportOnScreen report;
    const std::optional<Knob> top = report.start();
    ASSERT_TRUE(top);
    const QRect at = report.x11().geometry(report.window());

    // The menu bar's first menu, opened with the mouse and closed with Escape.
    ASSERT_TRUE(report.x11().xdotool(
        {"mousemove", QString::number(at.x() + 25), QString::number(at.y() + 10), "click", "1"}));
    QThread::msleep(400);
    ASSERT_TRUE(report.x11().xdotool({"key", "Escape"}));
    QThread::msleep(300);
    const std::optional<Knob> line = report.press({"Down"});
    ASSERT_TRUE(line);
    EXPECT_GT(line->top, top->top) << "Down scrolls the report, it opens no menu";
    report.x11().windowImage(report.x11().root()).save(testOutputPath("screens/x11-keys-menu.png"));
}

} // namespace vesklar::testing
