// Gives memory back once the window has gone quiet after work. An analysis, an export, a story
// or a sheet leaves behind images cached for screens that are gone and free heap that the
// allocator keeps for later; a window left open for hours should not carry them.
#pragma once

#include "platform/system/scheduler.hpp"

#include <QObject>
#include <chrono>

namespace vesklar {

class MemoryRelease : public QObject {
public:
    // `quiet` after the last changed() of `source`, releases what the screen shown no longer
    // uses. A screen that keeps changing (an animation) is not waited for.
    template <typename Source>
    MemoryRelease(Source* source, platform::Scheduler& scheduler,
                  std::chrono::milliseconds quiet = std::chrono::milliseconds(1500))
        : scheduler_(scheduler), quiet_(quiet) {
        if (source)
            connect(source, &Source::changed, this, &MemoryRelease::putOff);
    }

    // Drops the main thread's drawing caches that the last full frame did not use, and hands
    // the free pages of every heap back to the system.
    static void releaseNow();

    // The allocator's settings for a process that draws: called once at start-up.
    static void keepLargeImagesOnTheHeap();

private:
    void putOff();

    platform::Scheduler& scheduler_;
    std::chrono::milliseconds quiet_;
    platform::Timer timer_;
};

} // namespace vesklar
