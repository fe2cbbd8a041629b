// Case names of the slide kinds.
#include "ui/story/story_slide.hpp"

#include <array>

namespace vesklar {

namespace {
// The names follow the enum's declaration order, so a kind's underlying value indexes its own
// name; the array's size is tied to kindCount.
constexpr std::array<std::string_view, StorySlide::kindCount> kindNames{
    "intro", "totals", "personality", "topPerson",  "topPeople",  "hours", "streak",
    "reply", "emoji",  "laugh",       "doubleText", "leftOnRead", "outro",
};
} // namespace

std::string_view kindName(StorySlide::Kind kind) {
    const auto i = static_cast<std::size_t>(kind);
    // A value outside the table, such as one cast from a stray integer, gets an empty view instead
    // of a read past the array.
    return i < kindNames.size() ? kindNames[i] : std::string_view{};
}

std::string_view StorySlide::id() const {
    return kindName(kind);
}

} // namespace vesklar
