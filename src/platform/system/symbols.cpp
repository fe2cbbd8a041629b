// The one table from system symbol names to Material Design Icons glyphs.
#include "platform/system/symbols.hpp"

#include <algorithm>
#include <array>

namespace vesklar::platform::symbols {
namespace {

// Kept sorted by name: codepoint() searches it by halving.
constexpr std::array<Entry, 45> entries{{
    {"arrow.clockwise", 0xF0450, "refresh"},
    {"backward.end.fill", 0xF04AE, "skip-previous"},
    {"bolt.fill", 0xF140B, "lightning-bolt"},
    {"calendar", 0xF0B66, "calendar-blank-outline"},
    {"chart.bar.fill", 0xF0128, "chart-bar"},
    {"checkmark.circle.fill", 0xF05E0, "check-circle"},
    {"chevron.down", 0xF0140, "chevron-down"},
    {"chevron.right", 0xF0142, "chevron-right"},
    {"chevron.up.chevron.down", 0xF054F, "unfold-more-horizontal"},
    {"circle", 0xF0766, "circle-outline"},
    {"circle.dotted", 0xF1978, "dots-circle"},
    {"clock.fill", 0xF0954, "clock"},
    {"doc.on.doc", 0xF018F, "content-copy"},
    {"ellipsis", 0xF01D8, "dots-horizontal"},
    {"exclamationmark.bubble", 0xF0A04, "message-alert-outline"},
    {"eye.fill", 0xF0208, "eye"},
    {"eye.slash.fill", 0xF0209, "eye-off"},
    {"face.smiling.fill", 0xF0C71, "emoticon-happy"},
    {"film", 0xF0FCE, "movie-open"}, // a clapperboard: a filmstrip's holes close up at button sizes
    {"flame.fill", 0xF0238, "fire"},
    {"folder", 0xF0256, "folder-outline"},
    {"forward.end.fill", 0xF04AD, "skip-next"},
    {"gearshape", 0xF08BB, "cog-outline"},
    {"hare.fill", 0xF0907, "rabbit"},
    {"heart.circle.fill", 0xF0971, "heart-circle"},
    {"heart.fill", 0xF02D1, "heart"},
    {"hourglass", 0xF051F, "timer-sand"},
    {"lock.shield.fill", 0xF099D, "shield-lock"},
    {"paperplane.fill", 0xF048A, "send"},
    {"pause.fill", 0xF03E4, "pause"},
    {"person.2.fill", 0xF000E, "account-multiple"},
    {"person.3.fill", 0xF0849, "account-group"},
    {"person.badge.plus", 0xF0801, "account-plus-outline"},
    {"photo.fill", 0xF02E9, "image"},
    {"play.fill", 0xF040A, "play"},
    {"sparkles", 0xF0674, "creation"}, // three four-pointed stars
    {"square.and.arrow.down", 0xF0120, "tray-arrow-down"},
    {"square.and.arrow.up", 0xF0B93, "export-variant"},
    {"text.bubble.fill", 0xF0369, "message-text"},
    {"textformat", 0xF0B34, "format-letter-case"},
    {"textformat.size", 0xF027F, "format-size"},
    {"tortoise.fill", 0xF0D3B, "tortoise"},
    {"trash", 0xF0A7A, "trash-can-outline"},
    {"tray.fill", 0xF0687, "inbox"},
    {"xmark", 0xF0156, "close"},
}};

// Maps system symbol names to icon-font codepoints through one constant array kept in name order:
// table() hands out the whole array, and codepoint() finds one name in it by binary search. This
// check stops the build if any entry is out of order, because lower_bound in codepoint() depends
// on that order. Names compare byte by byte, as string_view does, so digits come before letters
// ("person.2.fill" and "person.3.fill" before "person.badge.plus"), and a prefix comes before what
// extends it ("textformat" before "textformat.size").
static_assert(std::is_sorted(entries.begin(), entries.end(),
                             [](const Entry& a, const Entry& b) { return a.name < b.name; }));

} // namespace

// The span views the static array, so it stays valid for the whole run of the program.
std::span<const Entry> table() {
    return entries;
}

std::optional<char32_t> codepoint(std::string_view name) {
    // This finds the first entry whose name is not less than the one asked for.
    auto it = std::lower_bound(entries.begin(), entries.end(), name,
                               [](const Entry& e, std::string_view n) { return e.name < n; });
    // A name that is not in the table lands on the next greater entry, so the names must be
    // compared for equality. For example, "heart" lands on "heart.circle.fill" and gets nothing,
    // and a name past "xmark" lands on end().
    if (it == entries.end() || it->name != name)
        return std::nullopt;
    return it->codepoint;
}

} // namespace vesklar::platform::symbols
