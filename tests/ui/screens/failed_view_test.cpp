// The failure screen: the message verbatim, wrapped within 460 points with every line
// centred, and "Try again" through a real click.
#include "screens_support.hpp"
#include "ui/report/backdrop.hpp"
#include "ui/screens/failed_view.hpp"

namespace vesklar::testing {

class FailedViewTest : public AppStateTest {};

TEST_F(FailedViewTest, LongMessageWrapsCentredWithin460Points) {
    AppState& s = makeState();
    // The message is long enough to need at least three lines within 460 points. Its asterisks
    // check that the text is not read as markup.
    const QString message = QStringLiteral(
        "unable to open database file: /Users/someone/Library/Messages/chat.db could not be "
        "opened read-only, and the immutable fallback failed as well: the file may be damaged, "
        "or another program may hold it; quit Messages and try again **twice**");
    const QSizeF window(1040, 760);
    const platform::View view = FailedView{s, message};
    const auto rects = platform::tagRects(view, window);
    const QRectF text = rects.at("failed.message");
    EXPECT_LE(text.width(), 460.01);
    EXPECT_GT(text.width(), 400);
    // Taking 17 points per line, a height above 42.5 means at least three lines.
    EXPECT_GT(text.height(), 2.5 * 17) << "three lines or more";
    EXPECT_NEAR(text.center().x(), window.width() / 2, 0.5);
    EXPECT_TRUE(DrawnTexts::joined(view, window).contains("**twice**")) << "shown verbatim";

    // Each line's ink is centred on the text's middle, the short last line included.
    const QImage img =
        saveScreen(platform::ZStack({Backdrop(), FailedView{s, message}}), window, "failed.png");
    // Each row of pixels is ink when any pixel has lightness under 200. A run of inked rows is one
    // line, and its extreme inked columns give that line's horizontal extent.
    int lines = 0;
    bool inLine = false;
    int left = INT_MAX, right = -1;
    auto endLine = [&] {
        // No ink has been seen since the last reset, so there is no line to count.
        if (right < 0)
            return;
        ++lines;
        // Left and right are pixel columns at twice the scale, so their sum over 4 is the midpoint
        // in points. For example, 840 and 1240 give 520, the centre of a 1040-wide window.
        EXPECT_NEAR((left + right) / 4.0, window.width() / 2, 2.5) << "line " << lines;
        left = INT_MAX;
        right = -1;
    };
    for (int y = int(text.top() * 2); y < int(text.bottom() * 2); ++y) {
        bool ink = false;
        for (int x = int(text.left() * 2); x < int(text.right() * 2); ++x) {
            if (img.pixelColor(x, y).lightness() < 200) {
                ink = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (!ink && inLine)
            endLine();
        inLine = ink;
    }
    // Closes a line whose ink reaches the text's bottom edge, since no blank row follows it.
    endLine();
    EXPECT_GE(lines, 3);
}

TEST_F(FailedViewTest, TryAgainReruns) {
    AppState& s = makeState();
    // With access, start asks the fake loader. Its first call fails, and the drain lets the state
    // settle in the failed phase with that message.
    readable = true;
    s.start();
    ASSERT_TRUE(loader.waitForCalls(1));
    loader.release(0, LoadOutcome::fail);
    ASSERT_TRUE(drain());
    ASSERT_EQ(s.phase(), AppState::Phase::failed("unable to open database file"));
    Shown shown(s);
    EXPECT_TRUE(DrawnTexts::joined(RootView{s}, {1040, 760})
                    .contains("Something went wrong while reading your messages"));
    const QRectF message = shown.rect("failed.message");
    // The button sits under the message.
    QTest::mouseClick(&shown.host(), Qt::LeftButton, {},
                      QPoint(int(message.center().x()), int(message.bottom() + 14 + 18)));
    EXPECT_TRUE(loader.waitForCalls(2));
    EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::analyzing);
}

} // namespace vesklar::testing
