// BGRA picture buffers for the video writer, recycled through a pool instead of allocated per
// frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vesklar::platform {

namespace detail {
struct FramePoolShared;
}

// One picture: `height` rows of `width` pixels, 4 bytes each in the order blue, green, red,
// alpha (premultiplied), rows `bytesPerRow` apart. Move-only; the memory goes back to its pool
// when the frame is destroyed, from any thread.
class VideoFrame {
public:
    VideoFrame(VideoFrame&& other) noexcept;
    VideoFrame& operator=(VideoFrame&& other) noexcept;
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;
    ~VideoFrame();

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return bytesPerRow_; }
    uint8_t* bits() { return bits_; }
    const uint8_t* bits() const { return bits_; }

private:
    friend class VideoFramePool;
    VideoFrame(std::shared_ptr<detail::FramePoolShared> home, uint8_t* bits);
    void release();

    std::shared_ptr<detail::FramePoolShared> home_;
    uint8_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int bytesPerRow_ = 0;
};

// Hands out frames of one size. A fresh buffer is all zero bytes; a recycled one still holds
// whatever was drawn into it last. Returned buffers are all kept for reuse, so the pool grows to
// the most frames its users ever hold at once. Thread-safe.
class VideoFramePool {
public:
    VideoFramePool(int width, int height);

    // A frame from the free list, or a new one; nothing when the size is unusable or memory
    // runs out.
    std::optional<VideoFrame> take();

    int width() const;
    int height() const;
    int bytesPerRow() const;

private:
    std::shared_ptr<detail::FramePoolShared> shared_;
};

} // namespace vesklar::platform
