// Process exit.
#include "app/process_exit.hpp"

#include "platform/system/preferences.hpp"
#include "platform/system/termination_signals.hpp"

#include <cstdio>
#include <cstdlib>

namespace vesklar {

void endProcess(int code) {
    // Preferences are saved on a thread of their own; a change made just before the end is kept.
    platform::Preferences::waitForWrites();
    std::fflush(stdout);
    std::fflush(stderr);
    // Asked to end by a signal: ended by it, once what ran is cancelled.
    if (const int signal = platform::terminationSignal())
        platform::endBySignal(signal);
    std::_Exit(code);
}

} // namespace vesklar
