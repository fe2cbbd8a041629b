// UTF-8 checking and repair, scalar decoding, and the few Unicode properties the engine needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesklar::unicode {

bool isValidUtf8(std::string_view s);
// Every ill-formed subsequence (its maximal valid prefix) becomes one U+FFFD.
std::string repairUtf8(std::string_view s);
void appendRepairedUtf8(std::string& out, std::string_view s);

// The scalar starting at `i` in valid UTF-8; advances `i` past it.
char32_t nextScalar(std::string_view s, size_t& i);

bool isAscii(std::string_view s);
// Full Unicode lower-casing of valid UTF-8; the second form appends to a buffer the caller reuses.
std::string lowercased(std::string_view s);
void appendLowercased(std::string& out, std::string_view s);
// Full Unicode upper-casing (one character may become several, as ß becomes SS), appended.
void appendUppercased(std::string& out, std::string_view s);

bool isWhiteSpaceOrNewline(char32_t c);
bool isNumeric(char32_t c);

} // namespace vesklar::unicode
