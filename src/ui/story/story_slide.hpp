// One slide of the story: which of the thirteen kinds it is and how long it shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace vesklar {

struct StorySlide {
    // Declaration order is the story order.
    enum class Kind : std::uint8_t {
        intro,
        totals,
        personality,
        topPerson,
        topPeople,
        hours,
        streak,
        reply,
        emoji,
        laugh,
        doubleText,
        leftOnRead,
        outro,
    };
    static constexpr int kindCount = 13;

    Kind kind = Kind::intro;
    double duration = 0; // seconds on screen

    // The kind's case name; unique within one story since a kind occurs at most once.
    std::string_view id() const;

    bool operator==(const StorySlide&) const = default;
};

// "intro", "totals", …, "outro".
std::string_view kindName(StorySlide::Kind kind);

// The one test every light/dark look of the story asks.
constexpr bool isDarkSlide(StorySlide::Kind kind) {
    using K = StorySlide::Kind;
    return kind == K::personality || kind == K::streak || kind == K::doubleText || kind == K::outro;
}

} // namespace vesklar
