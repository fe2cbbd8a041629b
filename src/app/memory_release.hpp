// Gives memory back once the window has gone quiet after work. An analysis, an export, a story
// or a sheet leaves behind images cached for screens that are gone and free heap that the
// allocator keeps for later; a window left open for hours should not carry them.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

namespace vesklar {

class MemoryRelease : public QObject {
public:
    // `quiet` after the last changed() of `source`, releases what the screen shown no longer
    // uses. A screen that keeps changing (an animation) is not waited for.
    explicit MemoryRelease(QObject* source,
                           std::chrono::milliseconds quiet = std::chrono::milliseconds(1500));

    // Drops the main thread's drawing caches that the last full frame did not use, and hands
    // the free pages of every heap back to the system.
    static void releaseNow();

    // The allocator's settings for a process that draws: called once at start-up.
    static void keepLargeImagesOnTheHeap();

private:
    QTimer timer_;
};

} // namespace vesklar
