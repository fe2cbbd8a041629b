// Owners of SQLite's connection and statement handles: a handle is closed by its owner alone.
#pragma once

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace vesklar {

struct SQLiteClose {
    void operator()(sqlite3* db) const noexcept;
};
struct SQLiteFinalize {
    void operator()(sqlite3_stmt* stmt) const noexcept;
};

// sqlite3_close_v2 never fails: a statement still alive closes the connection when it goes.
using SQLiteConnection = std::unique_ptr<sqlite3, SQLiteClose>;
using SQLiteStatement = std::unique_ptr<sqlite3_stmt, SQLiteFinalize>;

} // namespace vesklar
