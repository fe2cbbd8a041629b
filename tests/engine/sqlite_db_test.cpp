// The read-only database layer: opening (without locks or through them), queries, and the
// access probe.
#include "engine/database_paths.hpp"
#include "engine/sqlite_db.hpp"
#include "fixtures/home_folder.hpp"
#include "fixtures/messages_db.hpp"
#include "test_support.hpp"

#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesklar {
namespace {

using fixtures::ScopedHome;
using testing::folderListing;
using testing::LogCapture;

std::unique_ptr<SQLiteDB> openOk(const std::string& path) {
    auto opened = SQLiteDB::open(path);
    if (!opened) {
        ADD_FAILURE() << "open failed: " << opened.error().message;
        return nullptr;
    }
    return std::move(*opened);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A small rollback-journal database made with plain SQLite.
void makeDatabase(const std::string& path, const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    const SQLiteConnection db(raw);
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
}

TEST(SQLiteDBTest, UriEncoding) {
    EXPECT_EQ(sqliteFileURI("/a b/c?d#e%f"), "file:///a%20b/c%3Fd%23e%25f");
    EXPECT_EQ(sqliteFileURI("/x/Caf\u00E9/chat.db"), "file:///x/Caf%C3%A9/chat.db");
    EXPECT_EQ(sqliteFileURI("/-._~!$&'()*+,;=:@"), "file:///-._~!$&'()*+,;=:@");
}

TEST(SQLiteDBTest, OpensPathsThatNeedEscaping) {
    fixtures::HomeFolder home;
    const std::string dir = home.path() + "/with space?and#hash %41 \u00E9";
    std::filesystem::create_directories(dir);
    makeDatabase(dir + "/t.db", "CREATE TABLE t(x); INSERT INTO t VALUES (1),(2),(3);");
    auto db = openOk(dir + "/t.db");
    ASSERT_TRUE(db);
    EXPECT_EQ(db->scalarInt("SELECT x FROM t ORDER BY x").value(), 3); // the last row's value
    EXPECT_EQ(db->scalarInt("SELECT x FROM t WHERE x > 5").value(), 0);
    EXPECT_EQ(db->columns("t").value(), (std::set<std::string>{"x"}));
    EXPECT_EQ(folderListing(dir), (std::set<std::string>{"t.db"}));
}

// A relative path is read from the working folder, as every other file is.
TEST(SQLiteDBTest, OpensARelativePath) {
    fixtures::HomeFolder home;
    std::filesystem::create_directories(home.path() + "/sp ace/Library/Messages");
    { fixtures::MessagesDb db(home.path() + "/sp ace/Library/Messages/chat.db"); }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(home.path());
    ScopedHome relative("sp ace");
    auto db = SQLiteDB::open(chatDBPath());
    const bool readable = canReadMessages();
    std::filesystem::current_path(before);
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ((*db)->scalarInt("SELECT count(*) FROM handle").value_or(-1), 0);
    EXPECT_TRUE(readable);
}

// A file that does not open gives SQLite's reason, or the one for what is no file.
TEST(SQLiteDBTest, OpenFailuresSayWhy) {
    fixtures::HomeFolder home;
    writeFile(home.path() + "/junk.db", std::string(4096, 'j'));
    auto junk = SQLiteDB::open(home.path() + "/junk.db");
    ASSERT_TRUE(!junk.has_value());
    EXPECT_EQ(junk.error().message, "file is not a database");

    // Neither a folder nor a FIFO (which would block a reader) is opened.
    ASSERT_EQ(::mkfifo((home.path() + "/fifo.db").c_str(), 0600), 0);
    for (const char* name : {"/fifo.db", ""}) {
        auto odd = SQLiteDB::open(home.path() + name);
        ASSERT_TRUE(!odd.has_value()) << name;
        EXPECT_EQ(odd.error().message, "unable to open database file");
    }
    std::filesystem::remove(home.path() + "/fifo.db");

    auto missing = SQLiteDB::open(home.path() + "/nothing.db");
    ASSERT_TRUE(!missing.has_value());
    EXPECT_EQ(missing.error().message, "unable to open database file");
    EXPECT_EQ(folderListing(home.path()), (std::set<std::string>{"junk.db"}));
}

// Runs `call` on a thread of its own. One that blocks opening the FIFO at `fifo` is let go
// (the FIFO is opened for writing) and counts as a hang.
template <class Call> auto withoutHanging(Call call, const std::string& fifo) {
    auto running = std::async(std::launch::async, call);
    if (running.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on the FIFO";
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        running.wait();
        ::close(fd);
    }
    return running.get();
}

// SQLite opens the files beside a database by name: a FIFO there would block the reader (the
// window's probe runs on its main thread), a device would be read as a log.
TEST(SQLiteDBTest, ASideFileThatIsNoFileIsRefusedWithoutBlocking) {
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(side);
        fixtures::HomeFolder home;
        ScopedHome scoped(home.path());
        { fixtures::MessagesDb db(home.chatDbPath()); }
        const std::string fifo = home.chatDbPath() + side;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string opened = withoutHanging(
            [&] {
                auto db = SQLiteDB::open(home.chatDbPath());
                return db ? std::string("opened") : db.error().message;
            },
            fifo);
        EXPECT_EQ(opened, "unable to open database file: chat.db" + std::string(side) +
                              " beside it is not a regular file");
        // Access is there: the analysis, not the permission screen, says what is wrong.
        EXPECT_TRUE(withoutHanging([] { return canReadMessages(); }, fifo));
    }
}

TEST(SQLiteDBTest, QueriesReadColumnsAndLogPrepareFailures) {
    fixtures::HomeFolder home;
    makeDatabase(home.path() + "/t.db",
                 "CREATE TABLE t(i, s, b);"
                 "INSERT INTO t VALUES (NULL, NULL, NULL);"
                 "INSERT INTO t VALUES ('12', CAST(x'C328' AS TEXT), x'0102');");
    auto db = openOk(home.path() + "/t.db");
    ASSERT_TRUE(db);
    std::vector<std::tuple<int64_t, std::string, size_t, bool>> rows;
    EXPECT_TRUE(db->query("SELECT i, s, b FROM t ORDER BY rowid", [&](const SQLiteDB::Row& r) {
        rows.emplace_back(r.integer(0), r.text(1), r.blob(2).size(), r.isNull(2));
    }));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::make_tuple(int64_t{0}, std::string(), size_t{0}, true));
    EXPECT_EQ(rows[1], std::make_tuple(int64_t{12}, std::string("\uFFFD("), size_t{2}, false));

    LogCapture log;
    EXPECT_TRUE(db->columns("nope").value().empty());
    EXPECT_TRUE(log.lines.empty()); // the pragma prepares and returns no rows
    int calls = 0;
    EXPECT_TRUE(db->query("SELECT * FROM nope", [&](const SQLiteDB::Row&) { ++calls; }));
    EXPECT_EQ(db->scalarInt("SELEC 1").value(), 0);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0],
              "[Vesklar/db] prepare failed: SELECT * FROM nope \u2014 no such table: nope");
}

TEST(SQLiteDBTest, NothingAppearsBesideAWalDatabase) {
    fixtures::HomeFolder home;
    const std::string path = home.chatDbPath();
    const std::string folder = std::filesystem::path(path).parent_path();
    {
        fixtures::MessagesDb db(path, {.wal = true});
        db.addHandle("+15551234567");
    }
    ASSERT_EQ(folderListing(folder), (std::set<std::string>{"chat.db"}));
    {
        auto db = openOk(path);
        ASSERT_TRUE(db);
        EXPECT_EQ(db->scalarInt("SELECT count(*) FROM handle").value(), 1);
        EXPECT_EQ(folderListing(folder), (std::set<std::string>{"chat.db"}));
    }
    EXPECT_EQ(folderListing(folder), (std::set<std::string>{"chat.db"}));

    // An empty log left by a checkpoint holds nothing either.
    writeFile(path + "-wal", "");
    EXPECT_TRUE(openOk(path));
    EXPECT_EQ(folderListing(folder), (std::set<std::string>{"chat.db", "chat.db-wal"}));
}

// A WAL database in use: a connection that has written two rows into its log, ran `then`,
// and stays open for the life of the object.
class LiveWriter {
public:
    explicit LiveWriter(const std::string& path, const std::string& then = "") {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        db_.reset(raw);
        EXPECT_EQ(sqlite3_exec(raw,
                               ("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                                "CREATE TABLE t(x); INSERT INTO t VALUES (1),(2);" +
                                then)
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(raw);
    }

private:
    SQLiteConnection db_;
};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of a database in use, taken after a checkpoint emptied its log: the index file -shm
// comes along, with or without the empty log. The file alone is the committed state, and
// reading it changes nothing beside it.
TEST(SQLiteDBTest, ACopyWithAnIndexButNoLogIsReadAsItIs) {
    fixtures::HomeFolder home;
    const std::string live = home.path() + "/live.db";
    const LiveWriter writer(live, "PRAGMA wal_checkpoint(TRUNCATE);");
    ASSERT_EQ(std::filesystem::file_size(live + "-wal"), 0u);
    for (const std::vector<std::string>& sides :
         {std::vector<std::string>{"-shm"}, std::vector<std::string>{"-wal", "-shm"}}) {
        const std::string copy = home.path() + "/copy" + std::to_string(sides.size());
        std::filesystem::create_directories(copy);
        std::filesystem::copy_file(live, copy + "/t.db");
        for (const std::string& side : sides)
            std::filesystem::copy_file(live + side, copy + "/t.db" + side);
        const auto listing = folderListing(copy);
        const std::string index = fileBytes(copy + "/t.db-shm");
        {
            auto db = openOk(copy + "/t.db");
            ASSERT_TRUE(db);
            EXPECT_EQ(db->scalarInt("SELECT count(*) FROM t").value(), 2);
        }
        EXPECT_EQ(folderListing(copy), listing) << sides.size();
        EXPECT_TRUE(fileBytes(copy + "/t.db-shm") == index) << "the index is left as it was";
    }
}

TEST(SQLiteDBTest, ReadsTheLogOfADatabaseInUse) {
    fixtures::HomeFolder home;
    const std::string path = home.path() + "/live.db";
    const LiveWriter writer(path);
    const auto before = folderListing(home.path());
    EXPECT_TRUE(before.contains("live.db-wal"));
    {
        auto db = openOk(path);
        ASSERT_TRUE(db);
        EXPECT_EQ(db->scalarInt("SELECT count(*) FROM t").value(), 2); // rows only in the log
    }
    EXPECT_EQ(folderListing(home.path()), before);
}

TEST(CanReadMessages, Probe) {
    fixtures::HomeFolder home;
    ScopedHome scoped(home.path());
    EXPECT_EQ(chatDBPath(), home.chatDbPath());
    LogCapture log;
    EXPECT_FALSE(canReadMessages()); // no file

    writeFile(home.chatDbPath(), "not a database at all, just words");
    EXPECT_FALSE(canReadMessages());
    EXPECT_TRUE(log.lines.empty());

    std::filesystem::remove(home.chatDbPath());
    makeDatabase(home.chatDbPath(), "CREATE TABLE other(x);");
    EXPECT_FALSE(canReadMessages());
    EXPECT_EQ(log.lines.size(), 1u);

    { fixtures::MessagesDb db(home.chatDbPath()); }
    EXPECT_TRUE(canReadMessages()); // an empty handle table still answers a count
    EXPECT_EQ(log.lines.size(), 1u);

    // Another program writing it: access is granted all the same (the analysis waits).
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(home.chatDbPath().c_str(), &raw), SQLITE_OK);
        const SQLiteConnection writer(raw);
        ASSERT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_TRUE(canReadMessages());
    }
    EXPECT_EQ(log.lines.size(), 1u);

    // A handle table on a damaged page: readable as far as access goes, so the analysis
    // fails with the reason instead of waiting for access that is there.
    {
        fixtures::MessagesDb db(home.chatDbPath());
        for (int i = 0; i < 2000; ++i)
            db.addHandle("+1555" + std::to_string(1000000 + i));
    }
    // The table and its indexes, whichever the count reads.
    std::vector<int64_t> roots;
    int64_t pageSize = 0;
    {
        auto db = openOk(home.chatDbPath());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->query("SELECT rootpage FROM sqlite_master WHERE tbl_name = 'handle'",
                              [&](const SQLiteDB::Row& r) { roots.push_back(r.integer(0)); }));
        pageSize = db->scalarInt("PRAGMA page_size").value();
    }
    {
        std::fstream f(home.chatDbPath(), std::ios::in | std::ios::out | std::ios::binary);
        const std::string noise(static_cast<size_t>(pageSize), '\xFF');
        for (const int64_t root : roots) {
            f.seekp(static_cast<std::streamoff>((root - 1) * pageSize));
            f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
        }
    }
    const Result<int64_t> count =
        openOk(home.chatDbPath())->scalarInt("SELECT count(*) FROM handle");
    ASSERT_FALSE(count) << "counted " << *count;
    EXPECT_TRUE(canReadMessages());
}

TEST(Places, FollowHome) {
    {
        ScopedHome scoped("/tmp/somebody//");
        EXPECT_EQ(homeDirectory(), "/tmp/somebody");
        EXPECT_EQ(chatDBPath(), "/tmp/somebody/Library/Messages/chat.db");
        EXPECT_EQ(contactsRoot(), "/tmp/somebody/Library/Application Support/AddressBook");
    }
    ScopedHome empty("");
    EXPECT_FALSE(homeDirectory().empty()); // the password database's answer
}

} // namespace
} // namespace vesklar
