// The total, the night share, peak hour, peak weekday and the first personality whose test
// holds.
#include "engine/derived.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace vesklar {
namespace {

TEST(Derived, PeakHourAndWeekday) {
    AnalysisResult r;
    // With empty buckets, the peak hour falls back to 12 and the peak weekday to 0.
    EXPECT_EQ(peakHour(r), 12);
    EXPECT_EQ(peakWeekday(r), 0);
    r.byHour = {7};
    r.byWeekday = {9};
    // A single bucket is its own peak, at index 0.
    EXPECT_EQ(peakHour(r), 0);
    EXPECT_EQ(peakWeekday(r), 0);
    r.byHour.assign(24, 1);
    r.byHour[9] = r.byHour[21] = 5;
    // Ties go to the earliest index: hour 9 beats hour 21, and later weekday 4 beats weekday 6.
    EXPECT_EQ(peakHour(r), 9);
    r.byWeekday.assign(7, 0);
    EXPECT_EQ(peakWeekday(r), 0);
    r.byWeekday[4] = r.byWeekday[6] = 3;
    EXPECT_EQ(peakWeekday(r), 4);
}

TEST(Derived, TotalAndNightShare) {
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    constexpr int64_t least = std::numeric_limits<int64_t>::min();
    AnalysisResult r;
    EXPECT_EQ(sentAndReceived(r), 0);
    // With no messages the night share is 0, not a division by zero.
    EXPECT_EQ(nightPercent(r), 0.0);
    r.sent = 1200;
    r.received = 34;
    EXPECT_EQ(sentAndReceived(r), 1234);
    // A damaged cache's counts: the sum stops at the end of the range they overflow.
    r.sent = most - 1;
    r.received = 5;
    // The sum saturates. Here most - 1 + 5 stops at the maximum, and the mirrored case stops at
    // the minimum.
    EXPECT_EQ(sentAndReceived(r), most);
    r.sent = least + 1;
    r.received = -5;
    EXPECT_EQ(sentAndReceived(r), least);
    r.nightMessages = 20;
    r.totalMessages = 30;
    // 20 of 30 messages gives 20 / 30 * 100 ≈ 66.667.
    EXPECT_NEAR(nightPercent(r), 66.667, 0.001);
}

// One row per personality check: the inputs it sets on AnalysisResult and the title and blurb
// expected back.
struct PersonalityCase {
    const char* what;
    int64_t night, total, sent, received;
    std::optional<double> myMedian;
    int64_t doubleTexts, laughs;
    const char* title;
    const char* blurb; // empty: not checked
};

TEST(Derived, Personality) {
    // The boundaries sit at a 10% night share (exactly 8% is not an owl) and a median reply of 1.5
    // min. For laughs, 83 of 1000 sent is not above a twelfth (83.3) but 84 is. That case's blurb
    // shows 1000 / 84 ≈ 11.9 as 11. With 30 sent and 20 laughs, 1.5 still reads as 2.
    const std::vector<PersonalityCase> cases = {
        {"nothing at all", 0, 0, 0, 0, std::nullopt, 0, 0, "The Steady One", ""},
        {"a tenth at night", 100, 1000, 500, 500, std::nullopt, 0, 0, "The Night Owl",
         "10% of your texts happen between midnight and 5 am. Sleep is for other people."},
        {"exactly 8 % is no owl", 80, 1000, 500, 500, std::nullopt, 0, 0, "The Steady One", ""},
        {"median of exactly 1.5", 0, 1000, 500, 500, 1.5, 0, 0, "The Lightning Replier",
         "You answer in a median of 2 min. Nobody has ever waited on you."},
        {"median just above", 0, 1000, 500, 500, 1.6, 0, 0, "The Steady One", ""},
        {"many double texts", 0, 100000, 50000, 50000, std::nullopt, 3500, 0, "The Double-Texter",
         "3,500 times you sent three in a row before anyone answered. Persistence is a virtue."},
        {"sends more", 0, 0, 1000, 860, std::nullopt, 0, 0, "The Initiator", ""},
        {"receives more", 0, 0, 1000, 1201, std::nullopt, 0, 0, "The Listener", ""},
        {"laughs at a twelfth", 0, 0, 1000, 900, std::nullopt, 0, 83, "The Steady One", ""},
        {"laughs above a twelfth", 0, 0, 1000, 900, std::nullopt, 0, 84, "The Laugher",
         "One in every 11 texts you send is a laugh. Good company."},
        {"one in two at least", 0, 0, 30, 30, std::nullopt, 0, 20, "The Laugher",
         "One in every 2 texts you send is a laugh. Good company."},
    };
    for (const auto& c : cases) {
        AnalysisResult r;
        r.nightMessages = c.night;
        r.totalMessages = c.total;
        r.sent = c.sent;
        r.received = c.received;
        r.overallMyMedianReplyMin = c.myMedian;
        if (c.doubleTexts) {
            r.topPeople.resize(2);
            // The count is split over two people, so the profile must sum doubleTexts across
            // topPeople: 3499 + 1 gives 3,500.
            r.topPeople[0].doubleTexts = c.doubleTexts - 1;
            r.topPeople[1].doubleTexts = 1;
        }
        if (c.laughs)
            r.laugh = {{"lol", c.laughs - 1}, {"haha", 1}};
        const PersonalityProfile p = personalityProfile(r);
        EXPECT_EQ(p.title, c.title) << c.what;
        // An empty blurb means the blurb is not checked.
        if (*c.blurb) {
            EXPECT_EQ(p.blurb, c.blurb) << c.what;
        }
    }
    AnalysisResult owl;
    owl.nightMessages = 1;
    owl.totalMessages = 2;
    // One of two messages at night is 50%, which is enough for the owl, whose profile also carries
    // an emoji.
    EXPECT_EQ(personalityProfile(owl).emoji, "\U0001F989");
}

} // namespace
} // namespace vesklar
