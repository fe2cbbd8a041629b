// The share sheet's short notice: shown by `show`, cleared 2.5 s later unless replaced by then.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vesklar {

class ToastNotice {
public:
    // Runs a callback on the main thread after a delay; tests pass their own clock.
    using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    static constexpr std::chrono::milliseconds lifetime{2500};

    // A scheduler backed by a single-shot Qt timer on the calling (main) thread.
    static Scheduler mainThreadScheduler();

    explicit ToastNotice(Scheduler schedule = mainThreadScheduler());

    const std::optional<std::string>& text() const { return inner_->text; }
    // Whether the notice reports a failure (drawn apart from the colour of success).
    bool isFailure() const { return inner_->text && inner_->failure; }

    // Sets the notice and schedules `clearIfCurrent` with the same text.
    void show(std::string message, bool failure = false);
    // Removes the notice only while it still reads exactly `message`.
    void clearIfCurrent(const std::string& message);

    // Called after every change of the text, so the owner can redraw.
    void setOnChange(std::function<void()> onChange) { inner_->onChange = std::move(onChange); }

private:
    struct Inner {
        std::optional<std::string> text;
        bool failure = false;
        std::function<void()> onChange;
        void clearIfCurrent(const std::string& message);
    };
    // Timers hold the notice weakly: one that fires after the sheet is gone does nothing.
    std::shared_ptr<Inner> inner_ = std::make_shared<Inner>();
    Scheduler schedule_;
};

} // namespace vesklar
