// What several views share and each would otherwise write again: the white card surface of the
// report's cards and tiles, and the type ramp of titles and captions. A size that belongs to one
// view stays beside that view.
#pragma once

#include "platform/view/view.hpp"

namespace vesklar {

// The translucent white card: its corner radius and its faint ink shadow differ by use.
struct CardSurface {
    qreal cornerRadius = 22;
    qreal shadowOpacity = 0.05;
    qreal shadowRadius = 16;
    qreal shadowY = 6;
};

// `content` on the card surface: white at 0.78 in a sand outline at 0.9, with the ink shadow.
platform::View onCardSurface(platform::View content, const CardSurface& surface);

namespace typeRamp {
// A sheet's or a section's title.
inline platform::Font title() {
    return platform::Font::rounded(20, platform::Weight::bold);
}
// The small line under a title, and notes.
inline platform::Font caption() {
    return platform::Font::rounded(12);
}
} // namespace typeRamp

} // namespace vesklar
