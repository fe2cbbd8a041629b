// Local calendar dates: day numbers, civil dates, and the day and month keys of the report.
#pragma once

#include <cstdint>
#include <string>

namespace vesklar {

class LocalZone;

struct CivilDate {
    int64_t year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
    bool operator==(const CivilDate&) const = default;
};

// The proleptic Gregorian date of a day number counted from 1970-01-01.
CivilDate civilDate(int64_t day);

// The day number of a civil date (the inverse of civilDate).
int64_t daysFromCivil(int64_t year, int month, int day);

// floor(seconds / 86400): the day number of a local time in seconds.
int64_t dayNumber(int64_t localSeconds);

// "%04d-%02d-%02d" and "%04d-%02d".
std::string dayKey(const CivilDate& d);
std::string monthKey(int64_t year, int month);

// The day key of Unix time `t` in `zone`, with the offset at that instant.
std::string dayString(int64_t t, const LocalZone& zone);

} // namespace vesklar
