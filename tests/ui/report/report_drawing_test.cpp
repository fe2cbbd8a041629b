// The report drawn through the view layer's caches looks as it does drawn afresh: layers and
// rasterised leaves made or reused, and the window that skips what an opaque layer hides.
#include "fixtures/colour_compare.hpp"
#include "fixtures/sample_results.hpp"
#include "platform/view/effect_nodes.hpp"
#include "platform/view/view_host.hpp"
#include "report_test_support.hpp"
#include "ui/report/report_view.hpp"

#include <QTest>

namespace vesklar {
namespace {

using namespace platform;
using namespace vesklar::testing;

class ReportDrawingTest : public ReportStateTest {};

// A copied leaf may round one level of 255 differently: 1 is as good as the same.
TEST_F(ReportDrawingTest, CachedDrawingLooksAsDrawnAfresh) {
    AppState& s = showing(richResult());
    const QSizeF window(1040, 760);
    detail::clearEffectCache();
    detail::setRasterizedLeaves(false);
    const QImage afresh = renderImage(ReportView{s}, window, 2);
    detail::setRasterizedLeaves(true);
    detail::clearEffectCache();
    // Layers are made on the first render; leaves become images on the second and are
    // copied from them on the third.
    const QImage made = renderImage(ReportView{s}, window, 2);
    const QImage rasterised = renderImage(ReportView{s}, window, 2);
    const QImage reused = renderImage(ReportView{s}, window, 2);
    EXPECT_LE(worstChannel(afresh, made), 1);
    EXPECT_LE(worstChannel(afresh, rasterised), 1);
    EXPECT_LE(worstChannel(afresh, reused), 1);

    // Another name style changes the people's names and no more: the cards that do not show
    // them keep their layers, the ones that do are made again with the new names.
    s.setNameStyleRaw("initials");
    const auto [hitsBefore, missesBefore] = detail::effectCacheHitsAndMisses();
    const QImage initials = renderImage(ReportView{s}, window, 2);
    const auto [hits, misses] = detail::effectCacheHitsAndMisses();
    EXPECT_GT(hits, hitsBefore);
    EXPECT_GT(misses, missesBefore);
    detail::setRasterizedLeaves(false);
    detail::clearEffectCache();
    EXPECT_LE(worstChannel(renderImage(ReportView{s}, window, 2), initials), 1);
    detail::setRasterizedLeaves(true);
    EXPECT_TRUE(initials.save(reportOutput("report-window-initials.png")));
}

TEST_F(ReportDrawingTest, TheWindowDrawsWhatARenderDoes) {
    // The window repaints with the backdrop's cover known: the window colour under it and
    // anything the backdrop hides are left out.
    AppState& s = showing(richResult());
    ViewHost host([&s] { return View(ReportView{s}); });
    host.resize(1040, 760);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.rebuildNow();
    const QImage shown = host.grab().toImage();
    const QImage rendered = renderImage(ReportView{s}, {1040, 760}, host.devicePixelRatioF());
    EXPECT_LE(worstChannel(shown, rendered), 1);
}

} // namespace
} // namespace vesklar
