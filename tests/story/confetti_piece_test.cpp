// Confetti piece positions are a pure function of index and time.
#include "story/confetti_piece.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace vesklar;

// At t = 0 each piece rests at y = -30 with no turn, and the check on y + width keeps even its
// widest edge above the top, so nothing shows before the fall starts.
TEST(ConfettiPiece, EveryPieceWaitsAboveTheTopAtTheStart) {
    for (int i = 0; i < confettiPieceCount; ++i) {
        const auto p = confettiPiece(i, 0, 452, 960);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->y, -30);
        EXPECT_EQ(p->angle, 0);
        // The lowest visible point of a piece at rest stays above the edge.
        EXPECT_LT(p->y + p->width, 0.0);
    }
}

// Piece 0 falls 90 per second from -30, sways 22 either way at sin(2t), keeps width 6 and turns
// 1.5 per second; at t = 7 it is at 90 × 7 - 30 = 600.
TEST(ConfettiPiece, PieceZeroAtItsSampleValues) {
    for (double t : {0.0, 1.0, 3.5, 7.0}) {
        const auto p = confettiPiece(0, t, 452, 960);
        ASSERT_TRUE(p);
        EXPECT_DOUBLE_EQ(p->y, 90 * t - 30);
        EXPECT_DOUBLE_EQ(p->x, 22 * std::sin(2 * t));
        EXPECT_DOUBLE_EQ(p->width, 6);
        EXPECT_DOUBLE_EQ(p->angle, 1.5 * t);
        EXPECT_EQ(p->colorIndex, 0);
    }
    EXPECT_DOUBLE_EQ(confettiPiece(0, 7, 452, 960)->y, 600);
}

// The colour index is the piece index modulo 6: 6 gives 0, 7 gives 1, and 69 = 11 × 6 + 3 gives 3.
TEST(ConfettiPiece, ColoursRepeatEverySixPieces) {
    EXPECT_EQ(confettiPiece(6, 1, 100, 100)->colorIndex, 0);
    EXPECT_EQ(confettiPiece(7, 1, 100, 100)->colorIndex, 1);
    EXPECT_EQ(confettiPiece(69, 1, 100, 100)->colorIndex, 3);
}

// With height 300 piece 0 leaves at (300 + 60) / 90 = 4.0 s, so 3.9 s still returns a piece and
// 4.0 s and later return none.
TEST(ConfettiPiece, LeavesAtTheBottomAndStaysGone) {
    // Piece 0 falls at 90 pt/s: y = height + 30 at t = (height + 60) / 90.
    const double height = 300;
    EXPECT_TRUE(confettiPiece(0, 3.9, 452, height));
    EXPECT_FALSE(confettiPiece(0, 4.0, 452, height));
    EXPECT_FALSE(confettiPiece(0, 40.0, 452, height));
}

// Pieces already gone at 2.5 s return nothing and are skipped; the rest stay within the width
// widened by the 22-point sway on each side.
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
