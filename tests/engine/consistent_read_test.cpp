// Reading a database that another program writes: a writer's lock is waited for or is a
// failure, an unfinished write is a failure, a damaged page keeps what was read, and one load
// reads every table from one committed state. The writers are second connections made here.
#include "engine/message_loader.hpp"
#include "engine/row_pipeline.hpp"
#include "fixtures/home_folder.hpp"
#include "fixtures/messages_db.hpp"
#include "test_support.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace vesklar {
namespace {

using namespace std::chrono_literals;
using testing::folderListing;

constexpr int tableRows = 2000;

// A second connection that writes, as another program would.
class Writer {
public:
    explicit Writer(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db_, 10000);
    }
    ~Writer() { sqlite3_close_v2(db_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
    }

    // Deletes every other row inside an exclusive transaction that it leaves open, with a
    // cache so small that the change is already in the database file: a reader that ignores
    // the lock or the journal reads a state that was never committed.
    void beginHalfDelete() {
        exec("PRAGMA cache_size = 2; BEGIN EXCLUSIVE; DELETE FROM t WHERE rowid % 2 = 0;");
    }

private:
    sqlite3* db_ = nullptr;
};

// A rollback-journal database of `tableRows` rows spread over many pages.
std::string makeDatabase(const fixtures::HomeFolder& home) {
    const std::string path = home.path() + "/t.db";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t(x TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 2000) INSERT INTO t SELECT printf('%0200d', i) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return path;
}

Result<int64_t> countAfterOpen(const std::string& path, std::chrono::milliseconds timeout) {
    auto db = SQLiteDB::open(path, timeout);
    if (!db)
        return failure(db.error());
    return (*db)->scalarInt("SELECT count(*) FROM t");
}

struct LockCase {
    const char* name;
    std::chrono::milliseconds hold;    // how long the writer keeps its transaction
    std::chrono::milliseconds timeout; // how long the reader waits
    bool waitedFor;
};

TEST(ConsistentRead, AWritersLockIsWaitedForOrFailsNeverAHalfWrittenRead) {
    const LockCase cases[] = {
        {"a write shorter than the wait", 300ms, 5000ms, true},
        {"a write longer than the wait", 1500ms, 200ms, false},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::HomeFolder home;
        const std::string path = makeDatabase(home);
        Writer writer(path);
        writer.beginHalfDelete();
        std::thread rollback([&] {
            std::this_thread::sleep_for(c.hold);
            writer.exec("ROLLBACK");
        });
        const Result<int64_t> read = countAfterOpen(path, c.timeout);
        rollback.join();
        if (c.waitedFor) {
            ASSERT_TRUE(read) << read.error().message;
            EXPECT_EQ(*read, tableRows) << "the committed state";
        } else {
            ASSERT_FALSE(read) << "read " << *read << " rows of no committed state";
            EXPECT_TRUE(read.error().message.starts_with("database is locked"))
                << read.error().message;
        }
    }
}

// A copy taken while a writer was half-way, or a writer that was killed: the journal is hot,
// and only a connection that may write can roll it back.
TEST(ConsistentRead, AnUnfinishedWriteIsAFailureAndLeavesTheFilesAlone) {
    fixtures::HomeFolder home;
    const std::string path = makeDatabase(home);
    const std::string copy = home.path() + "/copy";
    std::filesystem::create_directories(copy);
    {
        Writer writer(path);
        writer.beginHalfDelete();
        ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
        for (const char* file : {"/t.db", "/t.db-journal"})
            std::filesystem::copy_file(home.path() + file, copy + file);
        writer.exec("ROLLBACK");
    }
    const auto journalSize = std::filesystem::file_size(copy + "/t.db-journal");
    const Result<int64_t> read = countAfterOpen(copy + "/t.db", 200ms);
    ASSERT_FALSE(read) << "read " << *read << " rows of no committed state";
    EXPECT_NE(read.error().message.find("hot journal"), std::string::npos) << read.error().message;
    EXPECT_EQ(folderListing(copy), (std::set<std::string>{"t.db", "t.db-journal"}));
    EXPECT_EQ(std::filesystem::file_size(copy + "/t.db-journal"), journalSize);
}

TEST(ConsistentRead, AStatementThatMeetsALockFailsInsteadOfReadingNothing) {
    fixtures::HomeFolder home;
    const std::string path = makeDatabase(home);
    auto opened = SQLiteDB::open(path, 200ms);
    ASSERT_TRUE(opened);
    const SQLiteDB& db = **opened;
    Writer writer(path);
    writer.beginHalfDelete();
    int rows = 0;
    const Result<> read = db.query("SELECT x FROM t", [&](const SQLiteDB::Row&) { ++rows; });
    EXPECT_FALSE(read) << "a locked table read as " << rows << " rows";
    EXPECT_FALSE(db.scalarInt("SELECT count(*) FROM t")) << "not a count of 0";
    writer.exec("ROLLBACK");
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM t").value_or(-1), tableRows);
}

TEST(ConsistentRead, AStepThatMeetsADamagedPageKeepsWhatWasRead) {
    fixtures::HomeFolder home;
    const std::string path = makeDatabase(home);
    const auto size = std::filesystem::file_size(path);
    {
        // A leaf page three quarters into the table turns to noise.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size / 4096 * 3 / 4 * 4096));
        const std::string noise(4096, '\xA5');
        f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    auto db = SQLiteDB::open(path);
    ASSERT_TRUE(db) << db.error().message;
    int rows = 0;
    const Result<> read = (*db)->query("SELECT x FROM t", [&](const SQLiteDB::Row&) { ++rows; });
    EXPECT_TRUE(read) << read.error().message;
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, tableRows);
}

constexpr int64_t june15 = 1686830400; // 2023-06-15 12:00:00Z
constexpr int baseMessages = 4000;     // one row report

// Each commit adds one person: a handle, their chat and one message in it. In every committed
// state the three counts therefore grow together.
void writeOnePersonPerCommit(const std::string& path, const std::atomic<bool>& stop,
                             std::atomic<int>& commits) {
    Writer w(path);
    w.exec("PRAGMA synchronous = OFF");
    for (int n = 0; !stop; ++n) {
        const std::string id = "+1555" + std::to_string(2000000 + n);
        const std::string date = std::to_string((june15 + n - 978307200) * 1000000000LL);
        w.exec("BEGIN IMMEDIATE;"
               "INSERT INTO handle (id, service) VALUES ('" +
               id +
               "', 'iMessage');"
               "INSERT INTO chat (guid, style, chat_identifier, service_name) VALUES ('w" +
               std::to_string(n) + "', 45, '" + id +
               "', 'iMessage');"
               "INSERT INTO chat_handle_join (chat_id, handle_id) "
               "VALUES ((SELECT max(ROWID) FROM chat), (SELECT max(ROWID) FROM handle));"
               "INSERT INTO message (guid, date, handle_id, is_from_me) VALUES ('wm" +
               std::to_string(n) + "', " + date +
               ", (SELECT max(ROWID) FROM handle), 0);"
               "INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES "
               "((SELECT max(ROWID) FROM chat), (SELECT max(ROWID) FROM message), " +
               date +
               ");"
               "COMMIT;");
        ++commits;
    }
}

TEST(ConsistentRead, OneLoadReadsEveryTableFromOneCommittedState) {
    for (const bool wal : {true, false}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback journal");
        fixtures::HomeFolder home;
        fixtures::ScopedHome scoped(home.path());
        {
            fixtures::MessagesDb db(home.chatDbPath(), {.wal = wal});
            const int64_t h = db.addHandle("+15551234567");
            const int64_t chat = db.addChat(45, "+15551234567", "", "iMessage", {h});
            for (int i = 0; i < baseMessages; ++i)
                db.addMessage({.date = fixtures::appleDateNanos(june15 - baseMessages + i),
                               .handle = h,
                               .chats = {chat}});
        }
        std::atomic<bool> stop{false};
        std::atomic<int> commits{0};
        std::thread writer(writeOnePersonPerCommit, home.chatDbPath(), std::cref(stop),
                           std::ref(commits));
        while (commits < 5)
            std::this_thread::yield();
        for (int load = 0; load < 5; ++load) {
            int64_t reportedTotal = 0;
            auto loaded = loadMessageStore(
                [&](const AnalysisProgress& p) {
                    if (const size_t of = p.detail.find(" of "); of != std::string::npos) {
                        std::string digits;
                        for (char ch : p.detail.substr(of + 4))
                            if (ch >= '0' && ch <= '9')
                                digits += ch;
                        reportedTotal = std::stoll(digits);
                    }
                },
                Concurrency{3});
            ASSERT_TRUE(loaded) << loaded.error().message;
            const MessageStore& store = **loaded;
            int64_t messages = 0;
            for (const auto& [year, agg] : store.years)
                messages += agg.total;
            const int64_t added = messages - baseMessages;
            EXPECT_EQ(store.uniqueHandles - 1, added) << "handles of another state";
            EXPECT_EQ(static_cast<int64_t>(store.threads.size()) - 1, added)
                << "chats of another state";
            EXPECT_EQ(reportedTotal, messages) << "row total of another state";
        }
        stop = true;
        writer.join();
        EXPECT_GT(commits, 10) << "the writer kept writing";
    }
}

// A requested stop ends stepping between rows, long before the next row report.
TEST(ConsistentRead, AStopEndsTheLoadAtOnce) {
    fixtures::HomeFolder home;
    fixtures::ScopedHome scoped(home.path());
    {
        fixtures::MessagesDb db(home.chatDbPath());
        const int64_t h = db.addHandle("+15551234567");
        const int64_t chat = db.addChat(45, "+15551234567", "", "iMessage", {h});
        for (int i = 0; i < 5 * baseMessages; ++i)
            db.addMessage({.date = fixtures::appleDateNanos(june15 + i),
                           .fromMe = i % 3 == 0,
                           .text = "a few words each time",
                           .handle = h,
                           .chats = {chat}});
    }
    for (const Concurrency concurrency : {Concurrency::sequential(), Concurrency{3}}) {
        SCOPED_TRACE(concurrency.workers);
        std::stop_source stop;
        std::vector<AnalysisProgress> after;
        auto loaded = loadMessageStore(
            [&](const AnalysisProgress& p) {
                if (stop.stop_requested())
                    after.push_back(p);
                else if (!p.detail.empty())
                    stop.request_stop(); // at the first row report
            },
            concurrency, stop.get_token());
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, "cancelled");
        EXPECT_TRUE(after.empty())
            << after.size() << " reports after the stop, the first " << after.front().detail;
    }
}

// Long texts close a batch early, so the rows held at once stay near the byte bound however
// long each text is.
TEST(ConsistentRead, BatchesAreBoundedInBytes) {
    fixtures::HomeFolder home;
    constexpr int rows = 200;
    constexpr size_t textBytes = 32 * 1024, bound = 64 * 1024;
    {
        fixtures::MessagesDb db(home.chatDbPath());
        const int64_t h = db.addHandle("+15551234567");
        std::string text;
        while (text.size() < textBytes)
            text += "word ";
        for (int i = 0; i < rows; ++i)
            db.addMessage({.date = fixtures::appleDateNanos(june15 + i),
                           .fromMe = true,
                           .text = text,
                           .handle = h});
    }
    auto opened = SQLiteDB::open(home.chatDbPath());
    ASSERT_TRUE(opened);
    const SQLiteDB& db = **opened;
    MessageStore store;
    IngestTables tables;
    const LocalZone zone = LocalZone::current();
    constexpr unsigned workers = 2;
    RowPipeline pipeline(store, zone, tables, workers, bound);
    ASSERT_TRUE(db.query(messageStatement(db.columns("message").value()),
                         [&](const SQLiteDB::Row& r) { pipeline.add(r); }));
    pipeline.finish();
    size_t lengths = 0;
    for (const auto& [year, agg] : store.years)
        lengths += agg.sentLens.size();
    EXPECT_EQ(lengths, size_t{rows}) << "every text counted";
    // At most every batch (two per worker and two more) is full at once.
    EXPECT_LE(pipeline.mostBytesHeld(), (2 * workers + 2) * (bound + textBytes));
}

} // namespace
} // namespace vesklar
