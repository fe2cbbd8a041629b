// The slides' composed texts, word for word.
#include "fixtures/sample_results.hpp"
#include "ui/story/story_texts.hpp"
#include "ui/kit/brand_frame.hpp"

#include <gtest/gtest.h>

using namespace vesklar;
using namespace vesklar::storyText;

namespace {
// Converts to std::string so EXPECT_EQ compares and prints standard strings rather than QString.
std::string s(const QString& q) {
    return q.toStdString();
}
} // namespace

// A default-constructed result takes the all-time wording; once year is set to 2024, the caption,
// intro and outro all switch to naming that year.
TEST(StoryTexts, CaptionAndIntroFollowTheYear) {
    AnalysisResult r;
    EXPECT_EQ(s(periodCaption(r.year)), "MY TEXTS, BY THE NUMBERS");
    EXPECT_EQ(s(introTitle(r)), "Your texts,\nby the numbers.");
    EXPECT_EQ(s(outroTitle(r)), "That's your texting life.");
    r.year = 2024;
    EXPECT_EQ(s(periodCaption(r.year)), "MY 2024 IN TEXTS");
    EXPECT_EQ(s(introTitle(r)), "Your 2024\nin texts.");
    EXPECT_EQ(s(outroTitle(r)), "That was your 2024.");
}

// The date line exists only while both firstDate and lastDate are set. A YYYY-MM-DD key is written
// as "Mar 5, 2019", while a value that is not a full day key is passed through as stored.
TEST(StoryTexts, IntroDateLineNeedsBothDates) {
    AnalysisResult r;
    r.firstDate = "2019-03-05";
    EXPECT_FALSE(introDateLine(r));
    r.lastDate = "2024-11-30";
    EXPECT_EQ(s(*introDateLine(r)), "Mar 5, 2019 to Nov 30, 2024. Everything that follows was "
                                    "computed on this Mac and never left it.");
    r.firstDate = "2019-03"; // not a day key: shown as the result holds it
    EXPECT_EQ(s(*introDateLine(r)).substr(0, 22), "2019-03 to Nov 30, 202");
    r.firstDate.reset();
    EXPECT_FALSE(introDateLine(r));
}

// Values come from the yearResult fixture. Message counts get thousands separators (15,120;
// 7,062), but daysText does not: 1234 stays "1234 days". topPersonLabel takes a zero-based index,
// prints it one-based, then two spaces and the name in the chosen style.
TEST(StoryTexts, CountsAreGroupedWhereTheyAreCounts) {
    const auto r = vesklar::testing::yearResult();
    EXPECT_EQ(s(totalsAcrossLine(r)), "across 142 people and 17 group chats.");
    EXPECT_EQ(s(emojiClosingLine(r)), "out of 15,120 texts you sent.");
    PersonStat p = r.topPeople[0];
    EXPECT_EQ(s(topPersonLine(p)),
              "messages between you, over 322 different days. You sent 7,062, they sent 5,778.");
    EXPECT_EQ(s(topPeopleTitle(3)), "Your top 3");
    EXPECT_EQ(s(topPersonLabel(0, NameStyle::first, p)), "1  Maya");
    EXPECT_EQ(s(topPersonLabel(4, NameStyle::full, p)), "5  Maya Lindqvist");
    EXPECT_EQ(s(daysText(12)), "12 days");
    EXPECT_EQ(s(daysText(1234)), "1234 days");
}

// The busiest day is the index of the largest weekday count, with index 0 naming Monday. {1, 2, 3,
// 4, 9, 5, 6} peaks at index 4, so Friday; an empty list gives Monday. The share is shown to one
// decimal: 12.345 becomes 12.3 and 0 becomes 0.0. With eight entries the peak is index 7, which
// names no day.
TEST(StoryTexts, HoursLine) {
    AnalysisResult r;
    EXPECT_EQ(s(hoursLine(r, 0)),
              "Monday is your busiest day. 0.0% of your texts happen between midnight and 5 am.");
    r.byWeekday = {1, 2, 3, 4, 9, 5, 6};
    EXPECT_EQ(s(hoursLine(r, 12.345)).substr(0, 34), "Friday is your busiest day. 12.3% ");
    // A damaged cache with an eighth weekday: the day is left out rather than misnamed.
    r.byWeekday = {1, 2, 3, 4, 5, 6, 7, 99};
    EXPECT_EQ(s(hoursLine(r, 5)), "5.0% of your texts happen between midnight and 5 am.");
}

// No fastest replier gives no line. Otherwise the first entry is named in the requested style,
// followed by its median reply minutes: 4.0 shows as "4 min", and an unset median shows as "n/a".
TEST(StoryTexts, FastestReplier) {
    AnalysisResult r;
    EXPECT_FALSE(fastestReplierLine(r, NameStyle::first));
    r.fastestRepliers = {vesklar::testing::person("k", "Ann Lee", 5, 5)};
    r.fastestRepliers[0].theirMedianReplyMin = 4.0;
    EXPECT_EQ(s(*fastestReplierLine(r, NameStyle::first)), "Fastest to answer you: Ann, 4 min.");
    EXPECT_EQ(s(*fastestReplierLine(r, NameStyle::initials)),
              "Fastest to answer you: A.L., 4 min.");
    r.fastestRepliers[0].theirMedianReplyMin.reset();
    EXPECT_EQ(s(*fastestReplierLine(r, NameStyle::full)), "Fastest to answer you: Ann Lee, n/a.");
}

// Each summary line carries a start time on a 0.3 s grid from 1.2, and a missing line keeps its
// slot: the empty result jumps 1.2, 1.8, 2.7. The rich fixture fills all six slots.
TEST(StoryTexts, OutroSummary) {
    AnalysisResult empty;
    const auto lines = outroSummaryLines(empty, NameStyle::first, personalityProfile(empty));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (SummaryLine{"0 messages", 1.2}));
    EXPECT_EQ(lines[1], (SummaryLine{"Peak hour: 12 pm", 1.8}));
    EXPECT_EQ(lines[2], (SummaryLine{"Personality: The Steady One", 2.7}));

    auto r = vesklar::testing::yearResult();
    r.totalMessages = 5; // the line counts sent + received, not the total
    const auto rich = outroSummaryLines(r, NameStyle::first, personalityProfile(r));
    ASSERT_EQ(rich.size(), 6u);
    EXPECT_EQ(rich[0], (SummaryLine{"31,524 messages", 1.2}));
    EXPECT_EQ(rich[1], (SummaryLine{"Top person: Maya", 1.5}));
    EXPECT_EQ(rich[2], (SummaryLine{"Peak hour: 10 pm", 1.8}));
    EXPECT_EQ(rich[3], (SummaryLine{"Favorite emoji: 😂", 2.1}));
    EXPECT_EQ(rich[4], (SummaryLine{"Median reply: 4 min", 2.4}));
    EXPECT_EQ(rich[5].start, 2.7);

    // Counts a damaged cache cannot add up still give a number, not an overflow.
    r.sent = std::numeric_limits<std::int64_t>::max();
    // The expected text is exactly the int64 maximum, so sent plus received saturates at that
    // limit instead of wrapping negative.
    r.received = 10;
    EXPECT_EQ(s(outroSummaryLines(r, NameStyle::first, personalityProfile(r))[0].text),
              "9,223,372,036,854,775,807 messages");
}
