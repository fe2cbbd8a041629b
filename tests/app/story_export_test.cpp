// Story export orchestration: from the window through AppState, and from the command line.
#include "app/story_export_command.hpp"
#include "fixtures/app_state_harness.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/sample_results.hpp"
#include "state/cache_file.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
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

} // namespace vesklar::testing
