// Pooled BGRA picture buffers.
#include "platform/media/video_frame_pool.hpp"

#include <limits>
#include <new>
#include <sys/mman.h>

namespace vesklar::platform {

namespace {
// Rows start on 64-byte boundaries so the colour converter's vector loads stay aligned.
constexpr int rowAlignment = 64;

// Frames are large and come in bursts (an export takes a few dozen at once), drawn on whichever
// thread is free. Each is mapped from the system on its own, zeroed and page aligned, so that it
// goes back to the system when the pool lets it go, instead of staying in the heap of the thread
// that happened to ask for it.
uint8_t* mapFrame(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

void unmapFrame(uint8_t* bits, std::size_t bytes) {
    ::munmap(bits, bytes);
}
} // namespace

namespace detail {

struct FramePoolShared {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    std::size_t byteCount = 0;
    std::mutex mutex;
    std::vector<uint8_t*> free;

    ~FramePoolShared() {
        for (uint8_t* p : free)
            unmapFrame(p, byteCount);
    }

    void giveBack(uint8_t* bits) {
        std::lock_guard lock(mutex);
        try {
            free.push_back(bits);
        } catch (const std::bad_alloc&) {
            unmapFrame(bits, byteCount);
        }
    }
};

} // namespace detail

VideoFrame::VideoFrame(std::shared_ptr<detail::FramePoolShared> home, uint8_t* bits)
    : home_(std::move(home)), bits_(bits), width_(home_->width), height_(home_->height),
      bytesPerRow_(home_->bytesPerRow) {}

VideoFrame::VideoFrame(VideoFrame&& other) noexcept
    : home_(std::move(other.home_)), bits_(other.bits_), width_(other.width_),
      height_(other.height_), bytesPerRow_(other.bytesPerRow_) {
    other.bits_ = nullptr;
}

VideoFrame& VideoFrame::operator=(VideoFrame&& other) noexcept {
    if (this != &other) {
        release();
        home_ = std::move(other.home_);
        bits_ = other.bits_;
        width_ = other.width_;
        height_ = other.height_;
        bytesPerRow_ = other.bytesPerRow_;
        other.bits_ = nullptr;
    }
    return *this;
}

VideoFrame::~VideoFrame() {
    release();
}

void VideoFrame::release() {
    if (bits_ && home_)
        home_->giveBack(bits_);
    bits_ = nullptr;
    home_.reset();
}

VideoFramePool::VideoFramePool(int width, int height)
    : shared_(std::make_shared<detail::FramePoolShared>()) {
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4 - rowAlignment)
        return;
    const int row = (width * 4 + rowAlignment - 1) / rowAlignment * rowAlignment;
    const auto bytes = static_cast<std::size_t>(row) * static_cast<std::size_t>(height);
    shared_->width = width;
    shared_->height = height;
    shared_->bytesPerRow = row;
    shared_->byteCount = bytes;
}

std::optional<VideoFrame> VideoFramePool::take() {
    if (shared_->byteCount == 0)
        return std::nullopt;
    uint8_t* bits = nullptr;
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->free.empty()) {
            bits = shared_->free.back();
            shared_->free.pop_back();
        }
    }
    if (!bits) {
        bits = mapFrame(shared_->byteCount);
        if (!bits)
            return std::nullopt;
    }
    return VideoFrame(shared_, bits);
}

int VideoFramePool::width() const {
    return shared_->width;
}
int VideoFramePool::height() const {
    return shared_->height;
}
int VideoFramePool::bytesPerRow() const {
    return shared_->bytesPerRow;
}

} // namespace vesklar::platform
