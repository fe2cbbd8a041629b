// The words and measures of the eight share cards, computed from a summary.
#include "ui/share/card_texts.hpp"

#include "engine/derived.hpp"
#include "engine/formatters.hpp"
#include "ui/kit/labels.hpp"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace vesklar::cardText {

namespace {

std::string displayed(const PersonStat& p, NameStyle names) {
    return nameStyle::display(names, p.name);
}

// The first `n` user-perceived characters, so a damaged date never splits a character.
std::string leadingCharacters(const std::string& s, int n) {
    const QString text = QString::fromStdString(s);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end).toStdString();
}

// `full` times value / peak, kept within minimum … full: a list read back out of order must
// not push a bar past the card's edge.
double scaledBar(int64_t value, int64_t peak, double full, double minimum) {
    const double length =
        static_cast<double>(value) * full / static_cast<double>(std::max<int64_t>(peak, 1));
    return std::clamp(length, minimum, full);
}

} // namespace

std::string topPeopleTitle(size_t shown) {
    return "My top " + std::to_string(shown) + " people";
}

std::string topPeopleRowName(size_t rank, const PersonStat& p, NameStyle names) {
    return std::to_string(rank) + ". " + displayed(p, names);
}

int64_t topPeopleMax(const AnalysisResult& r) {
    const int64_t first = r.topPeople.empty() ? 1 : r.topPeople.front().total;
    return std::max<int64_t>(first, 1);
}

double topPeopleBarWidth(int64_t total, int64_t maxTotal) {
    return scaledBar(total, maxTotal, topBarFull, topBarMin);
}

std::string sentSinceTitle(const AnalysisResult& r) {
    std::string title = "texts";
    if (r.firstDate)
        title += " since " + leadingCharacters(*r.firstDate, 4);
    return title;
}

std::string sentCaption(const AnalysisResult& r) {
    std::string busiest = "unknown";
    if (!r.busiestDays.empty()) {
        const CountItem& d = r.busiestDays.front();
        busiest = dayLabel(QString::fromStdString(d.label)).toStdString() + " with " +
                  decimalFormat(d.count) + " messages";
    }
    return "and received " + decimalFormat(r.received) + ". My busiest day was " + busiest + ".";
}

std::string streakNumber(const AnalysisResult& r) {
    return std::to_string(r.longestStreaks.empty() ? 0
                                                   : r.longestStreaks.front().longestStreakDays);
}

std::string streakTitle(const AnalysisResult& r, NameStyle names) {
    return "day streak with " + (r.longestStreaks.empty()
                                     ? std::string("nobody")
                                     : displayed(r.longestStreaks.front(), names));
}

std::string replyCaption(const AnalysisResult& r) {
    return "People reply to me in " + formatMinutes(r.overallTheirMedianReplyMin) + ".";
}

std::optional<std::string> fastestCaption(const AnalysisResult& r, NameStyle names) {
    if (r.fastestRepliers.empty())
        return std::nullopt;
    const PersonStat& f = r.fastestRepliers.front();
    return "Fastest to answer me: " + displayed(f, names) + ", " +
           formatMinutes(f.theirMedianReplyMin) + ".";
}

double hourBarHeight(int64_t count, int64_t maxCount) {
    return scaledBar(count, maxCount, hourChartHeight, hourBarMin);
}

std::string peakCaption(const AnalysisResult& r) {
    return decimalFormat(r.nightMessages) + " texts sent between midnight and 5 am. " +
           weekdayName(peakWeekday(r)).toStdString() + " is my busiest day.";
}

std::string doubleTextTitle(const AnalysisResult& r, NameStyle names) {
    return "I've double-texted " + (r.mostDoubleTexted.empty()
                                        ? std::string("nobody")
                                        : displayed(r.mostDoubleTexted.front(), names));
}

std::string doubleTextNumber(const AnalysisResult& r) {
    return std::to_string(r.mostDoubleTexted.empty() ? 0 : r.mostDoubleTexted.front().doubleTexts);
}

} // namespace vesklar::cardText
