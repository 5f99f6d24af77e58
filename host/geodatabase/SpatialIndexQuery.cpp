/*
 * Finds candidate row ids by running one prepared R-tree statement repeatedly with new rectangles.
 * start binds the corners and takes the first step at once, and next hands out that result before
 * stepping further. The end of the rows, an error and stop all reset the statement, which SQLite
 * requires before new values can be bound. The switch is only stored here; prepare and start do
 * not consult it.
 */
#include "host/geodatabase/SpatialIndexQuery.h"

#include "host/geodatabase/Gdal.h"

#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <atomic>
#include <string>

namespace host::geodatabase::detail {

namespace {

std::atomic<bool> enabled{true};
std::atomic<std::uint64_t> searches{0};

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        // A quote inside a name is doubled, so a"b becomes "a""b". Names can't be bound as
        // parameters and must be written into the SQL.
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

void setSpatialIndexQueries(bool on) {
    enabled = on;
}
bool spatialIndexQueriesEnabled() {
    return enabled;
}
std::uint64_t spatialIndexSearchCount() {
    return searches;
}

std::unique_ptr<SpatialIndexQuery> SpatialIndexQuery::prepare(sqlite3* db, OGRLayer* layer) {
    if (!layer->TestCapability(OLCFastSpatialFilter))
        return nullptr;
    std::string fid = layer->GetFIDColumn();
    std::string shape = layer->GetGeometryColumn();
    if (fid.empty() || shape.empty())
        return nullptr;
    std::string table = layer->GetName();
    // The store's own filter joins the R-tree to the table, so the rows come in the order
    // the same plan gives (the R-tree's, as a rule), and entries without a row drop out.
    std::string sql = "SELECT m." + quoted(fid) + " FROM " + quoted(table) + " m JOIN " +
                      quoted("rtree_" + table + "_" + shape) + " r ON m." + quoted(fid) +
                      " = r.id WHERE r.maxx >= ?1 AND r.minx <= ?2 AND r.maxy >= ?3 AND "
                      "r.miny <= ?4";
    sqlite3_stmt* st = nullptr;
    // The persistent flag tells SQLite that the statement will be kept and reused.
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr; // no R-tree table
    }
    return std::unique_ptr<SpatialIndexQuery>(new SpatialIndexQuery(db, st));
}

SpatialIndexQuery::~SpatialIndexQuery() {
    sqlite3_finalize(st_);
}

bool SpatialIndexQuery::start(const OGREnvelope& box) {
    stop();
    // Boxes that only share an edge match: a search from x 0 to 10 finds an entry spanning 10 to
    // 12.
    sqlite3_bind_double(st_, 1, box.MinX);
    sqlite3_bind_double(st_, 2, box.MaxX);
    sqlite3_bind_double(st_, 3, box.MinY);
    sqlite3_bind_double(st_, 4, box.MaxY);
    // Stepping here shows a statement that no longer runs before the search is counted or marked
    // busy.
    int rc = sqlite3_step(st_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        stop();
        return false;
    }
    // SQLITE_ROW and SQLITE_DONE are both nonzero, so 0 can mean that nothing is waiting.
    pending_ = rc;
    busy_ = true;
    ++searches;
    return true;
}

bool SpatialIndexQuery::next(std::int64_t& id) {
    int rc = pending_ ? pending_ : sqlite3_step(st_);
    pending_ = 0;
    if (rc == SQLITE_ROW) {
        id = sqlite3_column_int64(st_, 0);
        return true;
    }
    // The message is copied before stop, because resetting the statement may change it.
    std::string why = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    stop();
    if (rc != SQLITE_DONE)
        fail(E_FAIL, "HostTable", "Could not search the spatial index: " + why);
    return false;
}

void SpatialIndexQuery::stop() {
    pending_ = 0;
    busy_ = false;
    sqlite3_reset(st_);
}

} // namespace host::geodatabase::detail
