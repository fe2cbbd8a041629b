// Process exit.
#include "app/process_exit.hpp"

#include "platform/system/preferences.hpp"

#include <cstdio>
#include <cstdlib>

namespace vesklar {

void endProcess(int code) {
    // Preferences are saved on a thread of their own; a change made just before the end is kept.
    platform::Preferences::waitForWrites();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace vesklar
