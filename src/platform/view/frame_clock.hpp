// The host's frame clock: the time its views see, and when its next frame comes. A change is
// drawn at most once per display frame; an animation is drawn when it asks to be, never more
// often than that. Time and timers come from a Scheduler, so tests run frames on virtual time.
#pragma once

#include "platform/system/scheduler.hpp"

#include <chrono>
#include <functional>

namespace vesklar::platform::detail {

class FrameClock {
public:
    // `onFrame` runs when a frame is due, on the scheduler's thread (the main thread).
    FrameClock(Scheduler& scheduler, std::function<void()> onFrame);
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // Seconds since the clock was made.
    double now() const;

    // Something changed: a frame as soon as the pacing allows.
    void requestSoon();
    // A frame at `at` seconds on this clock (or as soon as the pacing allows, if later).
    void requestAt(double at);
    // A frame was just drawn: the pacing counts from here.
    void frameDrawn();
    // Drops the frame that is due, if any (the caller draws now).
    void cancel();
    // Whether a frame is due; none comes without a new request when false.
    bool pending() const { return timer_.isActive(); }

    // One display frame.
    static constexpr std::chrono::milliseconds frameInterval{16};

private:
    // Makes the frame due `delay` from now unless one is due sooner.
    void schedule(std::chrono::nanoseconds delay);

    Scheduler& scheduler_;
    std::function<void()> onFrame_;
    std::chrono::nanoseconds start_;
    std::chrono::nanoseconds lastFrame_;
    std::chrono::nanoseconds due_{};
    Timer timer_; // one for every frame, restarted
};

} // namespace vesklar::platform::detail
