// The share sheet's short notice: shown by `show`, cleared 2.5 s later unless replaced by then.
#pragma once

#include "platform/system/scheduler.hpp"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace vesklar {

class ToastNotice {
public:
    static constexpr std::chrono::milliseconds lifetime{2500};

    explicit ToastNotice(platform::Scheduler& scheduler);
    // Its timers call back into it: it stays where it was made.
    ToastNotice(const ToastNotice&) = delete;
    ToastNotice& operator=(const ToastNotice&) = delete;

    const std::optional<QString>& text() const { return text_; }
    // Whether the notice reports a failure (drawn apart from the colour of success).
    bool isFailure() const { return text_ && failure_; }

    // Sets the notice and schedules `clearIfCurrent` with the same text.
    void show(const QString& message, bool failure = false);
    // Removes the notice only while it still reads exactly `message`.
    void clearIfCurrent(const QString& message);

    // Called after every change of the text, so the owner can redraw.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    void changed() const;

    platform::Scheduler& scheduler_;
    std::optional<QString> text_;
    bool failure_ = false;
    std::function<void()> onChange_;
    // One per notice shown, each clearing its own text; dropped with the notice, so a timer
    // never fires after the sheet is gone.
    std::vector<platform::Timer> timers_;
};

} // namespace vesklar
