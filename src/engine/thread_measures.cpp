// Per-thread figures of a period: counts, days, streaks, reply medians and double texts.
#include "engine/thread_measures.hpp"

#include "engine/calendar.hpp"
#include "engine/handles.hpp"
#include "engine/time_zone.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar {
namespace {

// An answer later than a day is no reply; exactly a day still is.
constexpr int64_t secondsPerDay = 86400;
constexpr int64_t longestReplySeconds = secondsPerDay;

// What one pass over a period's events gathers: a thread's figures used to take a pass each.
struct EventPass {
    int64_t sent = 0;
    std::vector<int64_t> days;              // active days, sorted and distinct
    std::vector<int64_t> myGaps, theirGaps; // reply gaps in seconds, a day at most
    int64_t doubleTexts = 0;
};

// The reply gaps and double texts only `withReplies`, as groups have neither.
template <bool withReplies> EventPass passOver(std::span<const MessageStore::Event> events) {
    EventPass out;
    if (events.empty())
        return out;
    if constexpr (withReplies) {
        // Replies alternate, so neither list holds more than half the gaps: room for every one
        // at once, as growing the lists cost as much as filling them.
        out.myGaps.reserve(events.size() / 2 + 1);
        out.theirGaps.reserve(events.size() / 2 + 1);
    }
    // Events come in date order, so their days ascend but where the zone's offset stepped
    // back over a midnight; only then is the list sorted.
    bool ascending = true;
    int64_t lastDay = events.front().day;
    out.days.push_back(lastDay);
    bool prevFromMe = events.front().fromMe;
    int64_t prevT = events.front().t;
    int64_t myRun = 0;
    for (const auto& e : events) {
        out.sent += e.fromMe ? 1 : 0;
        if (e.day != lastDay) {
            ascending = ascending && e.day > lastDay;
            lastDay = e.day;
            out.days.push_back(lastDay);
        }
        if constexpr (withReplies) {
            myRun = e.fromMe ? myRun + 1 : 0;
            out.doubleTexts += myRun == 3 ? 1 : 0;
            if (e.fromMe != prevFromMe && e.t - prevT <= longestReplySeconds)
                (e.fromMe ? out.myGaps : out.theirGaps).push_back(e.t - prevT);
            prevFromMe = e.fromMe;
            prevT = e.t;
        }
    }
    if (!ascending) {
        std::sort(out.days.begin(), out.days.end());
        out.days.erase(std::unique(out.days.begin(), out.days.end()), out.days.end());
    }
    return out;
}

// The figures people and groups share.
template <typename Stat>
void measureCommon(Stat& stat, const MessageStore::Thread& thread,
                   std::span<const MessageStore::Event> events, const EventPass& pass,
                   const LocalZone& zone) {
    stat.key = thread.key;
    stat.name = thread.name;
    stat.total = static_cast<int64_t>(events.size());
    stat.sent = pass.sent;
    stat.received = stat.total - pass.sent;
    stat.first = dayString(events.front().t, zone);
    stat.last = dayString(events.back().t, zone);
    stat.activeDays = static_cast<int64_t>(pass.days.size());
}

std::optional<double> rounded(std::optional<double> v) {
    if (!v)
        return std::nullopt;
    return roundToTenth(*v);
}

// The median of `values` as `asDouble` maps them, which keeps their order: the middle values
// as a full sort would place them, without sorting the rest.
template <typename T, typename AsDouble>
std::optional<double> middleOf(std::vector<T>& values, AsDouble asDouble) {
    if (values.empty())
        return std::nullopt;
    const size_t n = values.size();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2 == 1)
        return asDouble(*middle);
    return (asDouble(*std::max_element(values.begin(), middle)) + asDouble(*middle)) * 0.5;
}

// Gaps are kept in whole seconds, which order as their minutes do; only the middle ones become
// minutes.
std::pair<std::optional<double>, std::optional<double>> gapMedians(EventPass& pass) {
    const auto minutes = [](int64_t seconds) { return static_cast<double>(seconds) / 60.0; };
    return {middleOf(pass.myGaps, minutes), middleOf(pass.theirGaps, minutes)};
}

} // namespace

std::optional<double> median(std::vector<double> values) {
    return middleOf(values, [](double v) { return v; });
}

int64_t longestStreak(std::vector<int64_t> days) {
    if (days.empty())
        return 0;
    if (!std::is_sorted(days.begin(), days.end()))
        std::sort(days.begin(), days.end());
    int64_t best = 1, run = 1;
    for (size_t i = 1; i < days.size(); ++i) {
        if (days[i] == days[i - 1])
            continue; // a set holds each day once
        run = days[i] == days[i - 1] + 1 ? run + 1 : 1;
        best = std::max(best, run);
    }
    return best;
}

std::pair<std::optional<double>, std::optional<double>>
replyMedians(std::span<const MessageStore::Event> events) {
    EventPass pass = passOver<true>(events);
    return gapMedians(pass);
}

int64_t countDoubleTexts(std::span<const MessageStore::Event> events) {
    return passOver<true>(events).doubleTexts;
}

double roundToTenth(double x) {
    return std::round(x * 10.0) / 10.0;
}

void appendYearRuns(std::span<const MessageStore::Event> events,
                    std::vector<MessageStore::YearRun>& out) {
    for (size_t i = 0; i < events.size();) {
        const size_t begin = i;
        while (i < events.size() && events[i].year == events[begin].year)
            ++i;
        out.push_back({events[begin].year, static_cast<uint32_t>(begin), static_cast<uint32_t>(i)});
    }
}

std::span<const MessageStore::Event> periodEvents(const MessageStore::Thread& thread,
                                                  std::optional<int64_t> year,
                                                  std::span<const MessageStore::YearRun> runs,
                                                  std::vector<MessageStore::Event>& scratch) {
    const std::span<const MessageStore::Event> all = thread.events;
    if (!year)
        return all;
    const MessageStore::YearRun* only = nullptr;
    size_t count = 0;
    for (const auto& run : runs) {
        if (run.year == *year) {
            only = &run;
            ++count;
        }
    }
    if (count == 0)
        return {};
    if (count == 1)
        return all.subspan(only->begin, only->end - only->begin);
    scratch.clear();
    for (const auto& run : runs)
        if (run.year == *year)
            scratch.insert(scratch.end(), all.begin() + run.begin, all.begin() + run.end);
    return scratch;
}

std::optional<PersonStat> measurePerson(const MessageStore::Thread& thread,
                                        std::span<const MessageStore::Event> events, Instant now,
                                        const LocalZone& zone) {
    if (events.size() < minimumPeriodEvents)
        return std::nullopt;
    PersonStat p;
    EventPass pass = passOver<true>(events);
    measureCommon(p, thread, events, pass, zone);
    const auto [mine, theirs] = gapMedians(pass);
    p.isNamed = thread.isNamed && !isShortCode(thread.key);
    p.longestStreakDays = longestStreak(std::move(pass.days));
    p.myMedianReplyMin = rounded(mine);
    p.theirMedianReplyMin = rounded(theirs);
    p.doubleTexts = pass.doubleTexts;
    p.lastFromMe = events.back().fromMe;
    p.daysSinceLast = (now.time_since_epoch().count() - events.back().t) / secondsPerDay;
    return p;
}

std::optional<GroupStat> measureGroup(const MessageStore::Thread& thread,
                                      std::span<const MessageStore::Event> events,
                                      const LocalZone& zone) {
    if (events.size() < minimumPeriodEvents)
        return std::nullopt;
    GroupStat g;
    measureCommon(g, thread, events, passOver<false>(events), zone);
    g.members = thread.members;
    return g;
}

} // namespace vesklar
