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

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace vesklar::testing {

namespace {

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
    s.exportStory();
    runQueued();
    EXPECT_TRUE(service->runs.empty());
    EXPECT_FALSE(s.storyExportProgress());
}

TEST_F(StoryExportTest, SuccessShowsTheFileNameRevealsItAndClearsLater) {
    AppState& s = stateWithResult();
    s.exportStory();
    EXPECT_EQ(s.storyExportProgress(), 0.0);
    s.exportStory(); // a second press while it runs
    runQueued();
    ASSERT_EQ(service->runs.size(), 1u);
    auto& run = service->runs[0];
    EXPECT_EQ(run.path, "/desk/Vesklar story all time.mp4");
    EXPECT_EQ(run.fps, 30);
    EXPECT_EQ(run.names, NameStyle::first);
    EXPECT_EQ(run.result.totalMessages, 42);
    EXPECT_EQ(service->askedYears, (std::vector<std::optional<int64_t>>{std::nullopt}));

    run.progress(0.5);
    EXPECT_EQ(s.storyExportProgress(), 0.5);
    run.done({});
    EXPECT_EQ(s.storyExportMessage(), "Saved Vesklar story all time.mp4 to your Desktop");
    EXPECT_FALSE(s.storyExportProgress());
    EXPECT_EQ(workspace.revealed, (std::vector<QString>{"/desk/Vesklar story all time.mp4"}));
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
    service->runs[0].done(failure("frame 0 failed to render"));
    EXPECT_EQ(s.storyExportMessage(), "Export failed: frame 0 failed to render");
    EXPECT_FALSE(s.storyExportProgress());
    EXPECT_TRUE(workspace.revealed.empty());
}

TEST_F(StoryExportTest, StoredNameStyleChoosesTheNames) {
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
        service->runs.back().done({});
    }
}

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
    EXPECT_TRUE(ends.empty());
    runQueued();
    ASSERT_EQ(service->runs.size(), 1u);
    EXPECT_EQ(service->runs[0].path, path.toStdString()) << "exactly the given path";
    EXPECT_EQ(service->runs[0].names, NameStyle::first);
    EXPECT_EQ(service->runs[0].fps, 30);
    EXPECT_TRUE(service->askedYears.empty()) << "the Desktop is not used";
    service->runs[0].done({});
    EXPECT_EQ(ends, std::vector<int>{0});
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
    EXPECT_EQ(readFile(path + ".error"), "error: could not start the video writer");
}

namespace {

// Every file in `dir`, hidden ones included.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

std::string listed(const QString& dir) {
    return filesIn(dir).join(' ').toStdString();
}

// Whether an export's temporary for `name` lies in `dir` with something written into it.
bool writingBeside(const QString& dir, const QString& name) {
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
        return std::abs(qRed(p) - accent.red()) <= 6 && std::abs(qGreen(p) - accent.green()) <= 6 &&
               std::abs(qBlue(p) - accent.blue()) <= 6;
    };
    int bottom = -1, top = -1, left = 0, right = 0;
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
    if (bottom < 0 || bottom - top < 10)
        return std::nullopt;
    return QPoint((left + right) / 2, (top + bottom) / 2);
}

} // namespace

TEST(StoryExportClosing, AltF4DuringACommandLineExportCancelsItAndEndsWithOne) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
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
    ASSERT_TRUE(waitFor([&] { return writingBeside(dir, "x.mp4"); }, 60000))
        << "the export never started writing: " << listed(dir);

    // A person's Alt+F4, which the window manager turns into its close request.
    ASSERT_TRUE(x11.xdotool({"windowactivate", "--sync", QString::number(window)}));
    ASSERT_TRUE(x11.xdotool({"key", "alt+F4"}));
    ASSERT_TRUE(app.waitForFinished(20000)) << "closing the window ends the program";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1) << "exit code 0 would say the video was written";
    EXPECT_EQ(readFile(path + ".error"), QByteArray("error: ") + StoryExporter::abandonedMessage);
    EXPECT_EQ(listed(dir), "x.mp4.error") << "no video, no timing, no temporary";
}

TEST(StoryExportClosing, ClosingDuringAPlayerExportLeavesNothingOnTheDesktop) {
    REQUIRE_TOOLS("Xvfb", "xdotool", "openbox");
    X11Session x11({.windowManager = true});
    ASSERT_TRUE(x11.start());
    TestHome home; // the cached report and no Messages database: no refresh runs beside
    ASSERT_TRUE(saveCache(sampleResult()));
    const QString desktop = home.qpath() + "/Desktop";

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
        return shot.isNull() ? -1 : shot.pixelColor(8, shot.height() - 8).lightness();
    };
    ASSERT_TRUE(waitFor([&] { return edge() > 200; }, 20000)) << "the report is not drawn";
    const auto storyShown = [&] {
        const int lightness = edge();
        return lightness >= 0 && lightness < 25;
    };
    for (int attempt = 0; attempt < 5 && !storyShown(); ++attempt) {
        ASSERT_TRUE(x11.xdotool({"key", "ctrl+p"}));
        waitFor(storyShown, 3000);
    }
    // "Save as video" under the stage.
    std::optional<QPoint> button;
    const bool shown =
        waitFor([&] { return storyShown() && (button = exportButtonIn(shot)).has_value(); }, 20000);
    if (!shot.isNull()) {
        EXPECT_TRUE(shot.save(testOutputPath("screens/x11-story-export.png")));
    }
    ASSERT_TRUE(shown) << "no story with its export button on screen";
    const QPoint at = x11.geometry(window).topLeft() + *button;
    ASSERT_TRUE(
        x11.xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    ASSERT_TRUE(
        waitFor([&] { return writingBeside(desktop, "Vesklar story all time.mp4"); }, 60000))
        << "the export never started writing: " << listed(desktop);

    x11.requestClose(window);
    ASSERT_TRUE(app.waitForFinished(20000)) << "closing the window ends the program";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(listed(desktop), "") << "no video and no temporary";
}

} // namespace vesklar::testing
