// Day numbers and civil dates of the proleptic Gregorian calendar, and the report's date keys.
#include "engine/calendar.hpp"

#include "engine/time_zone.hpp"

#include <cstdio>

namespace vesklar {

CivilDate civilDate(int64_t day) {
    // Eras of 400 years (146097 days) starting on 0000-03-01.
    const int64_t z = day + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

int64_t daysFromCivil(int64_t year, int month, int day) {
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t dayNumber(int64_t localSeconds) {
    // Floor division; the same as flooring the quotient in double precision for any real time.
    const int64_t q = localSeconds / 86400;
    return (localSeconds % 86400 < 0) ? q - 1 : q;
}

std::string dayKey(const CivilDate& d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month,
                  d.day);
    return buf;
}

std::string monthKey(int64_t year, int month) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02d", static_cast<long long>(year), month);
    return buf;
}

std::string dayString(int64_t t, const LocalZone& zone) {
    return dayKey(civilDate(dayNumber(t + zone.offsetSeconds(t))));
}

} // namespace vesklar
