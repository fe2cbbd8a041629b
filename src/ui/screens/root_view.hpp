// The whole content of the main window: the backdrop, the screen of the current phase, the
// story player laid over everything while the story is on, and the settings, privacy and
// share sheets presented from the state's flags. One thing is in front at a time: of the
// sheets asked for, the newest shows; the story lies over it, or under it when the sheet came
// after the story.
#pragma once

#include "platform/view/view.hpp"

namespace vesklar {

class AppState;

struct RootView {
    // The local-state keys of the story overlay's fade and of the order things were opened in.
    static constexpr const char* storyFadeKey = "root.storyFade";
    static constexpr const char* frontOrderKey = "root.frontOrder";

    AppState& state;

    platform::View body() const;
    operator platform::View() const { return body(); }

    // The screen for the current phase (without backdrop, story or sheets).
    platform::View phaseScreen() const;
};

} // namespace vesklar
