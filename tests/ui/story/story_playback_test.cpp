// Player navigation with a hand-driven clock.
#include "ui/story/story_playback.hpp"

#include <gtest/gtest.h>

using namespace vesklar;

namespace {
// Nine slides, so index 8 is the last one and the segment loop below checks indices 4 to 8.
constexpr int slides = 9;

// Sets the index directly rather than navigating, so slideStart stays at start and elapsed counts
// from there.
StoryPlayback at(int index, double start) {
    auto p = StoryPlayback::startingAt(start);
    p.index = index;
    return p;
}
} // namespace

TEST(StoryPlayback, PreviousOnTheFirstSlideRestartsIt) {
    for (double elapsed : {0.0, 1.0, 5.0}) {
        auto p = at(0, 100);
        p.previous(100 + elapsed);
        EXPECT_EQ(p.index, 0);
        EXPECT_EQ(p.elapsed(100 + elapsed), 0);
    }
}

TEST(StoryPlayback, PreviousWithinAndAfterTheWindow) {
    auto p = at(2, 10);
    // 11.2 - 10 is 1.2 s, inside the inclusive window, so it goes back a slide; 11.3 gives 1.3 s,
    // so the same slide restarts with slideStart at 11.3.
    p.previous(11.2); // exactly 1.2 s in
    EXPECT_EQ(p.index, 1);
    EXPECT_EQ(p.slideStart, 11.2);

    auto q = at(2, 10);
    q.previous(11.3);
    EXPECT_EQ(q.index, 2);
    EXPECT_EQ(q.slideStart, 11.3);
}

TEST(StoryPlayback, PauseAndResumeContinueWhereItStopped) {
    auto p = at(3, 0);
    p.togglePause(2.5);
    EXPECT_TRUE(p.paused);
    EXPECT_EQ(p.elapsed(12.5), 2.5);
    p.togglePause(12.5);
    EXPECT_FALSE(p.paused);
    // Resuming at 12.5 shifts the start by the 10 s spent paused, so one more second reads 3.5.
    EXPECT_DOUBLE_EQ(p.elapsed(12.5), 2.5);
    EXPECT_DOUBLE_EQ(p.elapsed(13.5), 3.5);
}

TEST(StoryPlayback, PreviousWhilePausedEarlyGoesBackAndPlays) {
    auto p = at(2, 0);
    p.togglePause(0.5);
    // The window is judged by the paused elapsed of 0.5 s, not the 20 s clock; elapsed(21) of 1
    // shows the new slide starts at 20.
    p.previous(20); // paused at 0.5 s, long after
    EXPECT_EQ(p.index, 1);
    EXPECT_FALSE(p.paused);
    EXPECT_EQ(p.pausedAt, 0);
    EXPECT_EQ(p.elapsed(21), 1);
}

TEST(StoryPlayback, NextWrapsOnlyWhenAsked) {
    auto p = at(slides - 1, 5);
    p.togglePause(7);
    const auto before = p;
    p.next(false, slides, 30); // next button, Return, Right arrow
    EXPECT_EQ(p.index, before.index);
    EXPECT_EQ(p.slideStart, before.slideStart);
    EXPECT_TRUE(p.paused);
    // 7 - 5: the ignored press left the paused time as it was.
    EXPECT_EQ(p.pausedAt, 2);

    p.next(true, slides, 31); // a tap on the right half
    EXPECT_EQ(p.index, 0);
    EXPECT_FALSE(p.paused);
    EXPECT_EQ(p.elapsed(31), 0);

    auto m = at(3, 0);
    m.togglePause(1);
    m.next(false, slides, 2);
    EXPECT_EQ(m.index, 4);
    EXPECT_FALSE(m.paused); // every move resumes playback
}

TEST(StoryPlayback, AdvancesAtTheEndAndLoops) {
    auto p = at(4, 0);
    // A slide advances once elapsed reaches its duration: 5.9 of 6 stays, 6.0 moves on.
    EXPECT_FALSE(p.checkAdvance(5.9, 6, slides, 5.9));
    EXPECT_TRUE(p.checkAdvance(6.0, 6, slides, 6.0));
    EXPECT_EQ(p.index, 5);
    EXPECT_EQ(p.slideStart, 6.0);

    auto last = at(slides - 1, 0);
    EXPECT_TRUE(last.checkAdvance(7, 7, slides, 7));
    EXPECT_EQ(last.index, 0);

    auto paused = at(2, 0);
    paused.togglePause(6.5);
    // Paused elapsed is 6.5, past the 6 s duration, yet a paused player never advances.
    EXPECT_FALSE(paused.checkAdvance(paused.elapsed(9), 6, slides, 9));
    EXPECT_EQ(paused.index, 2);
}

TEST(StoryPlayback, SegmentsFillUpToTheCurrentSlide) {
    auto p = at(3, 0); // slide 4 of 9
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.segmentFill(i, 6, 3), 1);
    // The current segment fills by elapsed over duration, 3 / 6 = 0.5, and 60 / 6 is capped at 1.
    EXPECT_DOUBLE_EQ(p.segmentFill(3, 6, 3), 0.5);
    EXPECT_EQ(p.segmentFill(3, 6, 60), 1);
    for (int i = 4; i < slides; ++i)
        EXPECT_EQ(p.segmentFill(i, 6, 3), 0);
}

TEST(StoryPlayback, AShorterStoryKeepsTheIndexOnItsLastSlide) {
    auto p = at(11, 0);
    // Index 11 is clamped to 4, the last of five slides; a longer story leaves it alone.
    p.keepIndexIn(5);
    EXPECT_EQ(p.index, 4);
    p.keepIndexIn(13);
    EXPECT_EQ(p.index, 4);
}
