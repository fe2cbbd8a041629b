// Keys for people: the one normalized form of a phone number or address, and short codes.
#pragma once

#include <string>
#include <string_view>

namespace vesklar {

// Addresses (with '@') trimmed and lower-cased; numbers reduced to "+" and their digits,
// "+1" first for exactly ten digits; "" when nothing numeric is left.
std::string normalizeHandle(std::string_view s);

// A service number: no '@' and fewer than 7 numeric characters.
bool isShortCode(std::string_view s);

} // namespace vesklar
