// The application state: start, the analysis task and its publication, recompute, rerun,
// "Delete and rerun", overlapping analyses, preferences and change announcements.
#include "fixtures/app_state_harness.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/sample_results.hpp"
#include "platform/system/preferences.hpp"
#include "state/app_state.hpp"
#include "state/cache_file.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace vesklar::testing {

using Kind = AppState::Phase::Kind;

TEST(Phase, EqualWhenSameCaseAndSameFailureText) {
    using P = AppState::Phase;
    EXPECT_EQ(P(), P::permission());
    EXPECT_EQ(P::failed("unable to open database file"), P::failed("unable to open database file"));
    EXPECT_NE(P::failed("a"), P::failed("b"));
    EXPECT_NE(P::failed(""), P::permission());
    EXPECT_NE(P::analyzing(), P::report());
    EXPECT_EQ(P::report(), P::report());
}

TEST_F(AppStateTest, StartsWithItsInitialValues) {
    AppState& s = makeState();
    EXPECT_EQ(s.phase(), AppState::Phase::permission());
    EXPECT_EQ(s.progress(), (AnalysisProgress{AnalysisProgress::Stage::contacts, 0, ""}));
    EXPECT_FALSE(s.result());
    EXPECT_FALSE(s.year());
    EXPECT_FALSE(s.showSettings() || s.showPrivacy() || s.waitedTooLong() || s.isRefreshing() ||
                 s.showStory());
    EXPECT_FALSE(s.shareCard());
    EXPECT_FALSE(s.storyExportProgress());
    EXPECT_FALSE(s.storyExportMessage());
    EXPECT_EQ(s.nameStyleRaw(), "first");
    EXPECT_FALSE(s.excludeGroups());
    EXPECT_FALSE(s.store());
    EXPECT_FALSE(s.isPolling());
}

TEST_F(AppStateTest, PreferencesLiveInTheSettingsStoreAndAnnounceNothing) {
    AppState& s = makeState();
    s.setNameStyleRaw("initials");
    s.setExcludeGroups(true);
    EXPECT_EQ(changes, 0);
    QSettings stored("Vesklar", "Vesklar");
    EXPECT_EQ(stored.value("vesklar.nameStyle").toString(), "initials");
    EXPECT_EQ(stored.value("vesklar.excludeGroups").toBool(), true);
    // A second state reads the same store.
    EXPECT_EQ(makeState().nameStyleRaw(), "initials");

    // Damaged or foreign values read as the defaults (the name style's readers take any other
    // text as first names). Another writer's value is read once this process's own writes of
    // the key are saved.
    platform::Preferences::waitForWrites();
    const std::pair<QVariant, bool> flags[] = {
        {QVariant("maybe"), false}, {QVariant(""), false},
        {QVariant("TRUE"), true},   {QVariant(QStringList{"a", "b"}), false},
        {QVariant(7), false},       {QVariant("0"), false}};
    // The main thread sees another writer's change once the event loop has turned.
    int writes = 0;
    const auto written = [&](const char* key, const QVariant& value) {
        stored.setValue(key, value);
        stored.sync();
        const QVariant marker = QStringLiteral("written %1").arg(++writes);
        QSettings("Vesklar", "Vesklar").setValue("test.marker", marker);
        platform::Preferences prefs("Vesklar", "Vesklar");
        return waitFor([&] { return prefs.string("test.marker") == marker.toString(); }, 5000);
    };
    for (const auto& [value, expected] : flags) {
        ASSERT_TRUE(written("vesklar.excludeGroups", value));
        EXPECT_EQ(s.excludeGroups(), expected) << value.toString().toStdString();
    }
    ASSERT_TRUE(written("vesklar.nameStyle", QStringList{"x", "y"}));
    EXPECT_EQ(s.nameStyleRaw(), "first");
    ASSERT_TRUE(written("vesklar.nameStyle", "Fancy"));
    EXPECT_EQ(s.nameStyleRaw(), "Fancy");
}

TEST_F(AppStateTest, SettersAnnounceOnlyRealChanges) {
    AppState& s = makeState();
    s.setShowSettings(true);
    s.setShowSettings(true);
    s.setShowPrivacy(true);
    s.setShareCard(ShareCard::emoji);
    s.setShareCard(ShareCard::emoji);
    s.setShowStory(true);
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(s.showSettings() && s.showPrivacy() && s.showStory());
    EXPECT_EQ(s.shareCard(), ShareCard::emoji);
    s.setShareCard(std::nullopt);
    EXPECT_EQ(changes, 5);
}

TEST_F(AppStateTest, LaunchWithoutCacheOrAccessWaitsForPermission) {
    AppState& s = makeState();
    s.start();
    EXPECT_EQ(s.phase(), AppState::Phase::permission());
    EXPECT_TRUE(s.isPolling());
    EXPECT_EQ(loader.calls(), 0);
}

TEST_F(AppStateTest, LaunchWithoutCacheAnalysesPublishesCachesAndOpensTheStory) {
    home.writeMessages();
    readable = true;
    useRealLoader();
    AppState& s = makeState();
    s.start();
    EXPECT_EQ(s.phase(), AppState::Phase::analyzing());
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    ASSERT_TRUE(s.result());
    EXPECT_EQ(s.result()->totalMessages, 22);
    EXPECT_TRUE(s.store());
    EXPECT_TRUE(s.showStory());
    EXPECT_FALSE(s.isRefreshing());
    EXPECT_EQ(s.progress(), (AnalysisProgress{AnalysisProgress::Stage::report, 0.95, ""}));
    const auto cached = readCache();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->totalMessages, 22);
    EXPECT_FALSE(cached->year);

    // Every report of the loader reached the main thread, in order, then the 0.95 mark.
    std::vector<AnalysisProgress> expected;
    for (const AnalysisProgress& p : loader.reports()) {
        if (expected.empty() || !(expected.back() == p))
            expected.push_back(p);
    }
    expected.push_back({AnalysisProgress::Stage::report, 0.95, ""});
    EXPECT_FALSE(loader.reports().empty());
    EXPECT_EQ(progressSeen, expected);
    EXPECT_TRUE(progressOnMainThread);
}

TEST_F(AppStateTest, CachedReportWithoutAccessStaysWithoutPolling) {
    ASSERT_TRUE(saveCache(sampleResult()));
    AppState& s = makeState();
    s.start();
    EXPECT_EQ(s.phase(), AppState::Phase::report());
    ASSERT_TRUE(s.result());
    EXPECT_EQ(s.result()->totalMessages, 42);
    EXPECT_FALSE(s.isRefreshing());
    EXPECT_FALSE(s.isPolling());
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.calls(), 0);
    EXPECT_EQ(phasesSeen, (std::vector{Kind::permission, Kind::report}));
}

TEST_F(AppStateTest, CachedReportWithAccessRefreshesQuietlyWithoutStory) {
    home.writeMessages();
    ASSERT_TRUE(saveCache(sampleResult()));
    readable = true;
    AppState& s = makeState();
    s.start();
    EXPECT_EQ(s.phase(), AppState::Phase::report());
    EXPECT_TRUE(s.isRefreshing());
    ASSERT_TRUE(loader.waitForCalls(1));
    EXPECT_TRUE(loader.quiet(0));
    loader.release(0);
    ASSERT_TRUE(waitFor([&] { return !s.isRefreshing(); }));
    EXPECT_EQ(s.result()->totalMessages, 22);
    EXPECT_TRUE(s.store());
    EXPECT_FALSE(s.showStory());
    EXPECT_EQ(s.phase(), AppState::Phase::report());
    EXPECT_TRUE(loader.reports().empty());
    // No loader reports; only the task's own end-of-loading mark.
    EXPECT_EQ(progressSeen,
              (std::vector{AnalysisProgress{AnalysisProgress::Stage::report, 0.95, ""}}));
    EXPECT_EQ(std::count(phasesSeen.begin(), phasesSeen.end(), Kind::analyzing), 0);
    EXPECT_EQ(readCache()->totalMessages, 22);
}

TEST_F(AppStateTest, RefreshWhoseLoadFailsLeavesEverything) {
    ASSERT_TRUE(saveCache(sampleResult()));
    const QByteArray before = readFile(home.cacheFile());
    readable = true; // the probe says yes, but the load fails
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(loader.waitForCalls(1));
    loader.release(0, LoadOutcome::fail);
    ASSERT_TRUE(waitFor([&] { return !s.isRefreshing(); }));
    EXPECT_EQ(s.phase(), AppState::Phase::report());
    EXPECT_EQ(s.result()->totalMessages, 42);
    EXPECT_FALSE(s.store());
    EXPECT_EQ(readFile(home.cacheFile()), before);
}

TEST_F(AppStateTest, FailedAnalysisShowsTheDatabaseMessageAndTryAgainRecovers) {
    ASSERT_TRUE(saveCache(sampleResult()));
    AppState& s = makeState();
    s.start(); // cached report, no access
    readable = true;
    useRealLoader(); // no chat.db: opening fails
    s.rerun();
    EXPECT_EQ(s.phase(), AppState::Phase::analyzing());
    ASSERT_TRUE(waitFor([&] { return s.phase().kind() == Kind::failed; }));
    EXPECT_EQ(s.phase(), AppState::Phase::failed("unable to open database file"));
    EXPECT_EQ(s.result()->totalMessages, 42) << "the result keeps its value";

    home.writeMessages();
    s.rerun();
    EXPECT_EQ(s.phase(), AppState::Phase::analyzing());
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    EXPECT_EQ(s.result()->totalMessages, 22);
    EXPECT_TRUE(s.showStory());
}

// A load that fails midway (a damaged page, a full temporary folder): a full analysis shows
// the failure, a quiet refresh keeps the cached report; neither touches the cache file.
TEST_F(AppStateTest, ALoadThatFailsMidwayShowsTheFailureOrKeepsTheCachedReport) {
    ASSERT_TRUE(saveCache(sampleResult()));
    const QByteArray before = readFile(home.cacheFile());
    const auto damaged = [](AppState::Environment& env) {
        env.load = [](bool, const ProgressSink& progress,
                      std::stop_token) -> Result<std::shared_ptr<const MessageStore>> {
            progress(AnalysisProgress{AnalysisProgress::Stage::messages, 0.4, ""});
            return failure("database disk image is malformed");
        };
    };
    for (const bool refreshing : {false, true}) {
        SCOPED_TRACE(refreshing ? "refresh" : "full analysis");
        readable = refreshing;
        phasesSeen.clear();
        AppState& s = makeState(damaged);
        s.start(); // the cached report; with access, its quiet refresh
        if (!refreshing) {
            readable = true;
            s.rerun();
        }
        ASSERT_TRUE(drain());
        if (refreshing)
            EXPECT_EQ(s.phase(), AppState::Phase::report());
        else
            EXPECT_EQ(s.phase(), AppState::Phase::failed("database disk image is malformed"));
        EXPECT_EQ(std::count(phasesSeen.begin(), phasesSeen.end(), Kind::failed),
                  refreshing ? 0 : 1);
        EXPECT_FALSE(s.isRefreshing());
        ASSERT_TRUE(s.result());
        EXPECT_EQ(s.result()->totalMessages, 42);
        EXPECT_FALSE(s.store());
        EXPECT_FALSE(s.showStory());
        EXPECT_EQ(readFile(home.cacheFile()), before);
    }
}

TEST_F(AppStateTest, RerunWithoutAccessWaitsAgainFromNow) {
    home.writeMessages();
    useRealLoader();
    AppState& s = makeState();
    s.start(); // no access: the first wait starts here
    advance(std::chrono::seconds(10));
    readable = true;
    ASSERT_TRUE(waitForTicks(1));
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    EXPECT_FALSE(s.waitedTooLong());
    readable = false;
    advance(std::chrono::seconds(100));
    s.rerun();
    EXPECT_EQ(s.phase(), AppState::Phase::permission());
    EXPECT_TRUE(s.isPolling());
    EXPECT_TRUE(s.result()) << "the result stays";
    ASSERT_TRUE(waitForTicks(3));
    EXPECT_FALSE(s.waitedTooLong()) << "the wait starts at the rerun, not at the first wait";
    advance(std::chrono::seconds(31));
    EXPECT_TRUE(s.waitedTooLong());
}

TEST_F(AppStateTest, YearOutsideTheReportOnlyChangesTheYear) {
    AppState& s = makeState();
    s.setYear(2024);
    EXPECT_EQ(s.year(), 2024);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s.phase(), AppState::Phase::permission());
    EXPECT_FALSE(s.isPolling());
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.calls(), 0);
}

TEST_F(AppStateTest, AnalysisForAYearShowsTheYearAndCachesAllTime) {
    home.writeMessages();
    readable = true;
    useRealLoader();
    AppState& s = makeState();
    s.setYear(2023);
    s.start();
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    EXPECT_EQ(s.result()->year, 2023);
    EXPECT_EQ(s.result()->totalMessages, 8);
    const auto cached = readCache();
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->year);
    EXPECT_EQ(cached->totalMessages, 22);
}

TEST_F(AppStateTest, YearChangeWithAKeptStoreRecomputesAtOnceWithoutCaching) {
    AppState* analyzed = analyzedState();
    ASSERT_TRUE(analyzed);
    AppState& s = *analyzed;
    const QByteArray cacheBefore = readFile(home.cacheFile());
    const int callsBefore = loader.calls();
    const int changesBefore = changes;

    s.setYear(2024);
    EXPECT_EQ(s.result()->year, 2024);
    EXPECT_EQ(s.result()->totalMessages, 14);
    EXPECT_EQ(s.phase(), AppState::Phase::report());
    EXPECT_GT(changes, changesBefore);

    // The same year again does nothing at all.
    const int changesAfter = changes;
    s.setYear(2024);
    EXPECT_EQ(changes, changesAfter);

    // The group switch recomputes the same way.
    EXPECT_EQ(s.result()->topGroups.size(), 1u);
    s.setExcludeGroups(true);
    s.recompute();
    EXPECT_EQ(s.result()->year, 2024);
    EXPECT_TRUE(s.result()->topGroups.empty());

    s.setYear(std::nullopt);
    EXPECT_FALSE(s.result()->year);
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.calls(), callsBefore);
    EXPECT_EQ(readFile(home.cacheFile()), cacheBefore);
    EXPECT_EQ(progressSeen.back(), (AnalysisProgress{AnalysisProgress::Stage::report, 0.95, ""}));
}

TEST_F(AppStateTest, YearChangeWithoutAStoreAnalysesOrWaits) {
    ASSERT_TRUE(saveCache(sampleResult()));
    AppState& s = makeState();
    s.start(); // cached report, no access, no store
    s.setYear(2024);
    EXPECT_EQ(s.phase(), AppState::Phase::permission());
    EXPECT_TRUE(s.isPolling());

    AppState& t = makeState();
    readable = true;
    t.start(); // refresh starts (held by the loader)
    ASSERT_TRUE(loader.waitForCalls(1));
    t.setYear(2024);
    EXPECT_EQ(t.phase(), AppState::Phase::analyzing());
    ASSERT_TRUE(loader.waitForCalls(2));
    EXPECT_FALSE(loader.quiet(1));
}

TEST_F(AppStateTest, DeleteAndRerunWithAYearStartsExactlyOneAnalysis) {
    AppState* analyzed = analyzedState();
    ASSERT_TRUE(analyzed);
    AppState& s = *analyzed;
    s.setYear(2024);
    s.setShowSettings(true);
    s.setShowStory(false);
    const int callsBefore = loader.calls();
    // The new analysis may write report.json again before we look, so a stray file shows
    // that the whole folder went.
    const QString stray = home.dataHome() + "/Vesklar/stray.txt";
    {
        QFile f(stray);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    s.deleteCacheAndRerun();
    EXPECT_FALSE(QFileInfo::exists(stray));
    EXPECT_FALSE(s.result());
    EXPECT_FALSE(s.store());
    EXPECT_FALSE(s.year());
    EXPECT_FALSE(s.showSettings());
    EXPECT_EQ(s.phase(), AppState::Phase::analyzing());
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.calls(), callsBefore + 1);
    EXPECT_FALSE(s.result()->year);
    EXPECT_TRUE(s.showStory());
    EXPECT_TRUE(QFileInfo::exists(home.cacheFile()));
}

TEST_F(AppStateTest, DeleteAndRerunWithoutAccessWaits) {
    ASSERT_TRUE(saveCache(sampleResult()));
    AppState& s = makeState();
    s.start();
    s.deleteCacheAndRerun();
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/Vesklar"));
    EXPECT_EQ(s.phase(), AppState::Phase::permission());
    EXPECT_TRUE(s.isPolling());
    EXPECT_FALSE(s.result());
}

TEST_F(AppStateTest, TaskThatOutlivesTheStatePublishesNothingButStillCaches) {
    home.writeMessages();
    readable = true;
    {
        AppState& s = makeState();
        s.start();
        ASSERT_TRUE(loader.waitForCalls(1));
        dropStates();
    }
    loader.release(0);
    ASSERT_TRUE(drain());
    const auto cached = readCache();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->totalMessages, 22);
}

// A new analysis stops the one it supersedes, which publishes nothing and leaves the cache
// file alone; the newer one waits for it and then runs alone.
TEST_F(AppStateTest, RerunDuringAnAnalysisCancelsItAndRunsAlone) {
    home.writeMessages();
    readable = true;
    AppState& s = makeState();
    s.start(); // all time
    ASSERT_TRUE(loader.waitForCalls(1));
    s.setYear(2023); // analyzing: only the year changes
    s.rerun();       // for 2023
    ASSERT_TRUE(loader.waitForCalls(2));
    EXPECT_EQ(loader.pending(), 1) << "the first load was stopped, not left running";
    EXPECT_FALSE(QFile::exists(home.cacheFile())) << "the stopped task leaves the file";
    loader.release(1);
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    ASSERT_TRUE(drain());
    ASSERT_TRUE(s.result());
    EXPECT_EQ(s.result()->year, 2023);
    EXPECT_EQ(readCache()->totalMessages, 22);
    EXPECT_EQ(loader.completed(), 1);
}

// Twenty quick reruns: each stops the one before, so one load runs at a time (a superseded
// one that started is stopped at once) and only the last one ends.
TEST_F(AppStateTest, TwentyQuickRerunsLeaveOneLoad) {
    AppState* analyzed = analyzedState();
    ASSERT_TRUE(analyzed);
    AppState& s = *analyzed;
    ASSERT_TRUE(drain());
    loader.reset();
    for (int i = 0; i < 20; ++i)
        s.rerun();
    // Every superseded task ends; the last load is held.
    ASSERT_TRUE(waitFor([&] {
        return loader.pending() == 1 && QThreadPool::globalInstance()->activeThreadCount() == 1;
    }));
    EXPECT_EQ(loader.mostAtOnce(), 1) << "never two loads at once";
    loader.release(loader.calls() - 1);
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.completed(), 1);
    EXPECT_EQ(s.phase(), AppState::Phase::report());
    EXPECT_EQ(s.result()->totalMessages, 22);
}

// The group switch turned during an analysis holds for what that analysis shows and caches.
TEST_F(AppStateTest, AnAnalysisPublishesWithThePreferencesAsTheyAreThen) {
    AppState* analyzed = analyzedState();
    ASSERT_TRUE(analyzed);
    AppState& s = *analyzed;
    ASSERT_TRUE(drain());
    ASSERT_EQ(s.result()->topGroups.size(), 1u);
    loader.reset();
    s.rerun();
    ASSERT_TRUE(loader.waitForCalls(1));
    s.setExcludeGroups(true); // what the settings sheet does
    s.recompute();            // nothing while analyzing
    loader.release(0);
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    EXPECT_TRUE(s.result()->topGroups.empty());
    ASSERT_TRUE(drain());
    const auto cached = readCache();
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->topGroups.empty()) << "the cache follows the switch too";
    EXPECT_EQ(cached->totalMessages, s.result()->totalMessages);
}

// The refresh's load ends after the year change all the same (it was past its last look at
// the stop): superseded, it publishes nothing and leaves the cache file to the newer analysis.
TEST_F(AppStateTest, YearChangeDuringARefreshIsNotUndoneByTheRefresh) {
    home.writeMessages();
    ASSERT_TRUE(saveCache(sampleResult()));
    const QByteArray cacheBefore = readFile(home.cacheFile());
    readable = true;
    loader.ignoreStop(true);
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(loader.waitForCalls(1));
    loader.ignoreStop(false);
    s.setYear(2024); // no store yet: a full analysis for 2024, once the refresh lets go
    EXPECT_EQ(s.phase(), AppState::Phase::analyzing());
    loader.release(0); // the refresh loads to the end, for all time
    ASSERT_TRUE(loader.waitForCalls(2));
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.completed(), 1) << "the refresh's load did end";
    EXPECT_EQ(s.phase(), AppState::Phase::analyzing());
    EXPECT_FALSE(s.store());
    EXPECT_EQ(s.result()->totalMessages, 42);
    EXPECT_EQ(readFile(home.cacheFile()), cacheBefore);

    loader.release(1);
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report() && s.store(); }));
    ASSERT_TRUE(drain());
    EXPECT_EQ(s.result()->year, 2024);
    EXPECT_EQ(s.result()->totalMessages, 14);
    EXPECT_FALSE(s.isRefreshing());
    EXPECT_TRUE(s.showStory());
    EXPECT_EQ(readCache()->totalMessages, 22);
}

// The year picked while an analysis runs is what it shows when it ends; the cache stays all
// time.
TEST_F(AppStateTest, AYearPickedDuringAnAnalysisIsWhatItShows) {
    home.writeMessages();
    readable = true;
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(loader.waitForCalls(1));
    s.setYear(2023); // analyzing: only the year changes
    loader.release(0);
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    ASSERT_TRUE(drain());
    EXPECT_EQ(s.result()->year, 2023);
    EXPECT_EQ(s.result()->totalMessages, 8);
    EXPECT_EQ(loader.calls(), 1);
    const auto cached = readCache();
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->year);
    EXPECT_EQ(cached->totalMessages, 22);
}

TEST_F(AppStateTest, RerunWhilePollingStartsOneAnalysisOnly) {
    home.writeMessages();
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(s.isPolling());
    readable = true;
    s.rerun();
    EXPECT_FALSE(s.isPolling()) << "any analysis stops the poll timer";
    advance(3 * pollInterval);
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.calls(), 1);
    loader.release(0);
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    ASSERT_TRUE(drain());
    EXPECT_FALSE(s.isPolling());
    EXPECT_EQ(loader.calls(), 1);
}

} // namespace vesklar::testing
