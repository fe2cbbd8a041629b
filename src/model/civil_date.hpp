// Dates of the proleptic Gregorian calendar counted in days from 1970-01-01: the one calendar
// arithmetic of the program (the engine's day keys and the report's ISO 8601 dates).
#pragma once

#include <cstdint>

namespace vesklar {

struct CivilDate {
    int64_t year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
    bool operator==(const CivilDate&) const = default;
};

// The civil date of a day number counted from 1970-01-01.
CivilDate civilDate(int64_t day);

// The day number of a civil date (the inverse of civilDate).
int64_t daysFromCivil(int64_t year, int month, int day);

// floor(seconds / 86400): the day number of a time in seconds.
int64_t dayNumber(int64_t seconds);

bool isLeapYear(int64_t year);
// 28 to 31; `month` is 1 to 12.
int daysInMonth(int64_t year, int month);

} // namespace vesklar
