// Local calendar dates: the report's day and month keys, and the day key of an instant.
#pragma once

#include "model/civil_date.hpp"

#include <cstdint>
#include <string>

namespace vesklar {

class LocalZone;

// "%04d-%02d-%02d" and "%04d-%02d".
std::string dayKey(const CivilDate& d);
std::string monthKey(int64_t year, int month);

// The day key of Unix time `t` in `zone`, with the offset at that instant.
std::string dayString(int64_t t, const LocalZone& zone);

} // namespace vesklar
