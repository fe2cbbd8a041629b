// The words and measures of the eight share cards, computed from a summary.
#include "ui/share/card_texts.hpp"

#include "engine/derived.hpp"
#include "engine/formatters.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/ui_text.hpp"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace vesklar::cardText {

namespace {

// Every name on a card passes through here, so the chosen NameStyle applies the same way on each
// card.
QString displayed(const PersonStat& p, NameStyle names) {
    return styledName(names, p.name);
}

// The first `n` user-perceived characters, so a damaged date never splits a character.
QString leadingCharacters(const QString& text, int n) {
    // The finder starts at position 0, and each toNextBoundary call moves past one grapheme. A
    // result of -1 means the text has ended, so text shorter than n is returned whole. With
    // "2019-03-04" and n = 4, the fourth boundary is at index 4, giving "2019".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

// `full` times value / peak, kept within minimum … full: a list read back out of order must
// not push a bar past the card's edge.
double scaledBar(int64_t value, int64_t peak, double full, double minimum) {
    // max(peak, 1) keeps the division defined when the peak is zero or negative. Example: value
    // 50, peak 200 and full 450 give 112.5. Value 2 gives 4.5, which is clamped up to the 24
    // minimum. Value 300 gives 675, which is clamped down to 450.
    const double length =
        static_cast<double>(value) * full / static_cast<double>(std::max<int64_t>(peak, 1));
    return std::clamp(length, minimum, full);
}

} // namespace

QString topPeopleTitle(size_t shown) {
    return QStringLiteral("My top %1 people").arg(shown);
}

QString topPeopleRowName(size_t rank, const PersonStat& p, NameStyle names) {
    return QString::number(rank) + QStringLiteral(". ") + displayed(p, names);
}

// The first entry's total is taken as the peak. If a later entry is larger, scaledBar clamps its
// bar to full width. An empty list, or a zero or negative total, gives 1.
int64_t topPeopleMax(const AnalysisResult& r) {
    const int64_t first = r.topPeople.empty() ? 1 : r.topPeople.front().total;
    return std::max<int64_t>(first, 1);
}

double topPeopleBarWidth(int64_t total, int64_t maxTotal) {
    return scaledBar(total, maxTotal, topBarFull, topBarMin);
}

// With a first date this gives "texts since 2019", using the date's first four characters; without
// one it is just "texts".
QString sentSinceTitle(const AnalysisResult& r) {
    QString title = QStringLiteral("texts");
    if (r.firstDate)
        title += QStringLiteral(" since ") + leadingCharacters(uiText(*r.firstDate), 4);
    return title;
}

// Only the front entry of busiestDays is used. When that list is empty, the caption reads "My
// busiest day was unknown."
QString sentCaption(const AnalysisResult& r) {
    QString busiest = QStringLiteral("unknown");
    if (!r.busiestDays.empty()) {
        const CountItem& d = r.busiestDays.front();
        busiest = dayLabel(uiText(d.label)) + QStringLiteral(" with ") + countText(d.count) +
                  QStringLiteral(" messages");
    }
    return QStringLiteral("and received ") + countText(r.received) +
           QStringLiteral(". My busiest day was ") + busiest + QStringLiteral(".");
}

// The longest streak comes from the list's first entry; an empty list shows 0.
QString streakNumber(const AnalysisResult& r) {
    return QString::number(r.longestStreaks.empty() ? 0
                                                    : r.longestStreaks.front().longestStreakDays);
}

// An empty streak list reads "day streak with nobody", matching the 0 from streakNumber.
QString streakTitle(const AnalysisResult& r, NameStyle names) {
    return QStringLiteral("day streak with ") + (r.longestStreaks.empty()
                                                     ? QStringLiteral("nobody")
                                                     : displayed(r.longestStreaks.front(), names));
}

QString replyCaption(const AnalysisResult& r) {
    return QStringLiteral("People reply to me in ") +
           uiText(formatMinutes(r.overallTheirMedianReplyMin)) + QStringLiteral(".");
}

// No value means the card leaves out the fastest-replier line altogether.
std::optional<QString> fastestCaption(const AnalysisResult& r, NameStyle names) {
    if (r.fastestRepliers.empty())
        return std::nullopt;
    const PersonStat& f = r.fastestRepliers.front();
    return QStringLiteral("Fastest to answer me: ") + displayed(f, names) + QStringLiteral(", ") +
           uiText(formatMinutes(f.theirMedianReplyMin)) + QStringLiteral(".");
}

// Example: 30 messages against a busiest hour of 120 gives 40 points. An hour with no messages
// still gets the 4-point minimum.
double hourBarHeight(int64_t count, int64_t maxCount) {
    return scaledBar(count, maxCount, hourChartHeight, hourBarMin);
}

// The night count and the busiest weekday both come from the summary through the derived helpers.
QString peakCaption(const AnalysisResult& r) {
    return countText(r.nightMessages) + QStringLiteral(" texts sent between midnight and 5 am. ") +
           weekdayName(peakWeekday(r)) + QStringLiteral(" is my busiest day.");
}

QString doubleTextTitle(const AnalysisResult& r, NameStyle names) {
    return QStringLiteral("I've double-texted ") +
           (r.mostDoubleTexted.empty() ? QStringLiteral("nobody")
                                       : displayed(r.mostDoubleTexted.front(), names));
}

QString doubleTextNumber(const AnalysisResult& r) {
    // Uses the same front entry as the title, so the name and the number always describe the same
    // person.
    return QString::number(r.mostDoubleTexted.empty() ? 0 : r.mostDoubleTexted.front().doubleTexts);
}

} // namespace vesklar::cardText
