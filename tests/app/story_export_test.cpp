// Story export orchestration: from the window through AppState, and from the command line;
// and, with the built program under a real X server and window manager, what closing the
// window does to an export that is still running.
#include "app/story_export_command.hpp"
#include "app/x11_session.hpp"
#include "fixtures/app_state_harness.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_output.hpp"
#include "state/cache_file.hpp"
#include "ui/kit/palette.hpp"
#include "ui/story/story_exporter.hpp"
#include "ui/story/story_video_export.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace vesklar::testing {

namespace {

// Does no work. outputPath records the year it was asked for and answers "/desk/Vesklar story
// <year or all time>.mp4". run records its arguments and both callbacks, so a test can later drive
// progress and completion by hand.
class FakeExportService : public StoryExportService {
public:
    struct Run {
        AnalysisResult result;
        NameStyle names;
        std::string path;
        int fps;
        std::function<void(double)> progress;
        std::function<void(Result<>)> done;
    };

    std::string outputPath(std::optional<int64_t> year) override {
        askedYears.push_back(year);
        return "/desk/Vesklar story " + (year ? std::to_string(*year) : std::string("all time")) +
               ".mp4";
    }
    void run(AnalysisResult r, NameStyle names, std::string path, int fps,
             std::function<void(double)> progress, std::function<void(Result<>)> done) override {
        runs.push_back(
            {std::move(r), names, std::move(path), fps, std::move(progress), std::move(done)});
    }

    std::vector<std::optional<int64_t>> askedYears;
    std::vector<Run> runs;
};

} // namespace

class StoryExportTest : public AppStateTest {
protected:
    // Runs what the state queued for the main thread, without letting any timer fire.
    static void runQueued() { QCoreApplication::sendPostedEvents(); }

    // A state showing the cached sample report.
    AppState& stateWithResult() {
        // The state starts with the sample result cached, so it shows the report, and it gets the
        // fixture's shared service. EXPECT is used because this helper returns a reference.
        EXPECT_TRUE(saveCache(sampleResult()));
        AppState& s = makeState();
        s.start();
        s.setStoryExportService(service);
        return s;
    }
    std::shared_ptr<FakeExportService> service = std::make_shared<FakeExportService>();
};

TEST_F(StoryExportTest, WithoutAResultNothingHappens) {
    AppState& s = makeState();
    s.setStoryExportService(service);
    // With no result the press is ignored: no run is queued and no progress appears.
    s.exportStory();
    runQueued();
    EXPECT_TRUE(service->runs.empty());
    EXPECT_FALSE(s.storyExportProgress());
}

TEST_F(StoryExportTest, SuccessShowsTheFileNameRevealsItAndClearsLater) {
    AppState& s = stateWithResult();
    s.exportStory();
    // Progress becomes 0.0 at the press itself, before the queued work reaches the service.
    EXPECT_EQ(s.storyExportProgress(), 0.0);
    // While progress is set, a second press queues nothing more, so exactly one run is recorded.
    s.exportStory(); // a second press while it runs
    runQueued();
    ASSERT_EQ(service->runs.size(), 1u);
    auto& run = service->runs[0];
    EXPECT_EQ(run.path, "/desk/Vesklar story all time.mp4");
    // By default the run gets 30 fps and first names, the whole-history file name (year nullopt),
    // and the cached result's 42 messages.
    EXPECT_EQ(run.fps, 30);
    EXPECT_EQ(run.names, NameStyle::first);
    EXPECT_EQ(run.result.totalMessages, 42);
    EXPECT_EQ(service->askedYears, (std::vector<std::optional<int64_t>>{std::nullopt}));

    run.progress(0.5);
    EXPECT_EQ(s.storyExportProgress(), 0.5);
    // Success shows the file's name, clears progress and reveals the full path through the
    // workspace.
    run.done({});
    EXPECT_EQ(s.storyExportMessage(), "Saved Vesklar story all time.mp4 to your Desktop");
    EXPECT_FALSE(s.storyExportProgress());
    EXPECT_EQ(workspace.revealed, (std::vector<QString>{"/desk/Vesklar story all time.mp4"}));
    // The message disappears exactly one messageLifetime after completion: still there 1 ms
    // before, gone at the mark.
    advance(messageLifetime - std::chrono::milliseconds(1));
    EXPECT_TRUE(s.storyExportMessage());
    advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(s.storyExportMessage());
}

TEST_F(StoryExportTest, FailureShowsTheErrorAndRevealsNothing) {
    AppState& s = stateWithResult();
    s.exportStory();
    runQueued();
    ASSERT_EQ(service->runs.size(), 1u);
    // A failure becomes "Export failed: " plus the error text, and nothing is revealed.
    service->runs[0].done(failure("frame 0 failed to render"));
    EXPECT_EQ(s.storyExportMessage(), "Export failed: frame 0 failed to render");
    EXPECT_FALSE(s.storyExportProgress());
    EXPECT_TRUE(workspace.revealed.empty());
}

TEST_F(StoryExportTest, StoredNameStyleChoosesTheNames) {
    // Only an exact lowercase match picks a style; "Full" and the empty string fall back to first
    // names.
    const std::pair<const char*, NameStyle> cases[] = {{"full", NameStyle::full},
                                                       {"initials", NameStyle::initials},
                                                       {"first", NameStyle::first},
                                                       {"Full", NameStyle::first},
                                                       {"", NameStyle::first}};
    AppState& s = stateWithResult();
    for (const auto& [raw, names] : cases) {
        s.setNameStyleRaw(raw);
        s.exportStory();
        runQueued();
        ASSERT_FALSE(service->runs.empty());
        EXPECT_EQ(service->runs.back().names, names) << raw;
        // Each run is finished before the next press, since a press while one is in progress is
        // ignored.
        service->runs.back().done({});
    }
}

// The clearing timer started by the first success is not cancelled by the second export. At one
// lifetime after the first message it removes the failure message, which is only half a lifetime
// old.
TEST_F(StoryExportTest, FirstClearingAlsoRemovesASecondMessage) {
    AppState& s = stateWithResult();
    s.exportStory();
    runQueued();
    service->runs[0].done({}); // the first clearing is due one lifetime from now
    advance(messageLifetime / 2);
    s.exportStory();
    EXPECT_FALSE(s.storyExportMessage()) << "a new export clears the old message";
    runQueued();
    ASSERT_EQ(service->runs.size(), 2u);
    service->runs[1].done(failure("disk full"));
    EXPECT_EQ(s.storyExportMessage(), "Export failed: disk full");
    advance(messageLifetime / 2);
    EXPECT_EQ(s.storyExportMessage(), std::nullopt)
        << "the first export's clearing took the second's";
}

// This test uses a state of its own on the real clock with the default lifetime. Reading messages
// is off and the fixture's workspace receives reveals. The message must last between 5995 and 6150
// ms.
TEST_F(StoryExportTest, TheMessageLivesItsRealSixSeconds) {
    // The default lifetime, on the real clock: a coarse timer may end it 5 % early or late.
    ASSERT_TRUE(saveCache(sampleResult()));
    AppState::Environment env;
    env.canReadMessages = [] { return false; };
    env.workspace = &workspace;
    AppState s(env);
    s.start();
    s.setStoryExportService(service);
    s.exportStory();
    runQueued();
    ASSERT_EQ(service->runs.size(), 1u);
    service->runs[0].done({});
    ASSERT_TRUE(s.storyExportMessage());
    QElapsedTimer lived;
    lived.start();
    ASSERT_TRUE(waitFor([&] { return !s.storyExportMessage(); }, 9000));
    EXPECT_GE(lived.elapsed(), 5995);
    EXPECT_LE(lived.elapsed(), 6150);
}

TEST_F(StoryExportTest, CommandLineExportWritesTimingOrErrorAndEnds) {
    const QString path = home.qpath() + "/out story.mp4";
    std::vector<int> ends;
    auto endProcess = [&](int code) { ends.push_back(code); };

    // No cache: the error file at once, no exporter made.
    bool prepared = false;
    // Without a cache the factory is never called. The run ends with 1 at once and writes "no
    // cached report" to "<path>.error".
    exportStoryFromCommandLine(
        path.toStdString(),
        [&] {
            prepared = true;
            return service;
        },
        endProcess);
    EXPECT_EQ(ends, std::vector<int>{1});
    EXPECT_FALSE(prepared);
    EXPECT_EQ(readFile(path + ".error"), "no cached report");

    ASSERT_TRUE(saveCache(sampleResult()));
    ends.clear();
    exportStoryFromCommandLine(
        path.toStdString(), [&] { return service; }, endProcess);
    // With a cache nothing ends until the service reports completion.
    EXPECT_TRUE(ends.empty());
    runQueued();
    ASSERT_EQ(service->runs.size(), 1u);
    EXPECT_EQ(service->runs[0].path, path.toStdString()) << "exactly the given path";
    EXPECT_EQ(service->runs[0].names, NameStyle::first);
    EXPECT_EQ(service->runs[0].fps, 30);
    // The command line uses the given path as it is and never asks the service for an output path.
    EXPECT_TRUE(service->askedYears.empty()) << "the Desktop is not used";
    service->runs[0].done({});
    EXPECT_EQ(ends, std::vector<int>{0});
    // Success writes "<path>.time" as "elapsed" followed by seconds with one decimal and a
    // newline, then ends with 0.
    EXPECT_TRUE(QRegularExpression("^elapsed \\d+\\.\\ds\\n$")
                    .match(QString::fromUtf8(readFile(path + ".time")))
                    .hasMatch());

    ends.clear();
    exportStoryFromCommandLine(
        path.toStdString(), [&] { return service; }, endProcess);
    runQueued();
    ASSERT_EQ(service->runs.size(), 2u);
    service->runs[1].done(failure("could not start the video writer"));
    EXPECT_EQ(ends, std::vector<int>{1});
    // A failure writes "error: " plus the message to the error file and ends with 1.
    EXPECT_EQ(readFile(path + ".error"), "error: could not start the video writer");
}

namespace {

// What the code under test writes to standard error meanwhile.
class StandardErrorCapture {
public:
    // stderr is flushed, the real descriptor 2 is duplicated into `saved_`, and then 2 is pointed
    // at the temporary file. Everything written to standard error until restore() goes into that
    // file.
    StandardErrorCapture() {
        EXPECT_TRUE(file_.open());
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    // The capture is restored first, so stdio buffers are flushed into the file before it is read
    // from the start.
    QByteArray text() {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore() {
        // saved_ of -1 marks the capture as already restored, so text() and the destructor can
        // both call this.
        if (saved_ < 0)
            return;
        // The flush comes before dup2, so anything still buffered goes to the file rather than to
        // the restored stream.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

// Takes every frame at once and leaves a stand-in for the video when it finishes.
class InstantWriter final : public platform::VideoWriter {
public:
    // The file's exact contents, which a test can compare against what finishWriting left at each
    // path.
    static constexpr const char* video = "a finished video";
    // The frame pool is 1080×1920, the same size as flatFrame.
    explicit InstantWriter(std::string path) : path_(std::move(path)), pool_(1080, 1920) {}
    Result<> addVideoTrack(const platform::VideoTrackSettings&) override { return {}; }
    Result<> startWriting() override { return {}; }
    platform::VideoFramePool* framePool() override { return &pool_; }
    bool isReadyForMoreData() const override { return true; }
    Result<> append(platform::VideoFrame, platform::PresentationTime) override { return {}; }
    void finishWriting() override {
        writeFile(QString::fromStdString(path_), video);
        finished_ = true;
    }
    // Stays "writing" until finishWriting has run, then reports "completed".
    Status status() const override { return finished_ ? Status::completed : Status::writing; }
    Result<> outcome() const override { return {}; }

private:
    std::string path_;
    platform::VideoFramePool pool_;
    bool finished_ = false;
};

// A single flat 1080×1920 image given as every frame, so rendering takes no time.
QImage flatFrame() {
    QImage frame(1080, 1920, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    return frame;
}

// A story with the fewest slides.
AnalysisResult shortStoryResult() { return withFewestSlides(sampleResult()); }

} // namespace

TEST_F(StoryExportTest, CommandLineExportTellsItsProgressAndWhereTheStoryWent) {
    ASSERT_TRUE(saveCache(sampleResult()));
    const QString path = home.qpath() + "/out story.mp4";
    const int frames = StoryExporter::frameCount(sampleResult(), 30);
    ASSERT_GT(frames, 300);
    // One expected progress line. With 600 frames, for instance, 0.45 gives "Exporting story 45%
    // (frame 270 of 600)".
    const auto line = [&](int percent, double fraction) {
        return "Exporting story " + std::to_string(percent) + "% (frame " +
               std::to_string(std::llround(fraction * frames)) + " of " + std::to_string(frames) +
               ")\n";
    };
    std::vector<int> ends;
    StandardErrorCapture captured;
    exportStoryFromCommandLine(
        path.toStdString(), [&] { return service; }, [&](int code) { ends.push_back(code); });
    runQueued();
    ASSERT_EQ(service->runs.size(), 1u);
    // A line at the start and at each tenth of the way; what lies between waits its turn.
    for (const double f : {0.0, 0.03, 0.06, 0.1, 0.12, 0.45, 0.99})
        service->runs[0].progress(f);
    service->runs[0].done({});
    exportStoryFromCommandLine(
        path.toStdString(), [&] { return service; }, [&](int code) { ends.push_back(code); });
    runQueued();
    ASSERT_EQ(service->runs.size(), 2u);
    service->runs[1].done(failure("disk full"));
    // The capture is read after both runs: four progress lines, then the saved line, then the
    // second run's error.
    EXPECT_EQ(captured.text().toStdString(), line(0, 0.0) + line(10, 0.1) + line(45, 0.45) +
                                                 line(99, 0.99) + "Story saved to " +
                                                 path.toStdString() + "\n" + "error: disk full\n");
    EXPECT_EQ(ends, (std::vector<int>{0, 1}));
}

// Two exports that chose the same free name at their start, and a file a person saved under
// it meanwhile: each video takes the next name free when it is complete, nothing is replaced,
// and each message and reveal names the file it went to.
TEST_F(StoryExportTest, ExportsAtTheSameTimeEachKeepTheirVideo) {
    // The cache holds the shortest story and the real StoryVideoExport, so both states render and
    // write through the instant renderer and writer.
    cached = shortStoryResult();
    StoryExporter::Options instant;
    instant.renderer = [frame = flatFrame()](const StoryCanvas&) { return frame; };
    instant.makeWriter = [](const std::string& path) {
        return Result<std::unique_ptr<platform::VideoWriter>>(
            std::make_unique<InstantWriter>(path));
    };
    auto videos = std::make_shared<StoryVideoExport>(instant);
    AppState& first = makeState();
    AppState& second = makeState();
    for (AppState* s : {&first, &second}) {
        s->start();
        s->setStoryExportService(videos);
        s->exportStory();
    }
    // After the queued work both exports have chosen the plain name. The file written there
    // afterwards is a competing file that each export must step around.
    runQueued();
    const QString desktop = home.qpath() + "/Desktop";
    const QString plain = desktop + "/Vesklar story all time.mp4";
    ASSERT_FALSE(QFileInfo::exists(plain)) << "taken before the exports were";
    writeFile(plain, "a person's file");

    ASSERT_TRUE(waitFor(
        [&] { return !first.storyExportProgress() && !second.storyExportProgress(); }, 120000));
    EXPECT_EQ(readFile(plain), "a person's file");
    const std::set<std::string> messages = {first.storyExportMessage().value_or(""),
                                            second.storyExportMessage().value_or("")};
    EXPECT_EQ(messages,
              (std::set<std::string>{"Saved Vesklar story all time 2.mp4 to your Desktop",
                                     "Saved Vesklar story all time 3.mp4 to your Desktop"}));
    const std::set<QString> revealed(workspace.revealed.begin(), workspace.revealed.end());
    EXPECT_EQ(revealed, (std::set<QString>{desktop + "/Vesklar story all time 2.mp4",
                                           desktop + "/Vesklar story all time 3.mp4"}));
    for (const QString& video : revealed)
        EXPECT_EQ(readFile(video), InstantWriter::video) << video.toStdString();
    // Exactly three files remain, the person's and the two videos, so no hidden .part temporary is
    // left.
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary";
}

namespace {

// Every file in `dir`, hidden ones included.
QStringList filesIn(const QString& dir) {
    // Hidden and System include dot-prefixed temporaries, and sorting by name makes listed()
    // stable to compare.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

std::string listed(const QString& dir) {
    return filesIn(dir).join(' ').toStdString();
}

// Whether an export's temporary for `name` lies in `dir` with something written into it.
bool writingBeside(const QString& dir, const QString& name) {
    // A match looks like ".<name>.<anything>.part" with at least one byte. For "x.mp4",
    // ".x.mp4.abc.part" holding data counts, while an empty one does not.
    for (const QString& file : filesIn(dir))
        if (file.startsWith("." + name + ".") && file.endsWith(".part") &&
            QFileInfo(dir + "/" + file).size() > 0)
            return true;
    return false;
}

// The middle of the lowest patch of the accent colour in `shot`: the "Save as video" button
// under the story's stage.
std::optional<QPoint> exportButtonIn(const QImage& shot) {
    const QColor accent = Palette::accent;
    const auto isAccent = [&](QRgb p) {
        // A pixel counts as accent when each channel lies within 6 of Palette::accent.
        return std::abs(qRed(p) - accent.red()) <= 6 && std::abs(qGreen(p) - accent.green()) <= 6 &&
               std::abs(qBlue(p) - accent.blue()) <= 6;
    };
    int bottom = -1, top = -1, left = 0, right = 0;
    // Rows are scanned from the bottom up. The first row with 30 or more accent pixels fixes
    // `bottom` and the horizontal extent. Further such rows raise `top`, and the first row without
    // enough accent after that ends the band.
    for (int y = shot.height() - 1; y >= 0; --y) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x < shot.width(); ++x)
            if (isAccent(shot.pixel(x, y))) {
                first = first < 0 ? x : first;
                last = x;
                ++count;
            }
        if (count >= 30) {
            if (bottom < 0) {
                bottom = y;
                left = first;
                right = last;
            }
            top = y;
        } else if (bottom >= 0) {
            break;
        }
    }
    // The band needs bottom − top of at least 10. For example, rows 880 to 900 with the bottom row
    // spanning x 400 to 600 give (500, 890).
    if (bottom < 0 || bottom - top < 10)
        return std::nullopt;
    return QPoint((left + right) / 2, (top + bottom) / 2);
}

} // namespace

TEST(StoryExportClosing, AltF4DuringACommandLineExportCancelsItAndEndsWithOne) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    // This setup needs a window manager, since the test relies on it to turn Alt+F4 into a close
    // request.
    X11Session x11({.windowManager = true});
    ASSERT_TRUE(x11.start());
    TestHome home;
    ASSERT_TRUE(saveCache(sampleResult()));
    const QString dir = home.qpath() + "/videos";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/x.mp4";

    QProcess app;
    x11.startProgram(app, home, {"-exportStory", path});
    ASSERT_TRUE(app.waitForStarted(10000));
    const xcb_window_t window = x11.waitForWindow();
    ASSERT_NE(window, XCB_WINDOW_NONE);
    // The key is sent only once the temporary beside x.mp4 has bytes, so the export is truly
    // writing when the window closes.
    ASSERT_TRUE(waitFor([&] { return writingBeside(dir, "x.mp4"); }, 60000))
        << "the export never started writing: " << listed(dir);

    // A person's Alt+F4, which the window manager turns into its close request.
    ASSERT_TRUE(x11.xdotool({"windowactivate", "--sync", QString::number(window)}));
    ASSERT_TRUE(x11.xdotool({"key", "alt+F4"}));
    ASSERT_TRUE(app.waitForFinished(20000)) << "closing the window ends the program";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    // Closing during a command-line export must end with 1, write the abandoned message to
    // "<path>.error", and leave only that file in the folder.
    EXPECT_EQ(app.exitCode(), 1) << "exit code 0 would say the video was written";
    EXPECT_EQ(readFile(path + ".error"), QByteArray("error: ") + StoryExporter::abandonedMessage);
    EXPECT_EQ(listed(dir), "x.mp4.error") << "no video, no timing, no temporary";
}

namespace {

// The program in `home`, with the three termination signals at their defaults whatever the
// test runner was started with.
void startWithDefaultSignals(QProcess& app, const TestHome& home, const QStringList& arguments) {
    app.setProcessEnvironment(home.processEnvironment());
    app.setWorkingDirectory(home.qpath());
    // The modifier runs in the child before the program starts. It resets the three signals to
    // their defaults because an ignored disposition from the test runner would otherwise be
    // inherited.
    app.setChildProcessModifier([] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            ::signal(signal, SIG_DFL);
    });
    app.start(QStringLiteral(VESKLAR_BINARY_DIR "/vesklar"), arguments);
}

} // namespace

// Ctrl+C, SIGTERM and SIGHUP cancel a command-line export as closing the window does, and
// then end the program as the signal asks.
TEST(StoryExportSignals, ASignalCancelsACommandLineExportAndEndsTheProgramByIt) {
    TestHome home;
    ASSERT_TRUE(saveCache(sampleResult()));
    const QString dir = home.qpath() + "/videos";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/x.mp4";
    // An older video already sits at the target path. Every cancelled export must leave it exactly
    // as it was.
    writeFile(path, "the older video");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        QProcess app;
        startWithDefaultSignals(app, home, {"-exportStory", path});
        ASSERT_TRUE(app.waitForStarted(10000));
        // Sent once the video is under way: its temporary has frames and the progress shows.
        QByteArray err;
        ASSERT_TRUE(waitFor(
            [&] {
                // readAllStandardError drains what has arrived so far, so the text is accumulated
                // across polls.
                err += app.readAllStandardError();
                return writingBeside(dir, "x.mp4") &&
                       err.contains("Exporting story 0% (frame 0 of ");
            },
            60000))
            << "the export never got going: " << listed(dir) << "\n"
            << err.toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(app.processId()), signal), 0);
        ASSERT_TRUE(app.waitForFinished(20000));
        // A process killed by a signal counts as a crash, and QProcess then gives the signal's
        // number as exitCode.
        EXPECT_EQ(app.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        EXPECT_EQ(app.exitCode(), signal) << "the signal that ended it";
        EXPECT_EQ(readFile(path), "the older video");
        EXPECT_EQ(readFile(path + ".error"),
                  QByteArray("error: ") + StoryExporter::abandonedMessage);
        EXPECT_EQ(listed(dir), "x.mp4 x.mp4.error") << "no temporary";
        err += app.readAllStandardError();
        EXPECT_TRUE(err.endsWith(QByteArray("error: ") + StoryExporter::abandonedMessage + "\n"))
            << err.toStdString();
        // The error file is removed so the next signal's run starts from the same two-file folder.
        QFile::remove(path + ".error");
    }
}

// Closing the window, or SIGTERM as a session ends, during "Save as video": no video and no
// temporary on the Desktop; the signal still ends the program as a signal.
TEST(StoryExportClosing, EndingDuringAPlayerExportLeavesNothingOnTheDesktop) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    X11Session x11({.windowManager = true});
    ASSERT_TRUE(x11.start());
    TestHome home; // the cached report and no Messages database: no refresh runs beside
    ASSERT_TRUE(saveCache(sampleResult()));
    const QString desktop = home.qpath() + "/Desktop";

    // Each mode gets a fresh program. Closing must end normally with 0, while SIGTERM must end as
    // a crash with SIGTERM; both must leave the Desktop empty.
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "closed");
        QProcess app;
        x11.startProgram(app, home);
        ASSERT_TRUE(app.waitForStarted(10000));
        const xcb_window_t window = x11.waitForWindow();
        ASSERT_NE(window, XCB_WINDOW_NONE);
        ASSERT_TRUE(x11.xdotool({"windowactivate", "--sync", QString::number(window)}));

        // Ctrl+P lays the story over the report, which darkens the window's edges; a key sent
        // before the window takes input is lost, so it is sent again until the story shows.
        QImage shot;
        const auto edge = [&] {
            shot = x11.windowImage(window);
            // The lightness of a pixel 8 px in from the bottom-left corner, or -1 when no image
            // could be taken. It is above 200 while the report shows and below 25 once the story
            // darkens the edges.
            return shot.isNull() ? -1 : shot.pixelColor(8, shot.height() - 8).lightness();
        };
        ASSERT_TRUE(waitFor([&] { return edge() > 200; }, 20000)) << "the report is not drawn";
        const auto storyShown = [&] {
            const int lightness = edge();
            return lightness >= 0 && lightness < 25;
        };
        // Ctrl+P is sent up to five times, waiting up to 3 s after each press.
        for (int attempt = 0; attempt < 5 && !storyShown(); ++attempt) {
            ASSERT_TRUE(x11.xdotool({"key", "ctrl+p"}));
            waitFor(storyShown, 3000);
        }
        // "Save as video" under the stage.
        std::optional<QPoint> button;
        const bool shown = waitFor(
            [&] { return storyShown() && (button = exportButtonIn(shot)).has_value(); }, 20000);
        if (!shot.isNull()) {
            // The latest image is saved before the assertion, so it is kept even when no button
            // was found.
            EXPECT_TRUE(shot.save(testOutputPath("screens/x11-story-export.png")));
        }
        ASSERT_TRUE(shown) << "no story with its export button on screen";
        // exportButtonIn gives a point inside the window image; adding the window's top-left turns
        // it into a screen position for xdotool.
        const QPoint at = x11.geometry(window).topLeft() + *button;
        ASSERT_TRUE(x11.xdotool(
            {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
        ASSERT_TRUE(
            waitFor([&] { return writingBeside(desktop, "Vesklar story all time.mp4"); }, 60000))
            << "the export never started writing: " << listed(desktop);

        if (bySignal)
            app.terminate();
        else
            x11.requestClose(window);
        ASSERT_TRUE(app.waitForFinished(20000)) << "the program ends";
        EXPECT_EQ(app.exitStatus(), bySignal ? QProcess::CrashExit : QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), bySignal ? SIGTERM : 0);
        // An empty listing shows that neither the video nor its .part temporary survived either
        // way of ending.
        EXPECT_EQ(listed(desktop), "") << "no video and no temporary";
    }
}

} // namespace vesklar::testing
