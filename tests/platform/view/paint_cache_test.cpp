// Drawing through caches draws what drawing directly does: leaves copied from rasterised images,
// blurs in kept layers, layers skipped under an opaque one, the window colour left out under an
// opaque screen.
#include "fixtures/colour_compare.hpp"
#include "fixtures/test_output.hpp"
#include "platform/view/effect_nodes.hpp"
#include "platform/view/scene.hpp"
#include "platform/view/view.hpp"
#include "platform/view/view_host.hpp"

#include <QTest>
#include <gtest/gtest.h>

using namespace vesklar::platform;
using vesklar::testing::worstChannel;

namespace {

const QColor coral(0xFF, 0x7A, 0x59), ink(0x2B, 0x1D, 0x16), sand(0xEA, 0xD9, 0xC6);

// Renders `view` with the leaf images off, then on three times: seen first (drawn), again
// (images made) and once more (images reused).
struct ThreeRenders {
    QImage direct, made, reused;
};
ThreeRenders renderThreeWays(const View& view, QSizeF size, qreal scale,
                             std::optional<QColor> background) {
    ThreeRenders out;
    detail::clearEffectCache();
    detail::setRasterizedLeaves(false);
    out.direct = renderImage(view, size, scale, {.background = background});
    detail::setRasterizedLeaves(true);
    const QImage first = renderImage(view, size, scale, {.background = background});
    EXPECT_EQ(first, out.direct) << "a leaf seen for the first time is drawn";
    out.made = renderImage(view, size, scale, {.background = background});
    out.reused = renderImage(view, size, scale, {.background = background});
    return out;
}

LinearGradient warm() {
    return LinearGradient::of({coral, withOpacity(ink, 0.6)}, UnitPoint::top(),
                              UnitPoint::bottom());
}

// The kinds of leaf the screens draw, by name.
std::vector<std::pair<const char*, View>> leafKinds() {
    return {
        {"circle", Circle().fill(coral).frame(30, 30)},
        {"circle outline", Circle().stroke(sand).frame(30, 30)},
        {"translucent capsule", Capsule().fill(withOpacity(ink, 0.4)).frame(61, 17)},
        {"ellipse, gradient", Ellipse().fill(warm()).frame(23, 41)},
        {"smooth corners, gradient",
         RoundedRectangle(9, CornerStyle::continuous).fill(warm()).frame(70, 33)},
        {"wide outline", RoundedRectangle(4).stroke(ink, 2).frame(40, 21)},
        {"symbol", SymbolImage("person.2.fill").font(Font::system(13))},
        {"emboldened symbol", SymbolImage("square.and.arrow.up")
                                  .font(Font::system(17, Weight::black))
                                  .foreground(coral)},
        // Over another leaf: each blend lands on what is drawn beneath.
        {"symbol on a circle", SymbolImage("play.fill")
                                   .font(Font::system(14, Weight::bold))
                                   .foreground(Qt::white)
                                   .frame(30, 30)
                                   .background(Circle().fill(withOpacity(coral, 0.7)))},
    };
}

View leaves(qreal dx, qreal dy) {
    Views all;
    for (auto& [name, leaf] : leafKinds())
        all.push_back(leaf);
    return HStack(VAlign::center, 7, all).padding(EdgeInsets{4 + dy, 4 + dx, 4, 4});
}

TEST(RasterizedLeaves, DrawTheSamePixelsAsDrawingDirectly) {
    struct Case {
        qreal scale, dx, dy;
        std::optional<QColor> background;
    };
    // Whole and fractional places on the pixel grid, at the window's scales, over nothing
    // (a share card's transparent corners) and over a colour.
    const Case cases[] = {
        {2, 0, 0, QColor(Qt::white)}, {2, 0.25, 0.5, QColor(Qt::white)},
        {1, 0.3, 0.7, std::nullopt},  {1.5, 0.125, 0, QColor(0xFF, 0xF6, 0xEC)},
        {3, 0.5, 0.33, std::nullopt},
    };
    for (const Case& c : cases)
        for (auto& [name, leaf] : leafKinds()) {
            const View placed = leaf.padding(EdgeInsets{4 + c.dy, 4 + c.dx, 4, 4});
            const ThreeRenders r = renderThreeWays(placed, {90, 60}, c.scale, c.background);
            const std::string where = std::string(name) + " at scale " + std::to_string(c.scale) +
                                      ", offset " + std::to_string(c.dx) + "," +
                                      std::to_string(c.dy);
            // One level of 255 and no more: Qt rounds an opaque colour's partly covered pixels
            // once where a copy rounds twice, and works a gradient's colour out from the place
            // it is drawn at.
            EXPECT_LE(worstChannel(r.direct, r.made), 1) << where;
            EXPECT_LE(worstChannel(r.direct, r.reused), 1) << where;
        }
    renderImage(leaves(0.25, 0.5), {480, 60}, 2, {.background = QColor(Qt::white)})
        .save(vesklar::testing::testOutputPath("view_rasterized_leaves.png"));
}

TEST(RasterizedLeaves, TranslucentScaledAndShadowedLeavesToo) {
    // Opacity and scaling are drawn directly; leaves inside a layer are copied into it.
    const View view = VStack(HAlign::leading, 8,
                             {
                                 leaves(0, 0).opacity(0.6),
                                 leaves(0.5, 0).scaleEffect(1.37),
                                 leaves(0, 0).shadow(withOpacity(ink, 0.3), 6, 0, 3),
                             });
    const ThreeRenders r = renderThreeWays(view, {560, 220}, 2, QColor(Qt::white));
    EXPECT_LE(worstChannel(r.direct, r.made), 1);
    EXPECT_LE(worstChannel(r.direct, r.reused), 1);
}

TEST(KeptLayers, ABlurScaledAsItIsDrawnLooksAsOneScaledBeforehand) {
    // A backdrop's blurred circles: into a drawing group the small blurred image is scaled up
    // as it is drawn, alone it is scaled up once and copied; a level or two of 255 apart.
    const View circles = ZStack({
        Circle().fill(withOpacity(coral, 0.5)).frame(300, std::nullopt).blur(40).offset(80, -60),
        Circle().fill(withOpacity(sand, 0.6)).frame(200, std::nullopt).blur(12).offset(-90, 40),
    });
    const QSizeF size(420, 300);
    for (qreal scale : {1.0, 2.0}) {
        detail::clearEffectCache();
        const QImage alone = renderImage(ZStack({Color(Qt::white), circles}), size, scale);
        const QImage grouped =
            renderImage(ZStack({Color(Qt::white), circles}).drawingGroup(), size, scale);
        EXPECT_LE(worstChannel(alone, grouped), 2) << "scale " << scale;
        EXPECT_EQ(renderImage(ZStack({Color(Qt::white), circles}).drawingGroup(), size, scale),
                  grouped)
            << "the group's layer is reused";
    }
}

// A card that stays as it is, and a bar under a shadow that fills a little more every frame:
// a new layer each frame, which is never drawn again.
View animatedScreen(int frame) {
    const View card =
        RoundedRectangle(12).fill(sand).frame(300, 120).shadow(withOpacity(ink, 0.2), 8, 0, 4);
    const View bar = Capsule()
                         .fill(coral)
                         .frame(100 + frame, 40)
                         .frame(300, 40, Alignment::leading())
                         .shadow(withOpacity(ink, 0.35), 2, 0, 1);
    return VStack(HAlign::center, 16, {card, bar});
}

TEST(KeptLayers, AnAnimationsOneOffLayersStayWithinABudgetAndKeepTheReusedOnes) {
    detail::clearEffectCache();
    // About 0.2 MB a frame at this scale: 200 frames would keep 40 MB.
    const QSizeF size(340, 220);
    renderImage(animatedScreen(0), size, 2);
    const auto [hits0, misses0] = detail::effectCacheHitsAndMisses();
    for (int frame = 1; frame <= 200; ++frame)
        renderImage(animatedScreen(frame), size, 2);
    const auto [hits, misses] = detail::effectCacheHitsAndMisses();
    EXPECT_EQ(hits - hits0, 200u) << "the card is drawn from its layer every frame";
    EXPECT_EQ(misses - misses0, 200u);
    EXPECT_LT(detail::effectCacheBytes(), size_t(16) << 20);
    detail::clearEffectCache();
}

// A screen of 40 cards under shadows, more than layers on trial may keep, with names in the
// style given, and a button under a shadow in one of several looks.
View cardScreen(const QString& names, int buttonLook) {
    Views cards;
    for (int i = 0; i < 40; ++i)
        cards.push_back(RoundedRectangle(10)
                            .fill(i % 2 ? sand : coral)
                            .frame(180, 120)
                            .overlay(Text(names + QString::number(i)))
                            .shadow(withOpacity(ink, 0.2), 6, 0, 3));
    const View button = Capsule()
                            .fill(withOpacity(coral, 1 - buttonLook * 0.01))
                            .frame(80, 24)
                            .shadow(withOpacity(ink, 0.3), 4, 0, 2);
    return VStack(
        HAlign::center, 8,
        {button, LazyVGrid(GridItem::adaptive(180), HAlign::center, 8, std::move(cards))});
}

// Paints `screen` at scale 2, whole or only within `cull`; the layers it had to make.
size_t layersMadePainting(const View& screen, std::optional<QRectF> cull = std::nullopt) {
    const QSizeF size(1000, 1100);
    detail::HostContext host;
    const detail::Scene scene = detail::buildScene(screen, size, host);
    QImage img(size.toSize() * 2, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(2, 2);
    const size_t before = detail::effectCacheHitsAndMisses().second;
    detail::paintScene(p, scene, 2, cull);
    return detail::effectCacheHitsAndMisses().second - before;
}

TEST(KeptLayers, AScreensLayersOutliveOneOffLayersMadeBetweenItsFrames) {
    // Painted whole, then the button changes in passes that paint only it, then the screen
    // comes back.
    detail::clearEffectCache();
    EXPECT_EQ(layersMadePainting(cardScreen("", 0)), 41u);
    for (int look = 1; look <= 30; ++look)
        ASSERT_EQ(layersMadePainting(cardScreen("", look), QRectF(400, 0, 200, 40)), 1u);
    EXPECT_EQ(layersMadePainting(cardScreen("", 0)), 0u);

    // A name style switched to others and back, each painted once: its cards are still there.
    detail::clearEffectCache();
    EXPECT_EQ(layersMadePainting(cardScreen("first ", 0)), 41u);
    EXPECT_EQ(layersMadePainting(cardScreen("full ", 0)), 40u);
    EXPECT_EQ(layersMadePainting(cardScreen("initials ", 0)), 40u);
    EXPECT_EQ(layersMadePainting(cardScreen("first ", 0)), 0u);
    EXPECT_EQ(layersMadePainting(cardScreen("full ", 0)), 0u);
    detail::clearEffectCache();
}

// A view that counts the times it is drawn.
View counted(int& paints) {
    return Canvas([&paints](QPainter& p, QSizeF s) {
        ++paints;
        p.fillRect(QRectF(QPointF(0, 0), s), Qt::blue);
    });
}

TEST(OpaqueLayers, WhatAnOpaqueLayerHidesIsNotDrawn) {
    struct Case {
        const char* what;
        std::function<View()> cover; // over a 200 x 100 point screen
        bool hidden;
    };
    const Case cases[] = {
        {"opaque colour over all", [] { return Color(coral); }, true},
        {"tagged, as a drawing group", [] { return Color(coral).drawingGroup().tag("cover"); },
         true},
        {"translucent colour", [] { return Color(withOpacity(coral, 0.99)); }, false},
        {"a gradient",
         [] {
             return Rectangle().fill(
                 LinearGradient::of({coral, ink}, UnitPoint::leading(), UnitPoint::trailing()));
         },
         false},
        {"short of the edge",
         [] { return Color(coral).frame(199.75, 100).frame(200, 100, Alignment::trailing()); },
         false},
        {"drawn translucent", [] { return Color(coral).opacity(0.5); }, false},
        {"a circle", [] { return Circle().fill(coral); }, false},
    };
    for (const Case& c : cases) {
        int paints = 0;
        const View screen = ZStack({counted(paints), c.cover()});
        detail::HostContext host;
        const detail::Scene scene = detail::buildScene(screen, {200, 100}, host);
        QImage culled(400, 200, QImage::Format_ARGB32_Premultiplied);
        culled.fill(Qt::white);
        {
            QPainter p(&culled);
            p.scale(2, 2);
            detail::paintScene(p, scene, 2, QRectF(0, 0, 200, 100));
        }
        EXPECT_EQ(paints, c.hidden ? 0 : 1) << c.what;
        const QImage whole = renderImage(screen, {200, 100}, 2, {.background = QColor(Qt::white)});
        EXPECT_EQ(worstChannel(culled, whole), 0) << c.what;
    }
}

TEST(OpaqueLayers, WindowColourShowsWhereTheScreenIsNotOpaque) {
    bool opaque = true;
    ViewHost host([&opaque] {
        return opaque ? Color(coral) : Color(withOpacity(coral, 0.5)).frame(100, 50);
    });
    host.resize(200, 100);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.rebuildNow();
    EXPECT_EQ(host.grab().toImage().pixelColor(5, 5), coral);
    // Half coral over the window's colour in the middle, the window's colour around it: none of
    // the last frame's opaque coral is left.
    opaque = false;
    host.rebuildNow();
    const QImage img = host.grab().toImage();
    const QColor window = host.palette().window().color();
    EXPECT_EQ(img.pixelColor(5, 5), window);
    const QColor mid = img.pixelColor(100, 50);
    EXPECT_NEAR(mid.red(), (coral.red() + window.red()) / 2, 2);
    EXPECT_NEAR(mid.blue(), (coral.blue() + window.blue()) / 2, 2);
}

} // namespace
