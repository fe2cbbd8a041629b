// A thin, strictly read-only layer over SQLite: the only way the program opens a database.
#pragma once

#include "base/result.hpp"
#include "engine/sqlite_handle.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace vesklar {

// One read-only connection with one owner; used only by the thread that opened it.
class SQLiteDB {
public:
    // One result row, valid only inside the row callback.
    class Row {
    public:
        explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}
        // SQLite's 64-bit conversion of the value; NULL reads as 0.
        int64_t integer(int column) const;
        // UTF-8 text with invalid sequences replaced by U+FFFD; NULL reads as "".
        std::string text(int column) const;
        // The stored bytes of a text column as they are, unchecked; NULL reads as "".
        std::string_view rawText(int column) const;
        // The bytes of a blob column (empty for NULL or an empty blob).
        std::span<const uint8_t> blob(int column) const;
        bool isNull(int column) const;

    private:
        sqlite3_stmt* stmt_;
    };

    // How long a connection waits for another program's write to end before it gives up.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};

    // Opens `path` read-only. A database that another program keeps locked for longer than
    // `busyTimeout`, that holds an unfinished write, or beside which lies a side file that is
    // no regular file, fails to open: it cannot be read as one committed state. Views and
    // virtual tables read as missing tables, so that what is read is what the file holds.
    static Result<std::unique_ptr<SQLiteDB>>
    open(const std::string& path, std::chrono::milliseconds busyTimeout = defaultBusyTimeout);

    ~SQLiteDB();
    SQLiteDB(const SQLiteDB&) = delete;
    SQLiteDB& operator=(const SQLiteDB&) = delete;

    // Runs `read` inside one read transaction, so that every statement in it sees the same
    // committed state of the database. A file read without locks (a WAL database with no log,
    // as a copy is) that changed while it was read was being written: what was read is thrown
    // away and `read` runs again, so it must start from nothing each time. A file that keeps
    // changing for longer than the busy timeout is a failure.
    Result<> readTransaction(const std::function<Result<>()>& read);

    // Statements stop with an "interrupted" failure once `stop` is requested.
    void interruptOn(std::stop_token stop);

    // Runs one statement and hands every row to `row`. A statement that fails to prepare is
    // logged and reads as empty (schemas differ between versions), unless the database was
    // locked. A step that fails (a damaged page, a full temporary folder, a lock held too long,
    // an interruption, no memory) fails the read with SQLite's message: rows that end early
    // are never a short read passed off as the whole.
    Result<> query(const std::string& sql, const std::function<void(const Row&)>& row) const;

    // Column names of `table`; empty when the table does not exist.
    Result<std::set<std::string>> columns(const std::string& table) const;

    // Column 0 of the last row as an integer; 0 when there is no row.
    Result<int64_t> scalarInt(const std::string& sql) const;

    // The database and the files SQLite keeps beside it, as stat(2) saw them.
    struct Files;

private:
    SQLiteDB(SQLiteConnection db, std::string path, std::chrono::milliseconds busyTimeout,
             std::unique_ptr<const Files> unlocked);
    friend bool canReadMessages();

    SQLiteConnection db_;
    std::string path_;
    std::chrono::milliseconds busyTimeout_;
    // Set while the connection reads without locks: what the files looked like before.
    std::unique_ptr<const Files> unlocked_;
    std::stop_token stop_;
};

// "file://" + the path with every byte outside the URL-path character set as %XX.
std::string sqliteFileURI(std::string_view path);

// The Full Disk Access probe: chat.db exists, opens and answers a count of its handle table.
// A database that is only busy (another program is writing it), or beside which lies a side
// file that is no regular file, counts as readable: access is granted, and the analysis waits
// for the writer or fails with the reason.
bool canReadMessages();

} // namespace vesklar
