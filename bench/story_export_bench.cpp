// Exports the longest story (13 slides, 77.5 s, 2325 frames at 30 fps) and compares it with
// floors measured in the same run, each the same writer with the same tuning and no drawing on
// the clock:
//   - the writer alone on the export's own frames: every frame drawn beforehand, in batches,
//     with the clock stopped while a batch is drawn (its pictures move as the export's do, so
//     they cost the encoder what the export's cost);
//   - the writer alone on one still picture per slide, drawn beforehand (frames that barely
//     change, far cheaper to encode);
// and the drawing alone (every frame drawn and handed to a writer that keeps nothing). Prints
// wall time, processor time, peak and resident memory, and the ratios beside their goals.
//
//   story_export_bench [--preset P] [--threads N] [--lookahead N] [--lookahead-thread 0|1]
//                      [--queue N]
//                      [--render-threads N] [--rounds N] [--out FILE] [--drawing-only]
// With --rounds N the runs take turns N times and medians are compared; --drawing-only
// measures nothing but the drawing (for a profiler).
#include "platform/media/video_writer.hpp"
#include "platform/view/render.hpp"
#include "process_memory.hpp"
#include "ui/story/story_exporter.hpp"
#include "ui/story/story_timeline.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace vesklar;
using namespace vesklar::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int fps = 30;

// Peak resident memory since the last reset (Linux: VmHWM, reset through clear_refs).
double peakResidentMB() {
    return statusMB("VmHWM:");
}
double residentMB() {
    return statusMB("VmRSS:");
}

// Each run starts from what the process needs at rest: what an earlier run freed goes back
// first, so that it does not count towards the next one's peak.
void startFromRest() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    resetPeak();
}

double processorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double threadProcessorSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

PersonStat person(const char* name, int64_t total, int64_t streak, int64_t doubles) {
    PersonStat p;
    p.key = std::string("+1555") + std::to_string(total);
    p.name = name;
    p.isNamed = true;
    p.total = total;
    p.sent = total / 2;
    p.received = total - total / 2;
    p.first = "2024-01-03";
    p.last = "2024-12-28";
    p.activeDays = total / 20;
    p.longestStreakDays = streak;
    p.myMedianReplyMin = 4.5;
    p.theirMedianReplyMin = 7.25;
    p.doubleTexts = doubles;
    p.daysSinceLast = 9;
    return p;
}

// A full year that shows every slide.
AnalysisResult longestStory() {
    AnalysisResult r;
    r.year = 2024;
    r.availableYears = {2024, 2023, 2022};
    r.contactsNamed = true;
    r.sent = 18'342;
    r.received = 22'907;
    r.firstDate = "2024-01-01";
    r.lastDate = "2024-12-31";
    r.oneOnOneThreads = 64;
    r.groupThreads = 11;
    r.uniqueHandles = 97;
    const char* names[] = {"Maya Okafor", "Jonas Lindqvist", "Priya Raman", "Theo Martin",
                           "Aiko Tanaka", "Lucas Silva",     "Noor Haddad", "Ella Brooks"};
    for (int i = 0; i < 8; ++i)
        r.topPeople.push_back(person(names[i], 6'400 - i * 700, 41 - i * 4, 38 - i * 3));
    r.longestStreaks = {r.topPeople[1], r.topPeople[0], r.topPeople[3]};
    r.mostDoubleTexted = {r.topPeople[2], r.topPeople[4]};
    r.leftOnReadByYou = {r.topPeople[5], r.topPeople[6]};
    r.leftYouOnRead = {r.topPeople[7], r.topPeople[3]};
    r.fastestRepliers = {r.topPeople[0], r.topPeople[1]};
    r.slowestRepliers = {r.topPeople[6], r.topPeople[7]};
    r.overallMyMedianReplyMin = 6.5;
    r.overallTheirMedianReplyMin = 9.0;
    r.byHour = {120,  60,   30,   12,   8,    10,   90,   400,  900,  1100, 1300, 1500,
                1700, 1600, 1500, 1550, 1800, 2100, 2500, 2900, 3100, 2800, 1900, 600};
    r.byWeekday = {5200, 5600, 5900, 6100, 7400, 5800, 5200};
    for (int m = 1; m <= 12; ++m)
        r.byMonth.push_back(
            {"2024-" + std::string(m < 10 ? "0" : "") + std::to_string(m), 2'800 + m * 90});
    r.busiestDays = {{"2024-07-04", 612}, {"2024-12-24", 540}};
    r.nightMessages = 4'210;
    r.totalMessages = r.sent + r.received;
    r.emojiTop = {{"😂", 1'204}, {"❤️", 980}, {"🥹", 455}, {"🔥", 300}};
    r.wordsTop = {{"tonight", 340}, {"coffee", 290}};
    r.laugh = {{"haha", 2'100}, {"lol", 1'300}, {"lmao", 410}};
    r.avgSentLen = 38.2;
    r.medianSentLen = 27;
    r.longestSentChars = 1'890;
    r.tapbacksSent = {{"love", 400}, {"like", 310}};
    r.tapbacksReceived = {{"love", 380}, {"laugh", 290}};
    r.attachmentsSent = 812;
    r.attachmentsReceived = 1'044;
    return r;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMB = 0;
    double restMB = 0;  // resident before the run
    double afterMB = 0; // resident once it has ended
    std::string error;
};

struct Meter {
    Run run;
    Clock::time_point start;
    double cpu0 = 0;
    Meter() {
        startFromRest();
        run.restMB = residentMB();
        cpu0 = processorSeconds();
        start = Clock::now();
    }
    Run done() {
        run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.cpuSeconds = processorSeconds() - cpu0;
        run.peakMB = peakResidentMB();
        // What is left once the event loop has had its turn.
        QCoreApplication::processEvents();
        run.afterMB = residentMB();
        return run;
    }
};

Run exportOnce(const AnalysisResult& r, const std::string& path, StoryExporter::Options options) {
    Meter meter;
    QEventLoop loop;
    StoryExporter::exportStory(
        r, NameStyle::first, QString::fromStdString(path), fps, [](double) {},
        [&](Result<> exported) {
            if (!exported)
                meter.run.error = exported.error().message;
            loop.quit();
        },
        std::move(options));
    loop.exec();
    return meter.done();
}

// Takes every frame at once and keeps nothing: the export with its drawing and none of its
// encoding.
class SinkWriter final : public platform::VideoWriter {
public:
    Result<> addVideoTrack(const platform::VideoTrackSettings& s) override {
        pool_.emplace(s.width, s.height);
        return {};
    }
    Result<> startWriting() override {
        status_ = Status::writing;
        return {};
    }
    platform::VideoFramePool* framePool() override { return pool_ ? &*pool_ : nullptr; }
    bool isReadyForMoreData() const override { return status_ == Status::writing; }
    Result<> append(platform::VideoFrame, platform::PresentationTime) override { return {}; }
    void finishWriting() override { status_ = Status::completed; }
    Status status() const override { return status_; }
    Result<> outcome() const override { return {}; }

private:
    std::optional<platform::VideoFramePool> pool_;
    Status status_ = Status::created;
};

// The writer alone: `picture(i)` gives frame i, drawn beforehand. `prepare(from)` is called
// with the clock stopped before frame `from` is asked for, and gives the first frame it has not
// drawn; the processor time it reports spending is left out too.
Run writerAlone(const std::string& path, const platform::VideoTrackSettings& tuning, int frames,
                const std::function<const QImage&(int)>& picture,
                const std::function<int(int from, double& cpuSpent)>& prepare) {
    Meter meter;
    Run& run = meter.run;
    double offClock = 0, offClockCpu = 0;
    auto made = platform::VideoWriter::create(path);
    if (!made) {
        run.error = made.error().message;
        return run;
    }
    std::unique_ptr<platform::VideoWriter> writer = std::move(*made);
    platform::VideoTrackSettings track = tuning;
    track.width = 1080;
    track.height = 1920;
    track.fps = fps;
    track.averageBitRate = 10'000'000;
    Result<> started = writer->addVideoTrack(track);
    if (started)
        started = writer->startWriting();
    if (!started) {
        run.error = started.error().message;
        return run;
    }
    int drawnUpTo = 0;
    for (int i = 0; i < frames; ++i) {
        if (i == drawnUpTo) {
            const auto stopped = Clock::now();
            double cpu = 0;
            drawnUpTo = prepare(i, cpu);
            offClock += std::chrono::duration<double>(Clock::now() - stopped).count();
            offClockCpu += cpu;
        }
        const QImage& pic = picture(i);
        auto frame = writer->framePool()->take();
        if (!frame) {
            run.error = "no pixel buffer";
            return run;
        }
        for (int y = 0; y < 1920; ++y)
            std::memcpy(frame->bits() + static_cast<std::ptrdiff_t>(y) * frame->bytesPerRow(),
                        pic.constScanLine(y), 1080 * 4);
        while (!writer->isReadyForMoreData() &&
               writer->status() == platform::VideoWriter::Status::writing)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (Result<> appended = writer->append(std::move(*frame), {i, fps}); !appended) {
            run.error = appended.error().message;
            return run;
        }
    }
    writer->finishWriting();
    while (writer->status() == platform::VideoWriter::Status::finishing)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (writer->status() != platform::VideoWriter::Status::completed)
        run.error = writer->outcome() ? "not completed" : writer->outcome().error().message;
    writer.reset();
    Run done = meter.done();
    done.seconds -= offClock;
    done.cpuSeconds -= offClockCpu;
    return done;
}

StoryCanvas canvasAt(const StoryTimeline& timeline, const AnalysisResult& r, int i) {
    const StoryTimeline::Location at = timeline.locate(i / double(fps));
    return StoryCanvas{timeline.slides[static_cast<std::size_t>(at.index)], at.localTime, r,
                       NameStyle::first};
}

// The floor on one still picture per slide.
Run stillsFloor(const AnalysisResult& r, const std::string& path,
                const platform::VideoTrackSettings& tuning) {
    const StoryTimeline timeline(r);
    std::vector<QImage> pictures;
    for (const auto& slide : timeline.slides)
        pictures.push_back(StoryExporter::renderCanvas(
            StoryCanvas{slide, slide.duration / 2, r, NameStyle::first}));
    const int frames = static_cast<int>(timeline.totalDuration() * fps);
    return writerAlone(
        path, tuning, frames,
        [&](int i) -> const QImage& {
            return pictures[static_cast<std::size_t>(timeline.locate(i / double(fps)).index)];
        },
        [&](int, double&) { return frames; });
}

// The floor on the export's own frames, drawn a batch at a time on the shared pool (as the
// exporter draws them) while the clock is stopped.
Run ownFramesFloor(const AnalysisResult& r, const std::string& path,
                   const platform::VideoTrackSettings& tuning) {
    constexpr int batch = 90; // three seconds, some 750 MB of pictures
    const StoryTimeline timeline(r);
    const int frames = static_cast<int>(timeline.totalDuration() * fps);
    std::vector<QImage> pictures(batch);
    int first = 0;
    return writerAlone(
        path, tuning, frames,
        [&](int i) -> const QImage& { return pictures[static_cast<std::size_t>(i - first)]; },
        [&](int from, double& cpuSpent) {
            first = from;
            const int count = std::min(batch, frames - from);
            const int tasks = std::max(1, QThread::idealThreadCount());
            std::atomic<int> next{0};
            std::atomic<long long> cpuNs{0};
            QSemaphore done;
            for (int t = 0; t < tasks; ++t)
                QThreadPool::globalInstance()->start([&] {
                    const double cpu0 = threadProcessorSeconds();
                    for (int k = next++; k < count; k = next++)
                        pictures[static_cast<std::size_t>(k)] =
                            StoryExporter::renderCanvas(canvasAt(timeline, r, from + k));
                    platform::releaseDrawingCaches();
                    cpuNs += static_cast<long long>((threadProcessorSeconds() - cpu0) * 1e9);
                    done.release();
                });
            done.acquire(tasks);
            cpuSpent = double(cpuNs.load()) / 1e9;
            return from + count;
        });
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F> double medianBy(const std::vector<Run>& runs, F&& field) {
    std::vector<double> v;
    for (const Run& r : runs)
        v.push_back(field(r));
    return medianOf(std::move(v));
}

void print(const char* name, const std::vector<Run>& runs, int frames, bool memory = true) {
    const double w = medianBy(runs, [](const Run& r) { return r.seconds; });
    std::printf("  %-46s %6.2f s wall (%5.1f frames/s), %6.1f s processor", name, w, frames / w,
                medianBy(runs, [](const Run& r) { return r.cpuSeconds; }));
    if (memory)
        std::printf(", peak %4.0f MB (resident before %3.0f MB, after %3.0f MB)",
                    medianBy(runs, [](const Run& r) { return r.peakMB; }), runs.front().restMB,
                    medianBy(runs, [](const Run& r) { return r.afterMB; }));
    std::printf("\n");
}

// The median over rounds of a / b, each pair from one round.
double ratio(const std::vector<Run>& a, const std::vector<Run>& b, bool cpu = false) {
    std::vector<double> v;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        v.push_back(cpu ? a[i].cpuSeconds / b[i].cpuSeconds : a[i].seconds / b[i].seconds);
    return medianOf(std::move(v));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    StoryExporter::Options options;
    platform::VideoTrackSettings tuning = StoryExporter::defaultTrackSettings();
    std::string out = "story_export_bench.mp4";
    int rounds = 1;
    bool drawingOnly = false;
    for (int i = 1; i < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--drawing-only") {
            drawingOnly = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", key.c_str());
            return 2;
        }
        const char* value = argv[i + 1];
        if (key == "--preset")
            tuning.preset = value;
        else if (key == "--threads")
            tuning.encoderThreads = std::atoi(value);
        else if (key == "--lookahead")
            tuning.lookaheadFrames = std::atoi(value);
        else if (key == "--lookahead-thread")
            tuning.lookaheadThread = std::atoi(value) != 0;
        else if (key == "--queue")
            tuning.queueCapacity = std::atoi(value);
        else if (key == "--render-threads")
            options.renderThreads = std::atoi(value);
        else if (key == "--rounds")
            rounds = std::max(1, std::atoi(value));
        else if (key == "--out")
            out = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    options.track = tuning;

    const AnalysisResult r = longestStory();
    const StoryTimeline timeline(r);
    const double length = timeline.totalDuration();
    const int frames = static_cast<int>(length * fps);
    std::printf("story: %zu slides, %.1f s, %d frames; encoder preset %s, threads %d, "
                "look-ahead %d%s, queue %d, render threads %d; %u cores\n",
                timeline.slides.size(), length, frames, tuning.preset.c_str(),
                tuning.encoderThreads, tuning.lookaheadFrames,
                tuning.lookaheadThread ? " on its own thread" : "", tuning.queueCapacity,
                options.renderThreads > 0 ? options.renderThreads
                                          : StoryExporter::defaultRenderThreads(),
                std::thread::hardware_concurrency());

    StoryExporter::Options sink = options;
    sink.makeWriter = [](const std::string&) -> Result<std::unique_ptr<platform::VideoWriter>> {
        return std::make_unique<SinkWriter>();
    };
    if (drawingOnly) {
        print("the drawing alone", {exportOnce(r, out + ".sink", sink)}, frames);
        return 0;
    }

    std::vector<Run> exports, ownFloors, stillFloors, drawings;
    auto keep = [](std::vector<Run>& into, Run run, const char* what) {
        if (!run.error.empty()) {
            std::fprintf(stderr, "%s failed: %s\n", what, run.error.c_str());
            std::exit(1);
        }
        into.push_back(std::move(run));
    };
    for (int round = 0; round < rounds; ++round) {
        // Taking turns: a machine that gets busier or quieter affects each alike.
        keep(stillFloors, stillsFloor(r, out + ".stills.mp4", tuning), "floor on stills");
        keep(exports, exportOnce(r, out, options), "export");
        keep(ownFloors, ownFramesFloor(r, out + ".own.mp4", tuning), "floor on own frames");
    }
    keep(drawings, exportOnce(r, out + ".sink", sink), "drawing alone");

    std::printf("medians of %d round(s):\n", rounds);
    print("export", exports, frames);
    print("floor: the writer alone on the export's frames", ownFloors, frames, false);
    print("floor: the writer alone on a still per slide", stillFloors, frames);
    print("reference: the drawing alone", drawings, frames);
    const double own = ratio(exports, ownFloors), stills = ratio(exports, stillFloors);
    const double peak = medianBy(exports, [](const Run& e) { return e.peakMB; });
    std::printf("export / writer alone on its frames: %.2fx wall, %.2fx processor   goal at most "
                "1.25x   %s\n",
                own, ratio(exports, ownFloors, true), own <= 1.25 ? "met" : "MISSED");
    std::printf("export / writer alone on stills:     %.2fx wall, %.2fx processor\n", stills,
                ratio(exports, stillFloors, true));
    std::printf("export peak: %.0f MB   goal under 400 MB   %s\n", peak,
                peak < 400 ? "met" : "MISSED");
    std::printf("export / story length: %.2fx\n",
                medianBy(exports, [&](const Run& e) { return e.seconds / length; }));
    return 0;
}
