// The story export: frames are drawn on worker threads a few ahead, and handed to the video
// writer strictly in order from the main thread, which is given back to the event loop every
// third frame, while the encoder's queue is full and while the next frame is still being drawn.
#include "ui/story/story_exporter.hpp"

#include "base/thread_handoff.hpp"
#include "platform/system/places.hpp"
#include "platform/view/render.hpp"
#include "state/atomic_file.hpp"
#include "ui/story/story_timeline.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace vesklar {

namespace {

// Frames are the 540 x 960 canvas at two pixels a point: 1080 x 1920.
constexpr int frameScale = 2;
constexpr int frameWidth = int(StoryCanvas::width) * frameScale;
constexpr int frameHeight = int(StoryCanvas::height) * frameScale;
constexpr int64_t averageBitRate = 10'000'000;
constexpr std::chrono::milliseconds encoderPoll{5};

// A candidate name is taken when anything is there, a dangling symbolic link included.
bool isTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Copies (or, for another size or format, scales) the picture into the frame's memory.
void drawInto(const QImage& image, platform::VideoFrame& frame) {
    const bool direct = image.width() == frame.width() && image.height() == frame.height() &&
                        (image.format() == QImage::Format_ARGB32_Premultiplied ||
                         image.format() == QImage::Format_RGB32);
    if (direct) {
        const auto rowBytes = static_cast<std::size_t>(frame.width()) * 4;
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(frame.bits() + static_cast<std::ptrdiff_t>(y) * frame.bytesPerRow(),
                        image.constScanLine(y), rowBytes);
        return;
    }
    // In memory the pixels of ARGB32 are blue, green, red, alpha: the writer's order.
    QImage target(frame.bits(), frame.width(), frame.height(), frame.bytesPerRow(),
                  QImage::Format_ARGB32_Premultiplied);
    if (target.isNull())
        return; // no context: the frame goes out as the pool gave it
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, frame.width(), frame.height()), image);
}

// A drawn frame, or why there is none.
using Produced = Result<platform::VideoFrame>;

class ExportJob final : public QObject {
public:
    ExportJob(const AnalysisResult& result, NameStyle names, const QString& path, int fps,
              StoryExporter::Progress progress, StoryExporter::Completion done,
              StoryExporter::Options options)
        : result_(result), timeline_(result_), names_(names), path_(path), fps_(fps),
          progress_(std::move(progress)), done_(std::move(done)), options_(std::move(options)) {
        if (!options_.renderer)
            options_.renderer = &StoryExporter::renderCanvas;
        if (!options_.makeWriter)
            options_.makeWriter = &platform::VideoWriter::create;
        int threads = options_.renderThreads;
        if (threads <= 0)
            threads = std::clamp(QThread::idealThreadCount() / 2, 2, 8);
        renderThreads_ = threads;
        ring_.resize(static_cast<std::size_t>(threads) + 2);
    }

    ~ExportJob() override { stopWorkers(); }

    void start() {
        const double length = timeline_.totalDuration();
        const double count = std::trunc(length * static_cast<double>(fps_));
        frameCount_ =
            count > 0 && count < std::numeric_limits<int>::max() ? static_cast<int>(count) : 0;

        // The video is encoded beside the path and takes its place only when it is complete;
        // what is at the path stays until then, and a path that is no file (a device, a pipe,
        // a folder) is refused. A link there is replaced, never written through.
        Result<FileReplacement> output = FileReplacement::begin(path_, true);
        if (!output)
            return fail(std::move(output.error().message));
        output_.emplace(std::move(*output));

        auto made = options_.makeWriter(QFile::encodeName(output_->temporaryPath()).toStdString());
        if (!made)
            return fail(std::move(made.error().message));
        if (!*made)
            return fail("cannot create " + path_.toStdString());
        writer_ = std::move(*made);

        platform::VideoTrackSettings track =
            options_.track.value_or(StoryExporter::defaultTrackSettings());
        track.width = frameWidth;
        track.height = frameHeight;
        track.fps = fps_;
        track.averageBitRate = averageBitRate;
        if (!writer_->addVideoTrack(track))
            return fail("cannot add video input");
        if (Result<> started = writer_->startWriting(); !started)
            return fail(std::move(started.error().message));
        pool_ = writer_->framePool();

        for (int t = 0; t < renderThreads_; ++t)
            workers_.emplace_back([this] { renderLoop(); });
        pump();
    }

private:
    // Hands frames to the writer in order until it has to wait for something.
    void pump() {
        if (ended_)
            return;
        while (next_ < frameCount_) {
            if (!pending_) {
                std::optional<Produced> produced;
                {
                    std::lock_guard lock(mutex_);
                    auto& slot = ring_[static_cast<std::size_t>(next_) % ring_.size()];
                    if (!slot) {
                        mainWaiting_ = true; // the worker that fills it calls pump() again
                        return;
                    }
                    produced = std::move(slot);
                    slot.reset();
                    consumed_ = next_ + 1;
                }
                workAvailable_.notify_all();
                if (!*produced)
                    return fail(std::move(produced->error().message));
                pending_ = std::move(**produced);
            }
            if (!writer_->isReadyForMoreData()) {
                // A failed writer never becomes ready again.
                if (writer_->status() == platform::VideoWriter::Status::failed)
                    return fail(failureOf(writer_->outcome(),
                                          "append failed at frame " + std::to_string(next_)));
                QTimer::singleShot(encoderPoll, this, [this] { pump(); });
                return;
            }
            const int i = next_;
            platform::VideoFrame frame = std::move(*pending_);
            pending_.reset();
            if (Result<> appended = writer_->append(std::move(frame), {i, fps_}); !appended)
                return fail(std::move(appended.error().message));
            ++next_;
            if (i % 3 == 0) {
                if (progress_)
                    progress_(static_cast<double>(i) / static_cast<double>(frameCount_));
                QMetaObject::invokeMethod(
                    this, [this] { pump(); }, Qt::QueuedConnection);
                return;
            }
        }
        stopWorkers();
        writer_->finishWriting();
        awaitFinish();
    }

    void awaitFinish() {
        using Status = platform::VideoWriter::Status;
        const Status status = writer_->status();
        if (status == Status::finishing || status == Status::writing) {
            QTimer::singleShot(encoderPoll, this, [this] { awaitFinish(); });
            return;
        }
        if (status != Status::completed)
            return fail(failureOf(writer_->outcome(), "cannot finish writing"));
        ended_ = true;
        writer_.reset();
        if (Result<> placed = output_->commit(); !placed) {
            output_.reset();
            return fail(std::move(placed.error().message));
        }
        output_.reset();
        if (progress_)
            progress_(1.0);
        complete({});
    }

    void fail(std::string message) {
        ended_ = true;
        stopWorkers();
        pending_.reset();
        writer_.reset();
        output_.reset(); // the unfinished video goes; the path keeps what it had
        complete(failure(std::move(message)));
    }

    // A failed writer's own message, else `otherwise`.
    static std::string failureOf(const Result<>& outcome, std::string otherwise) {
        return outcome ? std::move(otherwise) : outcome.error().message;
    }

    void complete(Result<> exported) {
        auto done = std::move(done_);
        done_ = nullptr;
        progress_ = nullptr;
        deleteLater();
        if (done)
            done(std::move(exported));
    }

    void stopWorkers() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        workAvailable_.notify_all();
        for (auto& w : workers_)
            w.join();
        workers_.clear();
        for (auto& slot : ring_)
            slot.reset();
    }

    void renderLoop() {
        const int ahead = static_cast<int>(ring_.size());
        for (;;) {
            int i = 0;
            {
                std::unique_lock lock(mutex_);
                workAvailable_.wait(lock, [&] {
                    return stop_ || (claimed_ < frameCount_ && claimed_ < consumed_ + ahead);
                });
                if (stop_)
                    return;
                i = claimed_++;
            }
            Produced produced = produce(i);
            bool wake = false;
            {
                std::lock_guard lock(mutex_);
                ring_[static_cast<std::size_t>(i) % ring_.size()] = std::move(produced);
                if (mainWaiting_ && i == consumed_) {
                    mainWaiting_ = false;
                    wake = true;
                }
            }
            if (wake)
                QMetaObject::invokeMethod(this, handedOver([this] { pump(); }),
                                          Qt::QueuedConnection);
        }
    }

    Produced produce(int i) const {
        const double storyTime = static_cast<double>(i) / static_cast<double>(fps_);
        const StoryTimeline::Location at = timeline_.locate(storyTime);
        QImage image;
        if (at.index >= 0 && static_cast<std::size_t>(at.index) < timeline_.slides.size()) {
            const StoryCanvas canvas{timeline_.slides[static_cast<std::size_t>(at.index)],
                                     at.localTime, result_, names_};
            try {
                image = options_.renderer(canvas);
            } catch (...) {
                image = QImage(); // a renderer that throws drew nothing
            }
        }
        if (image.isNull())
            return failure("frame " + std::to_string(i) + " failed to render");
        if (!pool_)
            return failure("no pixel buffer pool");
        std::optional<platform::VideoFrame> frame = pool_->take();
        if (!frame)
            return failure("no pixel buffer");
        drawInto(image, *frame);
        return std::move(*frame);
    }

    const AnalysisResult result_;
    const StoryTimeline timeline_;
    const NameStyle names_;
    const QString path_;
    const int fps_;
    StoryExporter::Progress progress_;
    StoryExporter::Completion done_;
    StoryExporter::Options options_;
    int renderThreads_ = 1;

    std::optional<FileReplacement> output_;
    std::unique_ptr<platform::VideoWriter> writer_;
    platform::VideoFramePool* pool_ = nullptr;
    int frameCount_ = 0;
    int next_ = 0; // the next frame to append
    std::optional<platform::VideoFrame> pending_;
    bool ended_ = false;

    // Shared with the render workers.
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::vector<std::optional<Produced>> ring_; // frame i lives in slot i % size
    int claimed_ = 0;                           // the next frame a worker will draw
    int consumed_ = 0;                          // frames the main thread has taken out of the ring
    bool mainWaiting_ = false;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

} // namespace

platform::VideoTrackSettings StoryExporter::defaultTrackSettings() {
    platform::VideoTrackSettings s;
    // Measured with bench/story_export_bench on a shared 8-core machine: "veryfast" keeps the
    // High-profile tools (CABAC, 8×8 transforms, B-frames) and leaves cores for drawing; the
    // encoder's own thread count (about 12 here) costs some 90 MB more than 8 threads for a
    // few seconds less, and a shorter look-ahead saves little of either. Slower presets gain
    // little at 10 Mbit/s on slides that mostly stand still.
    s.preset = "veryfast";
    s.encoderThreads = 0;
    s.lookaheadFrames = -1;
    s.queueCapacity = 6;
    s.converterThreads = 2;
    return s;
}

QString StoryExporter::outputURL(std::optional<int64_t> year) {
    // No Desktop named at all: the home folder is the nearest place the user will look.
    const QDir folder(platform::desktopDirectory().value_or(QDir::homePath()));
    const QString yearText = year ? QString::number(*year) : QStringLiteral("all time");
    const QString base = QStringLiteral("Vesklar story ") + yearText;
    QString candidate = folder.filePath(base + QStringLiteral(".mp4"));
    for (int64_t n = 2; isTaken(candidate); ++n)
        candidate =
            folder.filePath(base + QLatin1Char(' ') + QString::number(n) + QStringLiteral(".mp4"));
    return candidate;
}

QImage StoryExporter::renderCanvas(const StoryCanvas& canvas) {
    platform::RenderOptions opaque;
    opaque.background = QColor(Qt::black);
    opaque.format = QImage::Format_RGB32;
    return platform::renderImage(canvas.body(), QSizeF(StoryCanvas::width, StoryCanvas::height),
                                 frameScale, opaque);
}

void StoryExporter::exportStory(const AnalysisResult& result, NameStyle names, const QString& path,
                                int fps, Progress progress, Completion done) {
    exportStory(result, names, path, fps, std::move(progress), std::move(done), Options{});
}

void StoryExporter::exportStory(const AnalysisResult& result, NameStyle names, const QString& path,
                                int fps, Progress progress, Completion done, Options options) {
    auto* job = new ExportJob(result, names, path, fps, std::move(progress), std::move(done),
                              std::move(options));
    // Owned by the application object: an export still running at exit is stopped with it.
    job->setParent(QCoreApplication::instance());
    QMetaObject::invokeMethod(
        job, [job] { job->start(); }, Qt::QueuedConnection);
}

} // namespace vesklar
