// The statistics over a store: periods, filters, limits, orders, merges and dates.
#include "engine/message_store.hpp"
#include "engine/time_zone.hpp"
#include "model/report_json.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace vesklar {
namespace {

using Event = MessageStore::Event;
using Thread = MessageStore::Thread;

// Seconds in a day; every event built below is a whole number of these apart.
constexpr int64_t day = 86400;
// 17:00 UTC; `person` subtracts a fixed five hours, so this start falls on local day 2023-01-01.
constexpr int64_t jan1st2023 = 1672531200 + 17 * 3600; // noon in New York
// 300 days after the start, so a thread whose last event is at start + 39 days is 261 days old.
const Instant now{std::chrono::seconds{jan1st2023 + 300 * day}};

// n events, one a day from `start`, alternating sender; `lastFromMe` picks the last sender.
Thread person(const std::string& key, const std::string& name, bool named, int n,
              int64_t start = jan1st2023, bool lastFromMe = false) {
    Thread t;
    t.key = key;
    t.name = name;
    t.isNamed = named;
    for (int i = 0; i < n; ++i) {
        const int64_t at = start + i * day;
        // The last event (i = n - 1) takes `lastFromMe`, and the sender flips going back: with n =
        // 4 and false, events 0..3 are me, them, me, them.
        const bool me = (n - 1 - i) % 2 == 0 ? lastFromMe : !lastFromMe;
        // A fixed offset of minus five hours, so consecutive events land on consecutive local
        // days; the year stays 2023 however far `start` runs.
        const int64_t local = at - 5 * 3600;
        t.events.push_back({at, static_cast<int32_t>(local / day), 2023, me});
    }
    return t;
}

void add(MessageStore& s, Thread t) {
    // Keyed by the thread key, so adding a second thread with the same key replaces the first.
    s.threads[t.key] = std::move(t);
}

TEST(Statistics, AnEmptyStore) {
    const MessageStore store;
    const AnalysisResult r = store.compute(std::nullopt, false, now);
    EXPECT_EQ(r.generated, now);
    // Summing all the counts checks that each one is zero in a single comparison.
    EXPECT_EQ(r.sent + r.received + r.totalMessages + r.oneOnOneThreads + r.groupThreads, 0);
    EXPECT_EQ(r.byHour, std::vector<int64_t>(24, 0));
    EXPECT_EQ(r.byWeekday, std::vector<int64_t>(7, 0));
    EXPECT_TRUE(r.availableYears.empty() && r.topPeople.empty() && r.byMonth.empty() &&
                r.busiestDays.empty() && r.newPeopleByYear.empty() && r.tapbacksSent.empty());
    // With no messages the dates and reply medians stay unset rather than holding zero.
    EXPECT_FALSE(r.firstDate || r.lastDate || r.overallMyMedianReplyMin ||
                 r.overallTheirMedianReplyMin);
    EXPECT_EQ(r.avgSentLen, 0);
    EXPECT_EQ(r.medianSentLen, 0);
    EXPECT_EQ(r.longestSentChars, 0);
}

TEST(Statistics, MergesTheYearsOfThePeriod) {
    MessageStore store;
    store.firstDate = "2021-01-02";
    store.lastDate = "2023-11-20";
    auto& a = store.years[2021];
    a.sent = 3;
    a.received = 4;
    a.total = 7;
    a.night = 1;
    a.hour[1] = 7;
    a.weekday[2] = 7;
    a.month = {{"2021-05", 7}};
    a.day = {{"2021-05-01", 4}, {"2021-05-02", 3}};
    a.emoji = {{"\U0001F600", 2}, {"\U0001F355", 2}};
    a.words = {{"pizza", 2}};
    a.laugh = {{"lol", 1}};
    a.sentLens = {1, 2, 9};
    a.longest = 9;
    a.tapSent = {{"love", 2}};
    a.attSent = 1;
    auto& b = store.years[2023];
    b.sent = 10;
    b.total = 10;
    b.hour[1] = 10;
    b.month = {{"2023-11", 6}, {"2023-03", 4}};
    b.day = {{"2023-03-01", 4}, {"2023-11-20", 6}};
    b.words = {{"pizza", 1}, {"tacos", 3}};
    b.sentLens = {4};
    b.longest = 4;
    b.tapSent = {{"love", 1}, {"like", 1}};
    b.attRecv = 5;
    // operator[] creates an empty year, and that year still counts among availableYears.
    store.years[2022]; // only a tapback that year

    const AnalysisResult all = store.compute(std::nullopt, false, now);
    // Years run newest first, and 2022 is listed though it holds no counts.
    EXPECT_EQ(all.availableYears, (std::vector<int64_t>{2023, 2022, 2021}));
    EXPECT_EQ(all.sent, 13);
    EXPECT_EQ(all.totalMessages, 17);
    EXPECT_EQ(all.byHour[1], 17);
    // Months come out in ascending key order across both years.
    EXPECT_EQ(all.byMonth,
              (std::vector<CountItem>{{"2021-05", 7}, {"2023-03", 4}, {"2023-11", 6}}));
    // Days rank by count, highest first; the two days with 4 fall back to key order, so 2021-05-01
    // comes before 2023-03-01.
    EXPECT_EQ(all.busiestDays,
              (std::vector<CountItem>{
                  {"2023-11-20", 6}, {"2021-05-01", 4}, {"2023-03-01", 4}, {"2021-05-02", 3}}));
    // Equal counts are ordered by key, and U+1F355 sorts before U+1F600.
    EXPECT_EQ(all.emojiTop, (std::vector<CountItem>{{"\U0001F355", 2}, {"\U0001F600", 2}}));
    // pizza merges 2 + 1 = 3 and ties with tacos at 3, so the keys decide the order.
    EXPECT_EQ(all.wordsTop, (std::vector<CountItem>{{"pizza", 3}, {"tacos", 3}}));
    // Sent lengths merge to {1, 2, 4, 9}: mean 16 / 4 = 4.0, median (2 + 4) / 2 = 3.0, longest 9.
    EXPECT_EQ(all.avgSentLen, 4.0);
    EXPECT_EQ(all.medianSentLen, 3.0);
    EXPECT_EQ(all.longestSentChars, 9);
    // The tapback counts are summed per kind: love 2 + 1 = 3, like 1.
    EXPECT_EQ(all.tapbacksSent, (std::map<std::string, int64_t>{{"like", 1}, {"love", 3}}));
    EXPECT_EQ(all.attachmentsSent, 1);
    EXPECT_EQ(all.attachmentsReceived, 5);
    // The whole-period dates are the store's own, not ones derived from the months.
    EXPECT_EQ(all.firstDate, "2021-01-02");
    EXPECT_EQ(all.lastDate, "2023-11-20");

    const AnalysisResult y = store.compute(2023, false, now);
    EXPECT_EQ(y.year, 2023);
    EXPECT_EQ(y.availableYears, all.availableYears);
    EXPECT_EQ(y.sent, 10);
    // One year's dates come from its months: the first day of the earliest month and the last day
    // of the latest, so 2023-11 gives 2023-11-30 rather than the store's 2023-11-20.
    EXPECT_EQ(y.firstDate, "2023-03-01");
    EXPECT_EQ(y.lastDate, "2023-11-30");
    EXPECT_EQ(y.laugh, std::vector<CountItem>{});

    // A year with no entry yields empty figures and unset dates, yet still lists all three
    // available years.
    const AnalysisResult missing = store.compute(2019, false, now);
    EXPECT_EQ(missing.totalMessages, 0);
    EXPECT_TRUE(missing.byMonth.empty());
    EXPECT_FALSE(missing.firstDate || missing.lastDate);
    EXPECT_EQ(missing.availableYears.size(), 3u);

    MessageStore leap;
    leap.years[2024].month = {{"2024-02", 1}};
    // The month's last day takes leap years into account.
    EXPECT_EQ(leap.compute(2024, false, now).lastDate, "2024-02-29");
}

TEST(Statistics, PeopleListsFiltersAndOrders) {
    MessageStore store;
    add(store, person("+15550000001", "Ana", true, 40)); // theirs last, 260+ days
    add(store, person("+15550000002", "Bo", true, 40, jan1st2023, true));
    add(store, person("+15550000003", "Cy", true, 29));   // too few for left on read
    add(store, person("+15550000004", "Dee", false, 60)); // unnamed
    add(store, person("+12345", "Short", true, 60));      // a short code
    add(store, person("+15550000005", "Four", true, 4));  // too few to count
    // 40 messages whose last is only 6 days old.
    add(store, person("+15550000006", "Eve", true, 40, jan1st2023 + 255 * day));
    const AnalysisResult r = store.compute(std::nullopt, false, now);

    // Seven threads were added, but "Four" has too few events to be measured, leaving six.
    EXPECT_EQ(r.oneOnOneThreads, 6);
    std::vector<std::string> top;
    for (const auto& p : r.topPeople)
        top.push_back(p.name);
    // Equal totals keep the store's order.
    EXPECT_EQ(top, (std::vector<std::string>{"Ana", "Bo", "Eve", "Cy"}));
    // Only Ana qualifies: her last message is theirs, and Bo's last is mine, so Bo lands in the
    // other list.
    ASSERT_EQ(r.leftOnReadByYou.size(), 1u);
    EXPECT_EQ(r.leftOnReadByYou[0].name, "Ana");
    ASSERT_EQ(r.leftYouOnRead.size(), 1u);
    EXPECT_EQ(r.leftYouOnRead[0].name, "Bo");
    // 300 days to now minus the 39 days to her last event gives 261.
    EXPECT_EQ(r.leftOnReadByYou[0].daysSinceLast, 261);
    EXPECT_TRUE(r.fastestRepliers.empty()); // nobody named has 50 messages
    // Four, the same as the named people in topPeople.
    EXPECT_EQ(r.newPeopleByYear, (std::vector<CountItem>{{"2023", 4}}));
    // Daily replies of exactly 1440 minutes; unnamed people stay out of the median.
    EXPECT_EQ(r.overallTheirMedianReplyMin, 1440.0);
    EXPECT_TRUE(r.mostDoubleTexted.empty()); // strict alternation
    EXPECT_EQ(r.longestStreaks.size(), 4u);
    // 40 daily events on consecutive local days make a streak of 40.
    EXPECT_EQ(r.longestStreaks[0].longestStreakDays, 40);
}

TEST(Statistics, Repliers) {
    MessageStore store;
    auto fast = person("+15550000001", "Fast", true, 50);
    // Each event moves to 60 s after the one before, while its day field stays as it was.
    for (size_t i = 1; i < fast.events.size(); ++i)
        fast.events[i].t = fast.events[i - 1].t + 60;
    add(store, fast);
    add(store, person("+15550000002", "Slow", true, 50));
    // 49 events, one short of the 50 that the repliers lists need, so only Fast and Slow are
    // ranked.
    add(store, person("+15550000003", "Few", true, 49));
    auto doubles = person("+15550000004", "Double", true, 10);
    // With every message sent by me there is a single unbroken run of ten.
    for (auto& e : doubles.events)
        e.fromMe = true;
    add(store, doubles);
    const AnalysisResult r = store.compute(std::nullopt, false, now);
    ASSERT_EQ(r.fastestRepliers.size(), 2u);
    EXPECT_EQ(r.fastestRepliers[0].name, "Fast");
    // Gaps of 60 seconds give a median of 1.0 minute.
    EXPECT_EQ(r.fastestRepliers[0].theirMedianReplyMin, 1.0);
    // Slow replies daily, so its median is 1440 minutes.
    EXPECT_EQ(r.slowestRepliers[0].name, "Slow");
    ASSERT_EQ(r.mostDoubleTexted.size(), 1u);
    // The whole run of ten counts as one double text.
    EXPECT_EQ(r.mostDoubleTexted[0].doubleTexts, 1);
}

// Streaks and double texts rank by their own figure; equal ones keep the order by total.
TEST(Statistics, RankingTiesKeepTheOrderByTotal) {
    MessageStore store;
    // `runs` runs of three sent messages; with `oneDay` every message on one day (a streak of 1).
    const auto shaped = [](Thread t, int runs, bool oneDay) {
        // Run i covers events 4i to 4i + 3: three sent, then one received, so the runs never merge
        // with their neighbours.
        for (int i = 0; i < runs; ++i)
            for (int k = 0; k < 4; ++k)
                t.events[size_t(i * 4 + k)].fromMe = k < 3;
        // Sharing one day shrinks the streak to 1.
        if (oneDay)
            for (auto& e : t.events)
                e.day = t.events.front().day;
        return t;
    };
    // Twelve people tied on both, the later ones in the store with more messages.
    std::string byTotal;
    for (int i = 0; i < 12; ++i) {
        const std::string name(1, char('a' + i));
        // Totals 20 + i with one run each, all on one day: every one ties on both figures.
        add(store, shaped(person("+1555000001" + std::to_string(10 + i), name, true, 20 + i), 1,
                          true));
        // Prepending puts the later, larger-total names first, giving "lkjihgfedcba".
        byTotal.insert(0, name);
    }
    // X has 25 daily events (a 25-day streak) and two runs, so it leads both lists.
    add(store, shaped(person("+15550000001", "X", true, 25), 2, false));
    const AnalysisResult r = store.compute(std::nullopt, false, now);
    const auto names = [](const std::vector<PersonStat>& list) {
        std::string out;
        for (const auto& p : list)
            out += p.name;
        return out;
    };
    // Each list stops at ten entries: X, then the nine largest totals.
    EXPECT_EQ(names(r.longestStreaks), "X" + byTotal.substr(0, 9));
    EXPECT_EQ(names(r.mostDoubleTexted), "X" + byTotal.substr(0, 9));
}

TEST(Statistics, GroupsCountEvenWhenHidden) {
    MessageStore store;
    Thread g = person("chat:3", "Family", true, 12);
    g.isGroup = true;
    g.members = 4;
    add(store, g);
    Thread small = person("chat:4", "Tiny", true, 4);
    small.isGroup = true;
    add(store, small);
    const AnalysisResult shown = store.compute(std::nullopt, false, now);
    ASSERT_EQ(shown.topGroups.size(), 1u);
    // Twelve alternating events give 6 sent and 6 received, on local days 2023-01-01 through
    // 2023-01-12.
    EXPECT_EQ(shown.topGroups[0],
              (GroupStat{"chat:3", "Family", 4, 12, 6, 6, "2023-01-01", "2023-01-12", 12}));
    // Passing true hides the group list but leaves the thread counts in place.
    const AnalysisResult hidden = store.compute(std::nullopt, true, now);
    EXPECT_TRUE(hidden.topGroups.empty());
    // Only Family counts; Tiny's four events are not enough, and neither group counts as
    // one-on-one.
    EXPECT_EQ(hidden.groupThreads, 1);
    EXPECT_EQ(hidden.oneOnOneThreads, 0);
}

TEST(Statistics, AYearMeasuresOnlyItsOwnEvents) {
    MessageStore store;
    Thread t = person("+15550000001", "Ana", true, 32);
    // Only the year and time move; the day field keeps its 2023 value.
    t.events[30].year = t.events[31].year = 2024;
    t.events[30].t += 365 * day;
    t.events[31].t += 365 * day;
    add(store, t);
    const AnalysisResult r = store.compute(2023, false, now);
    ASSERT_EQ(r.topPeople.size(), 1u);
    // Events 0..29 stay in 2023, and the last of them falls on local day 2023-01-30.
    EXPECT_EQ(r.topPeople[0].total, 30);
    EXPECT_EQ(r.topPeople[0].last, "2023-01-30");
    // Only two events remain in 2024, below the five a person needs.
    EXPECT_EQ(store.compute(2024, false, now).oneOnOneThreads, 0);

    // A year on both sides of another, as a zone stepping back over New Year's midnight gives.
    MessageStore split;
    Thread bo = person("+15550000002", "Bo", true, 8);
    bo.events[3].year = bo.events[4].year = 2024;
    add(split, bo);
    ASSERT_EQ(split.compute(2023, false, now).topPeople.size(), 1u);
    // The 2023 runs on either side of events 3 and 4 are gathered together: 8 - 2 = 6 events, the
    // last on 2023-01-08.
    EXPECT_EQ(split.compute(2023, false, now).topPeople[0].total, 6);
    EXPECT_EQ(split.compute(2023, false, now).topPeople[0].last, "2023-01-08");
}

TEST(Statistics, ConcurrentRunsOnOneStoreAgree) {
    MessageStore store;
    for (int i = 0; i < 30; ++i)
        // Appended rather than prefixed: gcc 12 at -O3 warns on its own inlined prefix insert.
        add(store, person(std::string("+1555000").append(std::to_string(1000 + i)),
                          std::string("P").append(std::to_string(i)), true, 20 + i));
    // A nonzero year total gives the report a year section to compare.
    store.years[2023].total = 5;
    // A single serial run is the reference that each concurrent run must match byte for byte.
    const std::string expected = encodeReport(store.compute(std::nullopt, false, now)).dump();
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (auto& out : results)
        threads.emplace_back(
            [&] { out = encodeReport(store.compute(std::nullopt, false, now)).dump(); });
    for (auto& t : threads)
        t.join();
    for (const auto& out : results)
        EXPECT_EQ(out, expected);
}

} // namespace
} // namespace vesklar
