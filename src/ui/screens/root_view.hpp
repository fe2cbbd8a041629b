// The whole content of the main window: the backdrop, the screen of the current phase, the
// story player laid over everything while the story is on, and the settings, privacy and
// share sheets presented from the state's flags.
#pragma once

#include "platform/view/view.hpp"

namespace vesklar {

class AppState;

struct RootView {
    // The local-state key of the story overlay's fade.
    static constexpr const char* storyFadeKey = "root.storyFade";

    AppState& state;

    platform::View body() const;
    operator platform::View() const { return body(); }

    // The screen for the current phase (without backdrop, story or sheets).
    platform::View phaseScreen() const;
};

} // namespace vesklar
