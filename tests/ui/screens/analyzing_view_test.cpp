// The analyzing screen: the four stage rows in their three states, the progress bar, the
// detail line that takes no space when empty, the 520-point block, and screenshot mode's
// sample progress.
#include "screens_support.hpp"
#include "state/screenshot_mode.hpp"
#include "ui/report/backdrop.hpp"
#include "ui/screens/analyzing_view.hpp"

namespace vesklar::testing {

namespace {

using Stage = AnalysisProgress::Stage;

// Maps a row against the current stage's raw value, giving the tag suffix the view should publish.
// For example, with current 1, rows 0 to 3 give done, current, waiting and waiting.
const char* stateName(int row, int current) {
    return row < current ? "done" : row == current ? "current" : "waiting";
}

} // namespace

TEST(AnalyzingView, EachStageRowShowsItsStateAsTheAnalysisMoves) {
    const QSizeF window(1040, 760);
    for (Stage current : AnalysisProgress::allStages) {
        const int c = AnalysisProgress::rawValue(current);
        SCOPED_TRACE(c);
        // The second field grows by 0.25 per raw value, so each stage is drawn with a different
        // amount filled, and the detail string stays empty.
        const AnalysisProgress p{current, 0.25 * c, ""};
        const auto rects = platform::tagRects(AnalyzingView{p}, window);
        // The view is drawn over the backdrop so that the icon colours are read against the real
        // background. The loops below sample it at two pixels per point.
        const QImage img = saveScreen(platform::ZStack({Backdrop(), AnalyzingView{p}}), window,
                                      QStringLiteral("analyzing-%1.png").arg(c));
        for (int row = 0; row < 4; ++row) {
            const QString tag =
                QStringLiteral("analyzing.stage%1.%2").arg(row).arg(stateName(row, c));
            EXPECT_TRUE(rects.count(tag)) << tag.toStdString();
            // Check marks and the current ring in accent, waiting rings in faint: the middle
            // of a filled check is accent; a ring is drawn on its edge.
            const QRectF icon = rects.at(QStringLiteral("analyzing.icon%1").arg(row));
            bool accent = false, faint = false;
            // Scans every pixel inside the icon's rect, converting points to pixels by doubling. A
            // single matching pixel is enough to set either flag.
            for (int y = int(icon.top() * 2); y < int(icon.bottom() * 2); ++y) {
                for (int x = int(icon.left() * 2); x < int(icon.right() * 2); ++x) {
                    const QColor px = img.pixelColor(x, y);
                    // The tolerances differ: accent allows a channel distance up to 20, faint only
                    // up to 14.
                    accent = accent || channelDistance(px, Palette::accent) <= 20;
                    faint = faint || channelDistance(px, Palette::faint) <= 14;
                }
            }
            // Rows up to and including the current one must hold accent, from a check or the
            // current ring. Later rows must show faint and no accent at all.
            EXPECT_EQ(accent, row <= c) << "row " << row;
            EXPECT_EQ(faint && !accent, row > c) << "row " << row;
        }
        // All four titles are drawn at every stage, not only the current one.
        const QString drawn = DrawnTexts::joined(AnalyzingView{p}, window);
        for (const char* title :
             {"Matching contacts", "Reading messages", "Computing stats", "Building your report"})
            EXPECT_TRUE(drawn.contains(title)) << title;
    }
}

TEST(AnalyzingView, DetailLineTakesNoSpaceWhenEmptyAndTheBlockStays520Wide) {
    // Widths both narrower and wider than the default window, so the 520-point block is shown not
    // to follow the window.
    for (qreal width : {860.0, 1040.0, 2000.0}) {
        const auto bare =
            platform::tagRects(AnalyzingView{{Stage::messages, 0.3, ""}}, {width, 760});
        const auto detailed = platform::tagRects(
            AnalyzingView{{Stage::messages, 0.3, "1,200 of 9,000"}}, {width, 760});
        EXPECT_FALSE(bare.count("analyzing.detail"));
        ASSERT_TRUE(detailed.count("analyzing.detail"));
        EXPECT_NEAR(bare.at("analyzing.block").width(), 520, 0.01);
        EXPECT_NEAR(bare.at("analyzing.bar").width(), 520, 0.01);
        // Without the line the block ends with the stage row: no spacing for it.
        const qreal rows = bare.at("analyzing.stage1.current").height();
        // Without a detail, the block is the bar, 10 of spacing and one stage row's height. Adding
        // the detail must grow it by exactly another 10 plus the detail's own height.
        EXPECT_NEAR(bare.at("analyzing.block").height(),
                    bare.at("analyzing.bar").height() + 10 + rows, 0.01);
        EXPECT_NEAR(detailed.at("analyzing.block").height() - bare.at("analyzing.block").height(),
                    10 + detailed.at("analyzing.detail").height(), 0.01);
    }
}

class AnalyzingSetUpTest : public AppStateTest {
protected:
    // The screenshot settings are process-wide, so they are cleared before the base teardown to
    // keep later tests out of screenshot mode.
    void TearDown() override {
        screenshotSettings() = {};
        AppStateTest::TearDown();
    }
};

TEST_F(AnalyzingSetUpTest, ScreenshotModeShowsTheSecondStageAt42Percent) {
    AppState& s = makeState();
    s.runScreenshot("analyzing", {});
    const QSizeF window(1040, 760);
    const auto rects = platform::tagRects(RootView{s}, window);
    EXPECT_TRUE(rects.count("analyzing.stage0.done"));
    EXPECT_TRUE(rects.count("analyzing.stage1.current"));
    EXPECT_TRUE(rects.count("analyzing.stage2.waiting"));
    const QStringList drawn = DrawnTexts::of(RootView{s}, window);
    EXPECT_TRUE(drawn.contains("84,000 of 197,000"));
    // The bar's fill ends at 42% of its width.
    const QImage img = saveScreen(RootView{s}, window, "analyzing-screenshot-mode.png");
    const QRectF bar = rects.at("analyzing.bar");
    const qreal y = bar.center().y();
    // The fill's end is bracketed on the bar's centre line. At 40% the pixel must be accent within
    // 10; at 44% it must not be accent even within 40.
    EXPECT_TRUE(
        colourNear(pixelAt(img, {bar.left() + 0.40 * bar.width(), y}), Palette::accent, 10));
    EXPECT_FALSE(
        colourNear(pixelAt(img, {bar.left() + 0.44 * bar.width(), y}), Palette::accent, 40));
}

} // namespace vesklar::testing
