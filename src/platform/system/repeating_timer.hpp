// A precise repeating timer on the thread that made it; dropping it stops it.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace vesklar::platform {

class RepeatingTimer {
public:
    // Starts at once; the first call comes one interval from now.
    RepeatingTimer(std::chrono::milliseconds interval, std::function<void()> tick);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void stop();
    bool isActive() const;

private:
    std::unique_ptr<QTimer> timer_;
};

} // namespace vesklar::platform
