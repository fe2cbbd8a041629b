// Read-only SQLite connections opened through URIs, and the Full Disk Access probe.
#include "engine/sqlite_db.hpp"

#include "engine/database_paths.hpp"
#include "engine/log.hpp"
#include "engine/unicode_text.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace vesklar {
namespace {

constexpr int openFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI; // 65
// The access probe runs on the main thread: a busy answer is as good as a row there.
constexpr std::chrono::milliseconds probeBusyTimeout{100};
// Virtual-machine steps between two looks at a connection's stop request.
constexpr int stepsPerStopCheck = 4096;
// File times advance in clock ticks of up to 10 ms on many systems: a write in the same tick
// as the last one would leave them as they were. A file changed this recently is let settle
// before it is read without locks.
constexpr std::chrono::milliseconds settleTime{20};

// A file as stat(2) sees it, or that there is none.
struct FileState {
    bool exists = false;
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileState& o) const {
        return exists == o.exists && mode == o.mode && device == o.device && inode == o.inode &&
               size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
    bool isRegular() const { return !exists || S_ISREG(mode); }
    bool holdsBytes() const { return exists && size > 0; }
};

FileState stateOf(const std::string& path) {
    FileState f;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return f;
    f.exists = true;
    f.mode = st.st_mode;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.size = st.st_size;
    f.modified = st.st_mtim;
    f.changed = st.st_ctim;
    return f;
}

// SQLite's reading of a path relative to the working folder would make its first part the
// URI's authority.
std::string absolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}

} // namespace

struct SQLiteDB::Files {
    FileState db, wal, shm, journal;

    static Files of(const std::string& path) {
        return {stateOf(path), stateOf(path + "-wal"), stateOf(path + "-shm"),
                stateOf(path + "-journal")};
    }
    bool operator==(const Files&) const = default;
};

namespace {

using Files = SQLiteDB::Files;

// The header is read through SQLite's own file layer: closing a descriptor of our own would
// drop every POSIX lock this process holds on the file (a read running on another thread
// would lose its lock), while SQLite keeps such a descriptor open until those locks go.
bool isWalFormat(const std::string& path) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        return false;
    std::vector<std::max_align_t> storage(
        (static_cast<size_t>(vfs->szOsFile) + sizeof(std::max_align_t) - 1) /
        sizeof(std::max_align_t));
    auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
    const std::string full = absolutePath(path);
    int flags = 0;
    if (vfs->xOpen(vfs, full.c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) !=
        SQLITE_OK) {
        if (file->pMethods)
            file->pMethods->xClose(file);
        return false;
    }
    unsigned char header[20] = {};
    const int read = file->pMethods->xRead(file, header, sizeof header, 0);
    file->pMethods->xClose(file);
    if (read != SQLITE_OK)
        return false;
    static constexpr char magic[] = "SQLite format 3";
    for (size_t i = 0; i < sizeof magic; ++i)
        if (header[i] != static_cast<unsigned char>(magic[i]))
            return false;
    return header[18] == 2 || header[19] == 2;
}

// A WAL database (file format 2) whose log is missing or empty and that holds no hot journal:
// the file alone is its committed state. That is how a copy looks, and also a database whose
// writer has just closed it (the last connection removes -wal and -shm), so such a read is
// trusted only when nothing changed while it ran. Opening it with mode=ro would make SQLite
// create -wal and -shm beside it; an immutable open creates nothing. Once a writer was seen,
// a -shm means it is there: then its locks are taken and waited for.
bool readsWithoutLocks(const std::string& path, const Files& files, bool writerSeen) {
    if (files.wal.holdsBytes() || files.journal.holdsBytes())
        return false;
    if (writerSeen && files.shm.exists)
        return false;
    return isWalFormat(path);
}

// Waits until a file changed a moment ago is past the clock tick of that change, so that any
// later write shows in its times; true when it waited.
bool letSettle(const FileState& db) {
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(db.changed.tv_sec) +
            std::chrono::nanoseconds(db.changed.tv_nsec)));
    const auto since = std::chrono::system_clock::now() - changed;
    if (since <= -settleTime || since >= settleTime)
        return false;
    std::this_thread::sleep_for(settleTime - since);
    return true;
}

// The side file that is not a regular file (SQLite would block on a FIFO, or read a device).
std::string oddSideFile(const Files& files) {
    if (!files.wal.isRegular())
        return "-wal";
    if (!files.shm.isRegular())
        return "-shm";
    if (!files.journal.isRegular())
        return "-journal";
    return {};
}

int primary(int code) {
    return code & 0xff;
}

// Failures that mean "no committed state could be read now", as opposed to a damaged file.
bool isStateFailure(int code) {
    const int p = primary(code);
    return p == SQLITE_BUSY || p == SQLITE_LOCKED || p == SQLITE_PROTOCOL || p == SQLITE_READONLY ||
           p == SQLITE_INTERRUPT;
}

std::string waitText(std::chrono::milliseconds busyTimeout) {
    const auto ms = busyTimeout.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string describe(sqlite3* db, int code, std::chrono::milliseconds busyTimeout) {
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    switch (primary(code)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
        return "database is locked: another program kept it busy for more than " +
               waitText(busyTimeout) + "; try again when it is done";
    case SQLITE_INTERRUPT:
        return "interrupted";
    default:
        break;
    }
    if (extended == SQLITE_READONLY_ROLLBACK)
        return "the database holds an unfinished write (a hot journal) that a read-only "
               "reader cannot undo; open it once in the program that writes it, then try again";
    return db ? sqlite3_errmsg(db) : "unable to open database file";
}

std::string keptChanging(std::chrono::milliseconds busyTimeout) {
    return "database is busy: another program kept changing it for more than " +
           waitText(busyTimeout) + " while it was read; try again when it is done";
}

struct Connection {
    SQLiteConnection db;
    int code = SQLITE_OK;                  // of the open or the probe
    std::string oddSideFile;               // set when the open was refused for a side file
    std::unique_ptr<const Files> unlocked; // set for a read without locks
};

// A statement and the code of its preparation.
struct Prepared {
    int code = SQLITE_OK;
    SQLiteStatement stmt;
};

Prepared prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    const int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    return {code, SQLiteStatement(stmt)};
}

// Opens one URI with the busy timeout and checks that the schema can be read. On failure the
// handle (if any) is left for the caller to read the error from.
Connection connectOnce(const std::string& path, std::chrono::milliseconds busyTimeout,
                       bool writerSeen) {
    Connection c;
    Files files = Files::of(path);
    bool unlocked = oddSideFile(files).empty() && readsWithoutLocks(path, files, writerSeen);
    if (unlocked && letSettle(files.db)) {
        files = Files::of(path);
        unlocked = readsWithoutLocks(path, files, writerSeen);
    }
    c.oddSideFile = oddSideFile(files);
    if (!c.oddSideFile.empty()) {
        c.code = SQLITE_CANTOPEN;
        return c;
    }
    const std::string uri =
        sqliteFileURI(absolutePath(path)) + (unlocked ? "?mode=ro&immutable=1" : "?mode=ro");
    sqlite3* opened = nullptr;
    c.code = sqlite3_open_v2(uri.c_str(), &opened, openFlags, nullptr);
    c.db.reset(opened);
    if (c.code != SQLITE_OK || !c.db) {
        if (c.code == SQLITE_OK)
            c.code = SQLITE_CANTOPEN;
        return c;
    }
    if (unlocked)
        c.unlocked = std::make_unique<const Files>(files);
    sqlite3_busy_timeout(c.db.get(), static_cast<int>(busyTimeout.count()));
    // Only what the file holds is read: a view or a virtual table under a table's name (which
    // could make rows without end) fails to prepare, as a missing table does.
    sqlite3_db_config(c.db.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_drop_modules(c.db.get(), nullptr);
    const Prepared schema = prepare(c.db.get(), "SELECT count(*) FROM sqlite_master");
    c.code = schema.code;
    if (c.code == SQLITE_OK && schema.stmt) {
        c.code = sqlite3_step(schema.stmt.get());
        if (c.code == SQLITE_ROW)
            c.code = SQLITE_OK;
        else if (c.code == SQLITE_DONE)
            c.code = SQLITE_ERROR;
    } else if (c.code == SQLITE_OK) {
        c.code = SQLITE_ERROR;
    }
    return c;
}

// Why the connection failed to open.
std::string openFailure(const Connection& c, const std::string& path,
                        std::chrono::milliseconds busyTimeout) {
    return c.oddSideFile.empty() ? describe(c.db.get(), c.code, busyTimeout)
                                 : "unable to open database file: " +
                                       std::filesystem::path(path).filename().string() +
                                       c.oddSideFile + " beside it is not a regular file";
}

// connectOnce, again while a file read without locks changed under the probe: a damaged page
// met then is a write, not damage.
Connection connect(const std::string& path, std::chrono::milliseconds busyTimeout,
                   bool writerSeen) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    for (;;) {
        Connection c = connectOnce(path, busyTimeout, writerSeen);
        if (c.code == SQLITE_OK || !c.unlocked || Files::of(path) == *c.unlocked)
            return c;
        if (!deadline) {
            deadline = Clock::now() + busyTimeout;
        } else if (Clock::now() >= *deadline) {
            return c;
        }
        writerSeen = true;
    }
}

void logPrepareFailure(sqlite3* db, const std::string& sql) {
    logLine("[Vesklar/db] prepare failed: " + sql + " \u2014 " + sqlite3_errmsg(db));
}

int stopRequested(void* stop) {
    return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

} // namespace

std::string sqliteFileURI(std::string_view path) {
    // The characters a URL path may hold unescaped: unreserved, sub-delimiters, ':', '@', '/'.
    static constexpr std::string_view allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
        "0123456789-._~!$&'()*+,;=:@/";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + path.size() * 3);
    for (char c : path) {
        if (c != '\0' && allowed.find(c) != std::string_view::npos) {
            uri += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            uri += '%';
            uri += hex[b >> 4];
            uri += hex[b & 15];
        }
    }
    return uri;
}

Result<std::unique_ptr<SQLiteDB>> SQLiteDB::open(const std::string& path,
                                                 std::chrono::milliseconds busyTimeout) {
    // Opening a FIFO or device would block or read something that is no file; only regular
    // files (or what a link points at) are databases.
    if (!stateOf(path).isRegular())
        return failure("unable to open database file");
    Connection c = connect(path, busyTimeout, false);
    if (c.code == SQLITE_OK)
        return std::unique_ptr<SQLiteDB>(
            new SQLiteDB(std::move(c.db), path, busyTimeout, std::move(c.unlocked)));
    return failure(openFailure(c, path, busyTimeout));
}

SQLiteDB::SQLiteDB(SQLiteConnection db, std::string path, std::chrono::milliseconds busyTimeout,
                   std::unique_ptr<const Files> unlocked)
    : db_(std::move(db)), path_(std::move(path)), busyTimeout_(busyTimeout),
      unlocked_(std::move(unlocked)) {}

SQLiteDB::~SQLiteDB() = default;

Result<> SQLiteDB::readTransaction(const std::function<Result<>()>& read) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    for (;;) {
        if (!db_)
            return read();
        // A deferred transaction takes its snapshot at the first read and keeps it to the end.
        if (sqlite3_exec(db_.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            return failure(sqlite3_errmsg(db_.get()));
        Result<> result = read();
        sqlite3_exec(db_.get(), result ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        if (!unlocked_ || stop_.stop_requested() || Files::of(path_) == *unlocked_)
            return result;

        // Written while it was read without locks: a writer came back. The next read takes
        // its locks if it is still there, or is checked again if it has gone.
        if (!deadline) {
            deadline = Clock::now() + busyTimeout_;
        } else if (Clock::now() >= *deadline) {
            return failure(keptChanging(busyTimeout_));
        }
        Connection c = connect(path_, busyTimeout_, true);
        if (c.code != SQLITE_OK)
            return failure(openFailure(c, path_, busyTimeout_));
        db_ = std::move(c.db);
        unlocked_ = std::move(c.unlocked);
        interruptOn(stop_);
    }
}

void SQLiteDB::interruptOn(std::stop_token stop) {
    stop_ = std::move(stop);
    if (db_)
        sqlite3_progress_handler(db_.get(), stop_.stop_possible() ? stepsPerStopCheck : 0,
                                 stop_.stop_possible() ? &stopRequested : nullptr, &stop_);
}

Result<> SQLiteDB::query(const std::string& sql, const std::function<void(const Row&)>& row) const {
    if (!db_)
        return {};
    const Prepared prepared = prepare(db_.get(), sql);
    if (prepared.code != SQLITE_OK || !prepared.stmt) {
        // Reading the schema can meet a lock too; that is no missing table.
        if (isStateFailure(prepared.code))
            return failure(describe(db_.get(), prepared.code, busyTimeout_));
        logPrepareFailure(db_.get(), sql);
        return {};
    }
    const Row r(prepared.stmt.get());
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(prepared.stmt.get())) == SQLITE_ROW)
        row(r);
    if (code != SQLITE_DONE)
        return failure(describe(db_.get(), code, busyTimeout_));
    return {};
}

Result<std::set<std::string>> SQLiteDB::columns(const std::string& table) const {
    std::set<std::string> names;
    TRY(query("PRAGMA table_info(" + table + ")", [&](const Row& r) { names.insert(r.text(1)); }));
    return names;
}

Result<int64_t> SQLiteDB::scalarInt(const std::string& sql) const {
    int64_t value = 0;
    TRY(query(sql, [&](const Row& r) { value = r.integer(0); }));
    return value;
}

int64_t SQLiteDB::Row::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string_view SQLiteDB::Row::rawText(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p)
        return {};
    return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string SQLiteDB::Row::text(int column) const {
    const std::string_view raw = rawText(column);
    if (unicode::isValidUtf8(raw))
        return std::string(raw);
    return unicode::repairUtf8(raw);
}

std::span<const uint8_t> SQLiteDB::Row::blob(int column) const {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    if (!p || n <= 0)
        return {};
    return {p, static_cast<size_t>(n)};
}

bool SQLiteDB::Row::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool canReadMessages() {
    const std::string path = chatDBPath();
    const FileState file = stateOf(path);
    if (!file.exists || !file.isRegular())
        return false;
    Connection c = connect(path, probeBusyTimeout, false);
    if (c.code != SQLITE_OK) {
        // A file that opened and then met a writer's lock, or that cannot be read for what
        // lies beside it, is readable as far as access goes: the analysis says why it waits
        // or fails.
        return (c.db && isStateFailure(c.code)) || !c.oddSideFile.empty();
    }
    const SQLiteDB db(std::move(c.db), path, probeBusyTimeout, std::move(c.unlocked));
    // A table that answers, or whose read fails (locked, or damaged: the analysis then says
    // so), is readable as far as access goes; only a handle table that is not there is not.
    bool answered = false;
    const Result<> read =
        db.query("SELECT count(*) FROM handle", [&](const SQLiteDB::Row&) { answered = true; });
    return answered || !read;
}

} // namespace vesklar
