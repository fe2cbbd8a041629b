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
constexpr double longestReplyMinutes = 1440.0;
constexpr int64_t secondsPerDay = 86400;

// The figures people and groups share; returns the active days, sorted and distinct.
template <typename Stat>
std::vector<int64_t> measureCommon(Stat& stat, const MessageStore::Thread& thread,
                                   std::span<const MessageStore::Event> events,
                                   const LocalZone& zone) {
    // Events come in date order, so their days ascend but where the zone's offset stepped
    // back over a midnight; only then is the list sorted.
    std::vector<int64_t> days;
    bool ascending = true;
    int64_t sent = 0;
    for (const auto& e : events) {
        if (e.fromMe)
            ++sent;
        if (days.empty() || e.day != days.back()) {
            ascending = ascending && (days.empty() || e.day > days.back());
            days.push_back(e.day);
        }
    }
    if (!ascending) {
        std::sort(days.begin(), days.end());
        days.erase(std::unique(days.begin(), days.end()), days.end());
    }
    stat.key = thread.key;
    stat.name = thread.name;
    stat.total = static_cast<int64_t>(events.size());
    stat.sent = sent;
    stat.received = stat.total - sent;
    stat.first = dayString(events.front().t, zone);
    stat.last = dayString(events.back().t, zone);
    stat.activeDays = static_cast<int64_t>(days.size());
    return days;
}

std::optional<double> rounded(std::optional<double> v) {
    if (!v)
        return std::nullopt;
    return roundToTenth(*v);
}

} // namespace

std::optional<double> median(std::vector<double> values) {
    if (values.empty())
        return std::nullopt;
    // The middle values as a full sort would place them, without sorting the rest.
    const size_t n = values.size();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2 == 1)
        return *middle;
    return (*std::max_element(values.begin(), middle) + *middle) * 0.5;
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
    if (events.size() < 2)
        return {std::nullopt, std::nullopt};
    std::vector<double> mine, theirs;
    for (size_t i = 1; i < events.size(); ++i) {
        const auto& prev = events[i - 1];
        const auto& cur = events[i];
        if (prev.fromMe == cur.fromMe)
            continue;
        const double gap = static_cast<double>(cur.t - prev.t) / 60.0;
        if (gap > longestReplyMinutes)
            continue;
        (cur.fromMe ? mine : theirs).push_back(gap);
    }
    return {median(std::move(mine)), median(std::move(theirs))};
}

int64_t countDoubleTexts(std::span<const MessageStore::Event> events) {
    int64_t count = 0, run = 0;
    for (const auto& e : events) {
        if (e.fromMe) {
            if (++run == 3)
                ++count;
        } else {
            run = 0;
        }
    }
    return count;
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
    std::vector<int64_t> days = measureCommon(p, thread, events, zone);
    const auto [mine, theirs] = replyMedians(events);
    p.isNamed = thread.isNamed && !isShortCode(thread.key);
    p.longestStreakDays = longestStreak(std::move(days));
    p.myMedianReplyMin = rounded(mine);
    p.theirMedianReplyMin = rounded(theirs);
    p.doubleTexts = countDoubleTexts(events);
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
    measureCommon(g, thread, events, zone);
    g.members = thread.members;
    return g;
}

} // namespace vesklar
