// How many threads loading and the statistics use, and running work on that many threads.
#pragma once

#include <functional>

namespace vesklar {

struct Concurrency {
    // Threads besides the calling one; 0 is the sequential path.
    unsigned workers = 0;

    // From the processors this process may run on (its affinity, so `taskset` counts), capped:
    // past a few workers the rows come no faster and every worker keeps counters of its own.
    static Concurrency automatic();
    static Concurrency sequential() { return {}; }
};

// Processors this process may run on; at least 1.
unsigned availableProcessors();

// Calls work(0) on the calling thread and work(1) to work(extra) on threads of their own (on
// the calling thread, after work(0), those for which no thread could be started); returns when
// every call has returned, throwing the first exception a call threw.
void runOnThreads(unsigned extra, const std::function<void(unsigned)>& work);

} // namespace vesklar
