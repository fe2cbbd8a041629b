// The full-window story player: the current slide's canvas scaled to the window, progress
// segments, tap zones, the controls bar with the video export, and the five story keys.
// Its clock and slide index live in the host's local state, so every opening starts at the
// first slide and a rebuilt player (a new result) keeps its place.
#pragma once

#include "model/analysis_result.hpp"
#include "platform/view/view.hpp"
#include "ui/story/story_playback.hpp"
#include "ui/story/story_timeline.hpp"

#include <memory>

namespace vesklar {

class AppState;

struct StoryPlayer {
    // The local-state key of the player's clock and index.
    static constexpr const char* stateKey = "story.player";

    StoryPlayer(AppState& state, const AnalysisResult& result,
                StoryClock clock = steadyStoryClock());

    AppState& state;
    std::shared_ptr<const AnalysisResult> result;
    StoryTimeline timeline;
    StoryClock clock;

    platform::View body() const;
    operator platform::View() const { return body(); }

    // How the 540 × 960 slide fits a window of this size (points), with room for the controls.
    static double stageScale(QSizeF window);
};

} // namespace vesklar
