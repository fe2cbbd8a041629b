// Termination signals: the handler does only what is safe inside one (removing temporaries,
// writing a byte to a pipe); the rest happens on the main thread, woken by that pipe.
#include "platform/system/termination_signals.hpp"

#include "platform/system/atomic_file.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace vesklar::platform {

namespace {

constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> caught{0};
// The pipe's writing end once the event loop takes the signal over.
std::atomic<int> wakeFd{-1};

sigset_t handledSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : handled)
        sigaddset(&set, signal);
    return set;
}

void onTerminationSignal(int signal) {
    const int savedErrno = errno;
    removeUnfinishedTemporaries();
    int none = 0;
    const bool first = caught.compare_exchange_strong(none, signal);
    const int fd = wakeFd.load();
    if (first && fd >= 0) {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);
        errno = savedErrno;
        return;
    }
    // Delivered again as the handler returns, now with the default action.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = savedErrno;
}

} // namespace

void handleTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = &onTerminationSignal;
    action.sa_mask = handledSet();
    action.sa_flags = SA_RESTART;
    for (const int signal : handled) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue; // whoever started us asked for it to be ignored
        ::sigaction(signal, &action, nullptr);
    }
}

void cancelOnEventLoop(std::function<void(int signal)> cancel) {
    int fds[2];
    if (::pipe(fds) != 0)
        return; // the signals keep ending the process at once
    // Not pipe2(): macOS has none.
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    auto* notifier =
        new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [readFd = fds[0], cancel = std::move(cancel)] {
                         char bytes[16];
                         while (::read(readFd, bytes, sizeof bytes) > 0) {
                         }
                         if (const int signal = caught.load())
                             cancel(signal);
                     });
    wakeFd.store(fds[1]);
}

int terminationSignal() {
    return caught.load();
}

void endBySignal(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Only a signal whose default is to go on comes back here.
    std::_Exit(128 + signal);
}

TerminationSignalsHeld::TerminationSignalsHeld() {
    const sigset_t set = handledSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace vesklar::platform
