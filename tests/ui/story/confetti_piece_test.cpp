// Confetti pieces at the sample values of the confetti's description: piece 0's path, the
// waiting start, the colour cycle and the bottom edge.
#include "ui/story/confetti_piece.hpp"

#include <gtest/gtest.h>

using namespace vesklar;

TEST(ConfettiPiece, EveryPieceWaitsAboveTheTopAtTheStart) {
    for (int i = 0; i < confettiPieceCount; ++i) {
        const auto p = confettiPiece(i, 0, 452, 960);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->y, -30);
        EXPECT_EQ(p->angle, 0);
        EXPECT_LT(p->y + p->width, 0.0) << "a piece at rest stays above the edge";
    }
    // Every delay lies within 0 to 2 s: a moment later every piece has started to fall.
    for (int i = 0; i < confettiPieceCount; ++i)
        EXPECT_GT(confettiPiece(i, 2.01, 452, 960)->y, -30) << i;
}

TEST(ConfettiPiece, PieceZeroFallsAtNinetyAndSwaysTwentyTwo) {
    // Seed 0: speed 90, no delay, x = 22 sin(2t), 6 wide, spinning 1.5 rad/s, coral.
    struct Case {
        double t, x, y, angle;
    };
    const Case cases[] = {
        {0, 0, -30, 0},
        {1, 20.004543390164997, 60, 1.5},
        {3.5, 14.45370517181336, 285, 5.25},
        {7, 21.793361825287146, 600, 10.5}, // the outro's end
    };
    for (const Case& c : cases) {
        const auto p = confettiPiece(0, c.t, 452, 960);
        ASSERT_TRUE(p) << c.t;
        EXPECT_NEAR(p->x, c.x, 1e-9) << c.t;
        EXPECT_NEAR(p->y, c.y, 1e-9) << c.t;
        EXPECT_NEAR(p->angle, c.angle, 1e-9) << c.t;
        EXPECT_EQ(p->width, 6);
        EXPECT_EQ(p->colorIndex, 0);
    }
}

TEST(ConfettiPiece, ColoursRepeatEverySixPieces) {
    const std::pair<int, int> cases[] = {{0, 0}, {5, 5}, {6, 0}, {7, 1}, {69, 3}};
    for (const auto& [index, colour] : cases)
        EXPECT_EQ(confettiPiece(index, 1, 100, 100)->colorIndex, colour) << index;
}

TEST(ConfettiPiece, APieceReachingTheBottomMarginIsGoneForGood) {
    // Piece 0 is at y = 600 at t = 7: on a canvas 570 high that is height + 30.
    EXPECT_TRUE(confettiPiece(0, 7, 452, 571));
    EXPECT_FALSE(confettiPiece(0, 7, 452, 570));
    EXPECT_FALSE(confettiPiece(0, 40, 452, 570));
    // On the 960-point slide it never runs out during the outro.
    EXPECT_TRUE(confettiPiece(0, 7, 452, 960));
}

TEST(ConfettiPiece, HorizontalSpreadStaysInsideTheWidthPlusSway) {
    for (int i = 0; i < confettiPieceCount; ++i) {
        const auto p = confettiPiece(i, 2.5, 452, 960);
        if (!p)
            continue;
        EXPECT_GE(p->x, -22.0);
        EXPECT_LE(p->x, 452.0 + 22.0);
        EXPECT_GE(p->width, 6.0);
        EXPECT_LE(p->width, 14.0);
    }
}
