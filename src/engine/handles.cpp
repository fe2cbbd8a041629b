// The one key under which a person is known: normalized phone numbers and addresses.
#include "engine/handles.hpp"

#include "engine/grapheme_breaker.hpp"
#include "engine/unicode_text.hpp"

#include <vector>

namespace vesklar {
namespace {

std::string_view trimWhiteSpace(std::string_view s) {
    // start moves one scalar at a time while that scalar is white space or a newline.
    size_t start = 0;
    while (start < s.size()) {
        size_t j = start;
        if (!unicode::isWhiteSpaceOrNewline(unicode::nextScalar(s, j)))
            break;
        start = j;
    }
    // end is the byte after the last non-space scalar. Over an all-space tail it stays at start,
    // which gives an empty view.
    size_t end = start;
    for (size_t i = start; i < s.size();) {
        const bool space = unicode::isWhiteSpaceOrNewline(unicode::nextScalar(s, i));
        if (!space)
            end = i;
    }
    return s.substr(start, end - start);
}

// The characters whose first scalar is numeric, each kept whole, and how many there are.
size_t numericCharacters(std::string_view s, std::string* kept) {
    size_t count = 0;
    if (unicode::isAscii(s)) {
        for (char c : s)
            if (c >= '0' && c <= '9') {
                ++count;
                if (kept)
                    *kept += c;
            }
        return count;
    }
    // Each thread keeps its own break iterator, which it reuses from call to call.
    thread_local GraphemeBreaker breaker;
    std::vector<size_t> bounds;
    breaker.boundaries(s, bounds);
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        size_t i = bounds[k];
        // Only a cluster's first scalar is tested, so a digit carrying a combining mark counts
        // once and is kept with its mark.
        if (unicode::isNumeric(unicode::nextScalar(s, i))) {
            ++count;
            if (kept)
                kept->append(s.substr(bounds[k], bounds[k + 1] - bounds[k]));
        }
    }
    return count;
}

} // namespace

std::string normalizeHandle(std::string_view raw) {
    const std::string valid =
        unicode::isValidUtf8(raw) ? std::string(raw) : unicode::repairUtf8(raw);
    const std::string_view s = trimWhiteSpace(valid);
    if (s.find('@') != std::string_view::npos)
        return unicode::lowercased(s);
    std::string digits;
    const size_t n = numericCharacters(s, &digits);
    if (n == 0)
        return {};
    // Example: "(555) 123-4567" has ten digits and becomes "+15551234567". "+44 20 7946 0000" has
    // twelve and becomes "+442079460000".
    return (n == 10 ? "+1" : "+") + digits;
}

bool isShortCode(std::string_view s) {
    if (s.find('@') != std::string_view::npos)
        return false;
    const std::string valid = unicode::isValidUtf8(s) ? std::string(s) : unicode::repairUtf8(s);
    // Example: "12345" has five numeric characters, so it is a short code.
    return numericCharacters(valid, nullptr) < 7;
}

} // namespace vesklar
