// The FFmpeg-backed video writer: libx264 in an MP4 container, BGRA converted by libswscale.
#include "platform/media/video_writer.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace vesklar::platform {

namespace {

// av_strerror returns a negative value when it has no text for the code; the code itself is
// reported then, as "error -22" for -22.
std::string avErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0)
        return "error " + std::to_string(code);
    return text;
}

// libx264 and the muxer report progress and statistics at the info level; the writer reports
// its own failures, so only errors are let through to standard error.
void quietenLibraryLog() {
    // call_once keeps the log level set once, even when several writers are created at the same
    // time on different threads.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// Deleter for buffers wrapped by av_buffer_create: the bytes belong to a VideoFrame, so releasing
// the wrapper must not free them.
void noFree(void*, uint8_t*) {}

// avformat_free_context does not close the output I/O, so the deleter closes it first; after a
// finished file, pb is already null and only the context is freed.
struct FormatDeleter {
    void operator()(AVFormatContext* f) const {
        if (f) {
            if (f->pb)
                avio_closep(&f->pb);
            avformat_free_context(f);
        }
    }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// `sequence` is the order of append; converters may finish out of order, and the encoder uses it
// to take frames back in order.
struct QueuedFrame {
    uint64_t sequence = 0;
    VideoFrame frame;
    int64_t pts = 0;
};

// Frames flow: append → queue_ → a converter thread → converted_ (by sequence) → the encoder
// thread, which takes them strictly in sequence. Readiness counts every frame not yet handed
// to the encoder, so memory stays bounded however slow the encoder is.
class FfmpegVideoWriter final : public VideoWriter {
public:
    explicit FfmpegVideoWriter(std::unique_ptr<AVFormatContext, FormatDeleter> format)
        : format_(std::move(format)) {}

    // Raising abort_ and waking every thread makes each wait return; join then waits for a
    // conversion or encode already running. The threads end before any member they use is
    // destroyed.
    ~FfmpegVideoWriter() override {
        {
            std::lock_guard lock(mutex_);
            abort_ = true;
        }
        wake_.notify_all();
        for (auto& t : converters_)
            t.join();
        if (encoder_.joinable())
            encoder_.join();
    }

    Result<> addVideoTrack(const VideoTrackSettings& s) override {
        // fail() marks the whole writer failed, so one refused setting ends the writer and a
        // second call cannot retry.
        if (codec_ || status() != Status::created)
            return fail("the video track was already added");
        // yuv420p halves both chroma axes, so odd sizes cannot be encoded.
        if (s.width <= 0 || s.height <= 0 || s.width % 2 || s.height % 2 || s.width > 8192 ||
            s.height > 8192)
            return fail("unsupported frame size " + std::to_string(s.width) + "x" +
                        std::to_string(s.height));
        if (s.fps <= 0 || s.averageBitRate <= 0)
            return fail("the frame rate and the bit rate must be positive");
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            return fail("no H.264 encoder (libx264) is available");

        std::unique_ptr<AVCodecContext, CodecDeleter> ctx(avcodec_alloc_context3(codec));
        if (!ctx)
            return fail("cannot allocate the encoder");
        ctx->width = s.width;
        ctx->height = s.height;
        // The codec time base is one tick per frame: at 30 fps a frame presented at 2 s has pts
        // 60.
        ctx->time_base = AVRational{1, s.fps};
        ctx->framerate = AVRational{s.fps, 1};
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        ctx->bit_rate = s.averageBitRate;
        // A negative thread count becomes 0, the encoder's own choice.
        ctx->thread_count = std::max(0, s.encoderThreads);
        // Converted with the BT.709 matrix into studio range, and tagged so players agree.
        ctx->color_primaries = AVCOL_PRI_BT709;
        ctx->color_trc = AVCOL_TRC_BT709;
        ctx->colorspace = AVCOL_SPC_BT709;
        ctx->color_range = AVCOL_RANGE_MPEG;
        // When the container wants the codec headers once at the start, the encoder must put them
        // in its extradata instead of in the stream.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER)
            ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = av_opt_set(ctx->priv_data, "preset", s.preset.c_str(), 0);
        if (rc < 0)
            return fail("unknown encoder preset " + s.preset);
        av_opt_set(ctx->priv_data, "profile", "high", 0);
        if (s.lookaheadFrames >= 0)
            av_opt_set_int(ctx->priv_data, "rc-lookahead", s.lookaheadFrames, 0);
        if (!s.lookaheadThread)
            av_opt_set(ctx->priv_data, "x264-params", "sync-lookahead=0", 0);
        rc = avcodec_open2(ctx.get(), codec, nullptr);
        if (rc < 0)
            return fail("cannot open the H.264 encoder: " + avErrorText(rc));

        AVStream* stream = avformat_new_stream(format_.get(), nullptr);
        if (!stream)
            return fail("cannot add a stream to the file");
        // Copied after avcodec_open2, because opening the encoder is what produces the extradata
        // the stream description needs.
        rc = avcodec_parameters_from_context(stream->codecpar, ctx.get());
        if (rc < 0)
            return fail("cannot describe the video stream: " + avErrorText(rc));
        // avformat_write_header may still change the stream's time base; writePackets rescales to
        // whatever it ends up as.
        stream->time_base = ctx->time_base;
        stream->avg_frame_rate = ctx->framerate;

        std::vector<std::unique_ptr<SwsContext, ScalerDeleter>> scalers;
        // One scaler per converter thread, none shared between threads. A request of 0 gives 1
        // scaler, one of 40 gives 16.
        for (int i = 0; i < std::clamp(s.converterThreads, 1, 16); ++i) {
            auto sws = makeScaler(s);
            if (!sws)
                return fail("cannot set up the colour converter");
            scalers.push_back(std::move(sws));
        }
        packet_.reset(av_packet_alloc());
        if (!packet_)
            return fail("cannot allocate packets");
        // Members are set only after every step succeeded, so a non-null codec_ means the track is
        // complete.
        scalers_ = std::move(scalers);
        settings_ = s;
        // At least 1, or isReadyForMoreData could never be true.
        settings_.queueCapacity = std::max(1, s.queueCapacity);
        stream_ = stream;
        codec_ = std::move(ctx);
        return {};
    }

    Result<> startWriting() override {
        // Every failure leaves status failed, so a failed writer cannot start.
        if (status() != Status::created)
            return fail("writing has already started");
        if (!codec_)
            return fail("no video track was added");
        const int rc = avformat_write_header(format_.get(), nullptr);
        if (rc < 0)
            return fail("cannot write the file header: " + avErrorText(rc));
        pool_ = std::make_unique<VideoFramePool>(settings_.width, settings_.height);
        {
            std::lock_guard lock(mutex_);
            // Status must be writing before the converters start: a converter that wakes while it
            // is still created finds an empty queue and returns for good.
            status_ = Status::writing;
        }
        for (auto& sws : scalers_)
            converters_.emplace_back([this, scaler = sws.get()] { convertLoop(scaler); });
        encoder_ = std::thread([this] { encodeLoop(); });
        return {};
    }

    // pool_ exists only once startWriting got past the header, so a writer that failed before then
    // also gives null.
    VideoFramePool* framePool() override {
        return status() == Status::created ? nullptr : pool_.get();
    }

    bool isReadyForMoreData() const override {
        std::lock_guard lock(mutex_);
        // Counts frames queued, being converted and converted but not yet taken by the encoder.
        return status_ == Status::writing && waitingLocked() < settings_.queueCapacity;
    }

    Result<> append(VideoFrame frame, PresentationTime time) override {
        if (frame.width() != settings_.width || frame.height() != settings_.height || !frame.bits())
            return fail("frame size does not match the video track");
        if (time.timescale <= 0)
            return fail("invalid presentation time");
        // av_rescale_q rounds to the nearest tick: value 1001 at timescale 30000 and 30 fps gives
        // 1.001, so pts 1. Two times that round to the same tick fail the increasing check.
        const int64_t pts =
            av_rescale_q(time.value, AVRational{1, time.timescale}, AVRational{1, settings_.fps});
        {
            std::lock_guard lock(mutex_);
            if (status_ != Status::writing)
                return failure(error_ ? error_->message : "the writer is not writing");
            if (waitingLocked() >= settings_.queueCapacity)
                return failLocked("frame appended while the writer was not ready");
            if (lastPts_ && pts <= *lastPts_)
                return failLocked("presentation times must increase");
            lastPts_ = pts;
            queue_.push_back(QueuedFrame{appended_++, std::move(frame), pts});
        }
        // Converters and the encoder share one condition variable, so every waiter is woken and
        // rechecks its own condition.
        wake_.notify_all();
        return {};
    }

    // The caller's thread only changes the status; the encoder thread drains, writes the trailer
    // and sets completed or failed.
    void finishWriting() override {
        {
            std::lock_guard lock(mutex_);
            if (status_ == Status::created) {
                (void)failLocked("finished before writing started");
                return;
            }
            if (status_ != Status::writing)
                return;
            status_ = Status::finishing;
        }
        wake_.notify_all();
    }

    Status status() const override {
        std::lock_guard lock(mutex_);
        return status_;
    }

    Result<> outcome() const override {
        std::lock_guard lock(mutex_);
        if (error_)
            return failure(*error_);
        return {};
    }

private:
    std::unique_ptr<SwsContext, ScalerDeleter> makeScaler(const VideoTrackSettings& s) {
        std::unique_ptr<SwsContext, ScalerDeleter> sws(sws_alloc_context());
        if (!sws)
            return nullptr;
        av_opt_set_int(sws.get(), "srcw", s.width, 0);
        av_opt_set_int(sws.get(), "srch", s.height, 0);
        av_opt_set_int(sws.get(), "src_format", AV_PIX_FMT_BGRA, 0);
        av_opt_set_int(sws.get(), "dstw", s.width, 0);
        av_opt_set_int(sws.get(), "dsth", s.height, 0);
        av_opt_set_int(sws.get(), "dst_format", AV_PIX_FMT_YUV420P, 0);
        av_opt_set_int(sws.get(), "sws_flags", SWS_BILINEAR, 0);
        if (sws_init_context(sws.get(), nullptr, nullptr) < 0)
            return nullptr;
        // Source range 1 is full range, destination range 0 studio range with the BT.709 matrix;
        // brightness 0, contrast and saturation 1 << 16, which is 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(sws.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        return sws;
    }

    // Frames accepted and not yet taken by the encoder.
    int waitingLocked() const { return static_cast<int>(appended_ - encoded_); }

    // Takes mutex_ itself, so it must not be called while mutex_ is held; code under the lock
    // calls failLocked.
    Result<> fail(std::string message) {
        std::lock_guard lock(mutex_);
        return failLocked(Error{std::move(message)});
    }

    // Records the first failure and stops the threads; gives the failure to pass on.
    Result<> failLocked(Error error) {
        // Only the first error is kept; later failures still set status failed but report that
        // first error.
        if (!error_)
            error_ = std::move(error);
        status_ = Status::failed;
        // Wakes the threads so their waits see stoppedLocked and they return.
        wake_.notify_all();
        return failure(*error_);
    }
    Result<> failLocked(std::string message) { return failLocked(Error{std::move(message)}); }

    bool stoppedLocked() const { return abort_ || status_ == Status::failed; }

    // A spare or new YUV frame; null when none can be allocated.
    FramePtr takeYuvLocked() {
        // Frames come back from the encoder into spareYuv_, so the number allocated is bounded by
        // the frames in flight.
        FramePtr yuv;
        if (!spareYuv_.empty()) {
            yuv = std::move(spareYuv_.back());
            spareYuv_.pop_back();
        } else {
            yuv.reset(av_frame_alloc());
            if (!yuv)
                return nullptr;
            yuv->format = AV_PIX_FMT_YUV420P;
            yuv->width = settings_.width;
            yuv->height = settings_.height;
            if (av_frame_get_buffer(yuv.get(), 0) < 0)
                return nullptr;
        }
        yuv->color_primaries = AVCOL_PRI_BT709;
        yuv->color_trc = AVCOL_TRC_BT709;
        yuv->colorspace = AVCOL_SPC_BT709;
        yuv->color_range = AVCOL_RANGE_MPEG;
        return yuv;
    }

    // `bgra` is a per-thread frame shell reused for every picture; only its data pointers change.
    void convertLoop(SwsContext* scaler) {
        FramePtr bgra(av_frame_alloc());
        for (;;) {
            std::optional<QueuedFrame> item;
            FramePtr yuv;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] {
                    return stoppedLocked() || !queue_.empty() || status_ != Status::writing;
                });
                // A finishing writer wakes converters through the status test; each returns once
                // the queue is empty.
                if (stoppedLocked() || queue_.empty())
                    return; // stopped, or finishing with nothing left
                item.emplace(std::move(queue_.front()));
                queue_.pop_front();
                // A failed shell allocation fails the writer on the first frame this thread takes.
                yuv = bgra ? takeYuvLocked() : nullptr;
                if (!yuv) {
                    (void)failLocked("cannot allocate frames");
                    return;
                }
            }
            // Conversion runs outside the lock so several converters work at once.
            Result<> converted = convert(scaler, bgra.get(), item->frame, yuv.get());
            {
                // Converted: the memory goes back to the pool before the encoder runs.
                VideoFrame done = std::move(item->frame);
            }
            std::lock_guard lock(mutex_);
            if (!converted) {
                // The unused YUV frame goes back to the spares before the failure is recorded.
                spareYuv_.push_back(std::move(yuv));
                (void)failLocked(std::move(converted.error()));
                return;
            }
            yuv->pts = item->pts;
            // The map is keyed by sequence; the encoder asks only for exactly the sequence number
            // encoded_.
            converted_.emplace(item->sequence, std::move(yuv));
            wake_.notify_all();
        }
    }

    Result<> convert(SwsContext* scaler, AVFrame* bgra, VideoFrame& f, AVFrame* yuv) {
        // A recycled frame may still be referenced by the encoder after avcodec_send_frame; making
        // it writable gives it its own buffers then, so the encoder's copy is not overwritten.
        int rc = av_frame_make_writable(yuv);
        if (rc < 0)
            return failure("cannot reuse the encoder frame: " + avErrorText(rc));
        // Width 1000 has a 4032-byte row in the pool, so a 2-row frame wraps 8064 bytes.
        const std::size_t bytes =
            static_cast<std::size_t>(f.bytesPerRow()) * static_cast<std::size_t>(f.height());
        bgra->format = AV_PIX_FMT_BGRA;
        bgra->width = f.width();
        bgra->height = f.height();
        bgra->data[0] = f.bits();
        bgra->linesize[0] = f.bytesPerRow();
        // The converter wants reference-counted input; the pool still owns the memory.
        bgra->buf[0] = av_buffer_create(f.bits(), bytes, noFree, nullptr, 0);
        if (!bgra->buf[0])
            return failure("cannot wrap the frame");
        rc = sws_scale_frame(scaler, yuv, bgra);
        // Releases the wrapper and clears the data pointers, leaving the shell ready for the next
        // frame.
        av_frame_unref(bgra);
        if (rc < 0)
            return failure("cannot convert the frame: " + avErrorText(rc));
        return {};
    }

    void encodeLoop() {
        for (;;) {
            FramePtr next;
            {
                std::unique_lock lock(mutex_);
                // Wakes for the next frame in sequence only; a later frame already converted waits
                // in converted_ until its predecessors are encoded.
                wake_.wait(lock, [this] {
                    return stoppedLocked() || converted_.count(encoded_) ||
                           (status_ == Status::finishing && encoded_ == appended_);
                });
                if (stoppedLocked())
                    return;
                auto it = converted_.find(encoded_);
                if (it == converted_.end())
                    break; // finishing, and every frame has been encoded
                next = std::move(it->second);
                converted_.erase(it);
                // encoded_ rises as soon as the frame is taken, so readiness frees a place before
                // the encode itself runs.
                ++encoded_;
            }
            wake_.notify_all();
            Result<> encoded = encodeOne(next.get());
            std::lock_guard lock(mutex_);
            // Returned to the spares whether or not encoding succeeded.
            spareYuv_.push_back(std::move(next));
            if (!encoded) {
                (void)failLocked(std::move(encoded.error()));
                return;
            }
        }
        Result<> closed = drainAndClose();
        std::lock_guard lock(mutex_);
        if (!closed)
            (void)failLocked(std::move(closed.error()));
        else if (status_ == Status::finishing)
            status_ = Status::completed;
    }

    Result<> encodeOne(AVFrame* yuv) {
        const int rc = avcodec_send_frame(codec_.get(), yuv);
        if (rc < 0)
            return failure("cannot encode the frame: " + avErrorText(rc));
        return writePackets();
    }

    Result<> writePackets() {
        for (;;) {
            int rc = avcodec_receive_packet(codec_.get(), packet_.get());
            // EAGAIN means the encoder needs more input and EOF that it is fully drained; both end
            // this round without error.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return {};
            if (rc < 0)
                return failure("cannot encode the frame: " + avErrorText(rc));
            // From one tick per frame to the stream's time base: at 30 fps with a stream time base
            // of 1/15360, pts 60 becomes 30720.
            av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            // av_interleaved_write_frame takes over the packet's data and leaves the packet blank,
            // so packet_ is reused for the next one.
            rc = av_interleaved_write_frame(format_.get(), packet_.get());
            if (rc < 0)
                return failure("cannot write to the file: " + avErrorText(rc));
        }
    }

    Result<> drainAndClose() {
        // A null frame asks the encoder to flush the pictures it holds; EOF means it was flushed
        // already.
        int rc = avcodec_send_frame(codec_.get(), nullptr);
        if (rc < 0 && rc != AVERROR_EOF)
            return failure("cannot finish encoding: " + avErrorText(rc));
        TRY(writePackets());
        // The MP4 file is unfinished until the trailer is written.
        rc = av_write_trailer(format_.get());
        if (rc < 0)
            return failure("cannot finish the file: " + avErrorText(rc));
        // Closed here so a close failure is reported; pb becomes null, and FormatDeleter then
        // skips it.
        rc = avio_closep(&format_->pb);
        if (rc < 0)
            return failure("cannot close the file: " + avErrorText(rc));
        return {};
    }

    std::unique_ptr<AVFormatContext, FormatDeleter> format_;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec_;
    std::vector<std::unique_ptr<SwsContext, ScalerDeleter>> scalers_; // one per converter
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    // Owned by format_.
    AVStream* stream_ = nullptr;
    VideoTrackSettings settings_;
    std::unique_ptr<VideoFramePool> pool_;

    // Mutable so the const status queries can lock it.
    mutable std::mutex mutex_;
    std::condition_variable wake_; // any change of the state below
    std::deque<QueuedFrame> queue_;
    std::map<uint64_t, FramePtr> converted_; // converted pictures by sequence, their times set
    std::vector<FramePtr> spareYuv_;
    uint64_t appended_ = 0; // frames accepted
    uint64_t encoded_ = 0;  // frames handed to the encoder
    Status status_ = Status::created;
    std::optional<Error> error_;
    std::optional<int64_t> lastPts_;
    // Set only by the destructor.
    bool abort_ = false;
    std::vector<std::thread> converters_;
    std::thread encoder_;
};

} // namespace

Result<std::unique_ptr<VideoWriter>> VideoWriter::create(const std::string& path) {
    quietenLibraryLog();
    if (path.empty())
        return failure("no file path given");
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", nullptr);
    // Owned at once, so the context is freed on every failing return below.
    std::unique_ptr<AVFormatContext, FormatDeleter> format(raw);
    if (rc < 0 || !format)
        return failure("cannot set up an MP4 file: " + avErrorText(rc));
    // Always the file protocol: a path such as "http:x" or "pipe:1" must stay a file name.
    const std::string url = "file:" + path;
    // On failure pb stays unset and the deleter frees only the context.
    rc = avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return failure("cannot create " + path + ": " + avErrorText(rc));
    return std::unique_ptr<VideoWriter>(std::make_unique<FfmpegVideoWriter>(std::move(format)));
}

} // namespace vesklar::platform
