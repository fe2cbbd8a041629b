// The statistics: the whole report of one period from a loaded store, the threads measured
// on several threads with their results kept in store order.
#include "engine/statistics.hpp"

#include "engine/calendar.hpp"
#include "engine/exhaustion.hpp"
#include "engine/thread_measures.hpp"
#include "engine/time_zone.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>

namespace vesklar {
namespace {

// Lengths of the ranked lists.
constexpr size_t topPeopleCount = 25;
constexpr size_t topGroupsCount = 15;
constexpr size_t leftOnReadCount = 15;
constexpr size_t repliersCount = 8;
constexpr size_t streaksCount = 10;
constexpr size_t doubleTextedCount = 10;
constexpr size_t busiestDaysCount = 5;
constexpr size_t emojiCount = 15;
constexpr size_t wordsCount = 25;
constexpr size_t laughCount = 5;
// Left on read: people with at least 30 messages whose last one is a week old or more.
constexpr int64_t leftOnReadMinMessages = 30;
constexpr int64_t leftOnReadMinDays = 7;
// Reply rankings: people with at least 50 messages ("50+ messages").
constexpr int64_t replierMinMessages = 50;
// Threads per claim of the measuring threads: enough to keep the claims few.
constexpr size_t threadsPerClaim = 16;
// Period events per measuring thread besides the caller. A year is measured in a few
// milliseconds, about what starting and joining threads costs on a busy machine.
constexpr size_t eventsPerWorker = 250'000;

// The first n entries of a merged counter map by count descending, then label ascending.
std::vector<CountItem> topItems(const std::unordered_map<std::string, int64_t>& merged, size_t n) {
    std::vector<CountItem> items;
    items.reserve(merged.size());
    for (const auto& [label, count] : merged)
        items.push_back({label, count});
    const auto byCount = [](const CountItem& a, const CountItem& b) {
        return a.count != b.count ? a.count > b.count : a.label < b.label;
    };
    const size_t k = std::min(n, items.size());
    std::partial_sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(k), items.end(),
                      byCount);
    items.resize(k);
    return items;
}

void merge(std::unordered_map<std::string, int64_t>& into,
           const std::unordered_map<std::string, int64_t>& from) {
    for (const auto& [k, v] : from)
        into[k] += v;
}

// The ranked lists are made from pointers into the measured stats: sorting and filtering
// the stats themselves moved every person's strings several times per recompute.
using Ranked = std::vector<const PersonStat*>;

template <typename T> std::vector<T> firstN(const std::vector<const T*>& v, size_t n) {
    std::vector<T> out;
    out.reserve(std::min(n, v.size()));
    for (size_t i = 0; i < v.size() && i < n; ++i)
        out.push_back(*v[i]);
    return out;
}

template <typename Pred> std::vector<PersonStat> firstWhere(const Ranked& v, size_t n, Pred p) {
    std::vector<PersonStat> out;
    for (const PersonStat* x : v) {
        if (out.size() == n)
            break;
        if (p(*x))
            out.push_back(*x);
    }
    return out;
}

// The first n of `v` by `before`, equal ones in their order in `v`, as a stable sort would
// give them; only the n are ordered.
template <typename Before>
std::vector<PersonStat> firstBy(const Ranked& v, size_t n, Before before) {
    std::vector<uint32_t> order(v.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    const size_t k = std::min(n, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), order.end(),
                      [&](uint32_t a, uint32_t b) {
                          if (before(*v[a], *v[b]))
                              return true;
                          if (before(*v[b], *v[a]))
                              return false;
                          return a < b;
                      });
    std::vector<PersonStat> out;
    out.reserve(k);
    for (size_t i = 0; i < k; ++i)
        out.push_back(*v[order[i]]);
    return out;
}

// "YYYY-MM" -> the month's last day; anything else stays as it is.
std::string lastDayOfMonth(const std::string& monthLabel) {
    if (monthLabel.size() != 7 || monthLabel[4] != '-')
        return monthLabel;
    int64_t year = 0;
    int month = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (monthLabel[i] < '0' || monthLabel[i] > '9')
            return monthLabel;
        year = year * 10 + (monthLabel[i] - '0');
    }
    for (size_t i = 5; i < 7; ++i) {
        if (monthLabel[i] < '0' || monthLabel[i] > '9')
            return monthLabel;
        month = month * 10 + (monthLabel[i] - '0');
    }
    if (month < 1 || month > 12)
        return monthLabel;
    return dayKey({year, month, daysInMonth(year, month)});
}

// Every thread measured for the period, people and groups in store order. Each claim of
// threads keeps what it measured in a slot of its own, so joining the slots in claim order is
// store order; memory follows the threads with enough messages, not every thread there is.
void measureThreads(const MessageStore& store, std::optional<int64_t> year, Instant now,
                    const LocalZone& zone, const Concurrency& concurrency,
                    std::vector<PersonStat>& people, std::vector<GroupStat>& groups) {
    std::vector<const MessageStore::Thread*> threads;
    threads.reserve(store.threads.size());
    for (const auto& [key, thread] : store.threads)
        threads.push_back(&thread);
    const size_t n = threads.size();
    const MessageStore::YearRuns& index = store.yearRuns();
    const std::span<const MessageStore::YearRun> allRuns = index.runs;
    struct Claim {
        std::vector<PersonStat> people;
        std::vector<GroupStat> groups;
    };
    const size_t claims = (n + threadsPerClaim - 1) / threadsPerClaim;
    std::vector<Claim> measured(claims);
    const unsigned extra =
        static_cast<unsigned>(std::min<size_t>(concurrency.workers, claims > 0 ? claims - 1 : 0));

    std::atomic<size_t> nextClaim{0};
    const auto measure = [&](unsigned) {
        // A zone remembers the spans of its last lookups, so every thread takes its own.
        const LocalZone ownZone = zone.copy();
        std::vector<MessageStore::Event> scratch;
        for (;;) {
            const size_t claim = nextClaim.fetch_add(1);
            if (claim >= claims)
                return;
            Claim& out = measured[claim];
            const size_t begin = claim * threadsPerClaim;
            for (size_t i = begin; i < std::min(n, begin + threadsPerClaim); ++i) {
                const MessageStore::Thread& thread = *threads[i];
                const auto runs =
                    allRuns.subspan(index.first[i], index.first[i + 1] - index.first[i]);
                if (runs.empty())
                    continue; // too short for any period
                const auto events = periodEvents(thread, year, runs, scratch);
                if (thread.isGroup) {
                    if (auto g = measureGroup(thread, events, ownZone))
                        out.groups.push_back(std::move(*g));
                } else if (auto p = measurePerson(thread, events, now, ownZone)) {
                    out.people.push_back(std::move(*p));
                }
            }
        }
    };
    runOnThreads(extra, measure);

    for (Claim& c : measured) {
        std::move(c.people.begin(), c.people.end(), std::back_inserter(people));
        std::move(c.groups.begin(), c.groups.end(), std::back_inserter(groups));
    }
}

// The period's year counters summed into `r`: totals, hours, weekdays, months, busiest days,
// the sent-text statistics and the tapbacks. One year's counters are ranked where they are,
// without a copy; several are summed first.
void addYearCounters(const std::vector<const MessageStore::YearAgg*>& aggs, AnalysisResult& r) {
    r.byHour.assign(24, 0);
    r.byWeekday.assign(7, 0);
    using Counts = std::unordered_map<std::string, int64_t>;
    Counts months, days, emoji, words, laughs;
    const bool one = aggs.size() == 1;
    const auto summed = [one, &aggs](Counts MessageStore::YearAgg::*field, const Counts& merged)
        -> const Counts& { return one ? aggs.front()->*field : merged; };
    std::vector<double> lengths;
    for (const MessageStore::YearAgg* a : aggs) {
        r.sent += a->sent;
        r.received += a->received;
        r.totalMessages += a->total;
        r.nightMessages += a->night;
        r.attachmentsSent += a->attSent;
        r.attachmentsReceived += a->attRecv;
        for (size_t h = 0; h < 24; ++h)
            r.byHour[h] += a->hour[h];
        for (size_t d = 0; d < 7; ++d)
            r.byWeekday[d] += a->weekday[d];
        if (!one) {
            merge(months, a->month);
            merge(days, a->day);
            merge(emoji, a->emoji);
            merge(words, a->words);
            merge(laughs, a->laugh);
        }
        lengths.insert(lengths.end(), a->sentLens.begin(), a->sentLens.end());
        r.longestSentChars = std::max(r.longestSentChars, a->longest);
        for (const auto& [k, v] : a->tapSent)
            r.tapbacksSent[k] += v;
        for (const auto& [k, v] : a->tapRecv)
            r.tapbacksReceived[k] += v;
    }

    for (const auto& [label, count] : summed(&MessageStore::YearAgg::month, months))
        r.byMonth.push_back({label, count});
    std::sort(r.byMonth.begin(), r.byMonth.end(),
              [](const CountItem& a, const CountItem& b) { return a.label < b.label; });
    r.busiestDays = topItems(summed(&MessageStore::YearAgg::day, days), busiestDaysCount);
    r.emojiTop = topItems(summed(&MessageStore::YearAgg::emoji, emoji), emojiCount);
    r.wordsTop = topItems(summed(&MessageStore::YearAgg::words, words), wordsCount);
    r.laugh = topItems(summed(&MessageStore::YearAgg::laugh, laughs), laughCount);

    if (!lengths.empty()) {
        double sum = 0;
        for (double n : lengths)
            sum += n;
        r.avgSentLen = sum / static_cast<double>(lengths.size());
        r.medianSentLen = median(std::move(lengths)).value_or(0);
    }
}

// Both reply rankings order the same input, so ties keep it; the slow list is no reversal.
void rankRepliers(const Ranked& named, AnalysisResult& r) {
    Ranked repliers;
    for (const PersonStat* p : named)
        if (p->theirMedianReplyMin && p->total >= replierMinMessages)
            repliers.push_back(p);
    r.fastestRepliers =
        firstBy(repliers, repliersCount, [](const PersonStat& a, const PersonStat& b) {
            return *a.theirMedianReplyMin < *b.theirMedianReplyMin;
        });
    r.slowestRepliers =
        firstBy(repliers, repliersCount, [](const PersonStat& a, const PersonStat& b) {
            return *a.theirMedianReplyMin > *b.theirMedianReplyMin;
        });

    std::vector<double> mine, theirs;
    for (const PersonStat* p : named) {
        if (p->myMedianReplyMin)
            mine.push_back(*p->myMedianReplyMin);
        if (p->theirMedianReplyMin)
            theirs.push_back(*p->theirMedianReplyMin);
    }
    if (auto m = median(std::move(mine)))
        r.overallMyMedianReplyMin = roundToTenth(*m);
    if (auto m = median(std::move(theirs)))
        r.overallTheirMedianReplyMin = roundToTenth(*m);
}

// The lists of named people: left on read, streaks, double texts and new people per year.
void rankNamedPeople(const Ranked& named, AnalysisResult& r) {
    r.topPeople = firstN(named, topPeopleCount);
    const auto leftOnRead = [](const PersonStat& p) {
        return p.total >= leftOnReadMinMessages && p.daysSinceLast >= leftOnReadMinDays;
    };
    r.leftOnReadByYou = firstWhere(named, leftOnReadCount, [&](const PersonStat& p) {
        return leftOnRead(p) && !p.lastFromMe;
    });
    r.leftYouOnRead = firstWhere(
        named, leftOnReadCount, [&](const PersonStat& p) { return leftOnRead(p) && p.lastFromMe; });

    rankRepliers(named, r);

    r.longestStreaks = firstBy(named, streaksCount, [](const PersonStat& a, const PersonStat& b) {
        return a.longestStreakDays > b.longestStreakDays;
    });
    for (PersonStat& p :
         firstBy(named, doubleTextedCount, [](const PersonStat&a, const PersonStat&b) {
             return a.doubleTexts > b.doubleTexts;
         }))
        if (p.doubleTexts > 0)
            r.mostDoubleTexted.push_back(std::move(p));

    std::map<std::string, int64_t> newPeople;
    for (const PersonStat* p : named)
        ++newPeople[p->first.substr(0, 4)];
    for (const auto& [label, count] : newPeople)
        r.newPeopleByYear.push_back({label, count});
}

} // namespace

AnalysisResult computeStatistics(const MessageStore& store, std::optional<int64_t> year,
                                 bool excludeGroups, Instant now, const Concurrency& concurrency) {
    std::vector<const MessageStore::YearAgg*> aggs;
    for (const auto& [y, agg] : store.years)
        if (!year || y == *year)
            aggs.push_back(&agg);
    const LocalZone zone = LocalZone::current();

    std::vector<PersonStat> people;
    std::vector<GroupStat> groups;
    measureThreads(store, year, now, zone, concurrency, people, groups);
    // Sorting everyone by total and then keeping the named gives the named in this order.
    Ranked named;
    for (const PersonStat& p : people)
        if (p.isNamed)
            named.push_back(&p);
    std::stable_sort(named.begin(), named.end(),
                     [](const PersonStat* a, const PersonStat* b) { return a->total > b->total; });
    std::vector<const GroupStat*> sortedGroups;
    for (const GroupStat& g : groups)
        sortedGroups.push_back(&g);
    std::stable_sort(sortedGroups.begin(), sortedGroups.end(),
                     [](const GroupStat* a, const GroupStat* b) { return a->total > b->total; });

    AnalysisResult r;
    r.generated = now;
    r.year = year;
    for (auto it = store.years.rbegin(); it != store.years.rend(); ++it)
        r.availableYears.push_back(it->first);
    r.contactsNamed = store.contactsNamed;
    r.uniqueHandles = store.uniqueHandles;
    addYearCounters(aggs, r);

    if (!year) {
        r.firstDate = store.firstDate;
        r.lastDate = store.lastDate;
    } else if (!r.byMonth.empty()) {
        r.firstDate = r.byMonth.front().label + "-01";
        r.lastDate = lastDayOfMonth(r.byMonth.back().label);
    }

    r.oneOnOneThreads = static_cast<int64_t>(people.size());
    r.groupThreads = static_cast<int64_t>(groups.size());
    if (!excludeGroups)
        r.topGroups = firstN(sortedGroups, topGroupsCount);
    rankNamedPeople(named, r);
    return r;
}

const MessageStore::YearRuns& MessageStore::yearRuns() const {
    std::call_once(yearRunsOnce_, [this] {
        yearRuns_.first.reserve(threads.size() + 1);
        for (const auto& [key, thread] : threads) {
            yearRuns_.first.push_back(yearRuns_.runs.size());
            if (thread.events.size() >= minimumPeriodEvents)
                appendYearRuns(thread.events, yearRuns_.runs);
        }
        yearRuns_.first.push_back(yearRuns_.runs.size());
    });
    return yearRuns_;
}

AnalysisResult MessageStore::compute(std::optional<int64_t> year, bool excludeGroups,
                                     Instant now) const {
    // Threads besides this one only for a period with events enough to pay for them.
    size_t periodEvents = 0;
    for (const YearRun& run : yearRuns().runs)
        periodEvents += !year || run.year == *year ? run.end - run.begin : 0;
    Concurrency concurrency = Concurrency::automatic();
    concurrency.workers =
        static_cast<unsigned>(std::min<size_t>(concurrency.workers, periodEvents / eventsPerWorker));
    return computeStatistics(*this, year, excludeGroups, now, concurrency);
}

Result<AnalysisResult> MessageStore::summary(std::optional<int64_t> year, bool excludeGroups,
                                             Instant now) const {
    return failureOnExhaustion(
        [&]() -> Result<AnalysisResult> { return compute(year, excludeGroups, now); });
}

} // namespace vesklar
