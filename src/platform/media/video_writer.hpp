// Writes BGRA frames as the one H.264 video track of an MP4 file. Conversion to YUV and encoding
// run on threads of the writer's own, behind a short queue.
#pragma once

#include "base/result.hpp"
#include "platform/media/video_frame_pool.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vesklar::platform {

struct VideoTrackSettings {
    int width = 0;
    int height = 0;
    int fps = 0;                // frames per second; also the track's time base, 1/fps
    int64_t averageBitRate = 0; // bit/s
    // Encoder tuning. Faster presets cost compression efficiency at the fixed bit rate; every
    // frame of look-ahead and every encoder thread holds more pictures in memory.
    std::string preset = "veryfast";
    int encoderThreads = 0;   // 0: the encoder's own choice (about 1.5 per core)
    int lookaheadFrames = -1; // -1: the preset's own
    // With a thread of its own the look-ahead buffers frames ahead of it; without, it runs on
    // the thread that feeds the encoder.
    bool lookaheadThread = true;
    // Frames accepted but not yet encoded before the writer reports not ready.
    int queueCapacity = 6;
    // Colour conversion runs beside the encoder on threads of its own, in order of arrival.
    int converterThreads = 2;
};

// A time as value / timescale seconds.
struct PresentationTime {
    int64_t value = 0;
    int32_t timescale = 1;
};

// The life of a writer: create (opens the file), addVideoTrack, startWriting, then append
// frames while isReadyForMoreData(), then finishWriting() and wait for `completed` or `failed`.
// All calls come from one thread; a writer dropped before it has finished leaves the file
// unfinished.
class VideoWriter {
public:
    enum class Status { created, writing, finishing, completed, failed };

    virtual ~VideoWriter() = default;

    // Opens `path` for an MPEG-4 file (creating or truncating it).
    static Result<std::unique_ptr<VideoWriter>> create(const std::string& path);

    // H.264 High profile at an automatic level, yuv420p; fails when no encoder accepts the
    // settings.
    virtual Result<> addVideoTrack(const VideoTrackSettings& settings) = 0;
    // Writes the file header and starts the encoder thread.
    virtual Result<> startWriting() = 0;
    // Frames of the track's size; null until writing has started.
    virtual VideoFramePool* framePool() = 0;
    // True while writing and fewer than queueCapacity frames wait to be encoded.
    virtual bool isReadyForMoreData() const = 0;
    // Queues one frame; times must increase. Fails once the writer has failed, when not ready,
    // or for a frame of the wrong size.
    virtual Result<> append(VideoFrame frame, PresentationTime time) = 0;
    // Ends the input; the encoder drains and the file is completed in the background.
    virtual void finishWriting() = 0;
    virtual Status status() const = 0;
    // Success so far, or the first failure.
    virtual Result<> outcome() const = 0;
};

} // namespace vesklar::platform
