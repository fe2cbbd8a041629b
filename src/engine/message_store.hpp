// The loaded message data: conversation threads with their events and per-year counters.
// Built once by the loader and never changed afterwards, so it is read from any thread
// without locks.
#pragma once

#include "engine/sqlite_db.hpp"
#include "model/analysis_progress.hpp"
#include "model/analysis_result.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesklar {

using ProgressSink = std::function<void(const AnalysisProgress&)>;

class MessageStore {
public:
    // One counted message.
    struct Event {
        int64_t t;    // Unix seconds
        int32_t day;  // local day number
        int16_t year; // local calendar year
        bool fromMe;
        bool operator==(const Event&) const = default;
    };

    // One conversation: a group chat, or every chat with one person merged.
    struct Thread {
        std::string key; // "chat:<row id>" for a group, the normalized handle for a person
        bool isGroup = false;
        std::string name;
        bool isNamed = false;
        int64_t members = 1;
        std::vector<Event> events; // in date order
        bool operator==(const Thread&) const = default;
    };

    // Every counter of one local calendar year.
    struct YearAgg {
        int64_t sent = 0;
        int64_t received = 0;
        std::array<int64_t, 24> hour{};
        std::array<int64_t, 7> weekday{}; // Monday first
        std::unordered_map<std::string, int64_t> month;
        std::unordered_map<std::string, int64_t> day;
        std::unordered_map<std::string, int64_t> emoji;
        std::unordered_map<std::string, int64_t> words;
        std::unordered_map<std::string, int64_t> laugh;
        std::vector<int64_t> sentLens;
        int64_t longest = 0;
        std::map<std::string, int64_t> tapSent;
        std::map<std::string, int64_t> tapRecv;
        int64_t attSent = 0;
        int64_t attRecv = 0;
        int64_t night = 0;
        int64_t total = 0;
        bool operator==(const YearAgg&) const = default;
    };

    // A stretch of one year in a thread's events: [begin, end), all of that year.
    struct YearRun {
        int16_t year;
        uint32_t begin;
        uint32_t end;
    };
    // Every thread's year runs, in the order of `threads`.
    struct YearRuns {
        std::vector<size_t> first; // thread i's runs are runs[first[i], first[i + 1])
        std::vector<YearRun> runs;
    };

    std::map<std::string, Thread> threads;
    std::map<int64_t, YearAgg> years;
    int64_t uniqueHandles = 0;
    bool contactsNamed = false;
    std::optional<std::string> firstDate;
    std::optional<std::string> lastDate;

    // Reads chat.db and the contacts. The sink is called on the loading thread (never with
    // quiet true). It fails when the Messages database cannot be opened or read as one
    // committed state, and with "cancelled" once `stop` is requested.
    static Result<std::shared_ptr<const MessageStore>>
    load(bool quiet, const ProgressSink& progress, std::stop_token stop = {});
    // The same for the command-line dump: every report goes to the sink at once.
    static Result<std::shared_ptr<const MessageStore>>
    loadForCommandLine(const ProgressSink& progress);

    // The summary for one local year (absent: all time), with group chats listed or hidden.
    // Reads the current time zone; changes nothing.
    AnalysisResult compute(std::optional<int64_t> year, bool excludeGroups, Instant now) const;
    // compute, with running out of memory (or of threads) a failure rather than an exception:
    // the form for work that must not throw, as on a thread of its own.
    Result<AnalysisResult> summary(std::optional<int64_t> year, bool excludeGroups,
                                   Instant now) const;

    // Where each year's events lie in each thread, so that the statistics of a year read that
    // year's events alone; threads too short to be measured in any period have none. Made from
    // the threads on first use, from any thread, and never changed afterwards.
    const YearRuns& yearRuns() const;

private:
    mutable std::once_flag yearRunsOnce_;
    mutable YearRuns yearRuns_;
};

} // namespace vesklar
