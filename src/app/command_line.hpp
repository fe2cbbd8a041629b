// Reading the developer flags from the process's arguments.
#pragma once

#include "state/screenshot_mode.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesklar {

// The index of the first argument exactly equal to `flag`.
std::optional<size_t> flagIndex(std::string_view flag, const std::vector<std::string>& args);

// The argument after the first one equal to `flag`, unchanged (even when it starts with '-');
// nothing when the flag is missing or last.
std::optional<std::string> flagValue(std::string_view flag, const std::vector<std::string>& args);

// An optional single '+' or '-' and one or more ASCII digits, nothing else, within 64 bits.
std::optional<int64_t> readInteger(std::string_view text);

// A whole floating-point literal: decimal or exponent form, "0x" hexadecimal, "inf",
// "infinity" or "nan", with an optional sign; no blanks; out of range reads as nothing.
std::optional<double> readDouble(std::string_view text);

// What "-dump" or "-dumpTo" asks for: a year (absent: all time) and a path (absent: standard
// output). "-dump" wins over "-dumpTo"; "-dumpTo" without a path is no request.
struct DumpRequest {
    std::optional<int64_t> year;
    std::optional<std::string> path;
    bool operator==(const DumpRequest&) const = default;
};
std::optional<DumpRequest> dumpRequest(const std::vector<std::string>& args);

// The screenshot settings "-screenshotTo <path>" asks for, with "-shotPhase", "-shotHeight" and
// "-shotScroll" or their defaults; nothing without a path.
std::optional<ScreenshotSettings> screenshotRequest(const std::vector<std::string>& args);

} // namespace vesklar
