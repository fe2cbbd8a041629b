// The plain text inside a message's serialized rich-text blob.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vesklar {

// The string payload after the first "NSString"; nothing when the blob does not hold one.
// Never fails on damaged input: a short payload is cut, bad UTF-8 becomes U+FFFD.
std::optional<std::string> textFromAttributedBody(std::span<const uint8_t> blob);

// The same into a buffer the caller reuses; false (and `out` empty) when there is no text.
bool textFromAttributedBody(std::span<const uint8_t> blob, std::string& out);

} // namespace vesklar
