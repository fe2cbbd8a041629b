// The permission wait: the poll timer, the 30-second hint, opening the settings, relaunch.
#include "fixtures/app_state_harness.hpp"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

namespace vesklar::testing {

TEST_F(AppStateTest, GrantedAccessStartsTheAnalysisAtTheNextTick) {
    home.writeMessages();
    useRealLoader();
    AppState& s = makeState();
    s.start();
    ASSERT_TRUE(waitForTicks(3));
    EXPECT_EQ(s.phase(), AppState::Phase::permission());
    EXPECT_EQ(loader.calls(), 0);
    readable = true;
    ASSERT_TRUE(waitFor([&] { return s.phase() != AppState::Phase::permission(); }));
    EXPECT_EQ(s.phase(), AppState::Phase::analyzing());
    EXPECT_FALSE(s.isPolling());
    ASSERT_TRUE(waitFor([&] { return s.phase() == AppState::Phase::report(); }));
    ASSERT_TRUE(drain()); // a tick queued before the timer stopped does nothing
    EXPECT_EQ(loader.calls(), 1);
    EXPECT_TRUE(s.showStory());
}

TEST_F(AppStateTest, HintAppearsOnlyMoreThanThirtySecondsIntoTheWait) {
    AppState& s = makeState();
    s.start();
    advance(std::chrono::seconds(30));
    ASSERT_TRUE(waitForTicks(2));
    EXPECT_FALSE(s.waitedTooLong()) << "exactly 30 s is not more than 30 s";
    advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitFor([&] { return s.waitedTooLong(); }));
    EXPECT_TRUE(s.isPolling());

    // Opening the settings hides it and starts the 30 s again; the timer goes on.
    s.openFullDiskAccessSettings();
    EXPECT_FALSE(s.waitedTooLong());
    EXPECT_TRUE(s.isPolling());
    advance(std::chrono::seconds(29));
    ASSERT_TRUE(waitForTicks(2));
    EXPECT_FALSE(s.waitedTooLong());
    advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitFor([&] { return s.waitedTooLong(); }));
}

TEST_F(AppStateTest, SecondStartPollingKeepsOneTimerAndTheFirstStart) {
    AppState& s = makeState();
    s.start();
    advance(std::chrono::seconds(20));
    s.startPolling(); // as the permission screen does when it appears
    EXPECT_TRUE(s.isPolling());
    advance(std::chrono::seconds(11));
    ASSERT_TRUE(waitFor([&] { return s.waitedTooLong(); }));

    readable = true;
    ASSERT_TRUE(waitFor([&] { return loader.calls() > 0; }));
    EXPECT_FALSE(s.isPolling());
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
    // A timer of the poll's interval, started after it: by its third firing the poll timer,
    // had it outlived its state, would have fired too.
    int witnessed = 0;
    QTimer witness;
    QObject::connect(&witness, &QTimer::timeout, [&] { ++witnessed; });
    witness.start(pollInterval);
    ASSERT_TRUE(waitFor([&] { return witnessed >= 3; }));
    EXPECT_EQ(loader.calls(), 0);
}

} // namespace vesklar::testing
