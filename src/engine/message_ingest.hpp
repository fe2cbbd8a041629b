// Counting one row of the loader's message statement into the store.
#pragma once

#include "engine/message_store.hpp"
#include "engine/sent_text.hpp"
#include "engine/time_zone.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vesklar {

// The columns of one row: ROWID, is_from_me, date, text, attributed body, associated type,
// chat id.
struct MessageRow {
    int64_t rowId = 0;
    int64_t isFromMe = 0;
    int64_t date = 0;
    std::string_view text;         // raw bytes, checked before use
    std::span<const uint8_t> body; // empty when NULL
    int64_t associatedType = 0;
    std::optional<int64_t> chatId; // absent when the message is in no chat
};

// The columns of a row of the loader's statement, the texts as views into the statement that are
// valid until its next step; only the user's own texts are read.
MessageRow readMessageRow(const SQLiteDB::Row& r);

// What every row reads and nothing changes once the rows come in; shared by all ingest states
// of one load.
struct IngestTables {
    std::unordered_map<int64_t, int64_t> attachments; // message row id -> count
    // One bit per message row id that has attachments, when the ids are small enough: most
    // rows then skip the map (see indexAttachments).
    std::vector<uint64_t> attachmentBits;
    std::unordered_map<int64_t, MessageStore::Thread*> chatThreads; // chat row id -> thread
};

// A thread event held back so that events reach their threads in row order.
struct PendingEvent {
    MessageStore::Thread* thread;
    MessageStore::Event event;
};

// Loader state the ingest reads and updates: one per counting thread.
struct IngestState {
    IngestState(MessageStore& store, LocalZone zone, const IngestTables& tables)
        : store(store), zone(std::move(zone)), tables(tables) {}

    MessageStore& store; // the year counters grow here
    LocalZone zone;
    const IngestTables& tables;
    ProgressSink progress; // empty: no row reports
    int64_t rowCounter = 0;
    int64_t totalRows = 1;
    int64_t minTime = std::numeric_limits<int64_t>::max();
    int64_t maxTime = std::numeric_limits<int64_t>::min();
    // When set, thread events are collected here instead of appended to their threads.
    std::vector<PendingEvent>* pendingEvents = nullptr;
    SentTextAnalyzer analyzer;

    // Repeated lookups while rows come in date order.
    int64_t cachedYear = std::numeric_limits<int64_t>::min();
    MessageStore::YearAgg* cachedAgg = nullptr;
    int64_t cachedDay = std::numeric_limits<int64_t>::min();
    int64_t* cachedDayCount = nullptr;
    int64_t* cachedMonthCount = nullptr;
    std::string textBuffer;
};

// "love", "like", "dislike", "laugh", "emphasize", "question" for types 2000 to 2005.
const char* tapbackName(int64_t associatedType);

// Builds attachmentBits from attachments; call once they are read.
void indexAttachments(IngestTables& tables);

// The loader's progress: the fraction of each report, and the share of the whole analysis that
// the message rows take (rows / total rows of it, after the fraction of the opened database).
inline constexpr double contactsFraction = 0.02;
inline constexpr double openedFraction = 0.08;
inline constexpr double rowsShare = 0.72;
inline constexpr double loadedFraction = 0.82;
// Rows between two row progress reports.
inline constexpr int64_t rowsPerProgressReport = 4000;

// The report after `rowCounter` rows: (messages, fraction, "n of total").
AnalysisProgress rowProgress(int64_t rowCounter, int64_t totalRows);

// Counts one row into the store, without the progress report.
void countRow(const MessageRow& row, IngestState& state);

// One step of the sequential loader: the row counter, on each multiple of
// rowsPerProgressReport its report, and then the row.
void ingestRow(const MessageRow& row, IngestState& state);

} // namespace vesklar
