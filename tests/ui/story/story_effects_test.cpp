// Reveal, pop-in and count-up at their sample values.
#include "ui/story/story_effects.hpp"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

using namespace vesklar;

TEST(StoryEffects, Clamp01) {
    EXPECT_EQ(clamp01(-1), 0);
    EXPECT_EQ(clamp01(std::nan("")), 0);
    EXPECT_EQ(clamp01(0.25), 0.25);
    EXPECT_EQ(clamp01(7), 1);
}

TEST(StoryEffects, RevealStartsHiddenAndLandsInPlace) {
    for (double t : {-5.0, 0.0, 0.6}) {
        const auto r = revealCurve(t, 0.6);
        EXPECT_EQ(r.opacity, 0) << t;
        EXPECT_EQ(r.offsetY, 28) << t;
        EXPECT_DOUBLE_EQ(r.scale, 0.96) << t;
    }
    for (double t : {1.3, 2.0, 100.0}) {
        const auto r = revealCurve(t, 0.6);
        EXPECT_EQ(r.opacity, 1) << t;
        EXPECT_EQ(r.offsetY, 0) << t;
        EXPECT_EQ(r.scale, 1) << t;
    }
    // Halfway: e = 1 - 0.5^3 = 0.875.
    const auto mid = revealCurve(0.95, 0.6);
    EXPECT_NEAR(mid.opacity, 0.875, 1e-12);
    EXPECT_NEAR(mid.offsetY, 3.5, 1e-12);
    EXPECT_NEAR(mid.scale, 0.995, 1e-12);
    // The summary rows rise only 14 points; a name takes 0.9 s.
    EXPECT_EQ(revealCurve(1.2, 1.2, 0.7, 14).offsetY, 14);
    EXPECT_EQ(revealCurve(2.3, 1.4, 0.9).opacity, 1);
    EXPECT_EQ(revealCurve(std::nan(""), 0.1).opacity, 0);
}

TEST(StoryEffects, PopIn) {
    const auto start = popInCurve(0.1, 0.1, 0.6);
    EXPECT_EQ(start.opacity, 0);
    EXPECT_NEAR(start.scale, 0.3, 1e-12);
    const auto end = popInCurve(0.7, 0.1, 0.6);
    EXPECT_EQ(end.opacity, 1);
    EXPECT_EQ(end.scale, 1);
    // Opaque after a third; overshoots above 1 before settling.
    EXPECT_EQ(popInCurve(0.3, 0.0, 0.6).opacity, 1);
    EXPECT_GT(popInCurve(0.45, 0.0, 0.6).scale, 1.0);
    EXPECT_EQ(popInCurve(-1, 0.0, 0.6).opacity, 0);
}

TEST(StoryEffects, CountUp) {
    for (double t : {-1.0, 0.0, 0.3, 1.0, 5.0})
        EXPECT_EQ(countUp(0, t, 0.3, 1.8), 0);
    const auto big = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t n;
        double t, start, duration;
        std::int64_t value;
    };
    const Case cases[] = {
        {1000, 0.0, 0.3, 1.8, 0}, // before the start
        {1000, 0.3, 0.3, 1.8, 0},
        {1000, 1.2, 0.3, 1.8, 969}, // halfway: (1 - 0.5^5) x 1000 = 968.75
        {1000, 2.1, 0.3, 1.8, 1000},
        {1000, 50, 0.3, 1.8, 1000},
        {1000, std::nan(""), 0.3, 1.8, 0}, // counts as before the start
        {1234, 0.7, 0.7, 1.5, 0},
        {1234, 2.2, 0.7, 1.5, 1234},
        {16, 0.5, 0, 1, 16},   // 15.5: halves round away from zero
        {-16, 0.5, 0, 1, -16}, // -15.5
        {-1000, 1.2, 0.3, 1.8, -969},
        {big, 10, 0, 1, big}, // exactly n at the end, though a double cannot hold it
    };
    for (const Case& c : cases)
        EXPECT_EQ(countUp(c.n, c.t, c.start, c.duration), c.value) << c.n << " at " << c.t;

    // Monotone in between, never past n.
    std::int64_t last = 0;
    for (int i = 0; i <= 100; ++i) {
        const auto v = countUp(777, 0.3 + i * 0.02, 0.3, 1.8);
        EXPECT_GE(v, last);
        EXPECT_LE(v, 777);
        last = v;
    }
}
