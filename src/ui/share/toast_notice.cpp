// The share sheet's short notice: shown by `show`, cleared 2.5 s later unless replaced by then.
#include "ui/share/toast_notice.hpp"

#include <QTimer>

namespace vesklar {

ToastNotice::Scheduler ToastNotice::mainThreadScheduler() {
    return [](std::chrono::milliseconds delay, std::function<void()> fn) {
        // A precise timer: Qt's default for delays of 2 s and more may be 5 % late or early.
        QTimer::singleShot(delay, Qt::PreciseTimer, std::move(fn));
    };
}

ToastNotice::ToastNotice(Scheduler schedule) : schedule_(std::move(schedule)) {}

void ToastNotice::show(std::string message, bool failure) {
    inner_->text = message;
    inner_->failure = failure;
    if (inner_->onChange)
        inner_->onChange();
    if (!schedule_)
        return;
    std::weak_ptr<Inner> weak = inner_;
    schedule_(lifetime, [weak, message = std::move(message)] {
        if (auto inner = weak.lock())
            inner->clearIfCurrent(message);
    });
}

void ToastNotice::clearIfCurrent(const std::string& message) {
    inner_->clearIfCurrent(message);
}

void ToastNotice::Inner::clearIfCurrent(const std::string& message) {
    if (!text || *text != message)
        return;
    text.reset();
    if (onChange)
        onChange();
}

} // namespace vesklar
