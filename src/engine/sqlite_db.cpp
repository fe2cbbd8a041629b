// Read-only SQLite connections opened through URIs, and the Full Disk Access probe.
#include "engine/sqlite_db.hpp"

#include "engine/database_paths.hpp"
#include "engine/log.hpp"
#include "engine/unicode_text.hpp"

#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vesklar {
namespace {

constexpr int openFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI; // 65

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool holdsBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// A WAL-mode database (file format 2) whose -wal file is absent or empty. Opening such a file
// with mode=ro makes SQLite create -wal and -shm beside it; with an empty log the WAL holds
// nothing, so an immutable open reads exactly the same data and creates nothing.
bool isWalWithoutLog(const std::string& path) {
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
    return wal && !holdsBytes(path + "-wal");
}

// Opens one URI and checks that the schema can be read. On failure the handle (if any) is
// left for the caller to read the error from and close.
bool attempt(const std::string& uri, sqlite3*& db) {
    db = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db, openFlags, nullptr) != SQLITE_OK || !db)
        return false;
    sqlite3_stmt* stmt = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr) ==
            SQLITE_OK &&
        stmt)
        ok = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return ok;
}

void logPrepareFailure(sqlite3* db, const std::string& sql) {
    logLine("[Vesklar/db] prepare failed: " + sql + " \u2014 " + sqlite3_errmsg(db));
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

Result<std::unique_ptr<SQLiteDB>> SQLiteDB::open(const std::string& path) {
    // Opening a FIFO or device would block or read something that is no file; only regular
    // files (or what a link points at) are databases.
    if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return failure("unable to open database file");
    const std::string base = sqliteFileURI(path);
    std::vector<std::string> uris;
    if (!isWalWithoutLog(path))
        uris.push_back(base + "?mode=ro");
    uris.push_back(base + "?mode=ro&immutable=1");

    std::string message = "unable to open database file";
    for (size_t i = 0; i < uris.size(); ++i) {
        sqlite3* db = nullptr;
        if (attempt(uris[i], db))
            return std::unique_ptr<SQLiteDB>(new SQLiteDB(db));
        // Only the last attempt's error is reported.
        if (i + 1 == uris.size())
            message = db ? sqlite3_errmsg(db) : "unable to open database file";
        if (db)
            sqlite3_close_v2(db);
    }
    return failure(std::move(message));
}

SQLiteDB::~SQLiteDB() {
    if (db_)
        sqlite3_close_v2(db_);
}

void SQLiteDB::query(const std::string& sql, const std::function<void(const Row&)>& row) const {
    if (!db_)
        return;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        logPrepareFailure(db_, sql);
        sqlite3_finalize(stmt);
        return;
    }
    const Row r(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        row(r);
    sqlite3_finalize(stmt);
}

std::set<std::string> SQLiteDB::columns(const std::string& table) const {
    std::set<std::string> names;
    query("PRAGMA table_info(" + table + ")", [&](const Row& r) { names.insert(r.text(1)); });
    return names;
}

int64_t SQLiteDB::scalarInt(const std::string& sql) const {
    int64_t value = 0;
    query(sql, [&](const Row& r) { value = r.integer(0); });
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
    auto db = SQLiteDB::open(path);
    if (!db)
        return false;
    // A failed first step ends the rows at once, so any row means the first step gave one.
    bool answered = false;
    (*db)->query("SELECT count(*) FROM handle", [&](const SQLiteDB::Row&) { answered = true; });
    return answered;
}

} // namespace vesklar
