// Time for time-driven code: what time it is, and work to run on the main thread after a delay
// or at an interval. Code takes its time from a Scheduler so that tests can run it on virtual
// time; systemScheduler() is the real clock and Qt's precise timers.
#pragma once

#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace vesklar::platform {

// Work a Scheduler will run. Dropping the handle or calling stop() cancels what has not run.
class Timer {
public:
    // What a scheduler keeps for one timer; destroying it cancels the timer.
    class Control {
    public:
        virtual ~Control() = default;
        virtual bool isActive() const = 0;
        virtual void stop() = 0;
        virtual void restart(std::chrono::milliseconds delay) = 0;
    };

    Timer() = default;
    explicit Timer(std::unique_ptr<Control> control) : control_(std::move(control)) {}

    // The handle stays, so that restart() can run the same work again.
    void stop() {
        if (control_)
            control_->stop();
    }
    // A one-shot timer runs `delay` from now, whether it ran, waits or was stopped: work that
    // keeps being put off or brought forward needs no new timer each time. False, and nothing
    // runs, for a handle that holds no timer.
    bool restart(std::chrono::milliseconds delay) {
        if (!control_)
            return false;
        control_->restart(delay);
        return true;
    }
    // Waits to run: not stopped, and for a one-shot timer not run yet.
    bool isActive() const { return control_ && control_->isActive(); }

private:
    std::unique_ptr<Control> control_;
};

class Scheduler {
public:
    using Duration = std::chrono::milliseconds;

    virtual ~Scheduler() = default;

    // Monotonic time since some fixed start: only differences mean anything.
    virtual std::chrono::nanoseconds now() const = 0;
    // Runs `work` once, `delay` from now, unless the timer is dropped first.
    [[nodiscard]] virtual Timer once(Duration delay, std::function<void()> work) = 0;
    // Runs `work` every `interval`, the first time one interval from now, until dropped.
    [[nodiscard]] virtual Timer every(Duration interval, std::function<void()> work) = 0;
    // Runs `work` once, `delay` from now, with nothing to cancel it.
    virtual void after(Duration delay, std::function<void()> work) = 0;

    // The same on behalf of a receiver that may go: once it is gone, the work does nothing.
    template <typename T>
    void after(Duration delay, QPointer<T> receiver, std::function<void(T&)> work) {
        if (receiver.isNull())
            return;
        after(delay, [receiver = std::move(receiver), work = std::move(work)] {
            if (T* r = receiver.data())
                work(*r);
        });
    }
};

// The real clock and Qt's precise timers on the main thread (Qt's default timers may fire 5 %
// early or late for delays of 2 s and more). Needs the application object for its timers.
Scheduler& systemScheduler();

} // namespace vesklar::platform
