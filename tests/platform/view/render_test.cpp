// Drawing: a few pixels of shapes, gradients, clips, shadows, blur, text; PNGs for a person.
#include "fixtures/colour_compare.hpp"
#include "fixtures/test_output.hpp"
#include "platform/view/effect_nodes.hpp"
#include "platform/view/view.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace vesklar::platform;

namespace {

const QColor cream(0xFF, 0xF6, 0xEC), coral(0xFF, 0x7A, 0x59), accent(0xE8, 0x4A, 0x3C),
    ink(0x2B, 0x1D, 0x16), sand(0xEA, 0xD9, 0xC6), yellow(0xFF, 0xC8, 0x4B);

// A failed ASSERT in a void helper returns only from the helper: the test is marked failed and the
// caller goes on.
void save(const QImage& img, const QString& name) {
    ASSERT_TRUE(img.save(vesklar::testing::testOutputPath(name)));
}

QColor px(const QImage& img, int x, int y) {
    return QColor::fromRgba(img.pixel(x, y));
}

View sampleCard() {
    View header = HStack(VAlign::center, 10,
                         {
                             SymbolImage("person.2.fill")
                                 .font(Font::system(13, Weight::bold))
                                 .foreground(accent)
                                 .frame(30, 30)
                                 .background(Circle().fill(withOpacity(accent, 0.14))),
                             VStack(HAlign::leading, 1,
                                    {
                                        Text("Who you talk to most")
                                            .font(Font::rounded(20, Weight::bold))
                                            .foreground(ink),
                                        Text("Median, threads with 50+ messages.")
                                            .font(Font::rounded(12))
                                            .foreground(ink),
                                    }),
                             Spacer(),
                             SymbolImage("square.and.arrow.up")
                                 .font(Font::system(12, Weight::bold))
                                 .foreground(ink)
                                 .frame(30, 30)
                                 .background(Circle().fill(withOpacity(Qt::white, 0.85)))
                                 .overlay(Circle().stroke(sand)),
                         });
    // An immediately called lambda builds the twelve bars; their heights run from 10 up to 10 + 11
    // × 8 = 98 points, under the 110 frame they are given below.
    View bars = HStack(VAlign::bottom, 4, [] {
        Views cols;
        for (int i = 0; i < 12; ++i)
            cols.push_back(RoundedRectangle(4)
                               .fill(LinearGradient::of({accent, withOpacity(accent, 0.8)},
                                                        UnitPoint::top(), UnitPoint::bottom()))
                               .frame(std::nullopt, 10.0 + i * 8)
                               .maxWidth());
        return cols;
    }());
    // fixedSize(false, true) lets the paragraph grow down rather than be cut, as the text layout
    // tests check.
    View body = VStack(HAlign::leading, 12,
                       {
                           Text::markdown("Flip it for **Vesklar** and nothing is ever uploaded 😀")
                               .font(Font::rounded(15))
                               .foreground(ink)
                               .fixedSize(false, true),
                           bars.frame(std::nullopt, 110),
                       })
                    .padding(20)
                    .maxWidth(infinity, Alignment::leading())
                    .background(RoundedRectangle(22).fill(withOpacity(Qt::white, 0.78)))
                    .overlay(RoundedRectangle(22).stroke(withOpacity(sand, 0.9)))
                    .shadow(withOpacity(ink, 0.05), 16, 0, 6);
    return VStack(HAlign::leading, 12, {header, body}).padding(30);
}

} // namespace

TEST(Render, SampleCardOnABackdrop) {
    View backdrop = ZStack({
        Color(cream),
        Circle().fill(withOpacity(coral, 0.16)).frame(300, std::nullopt).blur(40).offset(160, -120),
        Circle().fill(withOpacity(yellow, 0.14)).frame(260, std::nullopt).blur(40).offset(-170, 60),
    });
    View screen = ZStack(Alignment::top(), {backdrop, sampleCard()});
    // Scale 2 doubles the 600 by 420 points to 1200 by 840 pixels.
    QImage img = renderImage(screen, {600, 420}, 2);
    ASSERT_EQ(img.size(), QSize(1200, 840));
    EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    save(img, "view_sample_card.png");
    // The backdrop is opaque cream away from the circles.
    QColor corner = px(img, 2, 837);
    EXPECT_EQ(corner.alpha(), 255);
    EXPECT_NEAR(corner.red(), cream.red(), 3);
    EXPECT_NEAR(corner.blue(), cream.blue(), 12);
}

TEST(Render, TransparentWhereNothingIsDrawnAndOpaqueOnRequest) {
    View dot = Circle().fill(Qt::red).frame(10, 10);
    // At scale 3 the image is 60 pixels square; the 10 point dot is centred at (10, 10) points,
    // which is pixel (30, 30).
    QImage img = renderImage(dot, {20, 20}, 3);
    ASSERT_EQ(img.size(), QSize(60, 60));
    EXPECT_EQ(px(img, 0, 0).alpha(), 0);
    EXPECT_EQ(px(img, 30, 30), QColor(Qt::red));
    // The background option makes the image opaque where nothing is drawn.
    QImage opaque = renderImage(dot, {20, 20}, 1, {.background = QColor(Qt::black)});
    EXPECT_EQ(px(opaque, 0, 0), QColor(Qt::black));
}

TEST(Render, RoundedClipCutsCornersSmoothly) {
    View clipped = Color(Qt::blue).frame(100, 60).clipShape(RoundedRectangle(26));
    // At scale 2 the image is 200 by 120 pixels, so (100, 60) is the middle and (100, 1) the top
    // edge.
    QImage img = renderImage(clipped, {100, 60}, 2);
    save(img, "view_rounded_clip.png");
    EXPECT_EQ(px(img, 1, 1).alpha(), 0);           // outside the corner
    EXPECT_EQ(px(img, 100, 60), QColor(Qt::blue)); // middle
    EXPECT_EQ(px(img, 100, 1), QColor(Qt::blue));  // top edge away from corners
    // Some pixel along the corner is partly covered (anti-aliased edge).
    bool partial = false;
    // Walking the diagonal from the corner for 40 pixels (20 points) crosses the rounded corner's
    // curve, where coverage is partial.
    for (int i = 0; i < 40 && !partial; ++i) {
        int a = px(img, i, i).alpha();
        partial = a > 0 && a < 255;
    }
    EXPECT_TRUE(partial);
}

TEST(Render, ShadowFallsBelowAndIsCachedAcrossFrames) {
    // The cache is cleared first so the entry count after one frame counts only this shadow's
    // layers.
    detail::clearEffectCache();
    auto make = [] {
        return Color(Qt::white).frame(100, 40).shadow(withOpacity(Qt::black, 0.5), 6, 0, 10);
    };
    QImage a = renderImage(make(), {160, 120}, 2);
    const size_t entries = detail::effectCacheEntries();
    QImage b = renderImage(make(), {160, 120}, 2);
    // A newly built but equal view finds its layer and adds no entry.
    EXPECT_EQ(detail::effectCacheEntries(), entries); // rebuilt tree, same layer reused
    EXPECT_EQ(a, b);
    save(a, "view_shadow.png");
    // Below the box (box spans y 40..80 points) the shadow darkens; above it stays clear.
    EXPECT_GT(px(a, 160, 2 * 84).alpha(), 20);
    EXPECT_LT(px(a, 160, 2 * 36).alpha(), px(a, 160, 2 * 84).alpha());
    // Pixel (160, 120) is the point (80, 60), inside the white box, over which the shadow does not
    // draw.
    EXPECT_EQ(px(a, 160, 120), QColor(Qt::white));
}

TEST(Render, LinearGradientRunsFromStartToEnd) {
    View g = Rectangle().fill(
        LinearGradient::of({Qt::red, Qt::blue}, UnitPoint::top(), UnitPoint::bottom()));
    // At scale 1, rows 1 and 98 sit at the two ends of the gradient and row 50 near its middle,
    // where red is about half.
    QImage img = renderImage(g, {10, 100}, 1);
    EXPECT_GT(px(img, 5, 1).red(), 240);
    EXPECT_GT(px(img, 5, 98).blue(), 240);
    EXPECT_NEAR(px(img, 5, 50).red(), 128, 10);
}

TEST(Render, TextAndSymbolsDrawInTheirColours) {
    View v = HStack(
        VAlign::center, 6,
        {
            SymbolImage("play.fill").font(Font::system(30, Weight::bold)).foreground(Qt::red),
            Text("Play").font(Font::rounded(30, Weight::heavy)).foreground(Qt::blue),
            Text("😂").font(Font::system(30)),
        });
    QImage img = renderImage(v, {160, 50}, 2);
    save(img, "view_text_symbols.png");
    // Pixels under 250 alpha are skipped so anti-aliased edges, blends of colour, count for
    // neither colour.
    int red = 0, blue = 0, other = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c = px(img, x, y);
            if (c.alpha() < 250)
                continue;
            if (c == QColor(Qt::red))
                ++red;
            else if (c == QColor(Qt::blue))
                ++blue;
            else
                ++other;
        }
    EXPECT_GT(red, 200);
    EXPECT_GT(blue, 200);
    // The emoji draws in its own colours, so it is counted as neither red nor blue.
    EXPECT_GT(other, 200); // the colour emoji
}

TEST(Render, DamagedNumbersKeepFramesFiniteAndTheRestDrawing) {
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    // NaN, negative and infinite numbers are fed to spacing, frames, offsets, scale, shadow, blur,
    // opacity and the grid.
    View v = VStack(HAlign::leading, nan,
                    {
                        Rectangle().fill(Qt::red).frame(nan, -5).tag("rect"),
                        Text("label").frame(nan, nan).tag("label").offset(nan, 3).scaleEffect(nan),
                        Capsule()
                            .fill(Qt::blue)
                            .frame(FlexFrame{.minWidth = nan, .maxWidth = -1})
                            .tag("capsule"),
                        Text("wide").frame(infinity, std::nullopt).shadow(Qt::black, nan, nan, nan),
                        Circle().fill(Qt::green).blur(infinity).opacity(nan),
                        LazyVGrid(GridItem::adaptive(nan, nan, nan), HAlign::center, nan,
                                  {Text("cell").tag("cell")}),
                    });
    // Every view still gets a finite frame, in stack order, and what is sound still draws.
    auto rects = tagRects(v.tag("v"), {200, 200});
    // Five names are tagged: the stack, the rectangle, the label, the capsule and the grid's cell.
    ASSERT_EQ(rects.size(), 5u);
    for (const auto& [name, r] : rects)
        EXPECT_TRUE(std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
                    std::isfinite(r.height()))
            << qPrintable(name);
    EXPECT_EQ(rects["v"], QRectF(0, 0, 200, 200));
    EXPECT_LE(rects["rect"].bottom(), rects["label"].top());
    EXPECT_LE(rects["label"].bottom(), rects["capsule"].top());
    EXPECT_LE(rects["capsule"].bottom(), rects["cell"].top());
    QImage img = renderImage(v, {200, 200}, 2);
    EXPECT_EQ(img.size(), QSize(400, 400));
    // The cell's rect, in points, is mapped to the pixels at scale 2, and the pixels it covers are
    // counted as inked if they have any alpha.
    const QRect cell = QTransform::fromScale(2, 2).mapRect(rects["cell"]).toAlignedRect();
    int inked = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            inked += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_GT(inked, 20) << "the grid's cell";
}

TEST(Render, CachedLayersDrawWhatTheContentDraws) {
    // A drawing group and a shadowed card give the same pixels as drawing directly, and a
    // second frame from the cache gives the same pixels as the first.
    auto scene = [](bool grouped) {
        View backdrop =
            ZStack({Color(cream),
                    Circle().fill(withOpacity(coral, 0.5)).frame(80, 80).blur(6).offset(30, -10)});
        View card = Text("Card")
                        .font(Font::rounded(20, Weight::bold))
                        .padding(12)
                        .background(RoundedRectangle(12).fill(Qt::white))
                        .shadow(withOpacity(ink, 0.3), 6, 0, 3);
        return ZStack({grouped ? backdrop.drawingGroup() : backdrop, card});
    };
    // Drawing directly and through the group may differ by up to two levels of 255, but the second
    // grouped frame, from the cache, must be identical to the first.
    QImage direct = renderImage(scene(false), {200, 120}, 2);
    QImage grouped = renderImage(scene(true), {200, 120}, 2);
    QImage again = renderImage(scene(true), {200, 120}, 2);
    EXPECT_EQ(grouped, again);
    EXPECT_LE(vesklar::testing::worstChannel(direct, grouped), 2);
    save(grouped, "view_cached_layers.png");
}
