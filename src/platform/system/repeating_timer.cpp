// A repeating timer over QTimer.
#include "platform/system/repeating_timer.hpp"

namespace vesklar::platform {

RepeatingTimer::RepeatingTimer(std::chrono::milliseconds interval, std::function<void()> tick)
    : timer_(std::make_unique<QTimer>()) {
    timer_->setInterval(interval);
    timer_->setSingleShot(false);
    // A QTimer is coarse by default: a 2-second tick could drift by 100 ms.
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), std::move(tick));
    timer_->start();
}

RepeatingTimer::~RepeatingTimer() = default;

void RepeatingTimer::stop() {
    timer_->stop();
}

bool RepeatingTimer::isActive() const {
    return timer_->isActive();
}

} // namespace vesklar::platform
