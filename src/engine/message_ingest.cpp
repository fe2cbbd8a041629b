// Counts one message row into the store: year counters, tapbacks, text, and the thread event.
#include "engine/message_ingest.hpp"

#include "engine/attributed_body.hpp"
#include "engine/calendar.hpp"
#include "engine/formatters.hpp"
#include "engine/unicode_text.hpp"

#include <algorithm>

namespace vesklar {
namespace {

constexpr int64_t nanosecondDates = 100'000'000'000; // above this the database counts nanoseconds
constexpr int64_t appleEpoch = 978'307'200;          // 2001-01-01 in Unix seconds
constexpr int64_t nightEnds = 5 * 3600;              // messages before 05:00 local are night
constexpr int64_t firstRemovedTapback = 3000, lastRemovedTapback = 3005;

// Rows come in date order, so the year usually repeats and the cached pointer skips the map. A new
// year resets cachedDay, so the month and day pointers of the old year are fetched again.
MessageStore::YearAgg& yearCounters(IngestState& st, int64_t year) {
    if (st.cachedAgg && st.cachedYear == year)
        return *st.cachedAgg;
    st.cachedYear = year;
    st.cachedAgg = &st.store.years[year];
    st.cachedDay = std::numeric_limits<int64_t>::min();
    return *st.cachedAgg;
}

} // namespace

const char* tapbackName(int64_t type) {
    static constexpr const char* names[] = {"love",  "like",      "dislike",
                                            "laugh", "emphasize", "question"};
    // Only types 2000 to 2005 index the six names; any other type gives nullptr.
    if (type < 2000 || type > 2005)
        return nullptr;
    return names[type - 2000];
}

void indexAttachments(IngestTables& tables) {
    tables.attachmentBits.clear();
    int64_t maxId = -1;
    for (const auto& [id, count] : tables.attachments) {
        // One negative id, or one at 2^28 or above, leaves the bit table empty, so every row is
        // then checked in the map. The cap keeps the table at no more than 2^22 words (32 MiB).
        if (id < 0 || id >= (int64_t{1} << 28))
            return; // ids this far out: keep using the map
        maxId = std::max(maxId, id);
    }
    if (maxId < 0)
        return;
    // Example: ids 3 and 130 give maxId 130 and 130/64+1 = 3 words. Id 130 sets bit 2 of word 2.
    tables.attachmentBits.assign(static_cast<size_t>(maxId / 64 + 1), 0);
    for (const auto& [id, count] : tables.attachments)
        tables.attachmentBits[static_cast<size_t>(id / 64)] |= uint64_t{1} << (id % 64);
}

namespace {

// Returns true when the map must be asked. With no bit table every row may have attachments; with
// one, a row id past its end or on a clear bit has none.
bool mayHaveAttachments(const IngestTables& tables, int64_t rowId) {
    if (tables.attachments.empty())
        return false;
    if (tables.attachmentBits.empty())
        return true;
    if (rowId < 0 || rowId / 64 >= static_cast<int64_t>(tables.attachmentBits.size()))
        return false;
    return (tables.attachmentBits[static_cast<size_t>(rowId / 64)] >> (rowId % 64)) & 1;
}

} // namespace

MessageRow readMessageRow(const SQLiteDB::Row& r) {
    MessageRow row;
    row.rowId = r.integer(0);
    row.isFromMe = r.integer(1);
    row.date = r.integer(2);
    if (row.isFromMe == 1) {
        row.text = r.rawText(3);
        if (!r.isNull(4))
            row.body = r.blob(4);
    }
    row.associatedType = r.integer(5);
    if (!r.isNull(6))
        row.chatId = r.integer(6);
    return row;
}

AnalysisProgress rowProgress(int64_t rowCounter, int64_t totalRows) {
    AnalysisProgress p;
    p.stage = AnalysisProgress::Stage::messages;
    // Rows fill the band from 0.08 to 0.80. Example: 4000 of 10000 rows gives 0.4 × 0.72 + 0.08 =
    // 0.368.
    p.fraction = static_cast<double>(rowCounter) * rowsShare / static_cast<double>(totalRows) +
                 openedFraction;
    p.detail = decimalFormat(rowCounter) + " of " + decimalFormat(totalRows);
    return p;
}

void ingestRow(const MessageRow& row, IngestState& st) {
    ++st.rowCounter;
    if (st.progress && st.rowCounter % rowsPerProgressReport == 0)
        st.progress(rowProgress(st.rowCounter, st.totalRows));
    countRow(row, st);
}

void countRow(const MessageRow& row, IngestState& st) {
    const bool fromMe = row.isFromMe == 1;
    // Example: a stored 700000000000000000 is over the threshold and becomes 700000000 seconds,
    // which is Unix time 1678307200 once appleEpoch is added.
    const int64_t stored = row.date > nanosecondDates ? row.date / 1'000'000'000 : row.date;
    const int64_t t = stored + appleEpoch;
    const int64_t local = t + st.zone.offsetSeconds(t);
    const int64_t dayNum = dayNumber(local);
    const CivilDate date = civilDate(dayNum);
    // Events keep the year in 16 bits; a damaged date that far out is no message at all.
    if (date.year < std::numeric_limits<int16_t>::min() ||
        date.year > std::numeric_limits<int16_t>::max())
        return;

    MessageStore::YearAgg& agg = yearCounters(st, date.year);

    // Tapbacks are counted by name and leave here. They add to no total, hour, date range or
    // thread.
    if (const char* tapback = tapbackName(row.associatedType)) {
        ++(fromMe ? agg.tapSent : agg.tapRecv)[tapback];
        return;
    }
    if (row.associatedType >= firstRemovedTapback && row.associatedType <= lastRemovedTapback)
        return;

    st.minTime = std::min(st.minTime, t);
    st.maxTime = std::max(st.maxTime, t);

    // C++ % keeps the dividend's sign, so a local time before 1970 gives a negative remainder, and
    // adding 86400 brings it into 0..86399.
    int64_t secondOfDay = local % 86400;
    if (secondOfDay < 0)
        secondOfDay += 86400;
    agg.total += 1;
    agg.hour[static_cast<size_t>(secondOfDay / 3600)] += 1;
    // dayNum % 7 is at least -6, so adding 10 and taking % 7 again stays in 0..6.
    agg.weekday[static_cast<size_t>((dayNum % 7 + 10) % 7)] += 1;
    if (secondOfDay < nightEnds)
        agg.night += 1;

    // The month and day counters are looked up again only when the day changes.
    if (st.cachedDay != dayNum) {
        st.cachedDay = dayNum;
        st.cachedMonthCount = &agg.month[monthKey(date.year, date.month)];
        st.cachedDayCount = &agg.day[dayKey(date)];
    }
    *st.cachedMonthCount += 1;
    *st.cachedDayCount += 1;

    if (fromMe)
        agg.sent += 1;
    else
        agg.received += 1;

    // The bit table rules rows out cheaply, and only the rows it cannot rule out reach the map.
    if (mayHaveAttachments(st.tables, row.rowId))
        if (auto it = st.tables.attachments.find(row.rowId); it != st.tables.attachments.end())
            (fromMe ? agg.attSent : agg.attRecv) += it->second;

    if (fromMe) {
        std::string_view text = row.text;
        // textBuffer is reused from row to row for repaired text and for decoded attributed
        // bodies.
        if (!unicode::isValidUtf8(text)) {
            st.textBuffer.clear();
            unicode::appendRepairedUtf8(st.textBuffer, text);
            text = st.textBuffer;
        }
        if (text.empty() && !row.body.empty()) {
            textFromAttributedBody(row.body, st.textBuffer);
            text = st.textBuffer;
        }
        if (!text.empty())
            st.analyzer.analyzeSentText(text, agg);
    }

    // Messages in no chat, or in a chat that joined no thread, are counted above but give no
    // thread event.
    if (!row.chatId)
        return;
    const auto thread = st.tables.chatThreads.find(*row.chatId);
    if (thread == st.tables.chatThreads.end() || !thread->second)
        return;
    // The year check above keeps the narrowed year within int16_t.
    const MessageStore::Event event{t, static_cast<int32_t>(dayNum),
                                    static_cast<int16_t>(date.year), fromMe};
    // With pendingEvents set, the event is held so that events reach threads in row order;
    // otherwise it goes straight onto the thread.
    if (st.pendingEvents)
        st.pendingEvents->push_back({thread->second, event});
    else
        thread->second->events.push_back(event);
}

} // namespace vesklar
