// Reading a database that another program writes: a writer's lock is waited for or is a
// failure, an unfinished write is a failure, and one load reads every table from one committed
// state. The writers are second connections made here. A read that fails midway (a damaged
// page, a temporary folder that is full) fails the load instead of ending its rows early.
#include "engine/message_loader.hpp"
#include "engine/row_pipeline.hpp"
#include "fixtures/home_folder.hpp"
#include "fixtures/messages_db.hpp"
#include "test_support.hpp"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vesklar {
namespace {

using namespace std::chrono_literals;
using testing::folderListing;

constexpr int tableRows = 2000;

// A second connection that writes, as another program would.
class Writer {
public:
    explicit Writer(const std::string& path) {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        db_.reset(raw);
        sqlite3_busy_timeout(raw, 10000);
    }

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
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
    SQLiteConnection db_;
};

// A database of `tableRows` rows spread over many pages, with a rollback journal or in WAL
// mode.
std::string makeDatabase(const fixtures::HomeFolder& home, bool wal = false) {
    const std::string path = home.path() + "/t.db";
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    const SQLiteConnection db(raw);
    const std::string sql = std::string(wal ? "PRAGMA journal_mode=WAL;" : "") +
                            "CREATE TABLE t(x TEXT);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 2000) INSERT INTO t SELECT printf('%0200d', i) FROM n;";
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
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

constexpr int64_t june15 = 1686830400; // 2023-06-15 12:00:00Z
constexpr int baseMessages = 4000;     // one row report
constexpr const char* malformed = "database disk image is malformed";

int64_t messagesIn(const MessageStore& store) {
    int64_t messages = 0;
    for (const auto& [year, agg] : store.years)
        messages += agg.total;
    return messages;
}

// Overwrites one leaf page of a table or index with 0xFF bytes; the page from SQLite's own
// page statistics, a third of the way into the b-tree's leaves.
void damageLeafPage(const std::string& path, const std::string& name) {
    int64_t page = 0, pageSize = 0;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const SQLiteConnection db(raw);
        sqlite3_stmt* stmt = nullptr;
        const std::string sql =
            "SELECT pageno, pgsize, (SELECT count(*) FROM dbstat WHERE name = ?1 AND pagetype = "
            "'leaf') FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY pageno";
        ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(raw);
        const SQLiteStatement owned(stmt);
        sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        for (int64_t row = 0; sqlite3_step(stmt) == SQLITE_ROW; ++row) {
            const int64_t leaves = sqlite3_column_int64(stmt, 2);
            ASSERT_GE(leaves, 3) << name << " fits on too few pages";
            if (row == leaves / 3) {
                page = sqlite3_column_int64(stmt, 0);
                pageSize = sqlite3_column_int64(stmt, 1);
                break;
            }
        }
    }
    ASSERT_GT(page, 0) << name;
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>((page - 1) * pageSize));
    const std::string noise(static_cast<size_t>(pageSize), '\xFF');
    f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    ASSERT_TRUE(f.good());
}

// Messages spread over many pages of every table the loader's statement reads.
void writeMessages(const std::string& path, int count, const std::string& text = "a few words") {
    fixtures::MessagesDb db(path);
    const int64_t h = db.addHandle("+15551234567");
    const int64_t chat = db.addChat(45, "+15551234567", "", "iMessage", {h});
    for (int i = 0; i < count; ++i)
        db.addMessage({.date = fixtures::appleDateNanos(june15 + i),
                       .fromMe = i % 2 == 0,
                       .text = text,
                       .handle = h,
                       .chats = {chat}});
}

TEST(ConsistentRead, AStepThatMeetsADamagedPageFailsTheRead) {
    fixtures::HomeFolder home;
    const std::string path = makeDatabase(home);
    damageLeafPage(path, "t");
    auto db = SQLiteDB::open(path);
    ASSERT_TRUE(db) << db.error().message;
    int rows = 0;
    const Result<> read = (*db)->query("SELECT x FROM t", [&](const SQLiteDB::Row&) { ++rows; });
    ASSERT_FALSE(read) << "ended quietly after " << rows << " rows";
    EXPECT_EQ(read.error().message, malformed);
    const Result<int64_t> count = (*db)->scalarInt("SELECT count(*) FROM t");
    ASSERT_FALSE(count) << "counted " << *count;
    EXPECT_EQ(count.error().message, malformed);
}

// One damaged page in the messages, their chats or the date index that orders them (and
// counts them for the progress) fails the load, on either path; no progress report passes
// its end meanwhile.
TEST(ConsistentRead, ADamagedPageOfChatDbFailsTheLoad) {
    for (const char* name : {"message", "chat_message_join", "message_idx_date"}) {
        SCOPED_TRACE(name);
        fixtures::HomeFolder home;
        fixtures::ScopedHome scoped(home.path());
        writeMessages(home.chatDbPath(), 3 * baseMessages);
        damageLeafPage(home.chatDbPath(), name);
        for (const Concurrency concurrency : {Concurrency::sequential(), Concurrency{3}}) {
            SCOPED_TRACE(concurrency.workers);
            double most = 0;
            auto loaded = loadMessageStore(
                [&](const AnalysisProgress& p) { most = std::max(most, p.fraction); }, concurrency);
            ASSERT_FALSE(loaded) << messagesIn(**loaded) << " messages";
            EXPECT_EQ(loaded.error().message, malformed);
            EXPECT_LE(most, 1.0);
        }
    }
}

// Without its date index the statement sorts the rows, in temporary files once they pass the
// sorter's memory; a temporary folder with no room (here: a file-size limit on this process)
// fails the load instead of reading no messages.
TEST(ConsistentRead, ATemporaryFolderWithoutRoomFailsTheLoad) {
    fixtures::HomeFolder home;
    fixtures::ScopedHome scoped(home.path());
    writeMessages(home.chatDbPath(), 1500, std::string(4000, 'w'));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(home.chatDbPath().c_str(), &raw), SQLITE_OK);
        const SQLiteConnection db(raw);
        ASSERT_EQ(sqlite3_exec(raw, "DROP INDEX message_idx_date", nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(raw);
    }
    ASSERT_TRUE(loadMessageStore({}, Concurrency::sequential())) << "reads with room";

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit tiny{64 * 1024, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    auto loaded = loadMessageStore({}, Concurrency{3});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(loaded) << messagesIn(**loaded) << " messages";
    EXPECT_TRUE(loaded.error().message == "database or disk is full" ||
                loaded.error().message == "disk I/O error")
        << loaded.error().message;
}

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

// A program that writes the database now and then and closes it in between, in a process of
// its own: each change() opens a connection, runs one transaction, commits and closes, and the
// close checkpoints the log into the file and removes -wal and -shm. Between two changes the
// file looks exactly like a copy.
class ComingAndGoingWriter {
public:
    // Forks at once, before the test starts any thread. The writer waits `busyTimeout` for
    // readers' locks.
    explicit ComingAndGoingWriter(std::string path,
                                  std::chrono::milliseconds busyTimeout = std::chrono::seconds(10))
        : path_(std::move(path)), busyTimeout_(busyTimeout) {
        int toChild[2], toParent[2];
        EXPECT_EQ(::pipe(toChild), 0);
        EXPECT_EQ(::pipe(toParent), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            serve(toChild[0], toParent[1]);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        commands_ = toChild[1];
        answers_ = toParent[0];
    }
    ~ComingAndGoingWriter() {
        ::close(commands_); // the child ends at the end of its input
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(answers_);
    }
    ComingAndGoingWriter(const ComingAndGoingWriter&) = delete;
    ComingAndGoingWriter& operator=(const ComingAndGoingWriter&) = delete;

    // Runs `sql` in the writer's next session and returns once that session has closed.
    void change(const std::string& sql) {
        EXPECT_TRUE(tryChange(sql)) << "the writer's transaction failed";
    }
    // The same; false when the transaction failed (a reader's lock kept it out).
    bool tryChange(const std::string& sql) {
        const uint32_t size = static_cast<uint32_t>(sql.size());
        EXPECT_EQ(::write(commands_, &size, sizeof size), static_cast<ssize_t>(sizeof size));
        EXPECT_EQ(::write(commands_, sql.data(), sql.size()), static_cast<ssize_t>(sql.size()));
        char done = 0;
        EXPECT_EQ(::read(answers_, &done, 1), 1);
        return done == 'y';
    }

private:
    [[noreturn]] void serve(int in, int out) {
        for (;;) {
            uint32_t size = 0;
            if (::read(in, &size, sizeof size) != static_cast<ssize_t>(sizeof size))
                std::_Exit(0);
            std::string sql(size, '\0');
            for (size_t got = 0; got < size;) {
                const ssize_t n = ::read(in, sql.data() + got, size - got);
                if (n <= 0)
                    std::_Exit(1);
                got += static_cast<size_t>(n);
            }
            bool ok = false;
            {
                // Closed before the answer: the last close removes -wal and -shm.
                sqlite3* raw = nullptr;
                ok = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) ==
                     SQLITE_OK;
                const SQLiteConnection db(raw);
                if (ok) {
                    sqlite3_busy_timeout(raw, static_cast<int>(busyTimeout_.count()));
                    ok = sqlite3_exec(raw, ("BEGIN IMMEDIATE;" + sql + ";COMMIT;").c_str(), nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
                }
            }
            const char answer = ok ? 'y' : 'n';
            if (::write(out, &answer, 1) != 1)
                std::_Exit(1);
        }
    }

    std::string path_;
    std::chrono::milliseconds busyTimeout_;
    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
};

// The file of a WAL database whose writer has closed looks like a copy and is read without
// locks; a writer that comes back during the read rewrites pages under it. What was read then
// belongs to no committed state, and the load reads again.
TEST(ConsistentRead, AWriterThatComesBackDuringAReadWithoutLocksIsNotMissed) {
    fixtures::HomeFolder home;
    fixtures::ScopedHome scoped(home.path());
    ComingAndGoingWriter writer(home.chatDbPath());
    constexpr int messages = 3 * baseMessages;
    {
        fixtures::MessagesDb db(home.chatDbPath(), {.wal = true});
        const int64_t h = db.addHandle("+15551234567");
        const int64_t chat = db.addChat(45, "+15551234567", "", "iMessage", {h});
        for (int i = 0; i < messages; ++i)
            db.addMessage({.date = fixtures::appleDateNanos(june15 - messages + i),
                           .text = "a few words",
                           .handle = h,
                           .chats = {chat}});
    }
    const std::string folder = std::filesystem::path(home.chatDbPath()).parent_path();
    ASSERT_EQ(folderListing(folder), (std::set<std::string>{"chat.db"}));
    for (const Concurrency concurrency : {Concurrency::sequential(), Concurrency{3}}) {
        SCOPED_TRACE(concurrency.workers);
        const bool deleting = concurrency.workers == 0;
        bool changed = false;
        auto loaded = loadMessageStore(
            [&](const AnalysisProgress& p) {
                if (p.detail.empty() || changed)
                    return;
                changed = true;
                // Half-way through the rows: every other message goes, or as many come.
                writer.change(deleting ? "DELETE FROM chat_message_join WHERE message_id % 2 = 0;"
                                         "DELETE FROM message WHERE ROWID % 2 = 0"
                                       : "INSERT INTO message (guid, date, text, handle_id) "
                                         "SELECT 'again' || guid, date + 1, text, handle_id "
                                         "FROM message");
            },
            concurrency);
        ASSERT_TRUE(changed);
        ASSERT_TRUE(loaded) << loaded.error().message;
        const int64_t expected = deleting ? messages / 2 : messages;
        EXPECT_EQ(messagesIn(**loaded), expected) << "the committed state after the change";
        EXPECT_EQ(folderListing(folder), (std::set<std::string>{"chat.db"}))
            << "nothing made beside it";
    }
}

// Opening a database looks at its header; a look that closes its own descriptor on the file
// would drop every lock this process holds on it (POSIX locks belong to the process), so a
// second connection (the window's access probe, a newer analysis) would let a writer change
// the file under a read still running here.
TEST(ConsistentRead, OpeningAgainKeepsTheLocksOfAReadInProgress) {
    fixtures::HomeFolder home;
    const std::string path = makeDatabase(home);
    ComingAndGoingWriter writer(path, 200ms);
    auto opened = SQLiteDB::open(path);
    ASSERT_TRUE(opened) << opened.error().message;
    SQLiteDB& db = **opened;
    bool writerKeptOut = false;
    int64_t rows = 0;
    const Result<> read = db.readTransaction([&]() -> Result<> {
        rows = 0;
        return db.query("SELECT x FROM t", [&](const SQLiteDB::Row&) {
            if (++rows != tableRows / 2)
                return;
            ASSERT_TRUE(SQLiteDB::open(path));
            writerKeptOut = !writer.tryChange("DELETE FROM t WHERE rowid % 2 = 0");
        });
    });
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_TRUE(writerKeptOut) << "the read's lock was dropped";
    EXPECT_EQ(rows, tableRows);
}

// A writer that comes back during every read: no read without locks can be trusted, and after
// the busy timeout that is a failure with the reason, never the last read's rows.
TEST(ConsistentRead, AFileThatKeepsChangingWhileReadFailsClearly) {
    fixtures::HomeFolder home;
    const std::string path = makeDatabase(home, true);
    ComingAndGoingWriter writer(path);
    auto opened = SQLiteDB::open(path, 300ms);
    ASSERT_TRUE(opened) << opened.error().message;
    SQLiteDB& db = **opened;
    int passes = 0;
    int64_t rows = 0;
    const Result<> read = db.readTransaction([&]() -> Result<> {
        ++passes;
        rows = 0;
        return db.query("SELECT x FROM t", [&](const SQLiteDB::Row&) {
            if (++rows == tableRows / 2)
                writer.change("INSERT INTO t SELECT x FROM t LIMIT 100");
        });
    });
    ASSERT_FALSE(read) << "read " << rows << " rows of no committed state";
    EXPECT_EQ(read.error().message, "database is busy: another program kept changing it for more "
                                    "than 300 ms while it was read; try again when it is done");
    EXPECT_GT(passes, 1) << "read again while there was time";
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
