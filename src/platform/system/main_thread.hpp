// Running work on the main thread, on behalf of a receiver that may go; delays are the
// scheduler's (scheduler.hpp).
#pragma once

#include "base/thread_handoff.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

namespace vesklar::platform {

// Queues `work` on the main thread's event loop; safe to call from any thread. Calls queued
// from one thread run in the order they were queued. The receiver is looked at only on the
// main thread: once it is gone the work does nothing. Needs the application object.
template <typename T> void postToMain(QPointer<T> receiver, std::function<void(T&)> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(app,
                              handedOver([receiver = std::move(receiver), work = std::move(work)] {
                                  if (T* r = receiver.data())
                                      work(*r);
                              }),
                              Qt::QueuedConnection);
}

// Queues `work` on the main thread with no receiver to watch.
void postToMain(std::function<void()> work);

} // namespace vesklar::platform
