/*
 * Runs SQL whose rows are not needed, throwing when it fails, and checks whether a table exists.
 */
#include "host/geodatabase/Sqlite.h"

namespace host::geodatabase::detail {

namespace {

const char* const kSource = kWorkspaceSource;

} // namespace

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The text is copied first because SQLite's buffer is freed before the throw.
        std::string text = err ? err : "unknown error";
        sqlite3_free(err);
        fail(E_FAIL, kSource, "GeoPackage statement failed: " + text);
    }
}

bool tableExists(sqlite3* db, const char* name) {
    Statement s(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    // Binding the name avoids quoting it. Views don't match.
    s.bind(1, std::string(name));
    return s.step();
}

} // namespace host::geodatabase::detail
