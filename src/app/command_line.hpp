// Reading the developer flags from the process's arguments.
#pragma once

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

} // namespace vesklar
