// Ending on SIGINT, SIGTERM and SIGHUP as the default action does, without leaving an
// unfinished file behind.
#pragma once

#include <csignal>
#include <functional>

namespace vesklar::platform {

// Installs the handlers for the three signals, except one the process was started with
// ignored (as under nohup). A signal removes the temporaries of every write still in progress
// at once (see atomic_file.hpp); then, until cancelOnEventLoop() is called, it ends the process
// as its default action would. Once, at start-up, before any thread is made.
void handleTerminationSignals();

// From now on the first such signal also reaches `cancel`, on the main thread's event loop,
// which cancels what runs and ends the process through endBySignal(); a second signal ends it
// at once. Needs the application object; main thread, once.
void cancelOnEventLoop(std::function<void(int signal)> cancel);

// The signal that asked the process to end; 0 while none has.
int terminationSignal();

// Ends the process by `signal` with its default action, so that the parent sees it ended by
// that signal (a shell's 128 + N).
[[noreturn]] void endBySignal(int signal);

// Holds the three signals off the calling thread while it lives: their handler then runs on
// another thread, never in the middle of what this one does.
class TerminationSignalsHeld {
public:
    TerminationSignalsHeld();
    ~TerminationSignalsHeld();
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

} // namespace vesklar::platform
