// Texts of the story slides.
#include "ui/story/story_texts.hpp"

#include "engine/formatters.hpp"
#include "ui/story/story_style.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/ui_text.hpp"

namespace vesklar::storyText {

QString introTitle(const AnalysisResult& r) {
    // plainDigits keeps the year free of grouping, so the title never shows a thousands separator
    // inside the year.
    return r.year ? "Your " + plainDigits(*r.year) + "\nin texts."
                  : QString("Your texts,\nby the numbers.");
}

std::optional<QString> introDateLine(const AnalysisResult& r) {
    // If either date is missing there is no line at all, never a half range.
    if (!r.firstDate || !r.lastDate)
        return std::nullopt;
    return dayLabel(uiText(*r.firstDate)) + " to " + dayLabel(uiText(*r.lastDate)) +
           ". Everything that follows was computed on this Mac and never left it.";
}

QString totalsAcrossLine(const AnalysisResult& r) {
    return "across " + countText(r.oneOnOneThreads) + " people and " + countText(r.groupThreads) +
           " group chats.";
}

QString topPersonLine(const PersonStat& p) {
    return "messages between you, over " + countText(p.activeDays) + " different days. You sent " +
           countText(p.sent) + ", they sent " + countText(p.received) + ".";
}

QString topPeopleTitle(std::size_t count) {
    return "Your top " + QString::number(count);
}

QString topPersonLabel(int index, NameStyle names, const PersonStat& person) {
    // index is zero-based and shown one-based: index 0 gives "1", two spaces, then the name styled
    // by the chosen NameStyle.
    return plainDigits(index + 1) + "  " + styledName(names, person.name);
}

QString hoursLine(const AnalysisResult& r, double nightShare) {
    // A cache file can carry a weekday outside the table; the line then leaves the day out.
    const auto weekday = peakWeekday(r);
    QString line;
    // The check rejects negative weekdays as well as any value at or past the table's size.
    if (weekday >= 0 && weekday < std::int64_t(weekdayNames.size()))
        line = weekdayNames[std::size_t(weekday)] + " is your busiest day. ";
    // nightShare is printed with one decimal, so 12.36 becomes "12.4", and the sentence follows
    // whether or not the weekday part was kept.
    return line + QString::asprintf("%.1f", nightShare) +
           "% of your texts happen between midnight and 5 am.";
}

std::optional<QString> fastestReplierLine(const AnalysisResult& r, NameStyle names) {
    if (r.fastestRepliers.empty())
        return std::nullopt;
    // Only the first entry of fastestRepliers is named.
    const auto& p = r.fastestRepliers.front();
    return "Fastest to answer you: " + styledName(names, p.name) + ", " +
           uiText(formatMinutes(p.theirMedianReplyMin)) + ".";
}

QString emojiClosingLine(const AnalysisResult& r) {
    return "out of " + countText(r.sent) + " texts you sent.";
}

QString daysText(std::int64_t days) {
    return plainDigits(days) + " days";
}

QString outroTitle(const AnalysisResult& r) {
    return r.year ? "That was your " + plainDigits(*r.year) + "."
                  : QString("That's your texting life.");
}

std::vector<SummaryLine> outroSummaryLines(const AnalysisResult& r, NameStyle names,
                                           const PersonalityProfile& profile) {
    // Each line's start time is fixed by its slot in the full list, stepping by 0.3 s from 1.2 to
    // 2.7. A skipped line leaves a gap instead of moving later lines earlier: with no top people
    // the starts are 1.2, 1.8, 2.1, and so on.
    std::vector<SummaryLine> lines;
    lines.push_back({countText(sentAndReceived(r)) + " messages", 1.2});
    // The top person, favourite emoji and median reply lines appear only when the result has that
    // data; the totals, peak hour and personality lines are always present.
    if (!r.topPeople.empty())
        lines.push_back({"Top person: " + styledName(names, r.topPeople.front().name), 1.5});
    lines.push_back({"Peak hour: " + hourLabel(peakHour(r)), 1.8});
    if (!r.emojiTop.empty())
        lines.push_back({"Favorite emoji: " + uiText(r.emojiTop.front().label), 2.1});
    if (r.overallMyMedianReplyMin)
        lines.push_back({"Median reply: " + uiText(formatMinutes(r.overallMyMedianReplyMin)), 2.4});
    lines.push_back({"Personality: " + uiText(profile.title), 2.7});
    return lines;
}

} // namespace vesklar::storyText
