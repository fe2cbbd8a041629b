// Worker counts from the processors at hand, and a fork-join over plain threads.
#include "engine/concurrency.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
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
    // Nothing throws across a thread: a call's failure is kept and thrown here once every
    // thread has ended.
    std::mutex failedMutex;
    std::exception_ptr failed;
    const auto guarded = [&](unsigned k) {
        try {
            work(k);
        } catch (...) {
            const std::lock_guard lock(failedMutex);
            if (!failed)
                failed = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    unsigned started = 0;
    try {
        threads.reserve(extra);
        for (; started < extra; ++started)
            threads.emplace_back(guarded, started + 1);
    } catch (const std::exception&) {
        // No room for another thread (or its stack): the calls left run here.
    }
    guarded(0);
    for (unsigned k = started + 1; k <= extra; ++k)
        guarded(k);
    for (auto& t : threads)
        t.join();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace vesklar
