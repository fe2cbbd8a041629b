// A harness for AppState tests: an isolated home, a controllable clock, access probe, loader
// and workspace, and a record of what the state announced.
#pragma once

#include "app/state/app_state.hpp"
#include "platform/system/workspace.hpp"
#include "test_home.hpp"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace vesklar::testing {

enum class LoadOutcome { pending, load, fail };

// Holds each load until the test releases it (or passes it straight through), then runs the
// real loader or fails as the database layer does when it cannot open the file.
class ControlledLoader {
public:
    AppState::Loader loader();

    void passThrough(bool on) {
        std::lock_guard lock(mutex_);
        passThrough_ = on;
    }
    int calls() const;
    // Loads still held, waiting for release.
    int pending() const;
    bool quiet(int call) const;
    bool waitForCalls(int n, int timeoutMs = 10000) const;
    void release(int call, LoadOutcome outcome = LoadOutcome::load);
    void releaseAll();
    // Releases what is held, waits for every task, and forgets the calls.
    void reset();
    // The progress reports the real loader made, in order.
    std::vector<AnalysisProgress> reports() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool passThrough_ = false;
    std::vector<LoadOutcome> outcomes_;
    std::vector<bool> quiet_;
    std::vector<AnalysisProgress> reports_;
};

class FakeWorkspace : public platform::Workspace {
public:
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    bool revealFile(const QString& path) override {
        revealed.push_back(path);
        return true;
    }
    bool startNewInstance() override {
        ++starts;
        return startSucceeds;
    }
    void quit() override { ++quits; }

    std::vector<QUrl> opened;
    std::vector<QString> revealed;
    int starts = 0;
    int quits = 0;
    bool startSucceeds = false;
};

class AppStateTest : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds pollInterval{20};
    static constexpr std::chrono::milliseconds messageLifetime{600};

    void TearDown() override;

    AppState& makeState();
    void dropStates();
    void useRealLoader() { loader.passThrough(true); }
    void advance(std::chrono::milliseconds d) { clockOffset += d.count(); }
    // Runs the event loop for a while, so queued work and pending ticks happen.
    // Runs the event loop for a while, then until every released analysis task has ended and
    // what it queued for the main thread has run, so a loaded machine cannot outpace a test.
    void settle(int ms = 150);
    void settleTicks(int ticks) { settle(static_cast<int>(pollInterval.count()) * ticks + 60); }

    TestHome home;
    ControlledLoader loader;
    FakeWorkspace workspace;
    std::atomic<bool> readable{false};
    std::atomic<int64_t> clockOffset{0};

    int changes = 0;
    std::vector<AppState::Phase::Kind> phasesSeen;
    std::vector<AnalysisProgress> progressSeen;
    bool progressOnMainThread = true;

private:
    std::vector<std::unique_ptr<AppState>> states_;
};

} // namespace vesklar::testing
