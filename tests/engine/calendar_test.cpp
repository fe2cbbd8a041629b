// Civil dates, day keys and per-instant zone offsets (daylight saving included).
#include "engine/calendar.hpp"
#include "engine/time_zone.hpp"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unicode/timezone.h>
#include <utility>

namespace vesklar {
namespace {

TEST(Calendar, CivilDates) {
    EXPECT_EQ(civilDate(0), (CivilDate{1970, 1, 1}));
    EXPECT_EQ(civilDate(-1), (CivilDate{1969, 12, 31}));
    for (const CivilDate d : {CivilDate{2000, 2, 29}, CivilDate{2100, 3, 1}, CivilDate{1600, 1, 1},
                              CivilDate{2024, 12, 31}, CivilDate{1, 1, 1}, CivilDate{-400, 2, 29}})
        EXPECT_EQ(civilDate(daysFromCivil(d.year, d.month, d.day)), d) << dayKey(d);
    // Every day of several eras converts back to itself, one day apart.
    for (int64_t day = -200000; day < 200000; ++day) {
        const CivilDate d = civilDate(day);
        ASSERT_EQ(daysFromCivil(d.year, d.month, d.day), day);
    }
}

TEST(Calendar, DayNumbersAndKeys) {
    EXPECT_EQ(dayNumber(0), 0);
    EXPECT_EQ(dayNumber(86399), 0);
    EXPECT_EQ(dayNumber(-1), -1);
    EXPECT_EQ(dayNumber(-86400), -1);
    EXPECT_EQ(dayNumber(-86401), -2);
    EXPECT_EQ(dayKey({2024, 3, 7}), "2024-03-07");
    EXPECT_EQ(monthKey(987, 11), "0987-11");
    // Four-digit years and the years beyond them, which a damaged date can give.
    const std::pair<CivilDate, const char*> keys[] = {
        {{0, 1, 1}, "0000-01-01"},      {{9999, 12, 31}, "9999-12-31"},
        {{10000, 1, 9}, "10000-01-09"}, {{-1, 12, 31}, "-001-12-31"},
        {{-2024, 1, 1}, "-2024-01-01"},
    };
    for (const auto& [date, key] : keys) {
        EXPECT_EQ(dayKey(date), key);
        EXPECT_EQ(monthKey(date.year, date.month), std::string(key).substr(0, strlen(key) - 3));
    }
    EXPECT_EQ(dayString(0, LocalZone::fixed(-5 * 3600)), "1969-12-31");
    EXPECT_EQ(dayString(0, LocalZone::fixed(0)), "1970-01-01");
}

TEST(TimeZoneTest, OffsetsFollowDaylightSaving) {
    auto ny = LocalZone::named("America/New_York");
    ASSERT_TRUE(ny);
    // 2024-03-10 07:00:00Z is 02:00 EST, when clocks jump to 03:00 EDT.
    const int64_t spring = 1710054000;
    EXPECT_EQ(ny->offsetSeconds(spring - 1), -5 * 3600);
    EXPECT_EQ(ny->offsetSeconds(spring), -4 * 3600);
    EXPECT_EQ(ny->offsetSeconds(spring - 1), -5 * 3600); // going back leaves the cached span
    EXPECT_EQ(dayString(1710045000, *ny), "2024-03-09"); // 23:30 EST the evening before
    EXPECT_FALSE(LocalZone::named("Not/AZone"));
    EXPECT_FALSE(setCurrentTimeZone("Not/AZone"));
}

TEST(TimeZoneTest, RememberedSpansGiveTheExactOffset) {
    // A zone used for a sweep in date order, and one asked about instants far apart in turn
    // (a thread's first and last day), must agree with a fresh lookup at every instant.
    constexpr int64_t begin = -2'300'000'000, end = 2'100'000'000;
    for (const char* id : {"America/New_York", "Australia/Lord_Howe", "Europe/Dublin",
                           "Asia/Kolkata", "America/Sao_Paulo", "Pacific/Apia"}) {
        auto sweep = LocalZone::named(id);
        auto interleaved = LocalZone::named(id);
        ASSERT_TRUE(sweep && interleaved) << id;
        std::unique_ptr<icu::TimeZone> reference(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
        const auto offset = [&](int64_t t) {
            int32_t raw = 0, dst = 0;
            UErrorCode status = U_ZERO_ERROR;
            reference->getOffset(static_cast<double>(t) * 1000.0, false, raw, dst, status);
            return (raw + dst) / 1000;
        };
        for (int64_t t = begin; t < end; t += 7'207) {
            ASSERT_EQ(sweep->offsetSeconds(t), offset(t)) << id << " " << t;
            const int64_t far = end - (t - begin) % 900'000'000;
            ASSERT_EQ(interleaved->offsetSeconds(t), offset(t)) << id << " " << t;
            ASSERT_EQ(interleaved->offsetSeconds(far), offset(far)) << id << " " << far;
        }
    }
}

TEST(TimeZoneTest, SecondBySecondAcrossTransitions) {
    auto ny = LocalZone::named("America/New_York");
    const int64_t spring = 1710054000, fall = 1730613600; // 2024
    for (int64_t t = spring - 5; t < spring + 5; ++t)
        EXPECT_EQ(ny->offsetSeconds(t), t < spring ? -18000 : -14400) << t;
    for (int64_t t = fall - 5; t < fall + 5; ++t)
        EXPECT_EQ(ny->offsetSeconds(t), t < fall ? -14400 : -18000) << t;
}

// TZ set to a rule, as containers and small systems do: every instant has the offset the C
// library gives it, whether the rule becomes an ICU zone or is read through the C library.
TEST(TimeZoneTest, RuleInTzGivesTheCLibrarysOffsets) {
    // Whether ICU's rules hold the rule (its spans are then remembered): they do not for a
    // zero-based day past February, a negative saving, times outside the day, DST all year,
    // DST without its dates (the C library takes those from a file) or what is no rule at all.
    const std::pair<const char*, bool> rules[] = {
        {"EST5EDT,M3.2.0,M11.1.0", true},
        {"CET-1CEST,M3.5.0,M10.5.0/3", true},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", true},
        {"NPT-5:45", true},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", true},
        {"MSK-3", true},
        {"AAA3BBB2:30,J60/1:30,J300", true},
        {"AAA-2BBB,20,58/0:15", true},
        {"AAA-2BBB,59,300/0:15", false},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", false},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", false},
        {"EST5EDT,0/0,J365/25", false},
        {"AAA3BBB", false},
        {"x", false},
    };
    const std::string before = std::getenv("TZ") ? std::getenv("TZ") : "";
    const bool hadTz = std::getenv("TZ") != nullptr;
    const auto libc = [](int64_t t) {
        const time_t at = static_cast<time_t>(t);
        struct tm local {};
        localtime_r(&at, &local);
        return static_cast<int64_t>(local.tm_gmtoff);
    };
    for (const auto& [rule, heldByIcu] : rules) {
        setenv("TZ", rule, 1);
        tzset();
        const LocalZone zone = LocalZone::forTz(rule);
        const int64_t winter = 1706745600, summer = 1719792000; // 2024-02-01, 2024-07-01
        const int64_t inWinter = libc(winter), inSummer = libc(summer);
        // Two years second by second around every change, by quarter hours elsewhere; then
        // a century, sparsely.
        constexpr int64_t y2024 = 1704067200, y2026 = 1767225600;
        for (int64_t t = y2024; t < y2026; t += 900) {
            ASSERT_EQ(zone.offsetSeconds(t), libc(t)) << rule << " " << t;
            ASSERT_EQ(zone.offsetSeconds(t - 1), libc(t - 1)) << rule << " " << t - 1;
        }
        for (int64_t t = 0; t < 4'100'000'000; t += 86'400 * 7 + 3'607)
            ASSERT_EQ(zone.offsetSeconds(t), libc(t)) << rule << " " << t;
        if (heldByIcu) {
            setenv("TZ", "UTC0", 1);
            tzset();
            const LocalZone fresh = LocalZone::forTz(rule);
            EXPECT_EQ(fresh.offsetSeconds(winter), inWinter) << rule << ": an ICU zone";
            EXPECT_EQ(fresh.offsetSeconds(summer), inSummer) << rule << ": an ICU zone";
        }
    }
    if (hadTz)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(TimeZoneTest, CurrentZoneIsSettable) {
    ASSERT_TRUE(setCurrentTimeZone("Asia/Tokyo"));
    EXPECT_EQ(LocalZone::current().offsetSeconds(0), 9 * 3600);
    ASSERT_TRUE(setCurrentTimeZone("America/New_York"));
    EXPECT_EQ(LocalZone::current().id(), "America/New_York");
}

} // namespace
} // namespace vesklar
