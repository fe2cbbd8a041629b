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

// Loader state the ingest reads and updates.
struct IngestState {
    IngestState(MessageStore& store, LocalZone zone) : store(store), zone(std::move(zone)) {}

    MessageStore& store;
    LocalZone zone;
    ProgressSink progress; // empty: reports are formed but not sent
    int64_t rowCounter = 0;
    int64_t totalRows = 1;
    int64_t minTime = std::numeric_limits<int64_t>::max();
    int64_t maxTime = std::numeric_limits<int64_t>::min();
    std::unordered_map<int64_t, int64_t> attachments; // message row id -> count
    // One bit per message row id that has attachments, when the ids are small enough: most
    // rows then skip the map (see indexAttachments).
    std::vector<uint64_t> attachmentBits;
    std::unordered_map<int64_t, MessageStore::Thread*> chatThreads; // chat row id -> thread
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
void indexAttachments(IngestState& state);

// Counts one row (and sends the row progress report every 4000 rows).
void ingestRow(const MessageRow& row, IngestState& state);

} // namespace vesklar
