// Read-only SQLite connections opened through URIs, and the Full Disk Access probe.
#include "engine/sqlite_db.hpp"

#include "engine/database_paths.hpp"
#include "engine/log.hpp"
#include "engine/unicode_text.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vesklar {
namespace {

constexpr int openFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI; // 65
// The access probe runs on the main thread: a busy answer is as good as a row there.
constexpr std::chrono::milliseconds probeBusyTimeout{100};
// Virtual-machine steps between two looks at a connection's stop request.
constexpr int stepsPerStopCheck = 4096;

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool holdsBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// A copy of a WAL-mode database (file format 2) taken without its log: no -wal with content,
// no -shm, no journal. Opening such a file with mode=ro makes SQLite create -wal and -shm
// beside it; with no log and no connection (a connection in WAL mode keeps a -shm), the file
// alone is the committed state, so an immutable open reads exactly that and creates nothing.
// Anything else is opened with locks, so that a writer is waited for and never read half-way.
bool isCopyWithoutLog(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    unsigned char header[20] = {};
    const ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof header))
        return false;
    static constexpr char magic[] = "SQLite format 3";
    for (size_t i = 0; i < sizeof magic; ++i)
        if (header[i] != static_cast<unsigned char>(magic[i]))
            return false;
    const bool wal = header[18] == 2 || header[19] == 2;
    return wal && !holdsBytes(path + "-wal") && !exists(path + "-shm") &&
           !holdsBytes(path + "-journal");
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

std::string describe(sqlite3* db, int code, std::chrono::milliseconds busyTimeout) {
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    switch (primary(code)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL: {
        const auto ms = busyTimeout.count();
        const std::string wait = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s"
                                                : std::to_string(ms) + " ms";
        return "database is locked: another program kept it busy for more than " + wait +
               "; try again when it is done";
    }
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

struct Connection {
    sqlite3* db = nullptr;
    int code = SQLITE_OK; // of the open or the probe
};

// Opens one URI with the busy timeout and checks that the schema can be read. On failure the
// handle (if any) is left for the caller to read the error from and close.
Connection connect(const std::string& path, std::chrono::milliseconds busyTimeout) {
    const std::string uri =
        sqliteFileURI(path) + (isCopyWithoutLog(path) ? "?mode=ro&immutable=1" : "?mode=ro");
    Connection c;
    c.code = sqlite3_open_v2(uri.c_str(), &c.db, openFlags, nullptr);
    if (c.code != SQLITE_OK || !c.db) {
        if (c.code == SQLITE_OK)
            c.code = SQLITE_CANTOPEN;
        return c;
    }
    sqlite3_busy_timeout(c.db, static_cast<int>(busyTimeout.count()));
    sqlite3_stmt* stmt = nullptr;
    c.code = sqlite3_prepare_v2(c.db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    if (c.code == SQLITE_OK && stmt) {
        c.code = sqlite3_step(stmt);
        if (c.code == SQLITE_ROW)
            c.code = SQLITE_OK;
        else if (c.code == SQLITE_DONE)
            c.code = SQLITE_ERROR;
    } else if (c.code == SQLITE_OK) {
        c.code = SQLITE_ERROR;
    }
    sqlite3_finalize(stmt);
    return c;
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
    if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return failure("unable to open database file");
    const Connection c = connect(path, busyTimeout);
    if (c.code == SQLITE_OK)
        return std::unique_ptr<SQLiteDB>(new SQLiteDB(c.db, busyTimeout));
    std::string message = describe(c.db, c.code, busyTimeout);
    if (c.db)
        sqlite3_close_v2(c.db);
    return failure(std::move(message));
}

SQLiteDB::~SQLiteDB() {
    if (db_)
        sqlite3_close_v2(db_);
}

Result<> SQLiteDB::readTransaction(const std::function<Result<>()>& read) const {
    if (!db_)
        return read();
    // A deferred transaction takes its snapshot at the first read and keeps it to the end.
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failure(sqlite3_errmsg(db_));
    Result<> result = read();
    sqlite3_exec(db_, result ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
}

void SQLiteDB::interruptOn(std::stop_token stop) {
    stop_ = std::move(stop);
    if (db_)
        sqlite3_progress_handler(db_, stop_.stop_possible() ? stepsPerStopCheck : 0,
                                 stop_.stop_possible() ? &stopRequested : nullptr, &stop_);
}

Result<> SQLiteDB::query(const std::string& sql, const std::function<void(const Row&)>& row) const {
    if (!db_)
        return {};
    sqlite3_stmt* stmt = nullptr;
    const int prepared = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    if (prepared != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        // Reading the schema can meet a lock too; that is no missing table.
        if (isStateFailure(prepared))
            return failure(describe(db_, prepared, busyTimeout_));
        logPrepareFailure(db_, sql);
        return {};
    }
    const Row r(stmt);
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(stmt)) == SQLITE_ROW)
        row(r);
    Result<> result;
    if (code != SQLITE_DONE && isStateFailure(code))
        result = failure(describe(db_, code, busyTimeout_));
    sqlite3_finalize(stmt);
    return result;
}

Result<std::set<std::string>> SQLiteDB::columns(const std::string& table) const {
    std::set<std::string> names;
    if (auto read = query("PRAGMA table_info(" + table + ")",
                          [&](const Row& r) { names.insert(r.text(1)); });
        !read)
        return failure(read.error());
    return names;
}

Result<int64_t> SQLiteDB::scalarInt(const std::string& sql) const {
    int64_t value = 0;
    if (auto read = query(sql, [&](const Row& r) { value = r.integer(0); }); !read)
        return failure(read.error());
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

int SQLiteDB::Row::storageType(int column) const {
    return sqlite3_column_type(stmt_, column);
}

bool SQLiteDB::Row::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool canReadMessages() {
    const std::string path = chatDBPath();
    if (!exists(path))
        return false;
    if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    const Connection c = connect(path, probeBusyTimeout);
    if (c.code != SQLITE_OK) {
        // A file that opened and then met a writer's lock is readable: access is granted.
        const bool busy = c.db && isStateFailure(c.code);
        if (c.db)
            sqlite3_close_v2(c.db);
        return busy;
    }
    const SQLiteDB db(c.db, probeBusyTimeout);
    // A failed first step ends the rows at once, so any row means the first step gave one.
    bool answered = false;
    const Result<> read =
        db.query("SELECT count(*) FROM handle", [&](const SQLiteDB::Row&) { answered = true; });
    return answered || !read;
}

} // namespace vesklar
