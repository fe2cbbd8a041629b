// Memory given back after work.
#include "app/memory_release.hpp"

#include "platform/view/render.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vesklar {

MemoryRelease::MemoryRelease(QObject* source, std::chrono::milliseconds quiet) {
    timer_.setSingleShot(true);
    timer_.setInterval(quiet);
    connect(&timer_, &QTimer::timeout, this, [] { releaseNow(); });
    if (source)
        connect(source, SIGNAL(changed()), &timer_, SLOT(start()));
}

void MemoryRelease::releaseNow() {
    platform::releaseUnusedDrawingCaches();
#ifdef __GLIBC__
    // Pages of freed blocks inside the heaps too, not only at their tops: frames, layers and
    // message batches are freed in any order.
    malloc_trim(0);
#endif
}

} // namespace vesklar
