// The permission wait: the poll timer and when it stops, the 30-second hint, opening the
// settings, relaunch.
#include "fixtures/app_state_harness.hpp"
#include "fixtures/event_loop.hpp"
#include "fixtures/sample_results.hpp"
#include "state/cache_file.hpp"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace vesklar::testing {

using namespace std::chrono_literals;

TEST_F(AppStateTest, GrantedAccessStartsTheAnalysisAtTheNextTick) {
    home.writeMessages();
    useRealLoader();
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(waitForTicks(3));
    EXPECT_EQ(s.phase(), AppState::Phase::permission());
    readable = true;
    advance(pollInterval - 1ms);
    EXPECT_EQ(s.phase(), AppState::Phase::permission()) << "nothing between two ticks";
    advance(1ms);
    EXPECT_EQ(s.phase(), AppState::Phase::analyzing());
    EXPECT_FALSE(s.isPolling());
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    advance(3 * pollInterval);
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.calls(), 1) << "the stopped timer ticks no more";
    EXPECT_TRUE(s.showStory());
}

// The shipped interval: a probe every 2 s, the hint from the first tick more than 30 s into
// the wait (the sixteenth), the analysis at the tick after access came.
TEST_F(AppStateTest, PollsEveryTwoSecondsAndHintsAtTheSixteenthTick) {
    AppState& s = makeState([](AppState::Environment& env) {
        env.pollInterval = AppState::Environment{}.pollInterval;
    });
    s.start();
    const int atStart = probes;
    advance(1999ms);
    EXPECT_EQ(probes, atStart);
    advance(1ms);
    EXPECT_EQ(probes, atStart + 1);
    advance(28s);
    EXPECT_EQ(probes, atStart + 15);
    EXPECT_FALSE(s.waitedTooLong());
    advance(2s);
    EXPECT_EQ(probes, atStart + 16);
    EXPECT_TRUE(s.waitedTooLong());

    readable = true;
    advance(1999ms);
    EXPECT_EQ(s.phase(), AppState::Phase::permission());
    advance(1ms);
    EXPECT_EQ(s.phase(), AppState::Phase::analyzing());
}

// Whatever took the state off the permission screen while it polled (here a quiet refresh that
// ends after the rerun, year change or "Delete and rerun" found no access), the timer stops
// with it: access that comes later starts nothing.
TEST_F(AppStateTest, LeavingThePermissionScreenStopsThePoll) {
    home.writeMessages();
    const std::pair<const char*, std::function<void(AppState&)>> triggers[] = {
        {"rerun", [](AppState& s) { s.rerun(); }},
        {"year change", [](AppState& s) { s.setYear(2024); }},
        {"delete and rerun", [](AppState& s) { s.deleteCacheAndRerun(); }},
    };
    for (const auto& [name, trigger] : triggers) {
        SCOPED_TRACE(name);
        loader.reset();
        ASSERT_TRUE(saveCache(sampleResult()));
        readable = true;
        AppState& s = makeState();
        s.start(); // the cached report and its quiet refresh, held
        ASSERT_TRUE(loader.waitForCalls(1));
        readable = false;
        trigger(s);
        ASSERT_EQ(s.phase(), AppState::Phase::permission());
        ASSERT_TRUE(s.isPolling());
        loader.release(0);
        ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
        EXPECT_FALSE(s.isPolling());
        readable = true;
        const int before = probes;
        advance(5 * pollInterval);
        ASSERT_TRUE(drain());
        EXPECT_EQ(probes, before) << "no tick after the screen went";
        EXPECT_EQ(loader.calls(), 1);
        EXPECT_FALSE(s.showStory());
        s.startPolling(); // the permission screen's late appearance starts nothing either
        EXPECT_FALSE(s.isPolling());
        dropStates();
    }
}

TEST_F(AppStateTest, HintAppearsOnlyMoreThanThirtySecondsIntoTheWait) {
    AppState& s = makeState();
    s.start();
    advance(30s);
    EXPECT_FALSE(s.waitedTooLong()) << "the tick at exactly 30 s is not more than 30 s";
    advance(pollInterval);
    EXPECT_TRUE(s.waitedTooLong());
    EXPECT_TRUE(s.isPolling());

    // Opening the settings hides it and starts the 30 s again; the timer goes on.
    s.openFullDiskAccessSettings();
    EXPECT_FALSE(s.waitedTooLong());
    EXPECT_TRUE(s.isPolling());
    advance(30s);
    EXPECT_FALSE(s.waitedTooLong());
    advance(pollInterval);
    EXPECT_TRUE(s.waitedTooLong());
}

TEST_F(AppStateTest, SecondStartPollingKeepsOneTimerAndTheFirstStart) {
    AppState& s = makeState();
    s.start();
    advance(20s);
    s.startPolling(); // as the permission screen does when it appears
    EXPECT_TRUE(s.isPolling());
    const int before = probes;
    advance(10 * pollInterval);
    EXPECT_EQ(probes, before + 10) << "one timer";
    advance(11s);
    EXPECT_TRUE(s.waitedTooLong()) << "the wait still runs from the first start";

    readable = true;
    advance(pollInterval);
    EXPECT_FALSE(s.isPolling());
    ASSERT_TRUE(loader.waitForCalls(1));
    advance(3 * pollInterval);
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.calls(), 1) << "one timer, one analysis";
    EXPECT_TRUE(s.waitedTooLong()) << "a successful tick leaves the hint as it is";
}

TEST_F(AppStateTest, OpeningSettingsOnThisSystemShowsTheMessagesFolder) {
    AppState& s = makeState();
    s.openFullDiskAccessSettings();
    EXPECT_FALSE(s.isPolling()) << "opening the settings starts no poll";
    ASSERT_EQ(workspace.opened.size(), 1u);
#if !defined(Q_OS_MACOS)
    // Made when missing, so that there is something to open.
    EXPECT_EQ(workspace.opened[0], QUrl::fromLocalFile(home.qpath() + "/Library/Messages"));
    EXPECT_TRUE(QFileInfo(home.qpath() + "/Library/Messages").isDir());
#endif
}

TEST_F(AppStateTest, RelaunchQuitsEvenWhenTheNewInstanceFails) {
    AppState& s = makeState();
    workspace.startSucceeds = false;
    s.relaunch();
    EXPECT_EQ(workspace.starts, 1);
    EXPECT_EQ(workspace.quits, 0) << "the quit is queued";
    ASSERT_TRUE(drain());
    EXPECT_EQ(workspace.quits, 1);
}

TEST_F(AppStateTest, TicksAfterTheStateIsGoneDoNothing) {
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(s.isPolling());
    dropStates();
    readable = true;
    const int before = probes;
    advance(3 * pollInterval);
    EXPECT_EQ(scheduler.pending(), 0u) << "the timer went with its state";
    EXPECT_EQ(probes, before);
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.calls(), 0);
}

// On the system's timers the tick that finds access stops its own timer while it fires.
TEST_F(AppStateTest, TheRealPollTimerStopsItselfWhenAccessComes) {
    home.writeMessages();
    useRealLoader();
    AppState& s = makeState([](AppState::Environment& env) { env.scheduler = nullptr; });
    s.start();
    ASSERT_TRUE(s.isPolling());
    readable = true;
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    EXPECT_FALSE(s.isPolling());
    ASSERT_TRUE(drain());
    EXPECT_EQ(loader.calls(), 1);
}

} // namespace vesklar::testing
