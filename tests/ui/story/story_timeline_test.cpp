// Slide list conditions, durations and locating story times.
#include "fixtures/sample_results.hpp"
#include "ui/story/story_timeline.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace vesklar;
using K = StorySlide::Kind;

namespace {

// Builds a fresh timeline from r on every call, so the kinds always reflect the result's current
// fields.
std::vector<K> kinds(const AnalysisResult& r) {
    std::vector<K> out;
    for (const auto& s : StoryTimeline(r).slides)
        out.push_back(s.kind);
    return out;
}

bool has(const AnalysisResult& r, K k) {
    for (auto x : kinds(r))
        if (x == k)
            return true;
    return false;
}

// The slide list reads only how long the lists are and a few counts.
PersonStat person(const std::string& key) {
    // Passes the key as the name as well, with zero for both counts.
    return vesklar::testing::person(key, key, 0, 0);
}

} // namespace

// Kind values 0 to kindCount - 1 map one to one onto names, so this list must stay in enum order
// with kindCount entries. Exactly four kinds count as dark.
TEST(StorySlide, IdsAndDarkRule) {
    const std::vector<std::string> names{
        "intro", "totals", "personality", "topPerson",  "topPeople",  "hours", "streak",
        "reply", "emoji",  "laugh",       "doubleText", "leftOnRead", "outro"};
    for (int i = 0; i < StorySlide::kindCount; ++i) {
        const auto kind = static_cast<K>(i);
        EXPECT_EQ((StorySlide{kind, 1}.id()), names[i]);
        const bool dark = kind == K::personality || kind == K::streak || kind == K::doubleText ||
                          kind == K::outro;
        EXPECT_EQ(isDarkSlide(kind), dark) << names[i];
    }
}

// Intro, totals, personality, hours and outro appear for any result. Their durations are 4.5 + 6 +
// 6 + 6.5 + 7, which sums to 30 s.
TEST(StoryTimeline, EmptyResultGivesTheFiveUnconditionalSlides) {
    const StoryTimeline tl{AnalysisResult{}};
    ASSERT_EQ(tl.slides.size(), 5u);
    EXPECT_EQ(kinds(AnalysisResult{}),
              (std::vector<K>{K::intro, K::totals, K::personality, K::hours, K::outro}));
    EXPECT_DOUBLE_EQ(tl.totalDuration(), 30.0);
}

// Every optional slide is switched on at its least qualifying value. Slides then appear in enum
// order, index i holding kind i, and the thirteen durations add up to 77.5 s.
TEST(StoryTimeline, RichResultGivesAllThirteenInOrder) {
    AnalysisResult r;
    r.topPeople = {person("a"), person("b"), person("c")};
    r.longestStreaks = {person("a")};
    r.longestStreaks[0].longestStreakDays = 3;
    r.overallMyMedianReplyMin = 0.0;
    r.emojiTop = {{"😂", 3}, {"❤️", 2}, {"🙏", 1}};
    r.laugh = {{"haha", 2}, {"lol", 1}};
    r.mostDoubleTexted = {person("a")};
    r.mostDoubleTexted[0].doubleTexts = 5;
    r.leftYouOnRead = {person("a")};
    const StoryTimeline tl{r};
    ASSERT_EQ(tl.slides.size(), 13u);
    const std::vector<double> durations{4.5, 6, 6, 6, 7, 6.5, 5.5, 6, 6, 5.5, 5.5, 6, 7};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(tl.slides[i].kind, static_cast<K>(i));
        EXPECT_DOUBLE_EQ(tl.slides[i].duration, durations[i]);
    }
    EXPECT_DOUBLE_EQ(tl.totalDuration(), 77.5);
}

// topPerson shows with two people but not with none, and topPeople needs three. A streak needs its
// first entry at 3 days or more, and doubleText needs 5. reply needs the median set, even to 0.
// emoji needs three entries and laugh needs two. leftOnRead needs either list to be non-empty.
TEST(StoryTimeline, ConditionsAtTheirThresholds) {
    AnalysisResult r;
    EXPECT_FALSE(has(r, K::topPerson));
    r.topPeople = {person("a"), person("b")};
    EXPECT_TRUE(has(r, K::topPerson));
    EXPECT_FALSE(has(r, K::topPeople));
    r.topPeople.push_back(person("c"));
    // With three people, the two person slides sit between personality and hours.
    EXPECT_EQ(kinds(r)[3], K::topPerson);
    EXPECT_EQ(kinds(r)[4], K::topPeople);

    r.longestStreaks = {person("a")};
    r.longestStreaks[0].longestStreakDays = 2;
    EXPECT_FALSE(has(r, K::streak));
    r.longestStreaks[0].longestStreakDays = 3;
    EXPECT_TRUE(has(r, K::streak));
    r.longestStreaks[0].longestStreakDays = -5; // signed comparison
    EXPECT_FALSE(has(r, K::streak));

    r.mostDoubleTexted = {person("a")};
    r.mostDoubleTexted[0].doubleTexts = 4;
    EXPECT_FALSE(has(r, K::doubleText));
    r.mostDoubleTexted[0].doubleTexts = 5;
    EXPECT_TRUE(has(r, K::doubleText));

    EXPECT_FALSE(has(r, K::reply));
    r.overallMyMedianReplyMin = 0.0;
    EXPECT_TRUE(has(r, K::reply));

    r.emojiTop = {{"a", 1}, {"b", 1}};
    EXPECT_FALSE(has(r, K::emoji));
    r.emojiTop.push_back({"c", 1});
    EXPECT_TRUE(has(r, K::emoji));

    r.laugh = {{"haha", 1}};
    EXPECT_FALSE(has(r, K::laugh));
    r.laugh.push_back({"lol", 1});
    EXPECT_TRUE(has(r, K::laugh));

    EXPECT_FALSE(has(r, K::leftOnRead));
    r.leftOnReadByYou = {person("a")};
    EXPECT_TRUE(has(r, K::leftOnRead));
    r.leftOnReadByYou.clear();
    r.leftYouOnRead = {person("b")};
    EXPECT_TRUE(has(r, K::leftOnRead));
}

// Slides here start at 0, 4.5, 10.5, 16.5 and 23. A time exactly on a start belongs to the later
// slide. A negative time stays on slide 0 with a negative local time. Any time at or past 30,
// infinity, or NaN clamps to the last slide at its full 7 s.
TEST(StoryTimeline, Locate) {
    const StoryTimeline tl{AnalysisResult{}}; // 4.5, 6, 6, 6.5, 7
    struct Case {
        double t;
        int index;
        double local;
    };
    const Case cases[] = {
        {0, 0, 0},    {4.5, 1, 0},          {4.4, 0, 4.4},
        {10.5, 2, 0}, {29.9, 4, 29.9 - 23}, {30, 4, 7},
        {1000, 4, 7}, {-1, 0, -1},          {std::numeric_limits<double>::infinity(), 4, 7},
    };
    for (const auto& c : cases) {
        const auto loc = tl.locate(c.t);
        EXPECT_EQ(loc.index, c.index) << c.t;
        EXPECT_NEAR(loc.localTime, c.local, 1e-9) << c.t;
    }
    const auto nan = tl.locate(std::nan(""));
    EXPECT_EQ(nan, (StoryTimeline::Location{4, 7}));
}

TEST(StoryTimeline, FrameTimesOnBoundariesStartTheLaterSlide) {
    const StoryTimeline tl{AnalysisResult{}};
    // Frame 135 at 30 fps is 4.5 s: the totals slide at 0.
    const auto loc = tl.locate(135 / 30.0);
    // 135 / 30.0 is exactly 4.5 in double arithmetic, so this lands precisely on the boundary and
    // must pick slide 1.
    EXPECT_EQ(loc.index, 1);
    EXPECT_DOUBLE_EQ(loc.localTime, 0);
}
