// Process exit.
#include "app/process_exit.hpp"

#include <cstdio>
#include <cstdlib>

namespace vesklar {

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace vesklar
