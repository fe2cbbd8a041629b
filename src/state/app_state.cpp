// The application state's operations: start, the analysis task, recompute, rerun, the
// permission wait, relaunch and the story export.
#include "state/app_state.hpp"

#include "base/thread_handoff.hpp"
#include "engine/sqlite_db.hpp"
#include "platform/system/main_thread.hpp"
#include "platform/system/text_boundary.hpp"
#include "state/cache_file.hpp"
#include "state/full_disk_access.hpp"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace vesklar {

namespace {

// Measured from pollStart_ with a strict greater-than, so a wait of exactly 30 seconds does not
// yet publish waitedTooLong_.
constexpr auto permissionHintAfter = std::chrono::seconds(30);

// Truncates toward the past to whole seconds, so 12:00:05.9 becomes 12:00:05.
Instant toInstant(std::chrono::system_clock::time_point t) {
    return std::chrono::floor<std::chrono::seconds>(t);
}

} // namespace

AppState::AppState(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // Each missing dependency is filled in here, so later code calls these members without
    // checking them; workspace and scheduler are instead chosen at each access.
    if (!env_.clock)
        env_.clock = [] { return std::chrono::system_clock::now(); };
    if (!env_.canReadMessages)
        env_.canReadMessages = [] { return vesklar::canReadMessages(); };
    if (!env_.readCache)
        env_.readCache = [] { return vesklar::readCache(); };
    if (!env_.load)
        env_.load = [](bool quiet, const ProgressSink& progress, std::stop_token stop) {
            return MessageStore::load(quiet, progress, std::move(stop));
        };
}

AppState::AppState() : AppState(Environment{}) {}

AppState::~AppState() = default;

// MARK: preferences

std::string AppState::nameStyleRaw() const {
    return platform::utf8Text(
        preferences_.string(QString::fromLatin1(nameStyleKey)).value_or(QStringLiteral("first")));
}

bool AppState::excludeGroups() const {
    return preferences_.boolean(QString::fromLatin1(excludeGroupsKey)).value_or(false);
}

void AppState::setNameStyleRaw(const std::string& raw) {
    preferences_.setString(QString::fromLatin1(nameStyleKey), platform::uiText(raw));
}

void AppState::setExcludeGroups(bool exclude) {
    preferences_.setBool(QString::fromLatin1(excludeGroupsKey), exclude);
}

// MARK: published fields

void AppState::setPhase(Phase phase) {
    publish(phase_, std::move(phase));
}

void AppState::setProgress(AnalysisProgress progress) {
    publish(progress_, std::move(progress));
}

void AppState::setYear(std::optional<int64_t> year) {
    // The year's change handler: only a real change recomputes.
    if (publish(year_, year))
        recompute();
}

void AppState::setShowSettings(bool show) {
    publish(showSettings_, show);
}

void AppState::setShowPrivacy(bool show) {
    publish(showPrivacy_, show);
}

void AppState::setShareCard(std::optional<ShareCard> card) {
    publish(shareCard_, card);
}

void AppState::setShowStory(bool show) {
    publish(showStory_, show);
}

// MARK: environment

bool AppState::canRead() const {
    return env_.canReadMessages();
}

std::chrono::system_clock::time_point AppState::now() const {
    return env_.clock();
}

platform::Workspace& AppState::workspace() const {
    return env_.workspace != nullptr ? *env_.workspace : platform::Workspace::system();
}

platform::Scheduler& AppState::scheduler() const {
    return env_.scheduler != nullptr ? *env_.scheduler : platform::systemScheduler();
}

// MARK: analysis

void AppState::start() {
    // A cached summary is shown at once as the report; a quiet refresh then runs only if the
    // database is readable, otherwise the cached report stays and no polling starts.
    if (Result<AnalysisResult> cached = env_.readCache()) {
        publish(result_, std::optional(std::move(*cached)));
        setPhase(Phase::report());
        if (canRead())
            runAnalysis(true);
        return;
    }
    analyzeOrAwaitAccess(WaitStart::keep);
}

void AppState::analyzeOrAwaitAccess(WaitStart waitStart) {
    if (canRead()) {
        runAnalysis(false);
        return;
    }
    setPhase(Phase::permission());
    // WaitStart::keep leaves pollStart_ alone; resetting it here makes startPolling keep the new
    // time, since it sets one only when none exists.
    if (waitStart == WaitStart::now)
        pollStart_ = now();
    startPolling();
}

// The task holds the state weakly; each step that touches it hops to the main thread and does
// nothing there unless this is still the newest analysis. A newer analysis stops it: it then
// leaves everything to that one.
struct AppState::AnalysisTask {
    QPointer<AppState> state;
    std::shared_ptr<TaskShared> shared;
    Loader load;
    Clock clock;
    std::optional<int64_t> year;
    bool excludeGroups = false;
    bool refreshing = false;
    uint64_t generation = 0;
    std::stop_token stop;

    // Waits for any earlier task to release the shared slot; a task stopped while waiting returns
    // without holding it, and give is called only after take succeeded.
    void run() const {
        if (!shared->take(stop))
            return;
        runAlone();
        shared->give();
    }

    void runAlone() const {
        // Stop is checked before and after each costly step, so a superseded task neither
        // publishes nor writes the cache.
        if (stop.stop_requested())
            return;
        auto loaded = loadWithProgress();
        if (stop.stop_requested())
            return;
        if (!loaded) {
            reportFailure(loaded.error().message);
            return;
        }
        std::shared_ptr<const MessageStore> store = std::move(*loaded);
        if (!store)
            return;
        markBuildingReport();
        // Computed with the year and group setting captured at start; deliver corrects for changes
        // made since.
        AnalysisResult shown = store->compute(year, excludeGroups, toInstant(clock()));
        if (stop.stop_requested())
            return;
        // The all-time result goes to the cache file whether or not the state still exists.
        if (year)
            (void)saveCache(store->compute(std::nullopt, excludeGroups, toInstant(clock())));
        else
            (void)saveCache(shown);
        deliver(std::move(store), std::move(shown));
    }

    void onMain(std::function<void(AppState&)> step) const {
        // The generation is copied into the posted closure and compared on the main thread, so a
        // step queued before a newer runAnalysis is dropped there.
        platform::postToMain<AppState>(
            state, [generation = generation, step = std::move(step)](AppState& s) {
                if (s.isCurrent(generation))
                    step(s);
            });
    }

    // A quiet refresh reports nothing; a full analysis shows every report of the loader.
    Result<std::shared_ptr<const MessageStore>> loadWithProgress() const {
        if (refreshing)
            return load(
                true, [](const AnalysisProgress&) {}, stop);
        return load(
            false,
            [this](const AnalysisProgress& p) { onMain([p](AppState& s) { s.setProgress(p); }); },
            stop);
    }

    // The result, the store and the cache file stay as they were.
    void reportFailure(std::string message) const {
        onMain([refreshing = refreshing, message = std::move(message)](AppState& s) {
            // Refreshing is cleared either way; only a full analysis turns the screen into the
            // failure, while a failed refresh leaves the shown report.
            s.publish(s.isRefreshing_, false);
            if (!refreshing)
                s.setPhase(Phase::failed(message));
        });
    }

    void markBuildingReport() const {
        onMain([](AppState& s) {
            // 0.95 marks the report stage as nearly done while the worker computes the summary.
            s.setProgress(AnalysisProgress{AnalysisProgress::Stage::report, 0.95, ""});
        });
    }

    // The year and the group setting may have changed while the task ran: what is shown and
    // cached follows them as they are now.
    void deliver(std::shared_ptr<const MessageStore> store, AnalysisResult shown) const {
        onMain([refreshing = refreshing, year = year, excludeGroups = excludeGroups,
                store = std::move(store), shown = std::move(shown)](AppState& s) mutable {
            // Example: started for 2023 with groups included, the user picks 2024 meanwhile, so
            // the summary is recomputed for 2024 here; only a group change also rewrites the
            // cache, as the all-time cache depends on groups and not on the year.
            const bool groupsChanged = s.excludeGroups() != excludeGroups;
            if (groupsChanged || s.year_ != year)
                shown = store->compute(s.year_, s.excludeGroups(), toInstant(s.now()));
            if (groupsChanged)
                s.saveCacheLater(store, s.excludeGroups());
            s.store_ = std::move(store);
            s.publish(s.result_, std::optional(std::move(shown)));
            s.publish(s.isRefreshing_, false);
            s.setPhase(Phase::report());
            // Only a full analysis opens the story; a quiet refresh leaves the sheets as they are.
            if (!refreshing)
                s.setShowStory(true);
        });
    }
};

bool AppState::TaskShared::take(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // The stop-token wait returns false when a stop is requested before the slot is free, so a
    // stopped task gives up instead of blocking.
    if (!freed_.wait(lock, stop, [this] { return !taken_; }))
        return false;
    taken_ = true;
    return true;
}

void AppState::TaskShared::give() {
    {
        std::lock_guard lock(mutex_);
        taken_ = false;
    }
    freed_.notify_all();
}

void AppState::saveCacheLater(std::shared_ptr<const MessageStore> store, bool excludeGroups) {
    // The closure captures the shared slot and the store but not the state, so the write does not
    // depend on the state still existing.
    QThreadPool::globalInstance()->start(
        handedOver([store = std::move(store), excludeGroups, shared = taskShared_,
                    generation = generation_, clock = env_.clock] {
            // An empty stop token never stops, so this always waits for the slot and must then
            // give it back.
            shared->take({});
            // A newer analysis writes the file itself.
            if (shared->latest.load() == generation)
                (void)saveCache(store->compute(std::nullopt, excludeGroups, toInstant(clock())));
            shared->give();
        }));
}

void AppState::runAnalysis(bool refreshing) {
    // A later poll tick must not start a second analysis.
    stopPolling();
    if (refreshing) {
        publish(isRefreshing_, true);
    } else {
        setPhase(Phase::analyzing());
        setProgress(AnalysisProgress{});
    }

    // The old task is stopped before the counter moves; its queued main-thread steps are then
    // rejected by isCurrent, and latest marks pending cache writes as stale.
    analysisStop_.request_stop();
    analysisStop_ = std::stop_source();
    const uint64_t generation = ++generation_;
    taskShared_->latest.store(generation);
    // Everything the worker needs is copied now; the task never reads the state's year or
    // preferences afterwards.
    AnalysisTask task{.state = this,
                      .shared = taskShared_,
                      .load = env_.load,
                      .clock = env_.clock,
                      .year = year_,
                      .excludeGroups = excludeGroups(),
                      .refreshing = refreshing,
                      .generation = generation,
                      .stop = analysisStop_.get_token()};
    QThreadPool::globalInstance()->start(handedOver([task = std::move(task)] { task.run(); }));
}

void AppState::recompute() {
    // Outside the report screen a changed year does nothing here; the next delivery recomputes
    // from year_ anyway.
    if (phase_.kind() != Phase::Kind::report)
        return;
    // A report read from the cache has no store, so a change there needs a full analysis or the
    // permission wait.
    if (!store_) {
        analyzeOrAwaitAccess(WaitStart::keep);
        return;
    }
    publish(result_, std::optional(store_->compute(year_, excludeGroups(), toInstant(now()))));
}

void AppState::rerun() {
    analyzeOrAwaitAccess(WaitStart::now);
}

void AppState::deleteCacheAndRerun() {
    // The result and the kept store are dropped with the file, so nothing from the old analysis
    // remains to show or recompute from.
    deleteCache();
    publish(result_, std::optional<AnalysisResult>());
    store_.reset();
    publish(showSettings_, false);
    // Straight to the field: the year's change handler would start an analysis of its own.
    publish(year_, std::optional<int64_t>());
    // rerun resets the wait start, so a fall-back to the permission screen shows the hint only
    // after a fresh 30 seconds.
    rerun();
}

// MARK: permission wait

void AppState::startPolling() {
    // Stopping first makes a second call replace the timer rather than add another.
    stopPolling();
    if (!pollStart_)
        pollStart_ = now();
    // The scheduler's timers fire on the main thread: the tick checks there and then.
    QPointer<AppState> self(this);
    // The tick reaches the state through a QPointer, so a tick after the state is destroyed does
    // nothing.
    pollTimer_ = scheduler().every(env_.pollInterval, [self] {
        if (AppState* s = self.data())
            s->checkPermission();
    });
}

void AppState::stopPolling() {
    pollTimer_.stop();
}

void AppState::checkPermission() {
    if (canRead()) {
        stopPolling();
        runAnalysis(false);
        return;
    }
    // Example: polling from 10:00:00 and still denied at 10:00:31, the hint appears; it stays
    // published until openFullDiskAccessSettings clears it.
    if (pollStart_ && now() - *pollStart_ > permissionHintAfter)
        publish(waitedTooLong_, true);
}

void AppState::openFullDiskAccessSettings() {
    openFullDiskAccessPlace(workspace());
    pollStart_ = now();
    publish(waitedTooLong_, false);
}

void AppState::relaunch() {
    // The new instance reads the preferences from the file.
    platform::Preferences::waitForWrites();
    platform::Workspace& ws = workspace();
    (void)ws.startNewInstance();
    // Quit whether or not the new instance started.
    platform::postToMain([&ws] { ws.quit(); });
}

// MARK: story export

void AppState::setStoryExportService(std::shared_ptr<StoryExportService> service) {
    exportService_ = std::move(service);
}

void AppState::exportStory() {
    // Nothing happens without a result, while an export is in progress, or without a service;
    // publishing a progress of 0 then blocks a second export until done clears it.
    if (!result_ || storyExportProgress_ || !exportService_)
        return;
    publish(storyExportProgress_, std::optional(0.0));
    publish(storyExportMessage_, std::optional<std::string>());

    const NameStyle names = nameStyle::fromPreference(nameStyleRaw());
    AnalysisResult snapshot = *result_;
    std::shared_ptr<StoryExportService> service = exportService_;
    const std::string path = service->outputPath(snapshot.year);
    const std::chrono::milliseconds lifetime = env_.exportMessageLifetime;
    platform::Workspace* ws = &workspace();
    QPointer<AppState> self(this);

    // Posting defers the export's start to the main event loop; the state may be gone by then, so
    // both callbacks reach it through the QPointer.
    platform::postToMain([self, service, snapshot = std::move(snapshot), names, path, lifetime,
                          ws]() mutable {
        auto progress = [self](double fraction) {
            if (AppState* s = self.data())
                s->publish(s->storyExportProgress_, std::optional(fraction));
        };
        auto done = [self, lifetime, ws](Result<std::string> savedAt) {
            // The saved file is revealed even when the state is gone; only the message and
            // progress need the state.
            if (savedAt)
                ws->revealFile(platform::pathText(*savedAt));
            AppState* s = self.data();
            if (s == nullptr)
                return;
            const std::string message =
                savedAt
                    ? "Saved " +
                          platform::utf8Text(QFileInfo(platform::pathText(*savedAt)).fileName()) +
                          " to your Desktop"
                    : "Export failed: " + savedAt.error().message;
            s->publish(s->storyExportMessage_, std::optional(message));
            s->publish(s->storyExportProgress_, std::optional<double>());
            // Clears whatever message is there by then, a later export's included.
            s->scheduler().after<AppState>(lifetime, self, [](AppState& st) {
                st.publish(st.storyExportMessage_, std::optional<std::string>());
            });
        };
        service->runAsNew(std::move(snapshot), names, path, storyFramesPerSecond,
                          std::move(progress), std::move(done));
    });
}

} // namespace vesklar
