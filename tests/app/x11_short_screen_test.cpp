// A screen too short for the permission column (a 1366 x 768 laptop less its panel), under a
// real X server with a window manager: after the 30-second hint, "Why does it need this?"
// opens an explanation the window cannot grow to show, so the column scrolls, and at its end
// the explanation stands whole above the column's bottom padding; read from the window's
// pixels.
#include "app/x11_session.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/test_output.hpp"

#include <QThread>
#include <optional>

namespace vesklar::testing {

namespace {

// The rows of a picture, within columns [left, right), that hold a pixel `matches` accepts, as
// runs of consecutive rows: lines of text, one run each.
template <typename F>
std::vector<std::pair<int, int>> rowRuns(const QImage& shot, int left, int right, F&& matches) {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < shot.height(); ++y) {
        bool any = false;
        for (int x = std::max(0, left); x < std::min(shot.width(), right) && !any; ++x)
            any = matches(shot.pixelColor(x, y));
        if (!any)
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

// The disclosure's label, "Why does it need this?" in orange: the lowest orange run of rows (the
// icon above is orange too). Its middle row, or nothing when it is not on screen.
std::optional<int> whyLabelRow(const QImage& shot) {
    const auto runs = rowRuns(shot, 0, shot.width(), [](QColor c) {
        return std::abs(c.red() - 237) < 30 && std::abs(c.green() - 153) < 30 && c.blue() < 90;
    });
    if (runs.empty() || runs.back().second - runs.back().first > 20)
        return std::nullopt;
    return (runs.back().first + runs.back().second) / 2;
}

// Lines of the muted text below `row`, in the column's middle.
std::vector<std::pair<int, int>> textLinesBelow(const QImage& shot, int row) {
    auto lines = rowRuns(shot, shot.width() / 2 - 230, shot.width() / 2 + 230,
                         [](QColor c) { return c.lightness() < 170; });
    std::erase_if(lines, [row](const auto& l) { return l.first <= row + 10; });
    return lines;
}

// What the screen shows of a window: the part of it on the screen (a window that runs off the
// screen's edge is cut there).
QImage visiblePart(const X11Session& x11, xcb_window_t window) {
    const QImage screen = x11.windowImage(x11.root());
    return screen.copy(x11.geometry(window).intersected(screen.rect()));
}

} // namespace

TEST(X11ShortScreen, ThePermissionColumnScrollsWhereTheWindowCannotGrow) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    X11Session x11({.screen = QStringLiteral("1366x700x24"), .windowManager = true});
    ASSERT_TRUE(x11.start());
    TestHome home; // no Messages database: the permission screen, waiting
    QProcess app;
    x11.startProgram(app, home);
    ASSERT_TRUE(app.waitForStarted(10000));
    const xcb_window_t window = x11.waitForWindow();
    ASSERT_NE(window, XCB_WINDOW_NONE);
    std::optional<int> label;
    const bool shown =
        waitFor([&] { return (label = whyLabelRow(visiblePart(x11, window))).has_value(); }, 20000);
    x11.windowImage(x11.root()).save(testOutputPath("screens/x11-short-screen.png"));
    ASSERT_TRUE(shown);

    // The hint comes after 30 seconds of waiting (the program's own clock, there is no faster
    // way to it): the column grows by it and the label moves down.
    const int before = *label;
    ASSERT_TRUE(waitFor(
        [&] {
            label = whyLabelRow(visiblePart(x11, window));
            return label && *label > before + 20;
        },
        60000))
        << "the hint after 30 seconds";
    QThread::msleep(500); // the fade has ended
    label = whyLabelRow(visiblePart(x11, window));
    ASSERT_TRUE(label);

    const QRect at = x11.geometry(window);
    EXPECT_LE(at.bottom(), 700) << "the window stays on the screen";
    ASSERT_TRUE(x11.xdotool({"mousemove", QString::number(at.x() + at.width() / 2 - 150),
                             QString::number(at.y() + *label), "click", "1"}));
    QThread::msleep(500);
    QImage shot = visiblePart(x11, window);
    shot.save(testOutputPath("screens/x11-short-screen-opened.png"));

    // Scrolled to its end, by the keys as by the wheel, the whole explanation shows: its four
    // lines, then the column's padding of 40 points above the window's bottom edge.
    for (const QStringList& input :
         {QStringList{"key", "End"}, QStringList{"key", "Home", "click", "--repeat", "20", "5"}}) {
        SCOPED_TRACE(input.join(' ').toStdString());
        ASSERT_TRUE(x11.xdotool(input));
        std::vector<std::pair<int, int>> lines;
        EXPECT_TRUE(waitFor(
            [&] {
                shot = visiblePart(x11, window);
                label = whyLabelRow(shot);
                lines = label ? textLinesBelow(shot, *label) : lines;
                return lines.size() >= 4 && lines.back().second < shot.height() - 30;
            },
            5000))
            << lines.size() << " lines below the label, the last ending at "
            << (lines.empty() ? -1 : lines.back().second) << " of " << shot.height();
        shot.save(testOutputPath("screens/x11-short-screen-end.png"));
    }
    app.kill();
    app.waitForFinished(5000);
}

} // namespace vesklar::testing
