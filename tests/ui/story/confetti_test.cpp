// Confetti drawing: each piece in its colour, identical for equal inputs, empty at the start,
// lighter on light slides.
#include "ui/story/confetti.hpp"
#include "ui/kit/palette.hpp"
#include "ui/story/confetti_piece.hpp"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

using namespace vesklar;

namespace {

// Draws onto a fully transparent premultiplied canvas, so any non-zero alpha can only come from
// confetti.
QImage draw(double t, bool dark, int w = 452, int h = 960) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    drawConfetti(p, w, h, t, dark);
    return img;
}

// Scans every pixel for the highest alpha; an untouched image gives 0.
int maxAlpha(const QImage& img) {
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            best = std::max(best, qAlpha(img.pixel(x, y)));
    return best;
}

} // namespace

// Each piece is filled with the colour its index gives, in the palette's order: sampled at the
// pivot of every piece that no later piece may cover.
TEST(Confetti, EachPieceHasTheColourOfItsIndex) {
    // The colour for piece i is order[i % 6], so piece 7, for example, should be accent.
    const std::array<QColor, 6> order{Palette::coral,  Palette::accent, Palette::yellow,
                                      Palette::orange, Palette::green,  Palette::pink};
    constexpr int w = 452, h = 960;
    for (const bool dark : {true, false}) {
        const double t = 3.5;
        const QImage img = draw(t, dark, w, h);
        std::array<int, 6> checked{};
        for (int i = 0; i < confettiPieceCount; ++i) {
            const auto piece = confettiPiece(i, t, w, h);
            // Skips a piece that is absent at this time or lies within two pixels of an edge, so
            // the sampled pivot falls inside the image.
            if (!piece || piece->x < 2 || piece->x > w - 3 || piece->y < 2 || piece->y > h - 3)
                continue;
            // Pieces are painted in index order, so a later piece whose centre lies closer than
            // its width plus 2 may cover this pivot; such pivots are not sampled.
            bool covered = false;
            for (int j = i + 1; j < confettiPieceCount && !covered; ++j) {
                const auto later = confettiPiece(j, t, w, h);
                covered = later && std::hypot(later->x - piece->x, later->y - piece->y) <
                                       later->width + 2;
            }
            if (covered)
                continue;
            // pixelColor returns un-premultiplied values, so the RGB channels compare directly
            // with the palette while alpha is checked on its own.
            const QColor got = img.pixelColor(int(piece->x), int(piece->y));
            const QColor& want = order[std::size_t(i % 6)];
            EXPECT_NEAR(got.alphaF(), dark ? 0.9 : 0.8, 0.01) << i;
            EXPECT_NEAR(got.red(), want.red(), 2) << i;
            EXPECT_NEAR(got.green(), want.green(), 2) << i;
            EXPECT_NEAR(got.blue(), want.blue(), 2) << i;
            ++checked[std::size_t(i % 6)];
        }
        // Each of the six colours needs at least one uncovered, in-bounds piece, or the checks
        // above prove nothing for that colour.
        for (int c = 0; c < 6; ++c)
            EXPECT_GT(checked[std::size_t(c)], 0) << "no piece of colour " << c << " was seen";
    }
    // Both calls return the same address, so a single palette object is shared.
    EXPECT_EQ(&confettiPalette(), &confettiPalette()) << "built once";
}

TEST(Confetti, SameInputsSamePicture) {
    for (double t : {0.7, 3.3, 6.9})
        for (bool dark : {false, true})
            EXPECT_EQ(draw(t, dark), draw(t, dark)) << t;
    // A 0.1 s step must change the picture, so the equalities above cannot pass just because the
    // image never changes.
    EXPECT_NE(draw(3.3, true), draw(3.4, true));
}

TEST(Confetti, StartsEmptyAndStaysTransparentBetweenPieces) {
    EXPECT_EQ(maxAlpha(draw(0, true)), 0);
    const QImage later = draw(3, true);
    EXPECT_GT(maxAlpha(later), 200);
    // Transparent where there is no piece: most of the canvas.
    int clear = 0;
    // Samples every fourth pixel: 113 × 240 = 27120 points at 452 by 960, of which more than 21696
    // (80%) must be fully transparent.
    for (int y = 0; y < later.height(); y += 4)
        for (int x = 0; x < later.width(); x += 4)
            clear += qAlpha(later.pixel(x, y)) == 0;
    EXPECT_GT(clear, (later.width() / 4) * (later.height() / 4) * 8 / 10);
}

// The commonest alpha of the drawn pixels: a single piece's interior.
int commonAlpha(const QImage& img) {
    std::array<int, 256> counts{};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[qAlpha(img.pixel(x, y))];
    // Drops zero alpha, which the transparent background would otherwise win; on ties max_element
    // keeps the lowest alpha.
    counts[0] = 0;
    return int(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

TEST(Confetti, OpacityFollowsTheSlideLook) {
    // The targets are 229.5 and 204, and the 1.5 tolerance accepts either rounding of 229.5.
    EXPECT_NEAR(commonAlpha(draw(3, true)), 0.9 * 255, 1.5);
    EXPECT_NEAR(commonAlpha(draw(3, false)), 0.8 * 255, 1.5);
}

TEST(Confetti, ViewTakesTheOfferedSizeAndIgnoresTaps) {
    using namespace vesklar::platform;
    const View v = Confetti{3, true}.view().tag("confetti");
    EXPECT_EQ(tagRects(v, {300, 500}).at("confetti"), QRectF(0, 0, 300, 500));
    const QImage img = renderImage(v, {300, 500}, 1);
    EXPECT_GT(maxAlpha(img), 200);
    detail::Layouter layouter;
    const auto placed = layoutTree(v, {300, 500}, layouter);
    // std::function lets the lambda call itself as it walks the placed tree depth first; any node
    // with a tap action fails the test.
    std::function<bool(const detail::Placed&)> hasTap = [&](const detail::Placed& p) {
        if (p.node && p.node->tapAction())
            return true;
        for (const auto& c : p.children)
            if (hasTap(c))
                return true;
        return false;
    };
    EXPECT_FALSE(hasTap(placed));
}
