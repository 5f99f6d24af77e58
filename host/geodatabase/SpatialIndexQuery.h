// Library-private: a GeoPackage table's R-tree asked directly. The store's own spatial filter
// writes and prepares a new statement for every rectangle; a map asking cell after cell
// spends most of its time there, so the workspace keeps one prepared statement per table
// and rebinds it.
#pragma once

#include <cstdint>
#include <memory>

class OGREnvelope;
class OGRLayer;
struct sqlite3;
struct sqlite3_stmt;

namespace host::geodatabase::detail {

class SpatialIndexQuery {
public:
    // Null when the table has no R-tree the store itself would use.
    static std::unique_ptr<SpatialIndexQuery> prepare(sqlite3* db, OGRLayer* layer);
    ~SpatialIndexQuery();
    SpatialIndexQuery(const SpatialIndexQuery&) = delete;
    SpatialIndexQuery& operator=(const SpatialIndexQuery&) = delete;

    // Starts a search of the rectangle and reads its first candidate; false when the
    // statement no longer runs (the R-tree went away), and nothing is left open.
    bool start(const OGREnvelope& box);
    // The next candidate's id, in the order the store's own filter gives them; false after
    // the last, when the search's read of the file has ended. Throws when the read fails.
    bool next(std::int64_t& id);
    // Ends the search part way, so it holds no read of the file.
    void stop();
    // A search started and not yet at its end or stopped.
    bool busy() const { return busy_; }

private:
    SpatialIndexQuery(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    sqlite3* db_;
    sqlite3_stmt* st_;
    int pending_ = 0; // the result of the last step not yet handed out
    bool busy_ = false;
};

// Test seams: off, every search goes through the store's own filter; the count of searches
// that asked an R-tree directly.
void setSpatialIndexQueries(bool enabled);
bool spatialIndexQueriesEnabled();
std::uint64_t spatialIndexSearchCount();

} // namespace host::geodatabase::detail
