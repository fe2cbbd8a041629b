// The real scheduler: a steady clock and precise QTimers on the main thread.
#include "platform/system/scheduler.hpp"

#include <QCoreApplication>
#include <QTimer>

namespace vesklar::platform {

namespace {

// Implements the scheduler on a steady clock and Qt's precise timers. once() and every() each
// build a QtTimerControl that owns its QTimer and hand it back inside a Timer, so dropping the
// handle destroys the QTimer and with it the pending work. after() makes a single-shot timer tied
// to the application object, which no handle can cancel. systemScheduler() always returns the same
// function-local instance.
class QtTimerControl final : public Timer::Control {
public:
    QtTimerControl(Scheduler::Duration interval, bool repeating, std::function<void()> work) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(!repeating);
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(work));
        timer_.start();
    }
    bool isActive() const override { return timer_.isActive(); }
    void stop() override { timer_.stop(); }
    // QTimer::start(delay) also makes delay the new interval, so a repeating timer keeps ticking
    // at that spacing afterwards.
    void restart(std::chrono::milliseconds delay) override { timer_.start(delay); }

private:
    QTimer timer_;
};

class SystemScheduler final : public Scheduler {
public:
    std::chrono::nanoseconds now() const override {
        return std::chrono::steady_clock::now().time_since_epoch();
    }
    Timer once(Duration delay, std::function<void()> work) override {
        return Timer(std::make_unique<QtTimerControl>(delay, false, std::move(work)));
    }
    Timer every(Duration interval, std::function<void()> work) override {
        return Timer(std::make_unique<QtTimerControl>(interval, true, std::move(work)));
    }
    void after(Duration delay, std::function<void()> work) override {
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application object there is nothing to own the timer, so the work is dropped
        // and never runs.
        if (app == nullptr)
            return;
        QTimer::singleShot(delay, Qt::PreciseTimer, app, std::move(work));
    }
};

} // namespace

Scheduler& systemScheduler() {
    static SystemScheduler scheduler;
    return scheduler;
}

} // namespace vesklar::platform
