// Section contents: the kit's charts and lists fed from the summary, cut to their limits.
#include "ui/report/section_contents.hpp"

#include "engine/derived.hpp"
#include "ui/kit/bar_chart.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/dual_bars.hpp"
#include "ui/kit/emoji_grid.hpp"
#include "ui/kit/empty_note.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/people_list.hpp"
#include "ui/kit/tapback_grid.hpp"
#include "ui/kit/ui_text.hpp"
#include "ui/kit/word_cloud.hpp"
#include "ui/report/report_texts.hpp"

#include <algorithm>

namespace vesklar {

using namespace platform;

namespace {

// The first `n` items of a list (all of them when it is shorter).
template <typename T> std::vector<T> firstItems(const std::vector<T>& items, size_t n) {
    // The min keeps the end iterator inside the list. For example, asking for 15 of 4 items copies
    // all 4.
    return {items.begin(), items.begin() + std::min(n, items.size())};
}

// Every empty-state note carries the same "emptyNote" tag, whichever section it appears in.
View note(const char* words) {
    return View(EmptyNote{uiText(words)}).tag(QStringLiteral("emptyNote"));
}

// Without Contacts nobody has a name, so the lists of named people are empty for that reason
// alone: their sections say so rather than state an empty list as a fact about the user.
View contactsNote() {
    return note("Vesklar couldn't read your Contacts, so names can't be shown. Check that "
                "Full Disk Access is on.");
}

// The note of a named-people section whose list is empty.
View namedPeopleNote(const AnalysisResult& r, const std::vector<PersonStat>& list,
                     const char* empty) {
    // The Contacts note replaces the section's own text only when names were unreadable and the
    // list is empty. With names read, an empty list shows the section's own message.
    return !r.contactsNamed && list.empty() ? contactsNote() : note(empty);
}

// A labelled count per item: busiest days and laughs.
std::vector<RankedBars::Row> countRows(const std::vector<CountItem>& items,
                                       QString (*label)(const QString&)) {
    // The key stays the raw label, and only the shown text passes through the label function.
    // Laughs pass nullptr, so their key is shown unchanged.
    std::vector<RankedBars::Row> rows;
    for (const CountItem& item : items) {
        const QString key = uiText(item.label);
        rows.push_back({key, label ? label(key) : key, item.count, countText(item.count)});
    }
    return rows;
}

// The people lists of the reply and left-on-read sections: six people, or the note.
View peopleOrNote(const AnalysisResult& r, const std::vector<PersonStat>& people,
                  QString (*value)(const PersonStat&), QColor tint, NameStyle names,
                  const char* empty) {
    // An empty list shows a note, and a longer list is cut to six people.
    if (people.empty())
        return namedPeopleNote(r, people, empty);
    return PeopleList{firstItems(people, 6), value, tint, names};
}

} // namespace

// At most 15 people get bars.
View topPeopleContent(const AnalysisResult& r, NameStyle names) {
    if (!r.topPeople.empty())
        return DualBars{firstItems(r.topPeople, 15), names};
    return namedPeopleNote(r, r.topPeople,
                           "No one-on-one threads with a saved contact name in this period.");
}

// Rows are cut to eight. The key is always the raw group key, even under initials, where only the
// shown label changes.
std::vector<RankedBars::Row> groupChatRows(const AnalysisResult& r, NameStyle names) {
    std::vector<RankedBars::Row> rows;
    for (const GroupStat& g : firstItems(r.topGroups, 8))
        rows.push_back(
            {uiText(g.key), reportText::groupLabel(g, names), g.total, countText(g.total)});
    return rows;
}

// There is no empty case here, because ReportSections builds this section only when topGroups
// isn't empty.
View groupChatsContent(const AnalysisResult& r, NameStyle names) {
    return RankedBars{groupChatRows(r, names), Palette::orange};
}

// The fifth BarChart argument is the label step, the same as monthChart's labelEvery. Hours are
// labelled every 3rd bar and weekdays every bar, and the peak hour or weekday is passed as the
// highlighted bar.
View whenYouTextCharts(const AnalysisResult& r) {
    std::vector<QString> hours;
    for (int h = 0; h < 24; ++h)
        hours.push_back(hourLabel(h));
    return VStack(HAlign::leading, 16,
                  {
                      View(BarChart{r.byHour, hours, Palette::accent, 130, 3, peakHour(r)})
                          .tag(QStringLiteral("hourChart")),
                      View(BarChart{r.byWeekday,
                                    {weekdayShortNames.begin(), weekdayShortNames.end()},
                                    Palette::orange,
                                    70,
                                    1,
                                    peakWeekday(r)})
                          .tag(QStringLiteral("weekdayChart")),
                  });
}

// The month chart highlights no bar.
View monthByMonthChart(const AnalysisResult& r) {
    reportText::MonthChart m = reportText::monthChart(r.byMonth);
    return BarChart{std::move(m.values), std::move(m.labels), Palette::green, 120,
                    m.labelEvery,        std::nullopt};
}

View busiestDaysContent(const AnalysisResult& r) {
    return RankedBars{countRows(r.busiestDays, &dayLabel), Palette::accent};
}

// Streaks of one day or less are skipped without using up one of the five rows. For example,
// streaks of 9, 1 and 4 days give two rows, 9 and 4.
std::vector<RankedBars::Row> streakRows(const AnalysisResult& r, NameStyle names) {
    std::vector<RankedBars::Row> rows;
    for (const PersonStat& p : r.longestStreaks) {
        if (rows.size() == 5)
            break;
        if (p.longestStreakDays <= 1)
            continue;
        rows.push_back({uiText(p.key), styledName(names, p.name), p.longestStreakDays,
                        QString::number(p.longestStreakDays) + QStringLiteral(" days")});
    }
    return rows;
}

// The rows can be empty while the list isn't, when every streak is one day or less. The list is
// then non-empty, so the note is "No streaks yet." even without Contacts.
View longestStreaksContent(const AnalysisResult& r, NameStyle names) {
    std::vector<RankedBars::Row> rows = streakRows(r, names);
    if (rows.empty())
        return namedPeopleNote(r, r.longestStreaks, "No streaks yet.");
    return RankedBars{std::move(rows), Palette::orange};
}

// The reply sections show the person's median reply time, and both use the same empty text.
View fastestRepliersContent(const AnalysisResult& r, NameStyle names) {
    return peopleOrNote(r, r.fastestRepliers, &reportText::theirReplyText, Palette::green, names,
                        "Not enough long threads yet.");
}

View slowestRepliersContent(const AnalysisResult& r, NameStyle names) {
    return peopleOrNote(r, r.slowestRepliers, &reportText::theirReplyText, Palette::accent, names,
                        "Not enough long threads yet.");
}

// The left-on-read sections show days since the last message. Each has its own empty text.
View leftOnReadByYouContent(const AnalysisResult& r, NameStyle names) {
    return peopleOrNote(r, r.leftOnReadByYou, &reportText::daysSinceText, Palette::accent, names,
                        "Nobody. You answer everyone.");
}

View leftYouOnReadContent(const AnalysisResult& r, NameStyle names) {
    return peopleOrNote(r, r.leftYouOnRead, &reportText::daysSinceText, Palette::orange, names,
                        "Nobody. Everyone answers you.");
}

// Cut to six, and each count is followed by a multiplication sign, as in "12×".
std::vector<RankedBars::Row> doubleTextRows(const AnalysisResult& r, NameStyle names) {
    std::vector<RankedBars::Row> rows;
    for (const PersonStat& p : firstItems(r.mostDoubleTexted, 6))
        rows.push_back({uiText(p.key), styledName(names, p.name), p.doubleTexts,
                        countText(p.doubleTexts) + QStringLiteral("\u00D7")});
    return rows;
}

View doubleTextedContent(const AnalysisResult& r, NameStyle names) {
    if (r.mostDoubleTexted.empty())
        return namedPeopleNote(r, r.mostDoubleTexted, "You never triple-text. Impressive.");
    return RankedBars{doubleTextRows(r, names), Palette::orange};
}

// At most twelve emoji are shown.
View emojiContent(const AnalysisResult& r) {
    if (r.emojiTop.empty())
        return note("No emoji in your sent messages.");
    return EmojiGrid{firstItems(r.emojiTop, 12)};
}

View laughContent(const AnalysisResult& r) {
    if (r.laugh.empty())
        return note("Stone-faced. Not a single lol.");
    return RankedBars{countRows(r.laugh, nullptr), Palette::accent};
}

// Both maps are passed whole. The grid shows its six fixed kinds and looks up each count by name.
View reactionsContent(const AnalysisResult& r) {
    return TapbackGrid{r.tapbacksSent, r.tapbacksReceived};
}

// Every year is kept and every bar is labelled. ReportSections only builds this section with at
// least two years.
View newPeopleContent(const AnalysisResult& r) {
    std::vector<int64_t> values;
    std::vector<QString> labels;
    for (const CountItem& item : r.newPeopleByYear) {
        values.push_back(item.count);
        labels.push_back(uiText(item.label));
    }
    return BarChart{std::move(values), std::move(labels), Palette::green, 90, 1, std::nullopt};
}

// The list is passed uncut, and the cloud sizes each word against the first word's count.
View wordsContent(const AnalysisResult& r) {
    return WordCloud{r.wordsTop};
}

} // namespace vesklar
