// Running work on the main thread, now or after a delay, on behalf of a receiver that may go.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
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
    QMetaObject::invokeMethod(
        app,
        [receiver = std::move(receiver), work = std::move(work)] {
            if (T* r = receiver.data())
                work(*r);
        },
        Qt::QueuedConnection);
}

// Queues `work` on the main thread with no receiver to watch.
void postToMain(std::function<void()> work);

// Runs `work` once, `delay` from now, on the receiver's thread, unless the receiver is gone.
// The timer is precise: Qt's default for delays of 2 s and more may fire 5 % early or late.
template <typename T>
void runAfter(std::chrono::milliseconds delay, QPointer<T> receiver, std::function<void(T&)> work) {
    if (receiver.isNull())
        return;
    QTimer::singleShot(delay, Qt::PreciseTimer, receiver.data(),
                       [receiver, work = std::move(work)] {
                           if (T* r = receiver.data())
                               work(*r);
                       });
}

} // namespace vesklar::platform
