// Memory given back after work.
#include "app/memory_release.hpp"

#include "platform/view/render.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vesklar {

void MemoryRelease::putOff() {
    if (!timer_.restart(quiet_))
        timer_ = scheduler_.once(quiet_, [] { releaseNow(); });
}

void MemoryRelease::releaseNow() {
    platform::releaseUnusedDrawingCaches();
#ifdef __GLIBC__
    // Pages of freed blocks inside the heaps too, not only at their tops: frames, layers and
    // message batches are freed in any order.
    malloc_trim(0);
#endif
}

void MemoryRelease::keepLargeImagesOnTheHeap() {
#ifdef __GLIBC__
    // Layers are images of several megabytes, made and dropped as screens change. Served from
    // fresh mappings, every page of them faults on first touch: a cold name-style switch of the
    // report at 1 M messages took 60 ms instead of 15 ms (bench/report_bench). From the heap,
    // dropped ones are reused; releaseNow() hands the free pages back once the work is done.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // malloc_trim leaves the free space at the end of a worker thread's heap (at most 64 MB)
    // alone; only a free above this threshold gives it back. At 256 MB that never happened and
    // an export, twenty reruns and the sheets left 100 MB behind (bench/memory_bench); at 16 MB
    // the window comes back within 50 MB of its idle footprint.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
}

} // namespace vesklar
