// One story slide at one slide-local time, as a 540 × 960-point view: backdrop, the slide's
// body and the header and footer. The player and the video exporter both draw through it.
#pragma once

#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"
#include "ui/story/story_slide.hpp"

namespace vesklar::platform {
class View;
}

namespace vesklar {

struct StoryCanvas {
    static constexpr double width = 540;
    static constexpr double height = 960;

    StorySlide slide;
    double t = 0;            // seconds since the slide started; may lie outside 0 … duration
    const AnalysisResult& r; // only read while body() builds
    NameStyle names = NameStyle::first;
    double pad = 44; // horizontal inset of content, header and footer, as the player and
                     // the exporter draw it

    bool dark() const { return isDarkSlide(slide.kind); }

    // Builds the frame's view. Cheap: no I/O, no sorting; the view keeps no reference to `r`.
    platform::View body() const;
};

// Fades in over the first 0.35 s and out over the last 0.3 s; 0 outside the slide.
double storySlideOpacity(double t, double duration);

} // namespace vesklar
