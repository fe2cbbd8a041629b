// The story export: frames are drawn a few ahead by render tasks on Qt's shared thread pool, each
// straight into the memory the writer encodes from, and handed to the video writer strictly in
// order from the main thread, which is given back to the event loop every third frame, while the
// encoder's queue is full and while the next frame is still being drawn.
#include "ui/story/story_exporter.hpp"

#include "base/thread_handoff.hpp"
#include "platform/system/atomic_file.hpp"
#include "platform/system/places.hpp"
#include "platform/system/text_boundary.hpp"
#include "platform/view/render.hpp"
#include "ui/story/ordered_ring.hpp"
#include "ui/story/story_timeline.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <semaphore>
#include <utility>
#include <vector>

namespace vesklar {

namespace {

// Frames are the 540 x 960 canvas at two pixels a point: 1080 x 1920.
constexpr int frameScale = 2;
constexpr int frameWidth = int(StoryCanvas::width) * frameScale;
constexpr int frameHeight = int(StoryCanvas::height) * frameScale;
constexpr int64_t averageBitRate = 10'000'000;
// Real time on purpose, not the scheduler's: the poll waits for the encoder's own thread, which
// works in real time whatever clock a test runs the program on.
constexpr std::chrono::milliseconds encoderPoll{5};

int framesOf(const StoryTimeline& timeline, int fps) {
    const double count = std::trunc(timeline.totalDuration() * static_cast<double>(fps));
    return count > 0 && count < std::numeric_limits<int>::max() ? static_cast<int>(count) : 0;
}

QString storyBaseName(std::optional<int64_t> year) {
    return QStringLiteral("Vesklar story ") +
           (year ? QString::number(*year) : QStringLiteral("all time"));
}

// The n-th name tried in `folder`: the plain name first, then " 2", " 3", ….
QString numberedName(const QDir& folder, const QString& base, int64_t n) {
    return folder.filePath(n < 2 ? base + QStringLiteral(".mp4")
                                 : base + QLatin1Char(' ') + QString::number(n) +
                                       QStringLiteral(".mp4"));
}

// A candidate name is taken when anything is there, a dangling symbolic link included.
bool isTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The canvas at scale 2, opaque on black, into a picture of the frame's size.
void drawCanvas(const StoryCanvas& canvas, QImage& target) {
    target.fill(Qt::black);
    QPainter painter(&target);
    painter.scale(frameScale, frameScale);
    platform::renderInto(painter, canvas.body(), QSizeF(StoryCanvas::width, StoryCanvas::height),
                         frameScale);
}

// The frame's memory as a picture: in memory the pixels of RGB32 are blue, green, red and an
// opaque alpha, the writer's order.
QImage pictureOver(platform::VideoFrame& frame, QImage::Format format) {
    return QImage(frame.bits(), frame.width(), frame.height(), frame.bytesPerRow(), format);
}

// Copies (or, for another size or format, scales) a picture into the frame's memory.
void copyInto(const QImage& image, platform::VideoFrame& frame) {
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
    QImage target = pictureOver(frame, QImage::Format_ARGB32_Premultiplied);
    if (target.isNull())
        return; // no context: the frame goes out as the pool gave it
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, frame.width(), frame.height()), image);
}

// A drawn frame, or why there is none.
using Produced = Result<platform::VideoFrame>;

class ExportJob;

// Exports not yet ended, so that the program's end can abandon them; main thread only.
std::vector<ExportJob*>& runningJobs() {
    static std::vector<ExportJob*> jobs;
    return jobs;
}

void forget(ExportJob* job) {
    std::vector<ExportJob*>& jobs = runningJobs();
    jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
}

class ExportJob final : public QObject {
public:
    ExportJob(const AnalysisResult& result, NameStyle names, const QString& path, bool asNew,
              int fps, StoryExporter::Progress progress, StoryExporter::NewFileCompletion done,
              StoryExporter::Options options)
        : result_(result), timeline_(result_), names_(names), path_(path), asNew_(asNew), fps_(fps),
          progress_(std::move(progress)), done_(std::move(done)), options_(std::move(options)) {
        if (!options_.makeWriter)
            options_.makeWriter = &platform::VideoWriter::create;
        renderThreads_ = options_.renderThreads > 0 ? options_.renderThreads
                                                    : StoryExporter::defaultRenderThreads();
        runningJobs().push_back(this);
    }

    ~ExportJob() override {
        forget(this);
        release();
    }

    void start() {
        if (ended_)
            return;
        frameCount_ = framesOf(timeline_, fps_);

        // The video is encoded beside the path and takes its place only when it is complete;
        // what is at the path stays until then, and a path that is no file (a device, a pipe,
        // a folder) is refused. A link there is followed: the file it names is replaced. A new
        // name is claimed only then too, without replacing what may have come meanwhile.
        Result<platform::FileReplacement> output = asNew_
                                                       ? platform::FileReplacement::beginNew(path_)
                                                       : platform::FileReplacement::begin(path_);
        if (!output)
            return fail(std::move(output.error().message));
        output_.emplace(std::move(*output));

        auto made = options_.makeWriter(platform::nativePath(output_->temporaryPath()));
        if (!made)
            return fail(std::move(made.error().message));
        if (!*made)
            return fail("cannot create " + platform::nativePath(path_));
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

        // One frame ahead of each renderer, so that none waits for the writer to take one.
        ring_.emplace(renderThreads_ + 1, frameCount_);
        startRenderers();
        pump();
    }

    // Ends the export where it stands, without calling back: the renderers and the encoder stop
    // and the unfinished video goes. Gives the completion still owed.
    StoryExporter::NewFileCompletion abandon() {
        forget(this);
        release();
        return std::exchange(done_, nullptr);
    }

private:
    // Hands frames to the writer in order until it has to wait for something.
    void pump() {
        if (ended_)
            return;
        while (next_ < frameCount_) {
            if (!pending_) {
                std::optional<Produced> produced = ring_->take();
                if (!produced)
                    return; // the renderer that brings it calls pump() again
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
        stopRenderers();
        writer_->finishWriting();
        awaitFinish();
    }

    void awaitFinish() {
        using Status = platform::VideoWriter::Status;
        if (ended_)
            return;
        const Status status = writer_->status();
        if (status == Status::finishing || status == Status::writing) {
            QTimer::singleShot(encoderPoll, this, [this] { awaitFinish(); });
            return;
        }
        if (status != Status::completed)
            return fail(failureOf(writer_->outcome(), "cannot finish writing"));
        writer_.reset();
        Result<QString> placed = path_;
        if (asNew_) {
            const std::optional<int64_t> year = result_.year;
            placed = output_->commitAsNew(
                [year](const QString& taken) { return StoryExporter::nextOutputURL(taken, year); });
        } else if (Result<> replaced = output_->commit(); !replaced) {
            placed = failure(std::move(replaced.error()));
        }
        release();
        if (!placed)
            return complete(failure(std::move(placed.error())));
        if (progress_)
            progress_(1.0);
        complete(std::move(placed));
    }

    void fail(std::string message) {
        release();
        complete(failure(std::move(message)));
    }

    // Stops the renderers and drops the writer and the unfinished video (the path keeps what it
    // had); nothing runs for this export afterwards.
    void release() {
        ended_ = true;
        stopRenderers();
        pending_.reset();
        writer_.reset();
        output_.reset();
    }

    // A failed writer's own message, else `otherwise`.
    static std::string failureOf(const Result<>& outcome, std::string otherwise) {
        return outcome ? std::move(otherwise) : outcome.error().message;
    }

    void complete(Result<QString> exported) {
        forget(this);
        auto done = std::exchange(done_, nullptr);
        progress_ = nullptr;
        deleteLater();
        if (done)
            done(std::move(exported));
    }

    // Frames are drawn on threads of Qt's shared pool: Qt splits a large fill across that pool
    // unless it is painted on one of the pool's own threads, and with several frames drawn at
    // once the hand-offs cost several times the drawing. The pool grows by the renderers it
    // lends, so that painting on the main thread still finds its threads free.
    void startRenderers() {
        QThreadPool* shared = QThreadPool::globalInstance();
        shared->setMaxThreadCount(shared->maxThreadCount() + renderThreads_);
        renderersLent_ = renderThreads_;
        for (int t = 0; t < renderThreads_; ++t)
            shared->start(handedOver([this] {
                renderLoop();
                // The thread stays in the pool: what its painting kept goes now.
                platform::releaseDrawingCaches();
                renderersDone_.release();
            }));
    }

    void stopRenderers() {
        if (ring_)
            ring_->stop();
        if (renderersLent_ > 0) {
            for (int ended = 0; ended < renderersLent_; ++ended)
                renderersDone_.acquire();
            QThreadPool* shared = QThreadPool::globalInstance();
            shared->setMaxThreadCount(shared->maxThreadCount() - renderersLent_);
            renderersLent_ = 0;
        }
    }

    void renderLoop() {
        while (const std::optional<int> i = ring_->claim()) {
            if (ring_->put(*i, produce(*i)))
                QMetaObject::invokeMethod(this, handedOver([this] { pump(); }),
                                          Qt::QueuedConnection);
        }
    }

    Produced produce(int i) const {
        const double storyTime = static_cast<double>(i) / static_cast<double>(fps_);
        const StoryTimeline::Location at = timeline_.locate(storyTime);
        const auto notRendered = [i] {
            return failure("frame " + std::to_string(i) + " failed to render");
        };
        if (at.index < 0 || static_cast<std::size_t>(at.index) >= timeline_.slides.size())
            return notRendered();
        const StoryCanvas canvas{timeline_.slides[static_cast<std::size_t>(at.index)], at.localTime,
                                 result_, names_};
        // A renderer of the caller's draws a picture of its own, copied into the frame below;
        // the program's drawing goes straight into the frame's memory.
        QImage drawn;
        if (options_.renderer) {
            try {
                drawn = options_.renderer(canvas);
            } catch (...) {
                drawn = QImage(); // a renderer that throws drew nothing
            }
            if (drawn.isNull())
                return notRendered();
        }
        if (!pool_)
            return failure("no pixel buffer pool");
        std::optional<platform::VideoFrame> frame = pool_->take();
        if (!frame)
            return failure("no pixel buffer");
        if (!drawn.isNull()) {
            copyInto(drawn, *frame);
        } else {
            QImage target = pictureOver(*frame, QImage::Format_RGB32);
            if (target.size() != QSize(frameWidth, frameHeight))
                return notRendered();
            drawCanvas(canvas, target);
        }
        return std::move(*frame);
    }

    const AnalysisResult result_;
    const StoryTimeline timeline_;
    const NameStyle names_;
    const QString path_;
    const bool asNew_;
    const int fps_;
    StoryExporter::Progress progress_;
    StoryExporter::NewFileCompletion done_;
    StoryExporter::Options options_;
    int renderThreads_ = 1;

    std::optional<platform::FileReplacement> output_;
    std::unique_ptr<platform::VideoWriter> writer_;
    platform::VideoFramePool* pool_ = nullptr;
    int frameCount_ = 0;
    int next_ = 0; // the next frame to append
    std::optional<platform::VideoFrame> pending_;
    bool ended_ = false;

    // Shared with the renderers, which start after it is made and end before it goes.
    std::optional<OrderedRing<Produced>> ring_;
    // Not Qt's: the thread sanitizer sees what a renderer did before it ended as done before
    // the job goes on (its pool, writer and file go next).
    std::counting_semaphore<> renderersDone_{0};
    int renderersLent_ = 0; // renderers started on the shared pool and not yet ended
};

} // namespace

platform::VideoTrackSettings StoryExporter::defaultTrackSettings() {
    platform::VideoTrackSettings s;
    // "veryfast" keeps the High-profile tools (CABAC, 8x8 transforms, B-frames); slower presets
    // gain little at 10 Mbit/s on slides that mostly stand still. Every encoder thread and
    // every frame of look-ahead holds pictures of 3 to 11 MB: measured with
    // bench/story_export_bench, the encoder's own choice (12 threads on 8 cores, 10 frames of
    // look-ahead on a thread of its own) peaks above 600 MB for the whole export, and 4 threads
    // with 5 frames on the feeding thread at about 360 MB, for the same time on a machine
    // whose cores are busy and a short queue that keeps the encoder fed.
    s.preset = "veryfast";
    s.encoderThreads = 4;
    s.lookaheadFrames = 5;
    s.lookaheadThread = false;
    s.queueCapacity = 3;
    s.converterThreads = 2;
    return s;
}

int StoryExporter::defaultRenderThreads() {
    return std::clamp(QThread::idealThreadCount() / 4, 1, 4);
}

QString StoryExporter::outputURL(std::optional<int64_t> year) {
    // No Desktop named at all: the home folder is the nearest place the user will look.
    const QDir folder(platform::desktopDirectory().value_or(QDir::homePath()));
    const QString base = storyBaseName(year);
    QString candidate = numberedName(folder, base, 1);
    for (int64_t n = 2; isTaken(candidate); ++n)
        candidate = numberedName(folder, base, n);
    return candidate;
}

QString StoryExporter::nextOutputURL(const QString& taken, std::optional<int64_t> year) {
    const QFileInfo info(taken);
    const QString base = storyBaseName(year);
    const QString name = info.fileName();
    int64_t n = 1;
    // "BASE N.mp4" is the N-th; the plain name, or any other, counts as the first.
    const QString numbered = base + QLatin1Char(' ');
    if (name.startsWith(numbered) && name.endsWith(QStringLiteral(".mp4"))) {
        bool ok = false;
        const qlonglong at =
            name.mid(numbered.size(), name.size() - numbered.size() - 4).toLongLong(&ok);
        if (ok && at >= 2)
            n = at;
    }
    return numberedName(info.dir(), base, n + 1);
}

int StoryExporter::frameCount(const AnalysisResult& result, int fps) {
    return framesOf(StoryTimeline(result), fps);
}

QImage StoryExporter::renderCanvas(const StoryCanvas& canvas) {
    QImage image(frameWidth, frameHeight, QImage::Format_RGB32);
    if (!image.isNull())
        drawCanvas(canvas, image);
    return image;
}

namespace {

void startJob(ExportJob* job) {
    // Owned by the application object: an export still running at exit is stopped with it.
    QCoreApplication* app = QCoreApplication::instance();
    job->setParent(app);
    // The application waits for its shared pool, where the renderers wait for this job to take
    // their frames, before it deletes what it owns: the jobs must end before that wait.
    static QPointer<QCoreApplication> endsJobsFirst;
    if (endsJobsFirst != app) {
        endsJobsFirst = app;
        qAddPostRoutine([] {
            for (ExportJob* running : std::exchange(runningJobs(), {}))
                (void)running->abandon(); // nothing is left to tell
        });
    }
    QMetaObject::invokeMethod(
        job, [job] { job->start(); }, Qt::QueuedConnection);
}

} // namespace

void StoryExporter::exportStory(const AnalysisResult& result, NameStyle names, const QString& path,
                                int fps, Progress progress, Completion done) {
    exportStory(result, names, path, fps, std::move(progress), std::move(done), Options{});
}

void StoryExporter::exportStory(const AnalysisResult& result, NameStyle names, const QString& path,
                                int fps, Progress progress, Completion done, Options options) {
    NewFileCompletion replaced;
    if (done)
        replaced = [done = std::move(done)](Result<QString> savedAt) {
            done(savedAt ? Result<>() : Result<>(failure(std::move(savedAt.error()))));
        };
    startJob(new ExportJob(result, names, path, false, fps, std::move(progress),
                           std::move(replaced), std::move(options)));
}

void StoryExporter::exportStoryAsNew(const AnalysisResult& result, NameStyle names,
                                     const QString& path, int fps, Progress progress,
                                     NewFileCompletion done, Options options) {
    startJob(new ExportJob(result, names, path, true, fps, std::move(progress), std::move(done),
                           std::move(options)));
}

void StoryExporter::abandonAll() {
    // Every export is stopped before any is told: a completion may end the process.
    const std::vector<ExportJob*> jobs = std::exchange(runningJobs(), {});
    std::vector<NewFileCompletion> owed;
    for (ExportJob* job : jobs) {
        owed.push_back(job->abandon());
        job->deleteLater();
    }
    for (NewFileCompletion& done : owed)
        if (done)
            done(failure(abandonedMessage));
}

} // namespace vesklar
