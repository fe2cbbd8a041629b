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
#include <future>
#include <thread>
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
void readTables(const SQLiteDB& db, MessageStore& store, const ContactsMap& contacts,
                IngestTables& tables) {
    std::unordered_map<int64_t, std::string> handles;
    db.query("SELECT ROWID, id FROM handle",
             [&](const SQLiteDB::Row& r) { handles[r.integer(0)] = r.text(1); });
    {
        std::unordered_set<std::string> distinct;
        for (const auto& [rowId, id] : handles)
            distinct.insert(normalizeHandle(id));
        store.uniqueHandles = static_cast<int64_t>(distinct.size());
    }

    std::map<int64_t, ChatInfo> chats;
    db.query("SELECT ROWID, style, display_name, chat_identifier FROM chat",
             [&](const SQLiteDB::Row& r) {
                 chats[r.integer(0)] = ChatInfo{r.integer(1), r.text(2), r.text(3), {}};
             });
    db.query("SELECT chat_id, handle_id FROM chat_handle_join", [&](const SQLiteDB::Row& r) {
        if (auto it = chats.find(r.integer(0)); it != chats.end())
            it->second.members.push_back(r.integer(1));
    });

    db.query("SELECT message_id, count(*) FROM message_attachment_join GROUP BY message_id",
             [&](const SQLiteDB::Row& r) { tables.attachments[r.integer(0)] = r.integer(1); });
    indexAttachments(tables);

    for (const auto& [chatId, key] : makeThreads(store, chats, handles, contacts))
        if (auto it = store.threads.find(key); it != store.threads.end())
            tables.chatThreads[chatId] = &it->second;
    chats.clear();
    handles.clear();
}

int64_t countRows(const SQLiteDB& db) {
    return std::max<int64_t>(db.scalarInt("SELECT count(*) FROM message WHERE date > 0"), 1);
}

// The rows stepped here and counted on the workers, while a second connection reads the row
// total and the tables: the workers wait for the tables, the row reports for the total (they
// are made in order, on this thread, once it is known).
std::pair<int64_t, int64_t> countInParallel(const SQLiteDB& db, const std::string& statement,
                                            MessageStore& store, const ContactsMap& contacts,
                                            IngestTables& tables, const LocalZone& zone,
                                            const ProgressSink& sink,
                                            const Concurrency& concurrency) {
    RowPipeline pipeline(store, zone, tables, concurrency.workers);
    std::atomic<int64_t> totalRows{0}; // 0 until counted
    // The second connection belongs to the thread that opens and uses it.
    std::promise<bool> opened;
    std::thread reader([&] {
        auto other = SQLiteDB::open(chatDBPath());
        opened.set_value(other.has_value());
        if (!other)
            return;
        totalRows = countRows(**other);
        readTables(**other, store, contacts, tables);
        pipeline.tablesReady();
    });
    if (!opened.get_future().get()) {
        totalRows = countRows(db);
        readTables(db, store, contacts, tables);
        pipeline.tablesReady();
    }

    int64_t rowCounter = 0, reported = 0;
    const auto reportUpTo = [&](int64_t rows, int64_t total) {
        for (; reported + rowsPerProgressReport <= rows; reported += rowsPerProgressReport)
            if (sink)
                sink(rowProgress(reported + rowsPerProgressReport, total));
    };
    db.query(statement, [&](const SQLiteDB::Row& r) {
        ++rowCounter;
        if (rowCounter % rowsPerProgressReport == 0)
            if (const int64_t total = totalRows.load(std::memory_order_acquire))
                reportUpTo(rowCounter, total);
        pipeline.add(r);
    });
    reader.join();
    reportUpTo(rowCounter, totalRows.load());
    return pipeline.finish();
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
                                                             const Concurrency& concurrency) {
    const auto report = [&](Stage stage, double fraction) {
        if (sink)
            sink(AnalysisProgress{stage, fraction, {}});
    };
    auto store = std::make_shared<MessageStore>();
    report(Stage::contacts, contactsFraction);

    const ContactsMap contacts = loadContacts();
    store->contactsNamed = !contacts.empty();

    auto opened = SQLiteDB::open(chatDBPath());
    if (!opened)
        return tl::unexpected(opened.error());
    const SQLiteDB& db = **opened;
    report(Stage::messages, openedFraction);

    const std::string statement = messageStatement(db.columns("message"));
    IngestTables tables;
    LocalZone zone = LocalZone::current();
    int64_t minTime = 0, maxTime = 0;
    if (concurrency.workers == 0) {
        readTables(db, *store, contacts, tables);
        IngestState st(*store, std::move(zone), tables);
        st.progress = sink;
        st.totalRows = countRows(db);
        db.query(statement, [&](const SQLiteDB::Row& r) { ingestRow(readMessageRow(r), st); });
        minTime = st.minTime;
        maxTime = st.maxTime;
        zone = std::move(st.zone);
    } else {
        std::tie(minTime, maxTime) =
            countInParallel(db, statement, *store, contacts, tables, zone, sink, concurrency);
    }

    dropSlack(*store, concurrency);

    if (minTime <= maxTime) {
        store->firstDate = dayString(minTime, zone);
        store->lastDate = dayString(maxTime, zone);
    }
    report(Stage::stats, loadedFraction);
    return std::shared_ptr<const MessageStore>(std::move(store));
}

Result<std::shared_ptr<const MessageStore>> MessageStore::load(bool quiet,
                                                               const ProgressSink& progress) {
    return loadMessageStore(quiet ? ProgressSink{} : progress, Concurrency::automatic());
}

Result<std::shared_ptr<const MessageStore>>
MessageStore::loadForCommandLine(const ProgressSink& progress) {
    return loadMessageStore(progress, Concurrency::automatic());
}

} // namespace vesklar
