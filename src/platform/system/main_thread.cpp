// Queued calls on the main thread without a receiver.
#include "platform/system/main_thread.hpp"

namespace vesklar::platform {

void postToMain(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(app, handedOver(std::move(work)), Qt::QueuedConnection);
}

} // namespace vesklar::platform
