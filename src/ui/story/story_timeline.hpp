// The story's slide list, computed once from a result, and the map from story time to slide.
#pragma once

#include "model/analysis_result.hpp"
#include "ui/story/story_slide.hpp"

#include <vector>

namespace vesklar {

struct StoryTimeline {
    // Where a story time falls: the slide's index and the time since that slide started.
    struct Location {
        int index = 0;
        double localTime = 0;
        bool operator==(const Location&) const = default;
    };

    std::vector<StorySlide> slides; // play order; 5 to 13 slides

    explicit StoryTimeline(const AnalysisResult& result);

    // A time on a boundary belongs to the later slide; a time at or past the end (or NaN)
    // gives the last slide at its full duration; a negative time stays on slide 0, negative.
    Location locate(double t) const;

    // Sum of the durations, added in list order like locate() does.
    double totalDuration() const;
};

} // namespace vesklar
