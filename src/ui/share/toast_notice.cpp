// The share sheet's short notice: shown by `show`, cleared 2.5 s later unless replaced by then.
#include "ui/share/toast_notice.hpp"

namespace vesklar {

ToastNotice::ToastNotice(platform::Scheduler& scheduler) : scheduler_(scheduler) {}

void ToastNotice::show(const QString& message, bool failure) {
    text_ = message;
    failure_ = failure;
    changed();
    std::erase_if(timers_, [](const platform::Timer& t) { return !t.isActive(); });
    timers_.push_back(scheduler_.once(lifetime, [this, message] { clearIfCurrent(message); }));
}

void ToastNotice::clearIfCurrent(const QString& message) {
    if (!text_ || *text_ != message)
        return;
    text_.reset();
    changed();
}

void ToastNotice::changed() const {
    if (onChange_)
        onChange_();
}

} // namespace vesklar
