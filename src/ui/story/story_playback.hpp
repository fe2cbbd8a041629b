// The story player's clock and navigation: which slide plays, since when, and whether it is
// paused. Times are seconds on a monotonic clock passed in by the caller, so tests can drive it.
#pragma once

#include <functional>

namespace vesklar {

// Seconds on a clock that never jumps back; the player's default reads the steady clock.
using StoryClock = std::function<double()>;
StoryClock steadyStoryClock();

struct StoryPlayback {
    // Within this many seconds of a slide's start, "previous" goes back a slide.
    static constexpr double previousWindow = 1.2;

    int index = 0;
    double slideStart = 0;
    bool paused = false;
    double pausedAt = 0; // the slide's local time when it was paused

    static StoryPlayback startingAt(double now) { return StoryPlayback{0, now, false, 0}; }

    // Seconds since the slide started, frozen while paused; not clamped.
    double elapsed(double now) const { return paused ? pausedAt : now - slideStart; }

    void restartSlide(double now);
    // At the last slide: wraps to the first with `wrap`, otherwise changes nothing at all.
    void next(bool wrap, int slideCount, double now);
    void previous(double now);
    void togglePause(double now);
    // Runs once per frame; moves on (wrapping) when the slide's time is up. True if it moved.
    bool checkAdvance(double elapsedNow, double duration, int slideCount, double now);

    // A new, shorter story can leave the index past its end: keep showing its last slide.
    void keepIndexIn(int slideCount);

    // How full progress segment `segment` is: 1 before the current slide, 0 after it.
    double segmentFill(int segment, double currentDuration, double now) const;
};

} // namespace vesklar
