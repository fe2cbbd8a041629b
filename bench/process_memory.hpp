// The process's own memory figures, for the benchmarks (Linux: /proc/self/status).
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace vesklar::bench {

// A field of /proc/self/status such as "VmHWM:" in KiB; -1 when there is none.
inline long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::strtol(line.c_str() + n, nullptr, 10);
    return -1;
}

inline double statusMB(const char* field) {
    const long kib = statusKiB(field);
    return kib < 0 ? -1 : double(kib) / 1024.0;
}

// Resets the peak resident size (VmHWM), so that the next phase measures its own peak.
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace vesklar::bench
