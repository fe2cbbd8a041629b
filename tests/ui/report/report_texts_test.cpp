// The report's words and numbers: the twelve tile values, the night caption, the month chart's
// cut, the list values, the hero's lines and the footer.
#include "fixtures/sample_results.hpp"
#include "ui/kit/palette.hpp"
#include "ui/report/report_texts.hpp"
#include "ui/report/stat_tiles_grid.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace vesklar {
namespace {

using testing::emptyResult;
using testing::months;
using testing::richResult;

// Collects the tile values in statTiles order; every expected list below follows that order.
std::vector<QString> tileValues(const AnalysisResult& r) {
    std::vector<QString> out;
    for (const StatTile& t : statTiles(r))
        out.push_back(t.value);
    return out;
}

std::vector<QString> strings(std::initializer_list<const char*> texts) {
    std::vector<QString> out;
    for (const char* t : texts)
        out.push_back(QString::fromUtf8(t));
    return out;
}

// The twelve values, in order: sent, received, people, group chats, your median reply, their
// median reply, peak hour, busiest weekday, median text length, attachments sent, hearts given,
// hearts received.
TEST(StatTilesTest, ValuesForTheEdgeCases) {
    AnalysisResult zero = emptyResult();
    // With the vectors cleared, the peak hour reads "12 pm". The "rounding" case keeps
    // emptyResult's hours and reads "12 am", so empty and all-zero counts take different paths.
    zero.byHour.clear(); // no hour or weekday counts at all
    zero.byWeekday.clear();

    AnalysisResult rounding = emptyResult();
    // 17.9 is cut to "17 chars", not rounded up.
    rounding.medianSentLen = 17.9;
    // The heart tiles count only "love": the sent side has none and shows 0, while the received
    // side shows 2.
    rounding.tapbacksSent = {{"like", 40}, {"laugh", 3}}; // no "love"
    rounding.tapbacksReceived = {{"love", 2}};

    AnalysisResult big = emptyResult();
    big.sent = 48213;
    big.received = 1234567;
    big.oneOnOneThreads = 1200;
    big.groupThreads = 1001;
    // Half a minute reads "under a minute". 90 minutes reads "1.5 h".
    big.overallMyMedianReplyMin = 0.5;
    big.overallTheirMedianReplyMin = 90;
    big.byHour[23] = 5;
    // Indexes 1 and 2 tie at 9, and the first one wins, giving "Tuesday".
    big.byWeekday = {1, 9, 9, 0, 0, 0, 0}; // the first of two maxima
    big.medianSentLen = 12345.99;          // the one tile without grouping
    big.attachmentsSent = 2311;
    big.tapbacksSent = {{"love", 1234}};
    big.tapbacksReceived = {{"love", 1000000}};

    const struct {
        const char* name;
        AnalysisResult result;
        std::vector<QString> want;
    } cases[] = {
        {"all zero", zero,
         strings({"0", "0", "0", "0", "n/a", "n/a", "12 pm", "Monday", "0 chars", "0", "0", "0"})},
        {"rounding", rounding,
         strings({"0", "0", "0", "0", "n/a", "n/a", "12 am", "Monday", "17 chars", "0", "0", "2"})},
        {"thousands", big,
         strings({"48,213", "1,234,567", "1,200", "1,001", "under a minute", "1.5 h", "11 pm",
                  "Tuesday", "12345 chars", "2,311", "1,234", "1,000,000"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tileValues(c.result), c.want) << c.name;
}

// Label, symbol name and tint are fixed for each of the twelve positions.
TEST(StatTilesTest, LabelsSymbolsAndTintsInOrder) {
    const std::vector<StatTile> tiles = statTiles(richResult());
    ASSERT_EQ(tiles.size(), 12u);
    const char* labels[] = {"sent by you",         "received",          "people",
                            "group chats",         "your median reply", "their median reply",
                            "peak hour",           "busiest weekday",   "median text length",
                            "photos & files sent", "hearts you gave",   "hearts you got"};
    const char* icons[] = {"paperplane.fill", "tray.fill",  "person.2.fill", "person.3.fill",
                           "bolt.fill",       "hourglass",  "clock.fill",    "calendar",
                           "textformat.size", "photo.fill", "heart.fill",    "heart.circle.fill"};
    const QColor tints[] = {Palette::accent, Palette::orange, Palette::green,  Palette::orange,
                            Palette::accent, Palette::green,  Palette::orange, Palette::accent,
                            Palette::green,  Palette::orange, Palette::accent, Palette::accent};
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(tiles[i].label, QString::fromUtf8(labels[i])) << i;
        EXPECT_EQ(tiles[i].icon, QString::fromUtf8(icons[i])) << i;
        EXPECT_EQ(tiles[i].tint, tints[i]) << i;
    }
}

TEST(StatTilesTest, DamagedLengthsAndWeekdaysDoNotBreakTheTiles) {
    AnalysisResult r = emptyResult();
    // NaN reads "0 chars". The eighth weekday is only required to leave the weekday tile
    // non-empty.
    r.medianSentLen = std::numeric_limits<double>::quiet_NaN();
    r.byWeekday = {0, 0, 0, 0, 0, 0, 0, 5}; // an eighth weekday from a damaged cache
    const std::vector<QString> v = tileValues(r);
    EXPECT_EQ(v[8], QString("0 chars"));
    EXPECT_FALSE(v[7].isEmpty());
    // 1e300 must still end in " chars", and -3.7 is cut toward zero to "-3".
    EXPECT_TRUE(reportText::medianLength(1e300).endsWith(" chars"));
    EXPECT_EQ(reportText::medianLength(-3.7), QString("-3 chars")); // toward zero
}

// The share is night over total as a percentage with one decimal: 20/30 gives "66.7%" and 57/1000
// gives "5.7%". A zero total reads "0%" with no decimal, while 0 of 5 reads "0.0%".
TEST(ReportTextTest, NightCaption) {
    const struct {
        int64_t night, total;
        const char* share;
    } cases[] = {{20, 30, "66.7%"}, {57, 1000, "5.7%"}, {1, 3, "33.3%"},
                 {0, 0, "0%"},      {0, 5, "0.0%"},     {30, 30, "100.0%"}};
    for (const auto& c : cases) {
        AnalysisResult r = emptyResult();
        r.nightMessages = c.night;
        r.totalMessages = c.total;
        EXPECT_EQ(reportText::nightCaption(r),
                  QString::fromUtf8(c.share) + " of your texts happen between midnight and 5 am.")
            << c.night << "/" << c.total;
    }
}

// Only the last 36 months are kept. Labels appear on every third month from 36 months up, every
// second from 24 to 35, and on each month below 24. The caption appears only when months were cut
// (more than 36), and never once a year is set.
TEST(ReportTextTest, MonthChartKeepsTheLastThreeYears) {
    const struct {
        int n;
        size_t shown;
        int64_t every;
        bool caption;
    } cases[] = {{40, 36, 3, true},  {37, 36, 3, true},  {36, 36, 3, false},
                 {35, 35, 2, false}, {24, 24, 2, false}, {23, 23, 1, false},
                 {12, 12, 1, false}, {11, 11, 1, false}, {1, 1, 1, false}};
    for (const auto& c : cases) {
        AnalysisResult r = emptyResult();
        r.byMonth = months(2020, 5, c.n);
        const reportText::MonthChart m = reportText::monthChart(r.byMonth);
        ASSERT_EQ(m.values.size(), c.shown) << c.n;
        ASSERT_EQ(m.labels.size(), c.shown) << c.n;
        EXPECT_EQ(m.labelEvery, c.every) << c.n;
        // The latest months stay: the last bar is the last month.
        EXPECT_EQ(m.values.back(), r.byMonth.back().count) << c.n;
        // The first bar is month n minus shown; for 40 months that is index 4.
        EXPECT_EQ(m.values.front(), r.byMonth[size_t(c.n) - c.shown].count) << c.n;
        EXPECT_EQ(reportText::monthCaption(r).has_value(), c.caption) << c.n;
        r.year = 2021; // never for a single year
        EXPECT_FALSE(reportText::monthCaption(r)) << c.n;
    }
    // 37 months from September 2021 run to September 2024. The first month is dropped, so the
    // labels run from "Oct 21" to "Sep 24".
    const reportText::MonthChart m = reportText::monthChart(months(2021, 9, 37));
    EXPECT_EQ(m.labels.front(), QString("Oct 21")); // Sep 21 is the one cut off
    EXPECT_EQ(m.labels.back(), QString("Sep 24"));
    // A label the month formatter does not know comes through unchanged.
    EXPECT_EQ(reportText::monthChart({{"2024-13", 1}}).labels.front(), QString("2024-13"));
}

TEST(ReportTextTest, ListValuesAndGroupLabels) {
    PersonStat p = testing::person("+1", "Jane Smith", 10, 10);
    p.daysSinceLast = 12345;
    // Days since last contact are shown without grouping, so 12345 reads "12345 d".
    EXPECT_EQ(reportText::daysSinceText(p), QString("12345 d")); // no grouping
    EXPECT_EQ(reportText::theirReplyText(p), QString("n/a"));
    const struct {
        double minutes;
        const char* text;
    } replies[] = {{0.4, "under a minute"}, {59.6, "60 min"}, {90, "1.5 h"}, {2880, "2.0 d"}};
    for (const auto& c : replies) {
        p.theirMedianReplyMin = c.minutes;
        EXPECT_EQ(reportText::theirReplyText(p), QString(c.text)) << c.minutes;
    }

    const GroupStat g = testing::group("chat:1", "Climbing crew", 4, 900);
    EXPECT_EQ(reportText::groupLabel(g, NameStyle::initials), QString("4 people"));
    EXPECT_EQ(reportText::groupLabel(g, NameStyle::first), QString("Climbing crew"));
    EXPECT_EQ(reportText::groupLabel(g, NameStyle::full), QString("Climbing crew"));
}

TEST(ReportTextTest, HeroLines) {
    EXPECT_EQ(reportText::kicker(std::nullopt), QString("YOUR TEXTS, BY THE NUMBERS"));
    EXPECT_EQ(reportText::kicker(2024), QString("YOUR 2024 IN TEXTS"));
    EXPECT_EQ(reportText::kicker(12024), QString("YOUR 12024 IN TEXTS"));

    AnalysisResult r = emptyResult();
    r.sent = 120000;
    r.received = 80000;
    // The hero total is sent plus received; totalMessages is ignored.
    r.totalMessages = 5; // the total is sent + received, not this
    EXPECT_EQ(reportText::total(r), QString("200,000"));
    // With sent at the int64 maximum, the sum clamps at that maximum instead of wrapping.
    r.sent = std::numeric_limits<int64_t>::max(); // a damaged cache: no overflow
    EXPECT_EQ(reportText::total(r), QString("9,223,372,036,854,775,807"));
    r.sent = 120000;

    // A date range needs both dates. A first date that cannot be parsed is shown unchanged.
    EXPECT_FALSE(reportText::dateRange(r));
    r.firstDate = "2021-09-04";
    EXPECT_FALSE(reportText::dateRange(r));
    r.lastDate = "2024-12-28";
    EXPECT_EQ(reportText::dateRange(r), QString("messages \u00B7 Sep 4, 2021 to Dec 28, 2024"));
    r.firstDate = "someday";
    EXPECT_EQ(reportText::dateRange(r), QString("messages \u00B7 someday to Dec 28, 2024"));
    r.firstDate.reset();
    EXPECT_FALSE(reportText::dateRange(r));
}

TEST(ReportTextTest, FooterUsesTheLocaleAndTheLocalZone) {
    // 2024-12-28 12:00 UTC is 7:00 in the morning in New York (the suite's zone).
    const QString text = reportText::footer(richResult().generated);
    // The footer is formatted in the suite's local zone and locale, so 12:00 UTC reads as 7:00 AM
    // on the same day.
    EXPECT_TRUE(text.startsWith("Generated Dec 28, 2024")) << text.toStdString();
    EXPECT_TRUE(text.contains("7:00")) << text.toStdString();
    EXPECT_TRUE(text.contains("AM")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" on this Mac. Nothing left it.")) << text.toStdString();
}

} // namespace
} // namespace vesklar
