// The host's frame clock on a scheduler.
#include "platform/view/frame_clock.hpp"

#include <algorithm>
#include <cmath>

namespace vesklar::platform::detail {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

FrameClock::FrameClock(Scheduler& scheduler, std::function<void()> onFrame)
    : scheduler_(scheduler), onFrame_(std::move(onFrame)), start_(scheduler.now()),
      lastFrame_(start_ - std::chrono::seconds(1)) {}

double FrameClock::now() const {
    return double((scheduler_.now() - start_).count()) / 1e9;
}

void FrameClock::requestSoon() {
    const nanoseconds since = scheduler_.now() - lastFrame_;
    schedule(std::clamp<nanoseconds>(frameInterval - since, nanoseconds::zero(), frameInterval));
}

void FrameClock::requestAt(double at) {
    const nanoseconds now = scheduler_.now();
    const nanoseconds due = start_ + nanoseconds(int64_t(std::clamp(at, -1e6, 1e9) * 1e9)) - now;
    const nanoseconds pacing = frameInterval - (now - lastFrame_);
    schedule(std::clamp<nanoseconds>(std::max(due, pacing), nanoseconds::zero(),
                                     std::chrono::minutes(1)));
}

void FrameClock::frameDrawn() {
    lastFrame_ = scheduler_.now();
}

void FrameClock::cancel() {
    timer_.stop();
}

void FrameClock::schedule(nanoseconds delay) {
    const nanoseconds now = scheduler_.now();
    // The earliest of what is asked for wins: a change does not wait for a slow animation.
    if (timer_.isActive() && due_ <= now + delay)
        return;
    // Whole milliseconds, rounded up: a frame never comes before its time.
    const milliseconds wait((delay.count() + 999'999) / 1'000'000);
    due_ = now + wait;
    // The same timer each time, never destroyed by the frame it runs (which may schedule the
    // next one or cancel).
    if (!timer_.restart(wait))
        timer_ = scheduler_.once(wait, [this] { onFrame_(); });
}

} // namespace vesklar::platform::detail
