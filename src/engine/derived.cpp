// The total, the night share, peak hour, peak weekday and the texting personality, computed
// from a report.
#include "engine/derived.hpp"

#include "engine/formatters.hpp"

#include <algorithm>
#include <limits>

namespace vesklar {
namespace {

// std::max_element returns the first of equal largest elements, so ties go to the lower index.
// Both callers guard against an empty vector, for which this would give 0.
int64_t firstLargest(const std::vector<int64_t>& values) {
    return std::max_element(values.begin(), values.end()) - values.begin();
}

} // namespace

int64_t sentAndReceived(const AnalysisResult& r) {
    int64_t sum = 0;
    // An addition overflows only when both operands share a sign, so the sign of sent picks the
    // bound. For example, two counts near INT64_MAX give INT64_MAX.
    if (__builtin_add_overflow(r.sent, r.received, &sum))
        return r.sent > 0 ? std::numeric_limits<int64_t>::max()
                          : std::numeric_limits<int64_t>::min();
    return sum;
}

double nightPercent(const AnalysisResult& r) {
    // Example: 40 night messages out of 500 give 8.0.
    return r.totalMessages == 0
               ? 0.0
               : static_cast<double>(r.nightMessages) * 100 / static_cast<double>(r.totalMessages);
}

int64_t peakHour(const AnalysisResult& r) {
    return r.byHour.empty() ? 12 : firstLargest(r.byHour);
}

int64_t hourCount(const AnalysisResult& r, int64_t hour) {
    if (hour < 0 || static_cast<uint64_t>(hour) >= r.byHour.size())
        return 0;
    return r.byHour[static_cast<size_t>(hour)];
}

int64_t busiestHourCount(const AnalysisResult& r) {
    // Starting at 1 keeps the scale divisor nonzero when every count is 0 or there are none.
    int64_t most = 1;
    for (int64_t v : r.byHour)
        most = std::max(most, v);
    return most;
}

int64_t peakWeekday(const AnalysisResult& r) {
    return r.byWeekday.size() < 2 ? 0 : firstLargest(r.byWeekday);
}

PersonalityProfile personalityProfile(const AnalysisResult& r) {
    // The divisor is at least 1, so a report without messages gives a share of 0 instead of 0/0.
    const double nightShare = static_cast<double>(r.nightMessages) /
                              static_cast<double>(std::max<int64_t>(r.totalMessages, 1));
    int64_t doubleTextSum = 0;
    for (const auto& p : r.topPeople)
        doubleTextSum += p.doubleTexts;
    const double doubleTextShare =
        static_cast<double>(doubleTextSum) / static_cast<double>(std::max<int64_t>(r.sent, 1));
    int64_t laughSum = 0;
    for (const auto& l : r.laugh)
        laughSum += l.count;

    // The tests run in this order and the first that holds wins. A 9% night share with one-minute
    // replies still gives The Night Owl.
    if (nightShare > 0.08)
        return {"\U0001F989", "The Night Owl",
                std::to_string(static_cast<int64_t>(nightShare * 100)) +
                    "% of your texts happen between midnight and 5 am. Sleep is for other people."};
    if (r.overallMyMedianReplyMin && *r.overallMyMedianReplyMin <= 1.5)
        return {"\u26A1\uFE0F", "The Lightning Replier",
                "You answer in a median of " + formatMinutes(r.overallMyMedianReplyMin) +
                    ". Nobody has ever waited on you."};
    if (doubleTextShare > 0.06)
        return {"\U0001F4F2", "The Double-Texter",
                decimalFormat(doubleTextSum) +
                    " times you sent three in a row before anyone answered. Persistence is a "
                    "virtue."};
    if (static_cast<double>(r.received) * 1.15 < static_cast<double>(r.sent))
        return {"\U0001F680", "The Initiator",
                "You send more than you get. Conversations exist because you start them."};
    if (static_cast<double>(r.sent) * 1.2 < static_cast<double>(r.received))
        return {"\U0001F442", "The Listener",
                "You receive far more than you send. People talk to you. That says something."};
    // This uses integer division: with 120 sent, up to 10 laughs still count as steady.
    if (laughSum <= r.sent / 12)
        return {"\U0001F30A", "The Steady One",
                "Balanced, consistent, reliably there. The friend everyone can count on."};
    // Example: 100 sent and 20 laughs give "one in 5". The floor of 2 stops the text from saying
    // one in 1 or 0 when laughs reach or pass the sent count.
    const int64_t oneIn = std::max<int64_t>(r.sent / std::max<int64_t>(laughSum, 1), 2);
    return {"\U0001F602", "The Laugher",
            "One in every " + std::to_string(oneIn) + " texts you send is a laugh. Good company."};
}

} // namespace vesklar
