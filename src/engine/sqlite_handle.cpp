// The handle owners' deleters, kept out of the header so that SQLite's stays here.
#include "engine/sqlite_handle.hpp"

#include <sqlite3.h>

namespace vesklar {

void SQLiteClose::operator()(sqlite3* db) const noexcept {
    sqlite3_close_v2(db);
}

void SQLiteFinalize::operator()(sqlite3_stmt* stmt) const noexcept {
    sqlite3_finalize(stmt);
}

} // namespace vesklar
