// The one application state: the screen to show, the analysis and its progress, the summary
// on screen, the sheet and story flags, the permission wait and the story export's status.
// Lives on the main thread; `changed()` announces every change of a published field.
#pragma once

#include "engine/message_store.hpp"
#include "model/analysis_progress.hpp"
#include "model/analysis_result.hpp"
#include "model/share_card.hpp"
#include "platform/system/preferences.hpp"
#include "platform/system/scheduler.hpp"
#include "platform/system/workspace.hpp"
#include "state/story_export_service.hpp"

#include <QObject>
#include <atomic>
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

namespace vesklar {

class AppState : public QObject {
    Q_OBJECT

public:
    // The screen the root view shows.
    class Phase {
    public:
        enum class Kind { failed, permission, analyzing, report };

        Phase() = default;
        static Phase failed(std::string message) { return Phase(Kind::failed, std::move(message)); }
        static Phase permission() { return Phase(Kind::permission, {}); }
        static Phase analyzing() { return Phase(Kind::analyzing, {}); }
        static Phase report() { return Phase(Kind::report, {}); }

        Kind kind() const { return kind_; }
        // The failure text; empty for the other phases.
        const std::string& message() const { return message_; }

        // Same case, and for `failed` the same text.
        bool operator==(const Phase& other) const {
            return kind_ == other.kind_ && (kind_ != Kind::failed || message_ == other.message_);
        }

    private:
        Phase(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
        Kind kind_ = Kind::permission;
        std::string message_;
    };

    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Loads the message store; gives up with a failure once `stop` is requested.
    using Loader = std::function<Result<std::shared_ptr<const MessageStore>>(
        bool quiet, const ProgressSink& progress, std::stop_token stop)>;

    // What the state reaches outside itself; every empty member means the real thing.
    struct Environment {
        Clock clock; // system clock
        std::chrono::milliseconds pollInterval{2000};
        std::chrono::milliseconds exportMessageLifetime{6000};
        std::function<bool()> canReadMessages;             // the engine's access probe
        Loader load;                                       // MessageStore::load
        std::function<Result<AnalysisResult>()> readCache; // the cache file
        platform::Workspace* workspace = nullptr;
        platform::Scheduler* scheduler = nullptr; // delays and repeats: the system's
    };

    static constexpr const char* nameStyleKey = "vesklar.nameStyle";
    static constexpr const char* excludeGroupsKey = "vesklar.excludeGroups";

    AppState();
    explicit AppState(Environment environment, QObject* parent = nullptr);
    ~AppState() override;

    // Published fields.
    const Phase& phase() const { return phase_; }
    const AnalysisProgress& progress() const { return progress_; }
    const std::optional<AnalysisResult>& result() const { return result_; }
    std::optional<int64_t> year() const { return year_; }
    bool showSettings() const { return showSettings_; }
    bool showPrivacy() const { return showPrivacy_; }
    std::optional<ShareCard> shareCard() const { return shareCard_; }
    bool waitedTooLong() const { return waitedTooLong_; }
    bool isRefreshing() const { return isRefreshing_; }
    bool showStory() const { return showStory_; }
    std::optional<double> storyExportProgress() const { return storyExportProgress_; }
    const std::optional<std::string>& storyExportMessage() const { return storyExportMessage_; }

    // The two preferences, read from the settings store at each access. Writing one announces
    // nothing: the writer does.
    std::string nameStyleRaw() const;
    bool excludeGroups() const;
    void setNameStyleRaw(const std::string& raw);
    void setExcludeGroups(bool exclude);
    // Tells every view that reads the state to redraw (after a preference was written).
    void announceChange() { Q_EMIT changed(); }

    // The message data of the last successful analysis.
    const std::shared_ptr<const MessageStore>& store() const { return store_; }

    // What screens write. A new year runs recompute (only when it differs from the old one).
    void setYear(std::optional<int64_t> year);
    void setShowSettings(bool show);
    void setShowPrivacy(bool show);
    void setShareCard(std::optional<ShareCard> card);
    void setShowStory(bool show);

    // The first action when the window is shown.
    void start();
    // A quiet refresh behind a shown report, or a full analysis with the analyzing screen. It
    // cancels the analysis it supersedes: one runs at a time.
    void runAnalysis(bool refreshing);
    // A new year or group setting: computed from the kept store, or a new analysis.
    void recompute();
    // "Rerun Analysis" and "Try again".
    void rerun();
    // "Delete and rerun": removes the cache folder and analyses afresh for all time.
    void deleteCacheAndRerun();

    // The permission wait: polls while the permission screen is shown, and only then.
    void startPolling();
    void openFullDiskAccessSettings();
    // "Quit and reopen": starts a new instance, then quits this one whatever the outcome.
    void relaunch();
    bool isPolling() const { return pollTimer_.isActive(); }
    // The desktop services the state uses (the settings sheet opens and reveals through them).
    platform::Workspace& workspace() const;
    // Where its delays and repeats run (the permission poll, the export message, screenshots).
    platform::Scheduler& scheduler() const;

    // The story export of the shown result to the Desktop.
    void setStoryExportService(std::shared_ptr<StoryExportService> service);
    void exportStory();

    // Screenshot mode, once per process: shows `phase` (sample progress, or the cached report),
    // then 1.2 s later runs `layoutWindow`.
    void runScreenshot(const std::string& phase, std::function<void()> layoutWindow);

Q_SIGNALS:
    void changed();

private:
    // Shared with analysis tasks, which may outlive the state.
    struct TaskShared {
        std::atomic<uint64_t> latest{0};
        // Taken by the one analysis that runs (and by a cache write): a newer analysis waits
        // for a stopped one to let go, and a stopped one waits no longer.
        bool take(std::stop_token stop);
        void give();

    private:
        std::mutex mutex_;
        std::condition_variable_any freed_;
        bool taken_ = false;
    };
    // One analysis on a worker thread, step by step; defined beside runAnalysis.
    struct AnalysisTask;

    // Whether falling back to the permission screen starts the 30-second wait again.
    enum class WaitStart { keep, now };
    // A full analysis when the database is readable, else the permission screen and polling.
    void analyzeOrAwaitAccess(WaitStart waitStart);

    // Assigns a published field and announces the change; an equal value changes nothing.
    // Values without an equality (a whole result) always count as a change.
    template <class T> bool publish(T& field, T value) {
        if constexpr (std::equality_comparable<T>) {
            if (field == value)
                return false;
        }
        field = std::move(value);
        Q_EMIT changed();
        return true;
    }
    void setPhase(Phase phase);
    // Writes the all-time result for the group setting on a worker, unless a newer analysis
    // has started by then.
    void saveCacheLater(std::shared_ptr<const MessageStore> store, bool excludeGroups);
    void setProgress(AnalysisProgress progress);
    void checkPermission();
    void stopPolling();
    bool isCurrent(uint64_t generation) const { return generation == generation_; }
    bool canRead() const;
    std::chrono::system_clock::time_point now() const;

    Environment env_;
    platform::Preferences preferences_{QStringLiteral("Vesklar"), QStringLiteral("Vesklar")};

    Phase phase_;
    AnalysisProgress progress_;
    std::optional<AnalysisResult> result_;
    std::optional<int64_t> year_;
    bool showSettings_ = false;
    bool showPrivacy_ = false;
    std::optional<ShareCard> shareCard_;
    bool waitedTooLong_ = false;
    bool isRefreshing_ = false;
    bool showStory_ = false;
    std::optional<double> storyExportProgress_;
    std::optional<std::string> storyExportMessage_;

    std::shared_ptr<const MessageStore> store_;
    platform::Timer pollTimer_;
    std::optional<std::chrono::system_clock::time_point> pollStart_;

    // Only the most recently started analysis may publish; older ones discard their outcome.
    uint64_t generation_ = 0;
    std::shared_ptr<TaskShared> taskShared_ = std::make_shared<TaskShared>();
    // Stops the newest analysis when a newer one starts.
    std::stop_source analysisStop_;

    std::shared_ptr<StoryExportService> exportService_;
};

} // namespace vesklar
