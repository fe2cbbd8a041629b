// The banner at the top of the report: what it covers, the total, the dates, the texting
// personality and the button that plays the story.
#pragma once

#include "platform/view/view.hpp"

namespace vesklar {

class AppState;

// Subviews are tagged "hero" (the card), "hero.kicker", "hero.total", "hero.dates",
// "hero.pill", "hero.play", and "hero.whiteCircle" and "hero.yellowCircle" (the circles' boxes).
struct Hero {
    AppState& state;

    platform::View body() const;
    operator platform::View() const { return body(); }
};

} // namespace vesklar
