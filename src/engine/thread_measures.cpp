// Per-thread figures of a period: counts, days, streaks, reply medians and double texts.
#include "engine/thread_measures.hpp"

#include "engine/calendar.hpp"
#include "engine/handles.hpp"
#include "engine/time_zone.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar {
namespace {

constexpr size_t minimumEvents = 5;

struct Common {
    int64_t total = 0, sent = 0;
    std::string first, last;
    std::vector<int64_t> days; // sorted, distinct
};

Common measureCommon(std::span<const MessageStore::Event> events, const LocalZone& zone) {
    Common c;
    c.total = static_cast<int64_t>(events.size());
    c.days.reserve(events.size());
    for (const auto& e : events) {
        if (e.fromMe)
            ++c.sent;
        c.days.push_back(e.day);
    }
    std::sort(c.days.begin(), c.days.end());
    c.days.erase(std::unique(c.days.begin(), c.days.end()), c.days.end());
    c.first = dayString(events.front().t, zone);
    c.last = dayString(events.back().t, zone);
    return c;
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
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n % 2 == 1)
        return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) * 0.5;
}

int64_t longestStreak(std::vector<int64_t> days) {
    if (days.empty())
        return 0;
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
        if (gap > 1440.0)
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

std::vector<MessageStore::Event> periodEvents(const MessageStore::Thread& thread,
                                              std::optional<int64_t> year) {
    if (!year)
        return thread.events;
    std::vector<MessageStore::Event> out;
    for (const auto& e : thread.events)
        if (e.year == *year)
            out.push_back(e);
    return out;
}

std::optional<PersonStat> measurePerson(const MessageStore::Thread& thread,
                                        std::span<const MessageStore::Event> events, Instant now,
                                        const LocalZone& zone) {
    if (events.size() < minimumEvents)
        return std::nullopt;
    Common c = measureCommon(events, zone);
    const auto [mine, theirs] = replyMedians(events);
    PersonStat p;
    p.key = thread.key;
    p.name = thread.name;
    p.isNamed = thread.isNamed && !isShortCode(thread.key);
    p.total = c.total;
    p.sent = c.sent;
    p.received = c.total - c.sent;
    p.first = std::move(c.first);
    p.last = std::move(c.last);
    p.activeDays = static_cast<int64_t>(c.days.size());
    p.longestStreakDays = longestStreak(std::move(c.days));
    p.myMedianReplyMin = rounded(mine);
    p.theirMedianReplyMin = rounded(theirs);
    p.doubleTexts = countDoubleTexts(events);
    p.lastFromMe = events.back().fromMe;
    p.daysSinceLast = (now.time_since_epoch().count() - events.back().t) / 86400;
    return p;
}

std::optional<GroupStat> measureGroup(const MessageStore::Thread& thread,
                                      std::span<const MessageStore::Event> events,
                                      const LocalZone& zone) {
    if (events.size() < minimumEvents)
        return std::nullopt;
    Common c = measureCommon(events, zone);
    GroupStat g;
    g.key = thread.key;
    g.name = thread.name;
    g.members = thread.members;
    g.total = c.total;
    g.sent = c.sent;
    g.received = c.total - c.sent;
    g.first = std::move(c.first);
    g.last = std::move(c.last);
    g.activeDays = static_cast<int64_t>(c.days.size());
    return g;
}

} // namespace vesklar
