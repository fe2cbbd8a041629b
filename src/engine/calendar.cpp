// The report's date keys, formatted from civil dates.
#include "engine/calendar.hpp"

#include "engine/time_zone.hpp"

#include <cstdio>

namespace vesklar {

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
