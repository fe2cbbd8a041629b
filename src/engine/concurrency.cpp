// Worker counts from the processors at hand, and a fork-join over plain threads.
#include "engine/concurrency.hpp"

#include <algorithm>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace vesklar {

namespace {
// Counting a row costs about as much as stepping it, so two workers keep up with the stepping
// and a third covers the hiccups; more only compete with the stepping thread for the caches.
constexpr unsigned maxWorkers = 3;
} // namespace

unsigned availableProcessors() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

Concurrency Concurrency::automatic() {
    return {std::min(availableProcessors() - 1, maxWorkers)};
}

void runOnThreads(unsigned extra, const std::function<void(unsigned)>& work) {
    std::vector<std::thread> threads;
    threads.reserve(extra);
    for (unsigned k = 1; k <= extra; ++k)
        threads.emplace_back(work, k);
    work(0);
    for (auto& t : threads)
        t.join();
}

} // namespace vesklar
