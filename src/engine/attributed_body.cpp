// Pulls the string payload out of a serialized attributed string, tolerating any damage.
#include "engine/attributed_body.hpp"

#include "engine/unicode_text.hpp"

#include <algorithm>
#include <string_view>

namespace vesklar {

// Searches for the marker bytes "NSString" byte by byte; the payload length is read from just
// after the first 0x2B byte that follows the marker.
bool textFromAttributedBody(std::span<const uint8_t> blob, std::string& out) {
    out.clear();
    if (blob.empty())
        return false;
    static constexpr std::string_view marker = "NSString";
    const auto found = std::search(blob.begin(), blob.end(), marker.begin(), marker.end(),
                                   [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    if (found == blob.end())
        return false;
    const auto plus = std::find(found + marker.size(), blob.end(), uint8_t{0x2B});
    if (plus == blob.end())
        return false;
    size_t i = static_cast<size_t>(plus - blob.begin()) + 1;
    if (i >= blob.size())
        return false;
    size_t length = 0, start = 0;
    // A lead byte of 0x81 means a two-byte little-endian length follows: 0x81 0x2C 0x01 gives
    // 0x012C = 300, with text starting three bytes after the 0x2B. Any other byte is the length
    // itself: 0x05 gives 5, with text starting on the next byte.
    if (blob[i] != 0x81) {
        length = blob[i];
        start = i + 1;
    } else {
        if (i + 2 >= blob.size())
            return false;
        length = static_cast<size_t>(blob[i + 1]) | (static_cast<size_t>(blob[i + 2]) << 8);
        start = i + 3;
    }
    // Clamped so that a length running past the blob's end cuts the text short instead of reading
    // beyond it.
    start = std::min(start, blob.size());
    const size_t end = std::min(blob.size(), start + length);
    unicode::appendRepairedUtf8(
        out, std::string_view(reinterpret_cast<const char*>(blob.data()) + start, end - start));
    return true;
}

std::optional<std::string> textFromAttributedBody(std::span<const uint8_t> blob) {
    std::string out;
    if (!textFromAttributedBody(blob, out))
        return std::nullopt;
    return out;
}

} // namespace vesklar
