// The cards' words and measures for a one-year, an empty and a damaged summary.
#include "engine/derived.hpp"
#include "fixtures/sample_results.hpp"
#include "ui/share/card_texts.hpp"

#include <gtest/gtest.h>

namespace vesklar {
namespace {

using testing::emptyResult;
using testing::yearResult;

// Card texts for the one-year sample; the rows show each name style: first gives "Maya", initials
// "P.R." and full "Jonas Berg".
TEST(CardTexts, YearResult) {
    const AnalysisResult r = yearResult();
    const NameStyle f = NameStyle::first;
    EXPECT_EQ(cardText::topPeopleTitle(5), "My top 5 people");
    EXPECT_EQ(cardText::topPeopleRowName(1, r.topPeople[0], f), "1. Maya");
    EXPECT_EQ(cardText::topPeopleRowName(3, r.topPeople[2], NameStyle::initials), "3. P.R.");
    EXPECT_EQ(cardText::topPeopleRowName(2, r.topPeople[1], NameStyle::full), "2. Jonas Berg");
    // The title takes the start of the first date, here the year; the damaged cases below show how
    // a short or multi-byte date is cut.
    EXPECT_EQ(cardText::sentSinceTitle(r), "texts since 2024");
    // Counts are grouped with commas, as in 16,404.
    EXPECT_EQ(cardText::sentCaption(r),
              "and received 16,404. My busiest day was Jul 14, 2024 with 612 messages.");
    EXPECT_EQ(cardText::streakNumber(r), "143");
    EXPECT_EQ(cardText::streakTitle(r, f), "day streak with Maya");
    EXPECT_EQ(cardText::replyCaption(r), "People reply to me in 11 min.");
    EXPECT_EQ(cardText::fastestCaption(r, f), "Fastest to answer me: Maya, under a minute.");
    EXPECT_EQ(cardText::peakCaption(r),
              "490 texts sent between midnight and 5 am. Friday is my busiest day.");
    EXPECT_EQ(cardText::doubleTextTitle(r, NameStyle::initials), "I've double-texted P.R.");
    EXPECT_EQ(cardText::doubleTextNumber(r), "79");
}

// The same texts for an empty summary, where each one falls back to a fixed word or number.
TEST(CardTexts, EmptyResult) {
    const AnalysisResult r = emptyResult();
    const NameStyle f = NameStyle::first;
    EXPECT_EQ(cardText::topPeopleTitle(0), "My top 0 people");
    // 1 rather than 0 for an empty list, the same floor that the bar case with total 0 and max 1
    // uses below.
    EXPECT_EQ(cardText::topPeopleMax(r), 1);
    // With no first date the title drops "since" and the year.
    EXPECT_EQ(cardText::sentSinceTitle(r), "texts");
    EXPECT_EQ(cardText::sentCaption(r), "and received 0. My busiest day was unknown.");
    EXPECT_EQ(cardText::streakNumber(r), "0");
    EXPECT_EQ(cardText::streakTitle(r, f), "day streak with nobody");
    EXPECT_EQ(cardText::replyCaption(r), "People reply to me in n/a.");
    // No fastest person gives no caption at all, not a caption with a fallback name.
    EXPECT_EQ(cardText::fastestCaption(r, f), std::nullopt);
    // With every weekday at zero, Monday is named as the busiest day.
    EXPECT_EQ(cardText::peakCaption(r),
              "0 texts sent between midnight and 5 am. Monday is my busiest day.");
    EXPECT_EQ(cardText::doubleTextTitle(r, f), "I've double-texted nobody");
    EXPECT_EQ(cardText::doubleTextNumber(r), "0");
}

TEST(CardTexts, BarsAndShortDates) {
    // Bars: the first person's is full, a small share still gets 24, nothing passes 450.
    struct Case {
        int64_t total, maxT;
        double width;
    };
    // Cases: the top total gives 450; 9120 of 12840 gives about 319.6; 400 of 12840 is about 14.0
    // and rises to 24; zero and negative totals give 24; 20000 over a max of 12840 is capped at
    // 450.
    for (const Case& c :
         {Case{12840, 12840, 450}, Case{9120, 12840, 9120 * 450.0 / 12840}, Case{400, 12840, 24},
          Case{0, 1, 24}, Case{-5, 10, 24}, Case{20000, 12840, 450}})
        EXPECT_DOUBLE_EQ(cardText::topPeopleBarWidth(c.total, c.maxT), c.width)
            << c.total << "/" << c.maxT;

    AnalysisResult r = emptyResult();
    // The busiest-hour count of an empty summary is 1, not 0.
    EXPECT_EQ(busiestHourCount(r), 1);
    // Heights scale to 160 for the busiest hour: 1300 of 2600 gives 80, and an empty hour still
    // gets 4.
    EXPECT_DOUBLE_EQ(cardText::hourBarHeight(0, 1), 4);
    EXPECT_DOUBLE_EQ(cardText::hourBarHeight(2600, 2600), 160);
    EXPECT_DOUBLE_EQ(cardText::hourBarHeight(1300, 2600), 80);

    // Damaged: a short hour list reads the missing hours as empty, a short date is taken whole,
    // and a multi-byte date is cut between characters.
    r.byHour = {5, 9};
    // byHour holds only hours 0 and 1, so hour 1 reads 9 and hour 23, past the end, reads 0.
    EXPECT_EQ(hourCount(r, 1), 9);
    EXPECT_EQ(hourCount(r, 23), 0);
    EXPECT_EQ(busiestHourCount(r), 9);
    r.firstDate = "201";
    EXPECT_EQ(cardText::sentSinceTitle(r), "texts since 201");
    // Four characters are kept: "2", "é", "1" and the party popper, even though the emoji takes
    // two UTF-16 units.
    r.firstDate = "2é1🎉x-01";
    EXPECT_EQ(cardText::sentSinceTitle(r), "texts since 2é1🎉");
    // A weekday index outside the table shows the dash the other screens show.
    r.byWeekday.assign(9, 0);
    // Only index 8, past the seven days, has messages, so the busiest day falls outside the table.
    r.byWeekday[8] = 4;
    EXPECT_EQ(cardText::peakCaption(r),
              "0 texts sent between midnight and 5 am. \u2014 is my busiest day.");
}

} // namespace
} // namespace vesklar
