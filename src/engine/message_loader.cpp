// The loader: chat.db and the contacts into a message store, its rows counted on the loading
// thread alone or on workers while the loading thread steps the statement.
#include "engine/message_loader.hpp"

#include "engine/calendar.hpp"
#include "engine/contacts.hpp"
#include "engine/database_paths.hpp"
#include "engine/handles.hpp"
#include "engine/message_ingest.hpp"
#include "engine/row_pipeline.hpp"
#include "engine/time_zone.hpp"

#include <algorithm>
#include <atomic>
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
    int64_t style = 0;
    std::string display;
    std::string identifier;
    std::vector<int64_t> members; // handle row ids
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

// Makes the threads and returns, per chat row id, the thread its messages join.
std::unordered_map<int64_t, std::string>
makeThreads(MessageStore& store, const std::map<int64_t, ChatInfo>& chats,
            const std::unordered_map<int64_t, std::string>& handles, const ContactsMap& contacts) {
    std::unordered_map<int64_t, std::string> chatKey;
    for (const auto& [rowId, chat] : chats) {
        std::vector<std::string> ids;
        for (int64_t member : chat.members)
            if (auto it = handles.find(member); it != handles.end())
                ids.push_back(it->second);

        if (chat.style == groupChatStyle && ids.size() >= groupMinimumMembers) {
            std::vector<std::string> names;
            for (const auto& id : ids) {
                auto it = contacts.find(normalizeHandle(id));
                names.push_back(it != contacts.end() ? it->second : id);
            }
            MessageStore::Thread thread;
            thread.key = "chat:" + std::to_string(rowId);
            thread.isGroup = true;
            thread.name = groupName(chat, names);
            thread.isNamed = true;
            thread.members = static_cast<int64_t>(ids.size());
            chatKey[rowId] = thread.key;
            store.threads.insert_or_assign(thread.key, std::move(thread));
            continue;
        }

        const std::string& h = ids.empty() ? chat.identifier : ids.front();
        if (h.empty() || h.starts_with("urn:biz:"))
            continue;
        std::string key = normalizeHandle(h);
        if (key.empty())
            continue;
        if (!store.threads.contains(key)) {
            MessageStore::Thread thread;
            thread.key = key;
            const auto named = contacts.find(key);
            thread.name = named != contacts.end() ? named->second : h;
            thread.isNamed = named != contacts.end();
            thread.members = 1;
            store.threads.emplace(key, std::move(thread));
        }
        chatKey[rowId] = std::move(key);
    }
    return chatKey;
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

// Handles, chats and attachments: the threads of the store and the tables the rows read.
Result<> readTables(const SQLiteDB& db, MessageStore& store, const ContactsMap& contacts,
                    IngestTables& tables) {
    std::unordered_map<int64_t, std::string> handles;
    if (auto read = db.query("SELECT ROWID, id FROM handle",
                             [&](const SQLiteDB::Row& r) { handles[r.integer(0)] = r.text(1); });
        !read)
        return read;
    {
        std::unordered_set<std::string> distinct;
        for (const auto& [rowId, id] : handles)
            distinct.insert(normalizeHandle(id));
        store.uniqueHandles = static_cast<int64_t>(distinct.size());
    }

    std::map<int64_t, ChatInfo> chats;
    if (auto read =
            db.query("SELECT ROWID, style, display_name, chat_identifier FROM chat",
                     [&](const SQLiteDB::Row& r) {
                         chats[r.integer(0)] = ChatInfo{r.integer(1), r.text(2), r.text(3), {}};
                     });
        !read)
        return read;
    if (auto read = db.query("SELECT chat_id, handle_id FROM chat_handle_join",
                             [&](const SQLiteDB::Row& r) {
                                 if (auto it = chats.find(r.integer(0)); it != chats.end())
                                     it->second.members.push_back(r.integer(1));
                             });
        !read)
        return read;

    if (auto read = db.query(
            "SELECT message_id, count(*) FROM message_attachment_join GROUP BY message_id",
            [&](const SQLiteDB::Row& r) { tables.attachments[r.integer(0)] = r.integer(1); });
        !read)
        return read;
    indexAttachments(tables);

    for (const auto& [chatId, key] : makeThreads(store, chats, handles, contacts))
        if (auto it = store.threads.find(key); it != store.threads.end())
            tables.chatThreads[chatId] = &it->second;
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
    if (!read)
        return tl::unexpected(read.error());
    return times;
}

// Everything the store is made of, read in one transaction: one committed state of chat.db.
Result<> readMessages(const SQLiteDB& db, MessageStore& store, const ContactsMap& contacts,
                      LocalZone& zone, const ProgressSink& sink, const Concurrency& concurrency) {
    auto columns = db.columns("message");
    if (!columns)
        return tl::unexpected(columns.error());
    const std::string statement = messageStatement(*columns);
    auto totalRows = countRows(db);
    if (!totalRows)
        return tl::unexpected(totalRows.error());
    IngestTables tables;
    if (auto read = readTables(db, store, contacts, tables); !read)
        return read;

    int64_t minTime = 0, maxTime = 0;
    if (concurrency.workers == 0) {
        IngestState st(store, std::move(zone), tables);
        st.progress = sink;
        st.totalRows = *totalRows;
        const Result<> read =
            db.query(statement, [&](const SQLiteDB::Row& r) { ingestRow(readMessageRow(r), st); });
        zone = std::move(st.zone);
        if (!read)
            return read;
        minTime = st.minTime;
        maxTime = st.maxTime;
    } else {
        auto times =
            countInParallel(db, statement, store, tables, zone, *totalRows, sink, concurrency);
        if (!times)
            return tl::unexpected(times.error());
        std::tie(minTime, maxTime) = *times;
    }
    if (minTime <= maxTime) {
        store.firstDate = dayString(minTime, zone);
        store.lastDate = dayString(maxTime, zone);
    }
    return {};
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

Result<std::shared_ptr<const MessageStore>>
loadMessageStore(const ProgressSink& sink, const Concurrency& concurrency, std::stop_token stop) {
    const auto report = [&](Stage stage, double fraction) {
        if (sink)
            sink(AnalysisProgress{stage, fraction, {}});
    };
    const auto cancelled = [] { return failure("cancelled"); };
    auto store = std::make_shared<MessageStore>();
    report(Stage::contacts, contactsFraction);

    const ContactsMap contacts = loadContacts();
    store->contactsNamed = !contacts.empty();
    if (stop.stop_requested())
        return cancelled();

    auto opened = SQLiteDB::open(chatDBPath());
    if (!opened)
        return tl::unexpected(opened.error());
    SQLiteDB& db = **opened;
    db.interruptOn(stop);
    report(Stage::messages, openedFraction);

    LocalZone zone = LocalZone::current();
    const Result<> read = db.readTransaction(
        [&] { return readMessages(db, *store, contacts, zone, sink, concurrency); });
    if (stop.stop_requested())
        return cancelled();
    if (!read)
        return tl::unexpected(read.error());

    dropSlack(*store, concurrency);
    report(Stage::stats, loadedFraction);
    return std::shared_ptr<const MessageStore>(std::move(store));
}

Result<std::shared_ptr<const MessageStore>>
MessageStore::load(bool quiet, const ProgressSink& progress, std::stop_token stop) {
    return loadMessageStore(quiet ? ProgressSink{} : progress, Concurrency::automatic(),
                            std::move(stop));
}

Result<std::shared_ptr<const MessageStore>>
MessageStore::loadForCommandLine(const ProgressSink& progress) {
    return loadMessageStore(progress, Concurrency::automatic());
}

} // namespace vesklar
