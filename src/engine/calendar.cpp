// The report's date keys, formatted from civil dates.
#include "engine/calendar.hpp"

#include "engine/time_zone.hpp"

#include <cstdio>

namespace vesklar {

namespace {

// Digits by hand for the years of any real message; printf, whose formatting costs as much as
// the rest of a thread's measures, for whatever else a damaged date gives.
bool fourDigits(int64_t year) {
    return year >= 0 && year <= 9999;
}

// Written into place and the key made once: appending piece by piece cost several times more.
void putDigits(char* at, int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
}

} // namespace

std::string dayKey(const CivilDate& d) {
    if (fourDigits(d.year) && d.month >= 0 && d.month <= 99 && d.day >= 0 && d.day <= 99) {
        char out[10];
        putDigits(out, d.year, 4);
        out[4] = '-';
        putDigits(out + 5, d.month, 2);
        out[7] = '-';
        putDigits(out + 8, d.day, 2);
        return std::string(out, sizeof out);
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month,
                  d.day);
    return buf;
}

std::string monthKey(int64_t year, int month) {
    if (fourDigits(year) && month >= 0 && month <= 99) {
        char out[7];
        putDigits(out, year, 4);
        out[4] = '-';
        putDigits(out + 5, month, 2);
        return std::string(out, sizeof out);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02d", static_cast<long long>(year), month);
    return buf;
}

std::string dayString(int64_t t, const LocalZone& zone) {
    return dayKey(civilDate(dayNumber(t + zone.offsetSeconds(t))));
}

} // namespace vesklar
