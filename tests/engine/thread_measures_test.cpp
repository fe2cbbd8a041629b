// The figures of one thread: medians, streaks, reply times, double texts, days since last.
#include "engine/thread_measures.hpp"
#include "engine/time_zone.hpp"

#include <gtest/gtest.h>

namespace vesklar {
namespace {

using Event = MessageStore::Event;

Event at(int64_t t, bool fromMe) {
    // The day field is the UTC day number (86401 gives day 1), and the year is 2024 whatever `t`
    // is.
    return {t, static_cast<int32_t>(t / 86400), 2024, fromMe};
}

TEST(ThreadMeasures, MedianStreakAndRounding) {
    EXPECT_FALSE(median({}));
    // An even count takes the mean of the two middle values: (4 + 9) / 2 = 6.5.
    EXPECT_EQ(median({2, 4, 9, 30}), 6.5);
    // Input order doesn't matter: {1, 5, 9} gives 5.
    EXPECT_EQ(median({9, 1, 5}), 5.0);
    EXPECT_EQ(longestStreak({}), 0);
    EXPECT_EQ(longestStreak({42}), 1);
    // Once sorted, 5, 6, 7 is the longest run of consecutive days.
    EXPECT_EQ(longestStreak({10, 5, 7, 6, 9}), 3);
    // The repeated 2 counts once, so 1, 2, 3 makes 3.
    EXPECT_EQ(longestStreak({1, 2, 2, 3}), 3);
    EXPECT_EQ(roundToTenth(3.14), 3.1);
    // Halves round away from zero, on either side of it.
    EXPECT_EQ(roundToTenth(2.25), 2.3);
    EXPECT_EQ(roundToTenth(-2.25), -2.3);
}

TEST(ThreadMeasures, ReplyTimes) {
    const int64_t ten = 10 * 3600;
    const std::vector<Event> chat = {at(ten, false), at(ten + 300, true), at(ten + 360, true),
                                     at(ten + 2 * 3600, false)};
    const auto [mine, theirs] = replyMedians(chat);
    // My reply is their 10:00 message to my answer 300 s later, 5 minutes; my second message
    // answers nothing.
    EXPECT_EQ(mine, 5.0);
    // Their reply runs from my last message at +360 s to +7200 s: 6840 s = 114 minutes.
    EXPECT_EQ(theirs, 114.0);

    const auto [late, none] = replyMedians(std::vector<Event>{at(0, false), at(86401, true)});
    // A gap of 86401 s is more than a day and is dropped; 86400 s still counts, as 1440 minutes.
    EXPECT_FALSE(late);
    EXPECT_FALSE(none);
    EXPECT_EQ(replyMedians(std::vector<Event>{at(0, true), at(86400, false)}).second, 1440.0);
    EXPECT_FALSE(replyMedians(std::vector<Event>{at(0, true)}).first);
    // An even count: the mean of the two middle gaps, each in minutes.
    const std::vector<Event> even = {at(0, false), at(61, true), at(100, false), at(222, true),
                                     at(300, false)};
    // My gaps are 61 and 122 s, and theirs are 39 and 78 s.
    EXPECT_EQ(replyMedians(even).first, (61.0 / 60.0 + 122.0 / 60.0) * 0.5);
    EXPECT_EQ(replyMedians(even).second, (39.0 / 60.0 + 78.0 / 60.0) * 0.5);
}

TEST(ThreadMeasures, DoubleTexts) {
    std::vector<Event> e;
    for (bool me : {true, true, true, true, false, true, true, true, false, true, true})
        e.push_back(at(static_cast<int64_t>(e.size()), me));
    // The runs of sent messages are 4, 3 and 2 long; the first two count and the run of two does
    // not.
    EXPECT_EQ(countDoubleTexts(e), 2);
}

MessageStore::Thread personThread(std::vector<Event> events) {
    MessageStore::Thread t;
    t.key = "+15551234567";
    t.name = "Ana";
    t.isNamed = true;
    t.events = std::move(events);
    return t;
}

TEST(ThreadMeasures, PersonNeedsFiveEventsAndCountsDaysSinceLast) {
    const LocalZone zone = LocalZone::fixed(0);
    std::vector<Event> e;
    for (int i = 0; i < 4; ++i)
        e.push_back(at(1'700'000'000 + i * 86400, i % 2 == 0));
    auto thread = personThread(e);
    const Instant now{std::chrono::seconds{1'700'000'000 + 3 * 86400 + 7 * 86400 - 3600}};
    // Four events are too few for a person.
    EXPECT_FALSE(measurePerson(thread, thread.events, now, zone));

    // The fifth event falls 60 s after the fourth, on the same day, and is mine: 3 sent, 2
    // received, last from me.
    thread.events.push_back(at(1'700'000'000 + 3 * 86400 + 60, true));
    const auto p = measurePerson(thread, thread.events, now, zone);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->total, 5);
    EXPECT_EQ(p->sent, 3);
    EXPECT_EQ(p->received, 2);
    EXPECT_EQ(p->first, "2023-11-14");
    EXPECT_EQ(p->last, "2023-11-17");
    // The two events on the last day count once, so four days.
    EXPECT_EQ(p->activeDays, 4);
    EXPECT_EQ(p->longestStreakDays, 4);
    EXPECT_TRUE(p->lastFromMe);
    EXPECT_EQ(p->daysSinceLast, 6); // 6 days and 23 hours
    EXPECT_TRUE(p->isNamed);
    // An extra 3660 s puts now exactly seven days after the last event.
    EXPECT_EQ(measurePerson(thread, thread.events, now + std::chrono::seconds{3600 + 60}, zone)
                  ->daysSinceLast,
              7);

    thread.key = "+123456"; // a short code is never a named person
    EXPECT_FALSE(measurePerson(thread, thread.events, now, zone)->isNamed);
}

TEST(ThreadMeasures, DaysThatStepBackAreStillCountedOnce) {
    // Local days as a zone whose offset stepped back over midnight gives them, in date order.
    std::vector<Event> e;
    for (int32_t d : {10, 11, 10, 12, 12, 13, 9})
        e.push_back({int64_t(e.size()) * 3600, d, 2024, false});
    const auto thread = personThread(e);
    // Time zero as now; only the day counts are checked here.
    const auto p = measurePerson(thread, thread.events, Instant{}, LocalZone::fixed(0));
    ASSERT_TRUE(p);
    // The distinct days {9..13} number five and run on without a gap.
    EXPECT_EQ(p->activeDays, 5);
    EXPECT_EQ(p->longestStreakDays, 5);
}

TEST(ThreadMeasures, PeriodEventsKeepOnlyTheYear) {
    MessageStore::Thread t;
    // A zone that stepped back over New Year's midnight puts 2023 on both sides of 2024.
    t.events = {{1, 0, 2023, true}, {2, 0, 2024, false}, {3, 0, 2024, false}, {4, 0, 2023, false}};
    std::vector<MessageStore::YearRun> runs;
    appendYearRuns(t.events, runs);
    // The years 2023, 2024, 2024, 2023 form three runs.
    ASSERT_EQ(runs.size(), 3u);
    std::vector<MessageStore::Event> scratch;
    const auto of2023 = periodEvents(t, 2023, runs, scratch);
    // The two 2023 runs are gathered into `scratch` in thread order, so the second element is the
    // event at time 4.
    ASSERT_EQ(of2023.size(), 2u);
    EXPECT_EQ(of2023[1].t, 4);
    // One run is the thread's own events, not a copy.
    const auto of2024 = periodEvents(t, 2024, runs, scratch);
    EXPECT_EQ(of2024.data(), t.events.data() + 1);
    EXPECT_EQ(of2024.size(), 2u);
    // With no year, every event is returned.
    EXPECT_EQ(periodEvents(t, std::nullopt, runs, scratch).size(), 4u);
    // A year with no run gives an empty view.
    EXPECT_TRUE(periodEvents(t, 2020, runs, scratch).empty());
}

} // namespace
} // namespace vesklar
