// The system symbol names the screens use, each mapped to a Material Design Icons glyph.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vesklar::platform::symbols {

struct Entry {
    std::string_view name; // the symbol's system name, e.g. "paperplane.fill"
    char32_t codepoint;    // its glyph in the Material Design Icons font
    std::string_view mdi;  // the icon's MDI name, for whoever maintains the table
};

// Every entry, sorted by name.
std::span<const Entry> table();

// The glyph for a symbol name, or nothing for a name the table does not know.
std::optional<char32_t> codepoint(std::string_view name);

} // namespace vesklar::platform::symbols
