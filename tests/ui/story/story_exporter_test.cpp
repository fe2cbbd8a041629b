// The story exporter: what reaches the file, the progress it reports, how it gives the event
// loop back, every failure's message, and the Desktop file names it picks.
#include "fixtures/colour_compare.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/video_probe.hpp"
#include "ui/story/story_exporter.hpp"
#include "ui/story/story_timeline.hpp"
#include "ui/story/story_video_export.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesklar;

namespace fs = std::filesystem;

namespace {

void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_story";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // lives for the whole test run
}

fs::path outputDir() {
    fs::path dir = fs::path(VESKLAR_TEST_OUTPUT_DIR) / "story";
    fs::create_directories(dir);
    return dir;
}

// A real year with everything the optional slides need taken out: five slides, 30 s.
AnalysisResult shortestStoryResult() {
    return vesklar::testing::withFewestSlides(vesklar::testing::yearResult());
}

// All conditions of the slide list met: thirteen slides, 77.5 s.
AnalysisResult longestStoryResult() {
    AnalysisResult r;
    r.year = 2024;
    PersonStat p;
    p.name = "Sam";
    p.isNamed = true;
    p.total = 10;
    p.longestStreakDays = 9;
    p.doubleTexts = 12;
    r.topPeople = {p, p, p};
    r.longestStreaks = {p};
    r.mostDoubleTexted = {p};
    r.leftOnReadByYou = {p};
    r.overallMyMedianReplyMin = 3;
    r.emojiTop = {{"a", 3}, {"b", 2}, {"c", 1}};
    r.laugh = {{"haha", 3}, {"lol", 1}};
    return r;
}

// Each frame gets its own colour from its index, so order and slide mapping show after decoding.
vesklar::testing::Rgb frameColour(int index) {
    return {40 + (index % 5) * 40, 40 + (index / 5 % 5) * 40, 40 + (index / 25 % 5) * 40};
}

// The frame index a canvas was built for, from its slide's start and the local time.
int frameIndex(const std::vector<StorySlide>& slides, const StoryCanvas& canvas, int fps) {
    double start = 0;
    for (const auto& s : slides) {
        if (s.kind == canvas.slide.kind)
            break;
        start += s.duration;
    }
    return static_cast<int>(std::lround((start + canvas.t) * fps));
}

StoryExporter::FrameRenderer colourRenderer(const AnalysisResult& r, int fps) {
    return [slides = StoryTimeline(r).slides, fps](const StoryCanvas& canvas) {
        const auto c = frameColour(frameIndex(slides, canvas, fps));
        QImage image(1080, 1920, QImage::Format_RGB32);
        image.fill(QColor(c.r, c.g, c.b));
        return image;
    };
}

struct Outcome {
    std::vector<double> progress;
    std::optional<Error> error;
    int doneCalls = 0;
    bool yieldedAfterEveryProgress = true;
};

Outcome runExport(const AnalysisResult& r, const fs::path& path, int fps,
                  StoryExporter::Options options) {
    ensureApplication();
    Outcome out;
    QEventLoop loop;
    QObject guard;
    auto markerPending = std::make_shared<bool>(false);
    StoryExporter::exportStory(
        r, NameStyle::first, QString::fromStdString(path.string()), fps,
        [&out, markerPending, &guard](double f) {
            // A call queued at one report must run before the next report: the export went
            // back to the event loop in between.
            if (*markerPending)
                out.yieldedAfterEveryProgress = false;
            *markerPending = true;
            QMetaObject::invokeMethod(
                &guard, [markerPending] { *markerPending = false; }, Qt::QueuedConnection);
            out.progress.push_back(f);
        },
        [&out, &loop](Result<> exported) {
            ++out.doneCalls;
            if (!exported)
                out.error = std::move(exported.error());
            loop.quit();
        },
        std::move(options));
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    watchdog.start(900'000); // a hang guard only: sanitizer builds draw and encode slowly
    EXPECT_EQ(loop.exec(), 0) << "the export never finished";
    // Anything still queued (a second completion would be a fault) gets its chance to run.
    QCoreApplication::processEvents();
    return out;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The regular files in `dir` other than those the test made: what an export left behind.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !entry.is_symlink() && name != "target.txt" &&
            name != "link.mp4" && name != "replaced.mp4")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<double> expectedProgress(int frames) {
    std::vector<double> v;
    for (int i = 0; i < frames; i += 3)
        v.push_back(static_cast<double>(i) / frames);
    v.push_back(1.0);
    return v;
}

// A writer whose every step can be made to fail, recording what it was given.
struct FakeWriterScript {
    bool failAdd = false;
    std::optional<std::string> startError; // fails to start with this message
    bool noPool = false;
    bool emptyPool = false;
    int failAppendAt = -1;
    std::string appendError = "encoder exploded";
    int notReadyPolls = 0; // per frame, before it becomes ready
    int failWhileWaitingAt = -1;
    std::optional<std::string> finishError;
    std::vector<int64_t> keep; // frames whose pictures are kept
    // What happened
    std::vector<int64_t> appended;
    std::map<int64_t, QImage> kept;
    int readinessPolls = 0;
    bool finished = false;
};

class FakeWriter final : public platform::VideoWriter {
public:
    explicit FakeWriter(FakeWriterScript& s) : s_(s), pool_(1080, 1920), empty_(0, 0) {}
    Result<> addVideoTrack(const platform::VideoTrackSettings& t) override {
        EXPECT_EQ(t.width, 1080);
        EXPECT_EQ(t.height, 1920);
        EXPECT_EQ(t.averageBitRate, 10'000'000);
        if (s_.failAdd)
            return failure("no such encoder");
        return {};
    }
    Result<> startWriting() override {
        if (s_.startError) {
            error_ = s_.startError;
            return failure(*s_.startError);
        }
        started_ = true;
        return {};
    }
    platform::VideoFramePool* framePool() override {
        if (!started_ || s_.noPool)
            return nullptr;
        return s_.emptyPool ? &empty_ : &pool_;
    }
    bool isReadyForMoreData() const override {
        ++s_.readinessPolls;
        if (failed_)
            return false;
        if (static_cast<int>(s_.appended.size()) == s_.failWhileWaitingAt) {
            failed_ = true;
            error_ = "the disk went away";
            return false;
        }
        if (waited_ < s_.notReadyPolls) {
            ++waited_;
            return false;
        }
        return true;
    }
    Result<> append(platform::VideoFrame frame, platform::PresentationTime t) override {
        waited_ = 0;
        if (std::find(s_.keep.begin(), s_.keep.end(), t.value) != s_.keep.end())
            s_.kept[t.value] = QImage(frame.bits(), frame.width(), frame.height(),
                                      frame.bytesPerRow(), QImage::Format_RGB32)
                                   .copy();
        if (t.value == s_.failAppendAt) {
            error_ = s_.appendError;
            failed_ = true;
            return failure(s_.appendError);
        }
        s_.appended.push_back(t.value);
        return {};
    }
    void finishWriting() override { s_.finished = true; }
    Status status() const override {
        if (failed_)
            return Status::failed;
        if (s_.finished)
            return s_.finishError ? Status::failed : Status::completed;
        return Status::writing;
    }
    Result<> outcome() const override {
        const std::optional<std::string> e =
            s_.finished && s_.finishError ? s_.finishError : error_;
        if (e)
            return failure(*e);
        return {};
    }

private:
    FakeWriterScript& s_;
    platform::VideoFramePool pool_;
    platform::VideoFramePool empty_;
    bool started_ = false;
    mutable bool failed_ = false;
    mutable int waited_ = 0;
    mutable std::optional<std::string> error_;
};

StoryExporter::Options fakeOptions(FakeWriterScript& script, const AnalysisResult& r, int fps,
                                   std::optional<std::string> createError = std::nullopt) {
    StoryExporter::Options o;
    o.renderer = colourRenderer(r, fps);
    o.makeWriter = [&script, createError](
                       const std::string&) -> Result<std::unique_ptr<platform::VideoWriter>> {
        if (createError)
            return failure(*createError);
        return std::make_unique<FakeWriter>(script);
    };
    return o;
}

} // namespace

// The program's own drawing and the real encoder, at a third of the program's frame rate: what
// is checked is the file's form and its pictures, not the count of frames (the fake writer's
// tests count those at 30 per second).
TEST(StoryExporter, ShortestStoryReadsBackAsHighProfilePortraitVideo) {
    const AnalysisResult r = shortestStoryResult();
    const StoryTimeline timeline(r);
    ASSERT_EQ(timeline.slides.size(), 5u);
    const fs::path path = outputDir() / "shortest_story.mp4";
    constexpr int fps = 10;
    // Straight into the encoder's frames; a few frames are also drawn as pictures to look at
    // and to compare with what comes back out of the file.
    const std::vector<int> kept = {25, 100, 187, 233, 287};
    std::map<int, QImage> pictures;
    for (int i : kept) {
        const auto at = timeline.locate(double(i) / fps);
        pictures[i] = StoryExporter::renderCanvas(
            StoryCanvas{timeline.slides[static_cast<std::size_t>(at.index)], at.localTime, r,
                        NameStyle::first});
    }
    StoryExporter::Options options;
    const Outcome out = runExport(r, path, fps, options);
    ASSERT_FALSE(out.error) << out.error->message;
    EXPECT_EQ(out.doneCalls, 1);
    EXPECT_EQ(out.progress, expectedProgress(300));
    EXPECT_EQ(out.progress.size(), 101u);
    EXPECT_TRUE(out.yieldedAfterEveryProgress);

    const auto p = vesklar::testing::probeVideo(path.string(), true);
    EXPECT_TRUE(vesklar::testing::isPortraitH264(p, fps, 300));
    ASSERT_EQ(p.centrePixels.size(), 300u);
    ASSERT_EQ(pictures.size(), kept.size());
    for (const auto& [i, picture] : pictures) {
        EXPECT_EQ(picture.size(), QSize(1080, 1920));
        picture.save(QString::fromStdString(
            (outputDir() / ("export_frame_" + std::to_string(i) + ".png")).string()));
        const QColor drawn = picture.pixelColor(540, 960);
        const auto& got = p.centrePixels[static_cast<std::size_t>(i)];
        EXPECT_NEAR(got.r, drawn.red(), 24) << "frame " << i;
        EXPECT_NEAR(got.g, drawn.green(), 24) << "frame " << i;
        EXPECT_NEAR(got.b, drawn.blue(), 24) << "frame " << i;
    }
}

TEST(StoryExporter, DrawsEachFrameAsTheCanvasPictureStraightIntoTheEncoderMemory) {
    const AnalysisResult r = longestStoryResult();
    const StoryTimeline timeline(r);
    FakeWriterScript script;
    // Fade-in, a count-up, a still moment, a fade-out, the confetti.
    script.keep = {3, 140, 600, 1180, 2300};
    StoryExporter::Options options = fakeOptions(script, r, 30);
    options.renderer = nullptr;
    const Outcome out = runExport(r, outputDir() / "fake.mp4", 30, options);
    ASSERT_FALSE(out.error) << out.error->message;
    ASSERT_EQ(script.kept.size(), script.keep.size());
    for (const auto& [i, got] : script.kept) {
        const auto at = timeline.locate(i / 30.0);
        const QImage want = StoryExporter::renderCanvas(
            StoryCanvas{timeline.slides[static_cast<std::size_t>(at.index)], at.localTime, r,
                        NameStyle::first});
        ASSERT_EQ(got.size(), want.size());
        // Leaves drawn from a cached image may differ from drawing them by one level.
        EXPECT_LE(vesklar::testing::worstChannel(got, want), 1) << "frame " << i;
    }
}

// Two frames a second are frames enough for the render workers to finish out of order.
TEST(StoryExporter, FramesReachTheFileInOrder) {
    const AnalysisResult r;
    const fs::path path = outputDir() / "frame_order.mp4";
    StoryExporter::Options options;
    options.renderer = colourRenderer(r, 2);
    const Outcome out = runExport(r, path, 2, options);
    ASSERT_FALSE(out.error) << out.error->message;
    const auto p = vesklar::testing::probeVideo(path.string(), true);
    ASSERT_EQ(p.centrePixels.size(), 60u);
    int wrong = 0;
    for (int i = 0; i < 60; ++i) {
        const auto want = frameColour(i);
        const auto& got = p.centrePixels[static_cast<std::size_t>(i)];
        if (vesklar::testing::channelDistance(QColor(got.r, got.g, got.b),
                                              QColor(want.r, want.g, want.b)) > 10)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "frames out of order or drawn at the wrong story time";
}

TEST(StoryExporter, FrameOnASlideBoundaryShowsTheNextSlideAtZero) {
    const AnalysisResult r;
    std::mutex m;
    std::vector<std::pair<StorySlide::Kind, double>> drawn;
    StoryExporter::Options options;
    FakeWriterScript script;
    options = fakeOptions(script, r, 30);
    options.renderer = [&](const StoryCanvas& c) {
        {
            std::lock_guard lock(m);
            drawn.emplace_back(c.slide.kind, c.t);
        }
        EXPECT_EQ(c.pad, 44);
        EXPECT_EQ(c.names, NameStyle::first);
        QImage image(1080, 1920, QImage::Format_RGB32);
        image.fill(Qt::black);
        return image;
    };
    const Outcome out = runExport(r, outputDir() / "unused.mp4", 30, options);
    ASSERT_FALSE(out.error);
    ASSERT_EQ(drawn.size(), 900u);
    std::sort(drawn.begin(), drawn.end());
    // Frame 135 is 4.5 s: the totals slide at local time 0; intro's last frame is 134.
    EXPECT_TRUE(
        std::binary_search(drawn.begin(), drawn.end(), std::pair{StorySlide::Kind::totals, 0.0}));
    const auto lastIntro = std::prev(
        std::upper_bound(drawn.begin(), drawn.end(), std::pair{StorySlide::Kind::intro, 1e9}));
    EXPECT_NEAR(lastIntro->second, 134.0 / 30, 1e-9);
    EXPECT_EQ(script.appended.size(), 900u);
    for (std::size_t i = 0; i < script.appended.size(); ++i)
        ASSERT_EQ(script.appended[i], static_cast<int64_t>(i));
}

TEST(StoryExporter, LongestStoryHasTwentyThreeHundredTwentyFiveFrames) {
    const AnalysisResult r = longestStoryResult();
    ASSERT_EQ(StoryTimeline(r).slides.size(), 13u);
    FakeWriterScript script;
    const Outcome out = runExport(r, outputDir() / "fake.mp4", 30, fakeOptions(script, r, 30));
    ASSERT_FALSE(out.error) << out.error->message;
    EXPECT_EQ(out.progress, expectedProgress(2325));
    ASSERT_EQ(script.appended.size(), 2325u);
    EXPECT_EQ(script.appended.back(), 2324);
}

TEST(StoryExporter, ReplacesAFileAndRefusesWhatIsNotOne) {
    const AnalysisResult r;
    const fs::path dir = outputDir() / "destinations";
    fs::remove_all(dir);
    fs::create_directories(dir);
    StoryExporter::Options options;
    options.renderer = colourRenderer(r, 1);

    const fs::path file = dir / "replaced.mp4";
    writeText(file, "an older video");
    const Outcome out = runExport(r, file, 1, options);
    ASSERT_FALSE(out.error) << out.error->message;
    const auto p = vesklar::testing::probeVideo(file.string());
    EXPECT_TRUE(vesklar::testing::isPortraitH264(p, 1, 30));

    // A link is followed: the file it names is replaced, and the link points at the video.
    writeText(dir / "target.txt", "an older video");
    fs::create_symlink(dir / "target.txt", dir / "link.mp4");
    const Outcome linked = runExport(r, dir / "link.mp4", 1, options);
    ASSERT_FALSE(linked.error) << linked.error->message;
    EXPECT_TRUE(fs::is_symlink(dir / "link.mp4"));
    EXPECT_TRUE(vesklar::testing::isPortraitH264(
        vesklar::testing::probeVideo((dir / "target.txt").string()), 1, 30));

    // Neither written to nor removed: a pipe, a folder.
    ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0644), 0);
    fs::create_directories(dir / "folder.mp4");
    for (const char* name : {"pipe.mp4", "folder.mp4"}) {
        SCOPED_TRACE(name);
        const fs::path path = dir / name;
        const fs::file_type before = fs::symlink_status(path).type();
        const Outcome refused = runExport(r, path, 1, options);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->message, "not a regular file: " + path.string());
        EXPECT_TRUE(refused.progress.empty());
        EXPECT_EQ(fs::symlink_status(path).type(), before);
    }
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{}) << "no temporaries stay behind";
}

TEST(StoryExporter, RendererFailureNamesTheFrameAndStopsProgress) {
    const AnalysisResult r;
    const fs::path dir = outputDir() / "render_fails";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int failAt : {0, 7}) {
        const fs::path path = dir / ("render_fails_" + std::to_string(failAt) + ".mp4");
        if (failAt > 0)
            writeText(path, "an older video");
        StoryExporter::Options options;
        options.renderer = [failAt, slides = StoryTimeline(r).slides](const StoryCanvas& c) {
            if (frameIndex(slides, c, 1) == failAt)
                return QImage();
            QImage image(1080, 1920, QImage::Format_RGB32);
            image.fill(Qt::white);
            return image;
        };
        const Outcome out = runExport(r, path, 1, options);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->message, "frame " + std::to_string(failAt) + " failed to render");
        EXPECT_EQ(out.doneCalls, 1);
        // Reports stop with the failure: none for the failing frame or after it.
        std::vector<double> want;
        for (int i = 0; i < failAt; i += 3)
            want.push_back(i / 30.0);
        EXPECT_EQ(out.progress, want);
        // What was there stays; nothing half written is left beside it.
        if (failAt > 0)
            EXPECT_EQ(readText(path), "an older video");
        else
            EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{"render_fails_7.mp4"});
}

TEST(StoryExporter, WriterFailuresGiveTheirMessages) {
    const AnalysisResult r;
    struct Case {
        const char* name;
        std::function<void(FakeWriterScript&)> setUp;
        std::optional<std::string> createError;
        std::string message;
        std::size_t appended;
    };
    const std::vector<Case> cases = {
        {"create", [](auto&) {}, "Permission denied", "Permission denied", 0},
        {"add", [](auto& s) { s.failAdd = true; }, {}, "cannot add video input", 0},
        {"start", [](auto& s) { s.startError = "no space left"; }, {}, "no space left", 0},
        {"no pool", [](auto& s) { s.noPool = true; }, {}, "no pixel buffer pool", 0},
        {"no buffer", [](auto& s) { s.emptyPool = true; }, {}, "no pixel buffer", 0},
        {"append", [](auto& s) { s.failAppendAt = 4; }, {}, "encoder exploded", 4},
        {"fails while waiting",
         [](auto& s) { s.failWhileWaitingAt = 5; },
         {},
         "the disk went away",
         5},
        {"finish",
         [](auto& s) { s.finishError = "trailer not written"; },
         {},
         "trailer not written",
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWriterScript script;
        c.setUp(script);
        const Outcome out =
            runExport(r, outputDir() / "fake.mp4", 1, fakeOptions(script, r, 1, c.createError));
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->message, c.message);
        EXPECT_EQ(out.doneCalls, 1);
        EXPECT_EQ(script.appended.size(), c.appended);
        EXPECT_TRUE(out.progress.empty() || out.progress.back() < 1.0);
    }
}

TEST(StoryExporter, WaitsForABusyWriterWithoutBlockingTheEventLoop) {
    const AnalysisResult r;
    FakeWriterScript script;
    script.notReadyPolls = 2;
    int ticks = 0;
    QTimer ticker;
    ensureApplication();
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    const Outcome out = runExport(r, outputDir() / "fake.mp4", 1, fakeOptions(script, r, 1));
    ASSERT_FALSE(out.error) << out.error->message;
    EXPECT_EQ(out.progress, expectedProgress(30));
    EXPECT_EQ(script.appended.size(), 30u);
    EXPECT_GE(script.readinessPolls, 90);
    EXPECT_TRUE(script.finished);
    EXPECT_GT(ticks, 0);
}

TEST(StoryExporter, OutputURLNumbersFreeDesktopNames) {
    ensureApplication();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    const QString desktop = home.path() + "/Desktop";
    ASSERT_TRUE(QDir().mkpath(desktop));

    EXPECT_EQ(StoryExporter::outputURL(2024), desktop + "/Vesklar story 2024.mp4");
    EXPECT_EQ(StoryExporter::outputURL(std::nullopt), desktop + "/Vesklar story all time.mp4");
    QFile(desktop + "/Vesklar story 2024.mp4").open(QIODevice::WriteOnly);
    EXPECT_EQ(StoryExporter::outputURL(2024), desktop + "/Vesklar story 2024 2.mp4");
    QFile(desktop + "/Vesklar story 2024 2.mp4").open(QIODevice::WriteOnly);
    EXPECT_EQ(StoryExporter::outputURL(2024), desktop + "/Vesklar story 2024 3.mp4");
    // A dangling link is taken too: an export through it would land somewhere else.
    QFile::link(desktop + "/gone", desktop + "/Vesklar story 2024 3.mp4");
    EXPECT_EQ(StoryExporter::outputURL(2024), desktop + "/Vesklar story 2024 4.mp4");
    // Nothing is created by asking.
    EXPECT_FALSE(QFile::exists(desktop + "/Vesklar story 2024 4.mp4"));
    EXPECT_EQ(StoryExporter::outputURL(12345), desktop + "/Vesklar story 12345.mp4");

    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(StoryVideoExport, RunsTheExporterAndPassesItsMessageOn) {
    ensureApplication();
    const AnalysisResult r;
    FakeWriterScript script;
    script.failAppendAt = 5;
    StoryVideoExport service(fakeOptions(script, r, 1));
    std::vector<double> progress;
    std::optional<Result<>> outcome;
    QEventLoop loop;
    service.run(
        r, NameStyle::full, (outputDir() / "fake.mp4").string(), 1,
        [&progress](double f) { progress.push_back(f); },
        [&](Result<> exported) {
            outcome = std::move(exported);
            loop.quit();
        });
    loop.exec();
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error().message, "encoder exploded");
    EXPECT_EQ(progress, (std::vector<double>{0.0, 0.1}));

    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    EXPECT_EQ(service.outputPath(std::nullopt),
              (home.path() + "/Desktop/Vesklar story all time.mp4").toStdString());
    qputenv("HOME", oldHome);
}

TEST(StoryExporter, AbandonedExportsStopAtOnceAndLeaveOnlyWhatWasThere) {
    // Three exports end with the program: one writing over an older video, one writing a new
    // file, and one not yet started. The first one's completion abandons again, as the
    // command line's does when it ends the process.
    ensureApplication();
    const AnalysisResult r = shortestStoryResult();
    const fs::path dir = outputDir() / "abandoned";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path older = dir / "older.mp4";
    writeText(older, "an older video");
    std::atomic<int> drawn = 0;
    StoryExporter::Options options;
    options.renderer = [&drawn, inner = colourRenderer(r, 30)](const StoryCanvas& c) {
        ++drawn;
        return inner(c);
    };

    std::map<std::string, std::vector<std::string>> outcomes;
    int progressCalls = 0;
    double reached = 0;
    const auto exportTo = [&](const fs::path& path, bool abandonAgain) {
        StoryExporter::exportStory(
            r, NameStyle::first, QString::fromStdString(path.string()), 30,
            [&](double f) {
                ++progressCalls;
                reached = std::max(reached, f);
            },
            [&outcomes, name = path.filename().string(), abandonAgain](Result<> exported) {
                outcomes[name].push_back(exported ? "done" : exported.error().message);
                if (abandonAgain)
                    StoryExporter::abandonAll();
            },
            options);
    };
    exportTo(older, true);
    exportTo(dir / "new.mp4", false);

    // Both are well under way, each with its video half written beside its path.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (reached >= 0.1 && leftovers(dir).size() == 3)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(120'000, &loop, [&loop] { loop.exit(1); });
    ASSERT_EQ(loop.exec(), 0) << "the exports did not get going";
    poll.stop();
    exportTo(dir / "unstarted.mp4", false);

    StoryExporter::abandonAll();
    const std::vector<std::string> abandoned = {StoryExporter::abandonedMessage};
    EXPECT_EQ(outcomes,
              (std::map<std::string, std::vector<std::string>>{
                  {"older.mp4", abandoned}, {"new.mp4", abandoned}, {"unstarted.mp4", abandoned}}));
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{"older.mp4"}) << "no temporary stays";
    EXPECT_EQ(readText(older), "an older video");

    // Nothing of them runs afterwards: no frame drawn, no report, no second completion.
    const int drawnThen = drawn;
    const int progressThen = progressCalls;
    QTimer::singleShot(300, &loop, [&loop] { loop.quit(); });
    loop.exec();
    EXPECT_EQ(drawn, drawnThen);
    EXPECT_EQ(progressCalls, progressThen);
    EXPECT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes["older.mp4"].size(), 1u);
    StoryExporter::abandonAll(); // with none left: nothing
    EXPECT_EQ(outcomes["new.mp4"].size(), 1u);
}

TEST(StoryExporter, AnExportStillRunningEndsWithTheApplicationObject) {
    // Qt waits for its shared pool, where the renderers draw, before it deletes what the
    // application owns; renderers waiting for the writer to take their frames must not hold
    // that up. Run in a process of its own, which destroys its application mid-export.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = outputDir() / "app_destroyed";
    EXPECT_EXIT(
        {
            ensureApplication();
            fs::remove_all(dir);
            fs::create_directories(dir);
            alarm(60); // a hang ends as a signal, not as a stuck suite
            const AnalysisResult r;
            FakeWriterScript script;
            script.notReadyPolls = 1000000; // the writer never takes a frame: the ring fills
            bool called = false;
            StoryExporter::exportStory(
                r, NameStyle::first, QString::fromStdString((dir / "story.mp4").string()), 30, {},
                [&called](Result<>) { called = true; }, fakeOptions(script, r, 30));
            QEventLoop loop;
            QTimer::singleShot(500, &loop, [&loop] { loop.quit(); });
            loop.exec();
            // The application object of this process, ended here; the process never returns.
            QCoreApplication::instance()->~QCoreApplication();
            std::_Exit(called ? 2 : leftovers(dir).empty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
