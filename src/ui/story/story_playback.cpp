// Story player navigation rules.
#include "ui/story/story_playback.hpp"

#include <algorithm>
#include <chrono>

namespace vesklar {

StoryClock steadyStoryClock() {
    return [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
}

void StoryPlayback::restartSlide(double now) {
    slideStart = now;
    pausedAt = 0;
    paused = false;
}

void StoryPlayback::next(bool wrap, int slideCount, double now) {
    if (index + 1 < slideCount) {
        ++index;
        restartSlide(now);
    } else if (wrap) {
        index = 0;
        restartSlide(now);
    }
}

void StoryPlayback::previous(double now) {
    // Past the window, or on the first slide, this only restarts the current slide.
    if (elapsed(now) <= previousWindow && index != 0)
        --index;
    restartSlide(now);
}

void StoryPlayback::togglePause(double now) {
    if (paused) {
        // Resuming moves the start back by the paused local time, so elapsed() carries on from
        // where it froze: paused at 3 s and resumed at now = 10 gives slideStart = 7.
        slideStart = now - pausedAt;
        paused = false;
    } else {
        pausedAt = now - slideStart;
        paused = true;
    }
}

bool StoryPlayback::checkAdvance(double elapsedNow, double duration, int slideCount, double now) {
    // Written as a negated comparison, so a NaN elapsed time or duration counts as not yet due.
    if (paused || !(elapsedNow >= duration))
        return false;
    next(true, slideCount, now);
    return true;
}

void StoryPlayback::keepIndexIn(int slideCount) {
    // With no slides the upper bound is skipped, and only a negative index is reset.
    if (slideCount > 0 && index >= slideCount)
        index = slideCount - 1;
    if (index < 0)
        index = 0;
}

double StoryPlayback::segmentFill(int segment, double currentDuration, double now) const {
    if (segment < index)
        return 1;
    if (segment > index)
        return 0;
    // A slide with no positive duration shows as full.
    const double f = currentDuration > 0 ? elapsed(now) / currentDuration : 1;
    return std::clamp(f, 0.0, 1.0);
}

} // namespace vesklar
