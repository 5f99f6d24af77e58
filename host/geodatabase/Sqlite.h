// Direct SQLite calls on a GeoPackage's database, for what OGR does not reach; failures
// come back as the workspace's errors.
#pragma once

#include "host/geodatabase/Gdal.h"
#include "host/geodatabase/Workspace.h"

#include <sqlite3.h>

#include <string>

namespace host::geodatabase::detail {

// One prepared statement: bind first, then call step() until it returns false, reading columns
// only after a true. Parameters count from 1 and columns from 0, as SQLite numbers them. The
// connection is borrowed and must outlive the object.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            fail(E_FAIL, kWorkspaceSource,
                 std::string("GeoPackage query failed: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement& bind(int i, const std::string& s) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string may be bound.
        sqlite3_bind_text(st_, i, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, double d) {
        sqlite3_bind_double(st_, i, d);
        return *this;
    }
    Statement& bind(int i, int v) {
        sqlite3_bind_int(st_, i, v);
        return *this;
    }
    bool step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        // Any result other than a row or the normal end becomes an error, so false means only that
        // the rows have run out.
        if (rc != SQLITE_DONE)
            fail(E_FAIL, kWorkspaceSource,
                 std::string("GeoPackage query failed: ") + sqlite3_errmsg(db_));
        return false;
    }
    std::string text(int c) const {
        auto* p = sqlite3_column_text(st_, c);
        // SQL NULL comes back as an empty string, so callers can't tell the two apart here.
        return p ? reinterpret_cast<const char*>(p) : "";
    }
    double real(int c) const { return sqlite3_column_double(st_, c); }
    int integer(int c) const { return sqlite3_column_int(st_, c); }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

void exec(sqlite3* db, const char* sql);
bool tableExists(sqlite3* db, const char* name);

} // namespace host::geodatabase::detail
