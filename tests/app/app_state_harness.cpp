// The AppState test harness.
#include "app_state_harness.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <algorithm>

namespace vesklar::testing {

AppState::Loader ControlledLoader::loader() {
    // Each call takes as its index the number of calls before it. It records its quiet flag and an
    // outcome slot, wakes waitForCalls, then blocks until that slot leaves pending. In
    // pass-through mode the slot starts as load, so the wait ends at once.
    return [this](bool quiet, const ProgressSink& sink)
               -> std::variant<std::shared_ptr<const MessageStore>, DBError> {
        LoadOutcome outcome;
        {
            std::unique_lock lock(mutex_);
            const size_t call = outcomes_.size();
            outcomes_.push_back(passThrough_ ? LoadOutcome::load : LoadOutcome::pending);
            quiet_.push_back(quiet);
            cv_.notify_all();
            // The slot is read by index, not back(), because later calls append while this one
            // waits.
            cv_.wait(lock, [&] { return outcomes_[call] != LoadOutcome::pending; });
            outcome = outcomes_[call];
        }
        // Only fail stops here, with the message the database layer gives when it cannot open the
        // file; load goes on to the real MessageStore::load.
        if (outcome == LoadOutcome::fail)
            return DBError{"unable to open database file"};
        return MessageStore::load(quiet, [this, &sink](const AnalysisProgress& p) {
            {
                std::lock_guard lock(mutex_);
                reports_.push_back(p);
            }
            sink(p);
        });
    };
}

int ControlledLoader::calls() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(outcomes_.size());
}

int ControlledLoader::pending() const {
    std::lock_guard lock(mutex_);
    // Only slots still pending are counted; released and passed-through calls are not.
    return static_cast<int>(std::count(outcomes_.begin(), outcomes_.end(), LoadOutcome::pending));
}

bool ControlledLoader::quiet(int call) const {
    std::lock_guard lock(mutex_);
    // A call index not yet made reads as false.
    return call < static_cast<int>(quiet_.size()) && quiet_[call];
}

bool ControlledLoader::waitForCalls(int n, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // False if fewer than n calls have arrived by the timeout.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return static_cast<int>(outcomes_.size()) >= n; });
}

void ControlledLoader::release(int call, LoadOutcome outcome) {
    std::lock_guard lock(mutex_);
    // A release for a call that has not arrived yet is ignored, so it cannot release that call
    // ahead of time.
    if (call < static_cast<int>(outcomes_.size()))
        outcomes_[call] = outcome;
    cv_.notify_all();
}

void ControlledLoader::releaseAll() {
    std::lock_guard lock(mutex_);
    // Held calls fail instead of loading, and pass-through makes every later call load at once, so
    // no loader call is left blocked.
    for (LoadOutcome& o : outcomes_) {
        if (o == LoadOutcome::pending)
            o = LoadOutcome::fail;
    }
    passThrough_ = true;
    cv_.notify_all();
}

void ControlledLoader::reset() {
    // Releasing comes first so blocked tasks can end. Then the pool drains and queued main-thread
    // events run, so nothing is recorded after the lists are cleared.
    releaseAll();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    std::lock_guard lock(mutex_);
    outcomes_.clear();
    quiet_.clear();
    reports_.clear();
    passThrough_ = false;
}

std::vector<AnalysisProgress> ControlledLoader::reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

void AppStateTest::TearDown() {
    // The loader is released before waiting on the pool; otherwise waitForDone would block on a
    // held load. States are dropped before the final event pass.
    loader.releaseAll();
    QThreadPool::globalInstance()->waitForDone();
    dropStates();
    QCoreApplication::processEvents();
}

AppState& AppStateTest::makeState() {
    AppState::Environment env;
    env.clock = [this] {
        // The static base is taken once per process on first use, so every state and test shares
        // it. Only clockOffset, moved by advance(), changes the time.
        static const auto base = std::chrono::system_clock::now();
        return base + std::chrono::milliseconds(clockOffset.load());
    };
    env.pollInterval = pollInterval;
    env.exportMessageLifetime = messageLifetime;
    env.canReadMessages = [this] { return readable.load(); };
    env.load = loader.loader();
    env.workspace = &workspace;
    states_.push_back(std::make_unique<AppState>(env));
    AppState* s = states_.back().get();
    // The starting phase is recorded, so phasesSeen always begins with it.
    phasesSeen.push_back(s->phase().kind());
    QObject::connect(s, &AppState::changed, [this, s] {
        ++changes;
        // Only a change of phase kind is appended; repeated changed signals within one phase add
        // nothing.
        if (phasesSeen.empty() || phasesSeen.back() != s->phase().kind()) {
            phasesSeen.push_back(s->phase().kind());
        }
        const AnalysisProgress& p = s->progress();
        const AnalysisProgress initial{};
        // The first entry is recorded only if it differs from a default AnalysisProgress; after
        // that, only when it differs from the last recorded entry.
        if ((progressSeen.empty() && !(p == initial)) ||
            (!progressSeen.empty() && !(progressSeen.back() == p))) {
            progressSeen.push_back(p);
            // The flag is only ever cleared, so a single off-thread progress change marks the
            // whole test.
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
                progressOnMainThread = false;
            }
        }
    });
    return *s;
}

void AppStateTest::dropStates() {
    states_.clear();
}

void AppStateTest::settle(int ms) {
    QElapsedTimer t;
    t.start();
    auto tasksRunning = [this] {
        // Held loads are counted as expected active pool threads, so only threads beyond that many
        // count as running tasks.
        return QThreadPool::globalInstance()->activeThreadCount() > loader.pending();
    };
    // The loop runs at least ms, then on while tasks run, up to ms plus 10 s. settle(150) takes
    // between 150 ms and about 10150 ms.
    while (t.elapsed() < ms || (tasksRunning() && t.elapsed() < ms + 10000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    // A final pass runs whatever the finished tasks queued.
    QCoreApplication::processEvents();
}

} // namespace vesklar::testing
