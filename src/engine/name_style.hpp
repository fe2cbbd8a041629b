// How much of a person's name is shown: the whole name, the first name, or initials.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vesklar {

enum class NameStyle { full, first, initials };

namespace nameStyle {

inline constexpr std::array<NameStyle, 3> allCases{NameStyle::full, NameStyle::first,
                                                   NameStyle::initials};

// "full", "first", "initials".
std::string_view rawValue(NameStyle s);
// Exact, case-sensitive match of the whole text; anything else gives nothing.
std::optional<NameStyle> fromRaw(std::string_view raw);
// How a stored preference reads: unknown or damaged text counts as `first`.
NameStyle fromPreference(std::string_view raw);
// "Full names", "First names", "Initials only".
std::string_view label(NameStyle s);
// The one rule that turns a person's name into the chosen form.
std::string display(NameStyle s, std::string_view name);

} // namespace nameStyle
} // namespace vesklar
