// Hour, month and day labels, numbers kept on one line with their units, the period caption and
// the name tables.
#include "platform/view/text_fitting.hpp"
#include "ui/kit/brand_frame.hpp"
#include "ui/kit/labels.hpp"

#include <gtest/gtest.h>

namespace vesklar {
namespace {

TEST(LabelsTest, HourLabel) {
    const std::pair<int64_t, const char*> cases[] = {{0, "12 am"},  {1, "1 am"},  {11, "11 am"},
                                                     {12, "12 pm"}, {13, "1 pm"}, {23, "11 pm"}};
    for (auto [h, want] : cases)
        EXPECT_EQ(hourLabel(h), want) << h;
    // Outside the day the rule still gives text, never a crash.
    EXPECT_EQ(hourLabel(-1), "-1 am");
    EXPECT_EQ(hourLabel(INT64_MIN), "-8 am");
}

// Composed texts keep a number and its unit on one line; other words are left alone.
TEST(LabelsTest, KeepUnitsTogether) {
    const QString nb(QChar::Nbsp);
    const std::pair<const char*, QString> cases[] = {
        {"between midnight and 5 am.", "between midnight and 5" + nb + "am."},
        {"12 pm, 4 min, 2.5 h, 1.5 d",
         "12" + nb + "pm, 4" + nb + "min, 2.5" + nb + "h, 1.5" + nb + "d"},
        {"12 days and 1 day", "12" + nb + "days and 1" + nb + "day"},
        {"5 amigos, 3 dogs, am 5, 4 hours", "5 amigos, 3 dogs, am 5, 4 hours"},
        {"5 am", "5" + nb + "am"},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(keepUnitsTogether(QString::fromUtf8(text)), want) << text;

    // The night owl's blurb at a width that ends the first line right after the 5: the unit
    // goes with it to the next line.
    const QString blurb = QStringLiteral(
        "12% of your texts happen between midnight and 5 am. Sleep is for other people.");
    platform::TextStyle style;
    style.font = platform::Font::rounded(19);
    style.text = QStringLiteral("12% of your texts happen between midnight and 5");
    const qreal width =
        platform::detail::shapeText(style, platform::ProposedSize()).size.width() + 2;
    auto firstLine = [&](const QString& text) {
        style.text = text;
        const auto shaped = platform::detail::shapeText(style, platform::ProposedSize(width, {}));
        const QTextLine line = shaped.layout->lineAt(0);
        return shaped.layout->text().mid(line.textStart(), line.textLength()).trimmed();
    };
    EXPECT_TRUE(firstLine(blurb).endsWith(u'5')) << "the fault this mends";
    EXPECT_TRUE(firstLine(keepUnitsTogether(blurb)).endsWith(QStringLiteral("and")));
}

TEST(LabelsTest, PeriodCaption) {
    const std::pair<std::optional<int64_t>, const char*> cases[] = {
        {2024, "MY 2024 IN TEXTS"},
        {12024, "MY 12024 IN TEXTS"}, // plain digits, never grouped
        {std::nullopt, "MY TEXTS, BY THE NUMBERS"},
    };
    for (const auto& [year, want] : cases)
        EXPECT_EQ(periodCaption(year), want) << want;
}

TEST(LabelsTest, MonthLabel) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-03", "Mar 24"},
        {"2024-3", "Mar 24"},
        {"2024-003", "Mar 24"},
        {"-2024-03-", "Mar 24"},
        {"2024--03", "Mar 24"},
        {"7-01", "Jan 7"},
        {"2024-+12", "Dec 24"},
        {"ab-12", "Dec ab"},
        {"x1-5", "May x1"},
        {"2024-13", "2024-13"},
        {"2024-00", "2024-00"},
        {"2024-x1", "2024-x1"},
        {"2024- 3", "2024- 3"},
        {"", ""},
        {"2024", "2024"},
        {"2024-03-05", "2024-03-05"},
        {"March", "March"},
        {"2024-+-3", "2024-+-3"},
        {"2024-+", "2024-+"},
        {"2024-99999999999999999999", "2024-99999999999999999999"},
        {"2024-\xD9\xA3", "2024-\xD9\xA3"}, // Arabic-Indic digit three is not a decimal digit here
    };
    for (auto [in, want] : cases)
        EXPECT_EQ(monthLabel(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
    // Characters are user-perceived: the year's last two are two clusters, and a "-" carrying a
    // combining mark is not a separator.
    EXPECT_EQ(monthLabel(QString::fromUtf8("20e\xCC\x81"
                                           "4-03")),
              QString::fromUtf8("Mar e\xCC\x81"
                                "4"));
    EXPECT_EQ(monthLabel(QString::fromUtf8("2024-\xCC\x81"
                                           "03")),
              QString::fromUtf8("2024-\xCC\x81"
                                "03"));
}

TEST(LabelsTest, DayLabel) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-03-05", "Mar 5, 2024"},
        {"2024-12-31", "Dec 31, 2024"},
        {"2024-03-00", "Mar 0, 2024"},
        {"2024-03-+5", "Mar 5, 2024"},
        {"2024-02-31", "Feb 31, 2024"},
        {"24-1-7", "Jan 7, 24"},
        {"2024-03--5", "Mar 5, 2024"},
        {"2024-03-9223372036854775807", "Mar 9223372036854775807, 2024"},
        {"2024-13-05", "2024-13-05"},
        {"2024-03", "2024-03"},
        {"2024-03-05-01", "2024-03-05-01"},
        {"2024-03-x", "2024-03-x"},
        {"2024-03-9223372036854775808", "2024-03-9223372036854775808"},
        {"", ""},
    };
    for (auto [in, want] : cases)
        EXPECT_EQ(dayLabel(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
}

TEST(LabelsTest, NameTables) {
    EXPECT_EQ(weekdayNames[0], "Monday");
    EXPECT_EQ(weekdayNames[6], "Sunday");
    EXPECT_EQ(weekdayShortNames[0], "Mon");
    EXPECT_EQ(weekdayShortNames[6], "Sun");
    EXPECT_EQ(monthNames[0], "Jan");
    EXPECT_EQ(monthNames[11], "Dec");
    EXPECT_EQ(weekdayName(2), "Wednesday");
    EXPECT_EQ(weekdayName(7), QString::fromUtf8("\xE2\x80\x94"));
    EXPECT_EQ(weekdayName(-1), QString::fromUtf8("\xE2\x80\x94"));
}

} // namespace
} // namespace vesklar
