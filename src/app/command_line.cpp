// Flag lookup and the strict number readers.
#include "app/command_line.hpp"

#include <charconv>

namespace vesklar {

// Only the first occurrence of the flag counts.
std::optional<size_t> flagIndex(std::string_view flag, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == flag)
            return i;
    }
    return std::nullopt;
}

// The value is whatever follows the flag, even another flag; a flag in last place gives no value.
std::optional<std::string> flagValue(std::string_view flag, const std::vector<std::string>& args) {
    const std::optional<size_t> i = flagIndex(flag, args);
    if (!i || *i + 1 >= args.size())
        return std::nullopt;
    return args[*i + 1];
}

namespace {
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

// Accepts only an optional sign followed by digits: no spaces, no empty text.
// "-9223372036854775808" gives INT64_MIN, while "9223372036854775808" gives nothing.
std::optional<int64_t> readInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
    }
    // Parse the magnitude as unsigned so that the lowest value, whose magnitude is one more
    // than the highest, still reads.
    uint64_t magnitude = 0;
    // A magnitude beyond the unsigned range makes from_chars report an error, which gives nothing.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    constexpr uint64_t maxPositive = static_cast<uint64_t>(INT64_MAX);
    if (!negative) {
        if (magnitude > maxPositive)
            return std::nullopt;
        return static_cast<int64_t>(magnitude);
    }
    if (magnitude > maxPositive + 1)
        return std::nullopt;
    if (magnitude == maxPositive + 1)
        return INT64_MIN;
    return -static_cast<int64_t>(magnitude);
}

// An optional sign, then a number in general form, or a 0x prefix for hex digits; "-0x1p4" gives
// -16.
std::optional<double> readDouble(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own here, so "+-1" and "--1" stay unreadable.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    std::chars_format format = std::chars_format::general;
    // from_chars in hex format reads no 0x prefix itself, so it is removed here. A bare "0x" has
    // size 2 and goes to general format, where it stops at the x and fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        if (text.front() == '+' || text.front() == '-')
            return std::nullopt;
        format = std::chars_format::hex;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

namespace {
std::optional<int64_t> integerAt(const std::vector<std::string>& args, size_t i) {
    if (i >= args.size())
        return std::nullopt;
    return readInteger(args[i]);
}
} // namespace

// -dump wins when both flags are given. Its number is optional and is dropped if it is not an
// integer. -dumpTo needs a path after it and reads the number after the path; without a path it
// gives no request.
std::optional<DumpRequest> dumpRequest(const std::vector<std::string>& args) {
    if (const auto i = flagIndex("-dump", args))
        return DumpRequest{integerAt(args, *i + 1), {}};
    if (const auto i = flagIndex("-dumpTo", args); i && *i + 1 < args.size()) {
        return DumpRequest{integerAt(args, *i + 2), args[*i + 1]};
    }
    return std::nullopt;
}

// A screenshot needs a path after -screenshotTo. The phase defaults to "report", an unreadable
// height falls back to the default height, and an unreadable scroll falls back to 0.
std::optional<ScreenshotSettings> screenshotRequest(const std::vector<std::string>& args) {
    const std::optional<std::string> path = flagValue("-screenshotTo", args);
    if (!path)
        return std::nullopt;
    ScreenshotSettings shot;
    shot.path = *path;
    shot.phase = flagValue("-shotPhase", args).value_or("report");
    if (const auto h = flagValue("-shotHeight", args))
        shot.height = readDouble(*h).value_or(ScreenshotSettings::defaultHeight);
    if (const auto s = flagValue("-shotScroll", args))
        shot.scroll = readDouble(*s).value_or(0);
    return shot;
}

} // namespace vesklar
