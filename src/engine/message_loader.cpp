// The loader: chat.db and the contacts into a message store, its rows counted on the loading
// thread alone or on workers while the loading thread steps the statement.
#include "engine/message_loader.hpp"

#include "engine/calendar.hpp"
#include "engine/contacts.hpp"
#include "engine/database_paths.hpp"
#include "engine/exhaustion.hpp"
#include "engine/handles.hpp"
#include "engine/message_ingest.hpp"
#include "engine/row_pipeline.hpp"
#include "engine/time_zone.hpp"

#include <algorithm>
#include <atomic>
#include <span>
#include <unordered_set>

namespace vesklar {
namespace {

using Stage = AnalysisProgress::Stage;

// The chat style of a group conversation; such a chat needs two known members to be one.
constexpr int64_t groupChatStyle = 43;
constexpr size_t groupMinimumMembers = 2;
// A group without a display name is named after this many members, then " +" and the rest.
constexpr size_t groupNamedMembers = 4;

struct ChatInfo {
    int64_t rowId = 0;
    int64_t style = 0;
    std::string display;
    std::string identifier;
    std::span<const int64_t> members; // handle row ids
};

std::string groupName(const ChatInfo& chat, const std::vector<std::string>& names) {
    if (!chat.display.empty())
        return chat.display;
    std::string name;
    for (size_t i = 0; i < names.size() && i < groupNamedMembers; ++i) {
        if (i)
            name += ", ";
        name += names[i];
    }
    if (names.size() > groupNamedMembers)
        name += " +" + std::to_string(names.size() - groupNamedMembers);
    return name;
}

// The handle table's ids by row id, in a sorted list: a map of a million handles would take
// several times the room.
class Handles {
public:
    void add(int64_t rowId, std::string id) { rows_.emplace_back(rowId, std::move(id)); }

    // Sorts by row id; of a repeated row id the last row stays.
    void complete() {
        std::stable_sort(rows_.begin(), rows_.end(), byRowId);
        size_t kept = 0;
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (kept > 0 && rows_[kept - 1].first == rows_[i].first)
                rows_[kept - 1] = std::move(rows_[i]);
            else if (kept++ != i)
                rows_[kept - 1] = std::move(rows_[i]);
        }
        rows_.resize(kept);
        rows_.shrink_to_fit();
    }

    const std::string* find(int64_t rowId) const {
        const auto it = std::lower_bound(rows_.begin(), rows_.end(),
                                         std::pair<int64_t, std::string>{rowId, {}}, byRowId);
        return it != rows_.end() && it->first == rowId ? &it->second : nullptr;
    }
    size_t size() const { return rows_.size(); }
    template <class F> void forEach(F f) const {
        for (const auto& [rowId, id] : rows_)
            f(id);
    }

private:
    static bool byRowId(const std::pair<int64_t, std::string>& a,
                        const std::pair<int64_t, std::string>& b) {
        return a.first < b.first;
    }
    std::vector<std::pair<int64_t, std::string>> rows_;
};

// Makes the thread of one chat, or finds the person's thread it joins; nothing when the chat
// joins no thread.
MessageStore::Thread* threadOf(MessageStore& store, const ChatInfo& chat, const Handles& handles,
                               const ContactsMap& contacts) {
    std::vector<const std::string*> ids;
    for (int64_t member : chat.members)
        if (const std::string* id = handles.find(member))
            ids.push_back(id);

    if (chat.style == groupChatStyle && ids.size() >= groupMinimumMembers) {
        std::vector<std::string> names;
        for (const std::string* id : ids) {
            auto it = contacts.find(normalizeHandle(*id));
            names.push_back(it != contacts.end() ? it->second : *id);
        }
        MessageStore::Thread thread;
        thread.key = "chat:" + std::to_string(chat.rowId);
        thread.isGroup = true;
        thread.name = groupName(chat, names);
        thread.isNamed = true;
        thread.members = static_cast<int64_t>(ids.size());
        std::string key = thread.key;
        return &store.threads.insert_or_assign(std::move(key), std::move(thread)).first->second;
    }

    const std::string& h = ids.empty() ? chat.identifier : *ids.front();
    if (h.empty() || h.starts_with("urn:biz:"))
        return nullptr;
    std::string key = normalizeHandle(h);
    if (key.empty())
        return nullptr;
    auto [it, created] = store.threads.try_emplace(std::move(key));
    if (created) {
        MessageStore::Thread& thread = it->second;
        thread.key = it->first;
        const auto named = contacts.find(thread.key);
        thread.name = named != contacts.end() ? named->second : h;
        thread.isNamed = named != contacts.end();
        thread.members = 1;
    }
    return &it->second;
}

// The store is kept for the whole session: drop the slack of the growing vectors, the threads'
// copies shared out among the workers.
void dropSlack(MessageStore& store, const Concurrency& concurrency) {
    std::vector<MessageStore::Thread*> threads;
    threads.reserve(store.threads.size());
    for (auto& [key, thread] : store.threads)
        threads.push_back(&thread);
    std::atomic<size_t> next{0};
    runOnThreads(concurrency.workers, [&](unsigned) {
        for (size_t i = next++; i < threads.size(); i = next++)
            threads[i]->events.shrink_to_fit();
    });
    for (auto& [year, agg] : store.years)
        agg.sentLens.shrink_to_fit();
}

// Handles, chats and attachments: the threads of the store and the tables the rows read. The
// chats are turned into threads as they are read, so that only the handles and the member
// lists are held at once, however many chats there are.
Result<> readTables(const SQLiteDB& db, MessageStore& store, const ContactsMap& contacts,
                    IngestTables& tables) {
    Handles handles;
    TRY(db.query("SELECT ROWID, id FROM handle",
                 [&](const SQLiteDB::Row& r) { handles.add(r.integer(0), r.text(1)); }));
    handles.complete();
    {
        std::unordered_set<std::string> distinct;
        distinct.reserve(handles.size());
        handles.forEach([&](const std::string& id) { distinct.insert(normalizeHandle(id)); });
        store.uniqueHandles = static_cast<int64_t>(distinct.size());
    }

    // Every chat's members in row order; rows of chats that do not exist are never looked up.
    std::vector<std::pair<int64_t, int64_t>> joins; // chat row id, handle row id
    TRY(db.query("SELECT chat_id, handle_id FROM chat_handle_join",
                 [&](const SQLiteDB::Row& r) { joins.emplace_back(r.integer(0), r.integer(1)); }));
    std::stable_sort(joins.begin(), joins.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int64_t> members(joins.size());
    for (size_t i = 0; i < joins.size(); ++i)
        members[i] = joins[i].second;
    const auto membersOf = [&](int64_t chatId) {
        const auto range =
            std::equal_range(joins.begin(), joins.end(), std::pair<int64_t, int64_t>{chatId, 0},
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        return std::span<const int64_t>(members).subspan(
            static_cast<size_t>(range.first - joins.begin()),
            static_cast<size_t>(range.second - range.first));
    };

    // Chats in row id order, as the table gives them.
    TRY(db.query("SELECT ROWID, style, display_name, chat_identifier FROM chat",
                 [&](const SQLiteDB::Row& r) {
                     const ChatInfo chat{r.integer(0), r.integer(1), r.text(2), r.text(3),
                                         membersOf(r.integer(0))};
                     if (MessageStore::Thread* thread = threadOf(store, chat, handles, contacts))
                         tables.chatThreads[chat.rowId] = thread;
                     else
                         tables.chatThreads.erase(chat.rowId);
                 }));

    TRY(db.query("SELECT message_id, count(*) FROM message_attachment_join GROUP BY message_id",
                 [&](const SQLiteDB::Row& r) { tables.attachments[r.integer(0)] = r.integer(1); }));
    indexAttachments(tables);
    return {};
}

Result<int64_t> countRows(const SQLiteDB& db) {
    return db.scalarInt("SELECT count(*) FROM message WHERE date > 0").map([](int64_t n) {
        return std::max<int64_t>(n, 1);
    });
}

// The rows stepped here and counted on the workers; the row reports are made in order, on
// this thread.
Result<std::pair<int64_t, int64_t>>
countInParallel(const SQLiteDB& db, const std::string& statement, MessageStore& store,
                const IngestTables& tables, const LocalZone& zone, int64_t totalRows,
                const ProgressSink& sink, const Concurrency& concurrency) {
    RowPipeline pipeline(store, zone, tables, concurrency.workers);
    int64_t rowCounter = 0;
    const Result<> read = db.query(statement, [&](const SQLiteDB::Row& r) {
        if (++rowCounter % rowsPerProgressReport == 0 && sink)
            sink(rowProgress(rowCounter, totalRows));
        pipeline.add(r);
    });
    const auto times = pipeline.finish();
    TRY(read);
    return times;
}

// Everything the store is made of, read in one transaction: one committed state of chat.db.
Result<> readMessages(const SQLiteDB& db, MessageStore& store, const ContactsMap& contacts,
                      LocalZone& zone, const ProgressSink& sink, const Concurrency& concurrency) {
    const std::string statement = messageStatement(TRY(db.columns("message")));
    const int64_t totalRows = TRY(countRows(db));
    IngestTables tables;
    TRY(readTables(db, store, contacts, tables));

    int64_t minTime = 0, maxTime = 0;
    if (concurrency.workers == 0) {
        IngestState st(store, std::move(zone), tables);
        st.progress = sink;
        st.totalRows = totalRows;
        const Result<> read =
            db.query(statement, [&](const SQLiteDB::Row& r) { ingestRow(readMessageRow(r), st); });
        zone = std::move(st.zone);
        TRY(read);
        minTime = st.minTime;
        maxTime = st.maxTime;
    } else {
        std::tie(minTime, maxTime) =
            TRY(countInParallel(db, statement, store, tables, zone, totalRows, sink, concurrency));
    }
    if (minTime <= maxTime) {
        store.firstDate = dayString(minTime, zone);
        store.lastDate = dayString(maxTime, zone);
    }
    return {};
}

Result<std::shared_ptr<const MessageStore>> loadStore(const ProgressSink& sink,
                                                      const Concurrency& concurrency,
                                                      std::stop_token stop, StoreUse use) {
    const auto report = [&](Stage stage, double fraction) {
        if (sink)
            sink(AnalysisProgress{stage, fraction, {}});
    };
    const auto cancelled = [] { return failure("cancelled"); };
    report(Stage::contacts, contactsFraction);

    const ContactsMap contacts = loadContacts();
    if (stop.stop_requested())
        return cancelled();

    const auto opened = TRY(SQLiteDB::open(chatDBPath()));
    SQLiteDB& db = *opened;
    db.interruptOn(stop);
    report(Stage::messages, openedFraction);

    LocalZone zone = LocalZone::current();
    std::shared_ptr<MessageStore> store;
    const Result<> read = db.readTransaction([&] {
        // A read that is thrown away leaves nothing behind for the next.
        store = std::make_shared<MessageStore>();
        store->contactsNamed = !contacts.empty();
        return readMessages(db, *store, contacts, zone, sink, concurrency);
    });
    if (stop.stop_requested())
        return cancelled();
    TRY(read);

    if (use == StoreUse::kept)
        dropSlack(*store, concurrency);
    report(Stage::stats, loadedFraction);
    return std::shared_ptr<const MessageStore>(std::move(store));
}

} // namespace

std::string messageStatement(const std::set<std::string>& columns) {
    return std::string("SELECT m.ROWID, m.is_from_me, m.date, m.text,\n       ") +
           (columns.contains("attributedBody") ? "m.attributedBody" : "NULL") + ",\n       " +
           (columns.contains("associated_message_type") ? "m.associated_message_type" : "0") +
           ",\n       j.chat_id\n"
           "FROM message m LEFT JOIN chat_message_join j ON j.message_id = m.ROWID\n"
           "WHERE m.date > 0 ORDER BY m.date";
}

Result<std::shared_ptr<const MessageStore>> loadMessageStore(const ProgressSink& sink,
                                                             const Concurrency& concurrency,
                                                             std::stop_token stop, StoreUse use) {
    return failureOnExhaustion([&] { return loadStore(sink, concurrency, std::move(stop), use); });
}

Result<std::shared_ptr<const MessageStore>>
MessageStore::load(bool quiet, const ProgressSink& progress, std::stop_token stop) {
    return loadMessageStore(quiet ? ProgressSink{} : progress, Concurrency::automatic(),
                            std::move(stop));
}

Result<std::shared_ptr<const MessageStore>>
MessageStore::loadForCommandLine(const ProgressSink& progress) {
    return loadMessageStore(progress, Concurrency::automatic(), {}, StoreUse::readOnce);
}

} // namespace vesklar
