// What searches ask of the workspace: the spatial indexes (a shapefile's .qix made, a
// GeoPackage table's R-tree asked directly) and whether the store changed since rows were read,
// by this process's writes or another's.
#include "host/geodatabase/Workspace.h"

#include "host/geodatabase/RowCache.h"
#include "host/geodatabase/SpatialIndexQuery.h"

#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <cctype>

namespace host::geodatabase::detail {

namespace {

const char* const kSource = kWorkspaceSource;

} // namespace

void WorkspaceImpl::ensureSpatialIndex(const std::string& storedName) {
    if (kind_ != WorkspaceKind::Folder)
        return; // the GeoPackage R-tree is kept by the store
    std::string key = upper(storedName);
    if (editing_ && journaled_.count(key))
        return; // rebuilt after the session
    FileSet& set = fileSet(storedName);
    OGRLayer* l = set.ds->GetLayer(0);
    if (!set.shape || l->TestCapability(OLCFastSpatialFilter) || !set.writable)
        return;
    // The name goes into GDAL's statement, so only plain names are indexed.
    for (char c : std::string(l->GetName()))
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            return;
    std::string sql = std::string("CREATE SPATIAL INDEX ON ") + l->GetName();
    clearGdalError();
    set.ds->ExecuteSQL(sql.c_str(), nullptr, nullptr);
    clearGdalError();
}

SpatialIndexQuery* WorkspaceImpl::startIndexSearch(const std::string& storedName,
                                                   const OGREnvelope& box) {
    // After a rollback the store's deferred R-tree entries may name rows that are gone.
    if (kind_ != WorkspaceKind::GeoPackage || rolledBack_ || !spatialIndexQueriesEnabled())
        return nullptr;
    std::string key = upper(storedName);
    if (unsynced_.count(key)) {
        // The store keeps new rows' R-tree entries (and a new table's whole R-tree) in
        // memory until asked to write them out. That is a write: open searches read their
        // rest first, as before any other.
        finishOpenSearches();
        clearGdalError();
        if (layer(storedName)->SyncToDisk() != OGRERR_NONE)
            return nullptr;
        unsynced_.erase(key);
        indexQueries_.erase(key);
    }
    // A rectangle holding the table's whole extent, as the store knows it, is read by the
    // store in storage order instead of through the R-tree.
    OGREnvelope extent;
    if (layer(storedName)->GetExtent(&extent, FALSE) == OGRERR_NONE && box.Contains(extent))
        return nullptr;
    auto it = indexQueries_.find(key);
    if (it == indexQueries_.end())
        it = indexQueries_
                 .emplace(key, SpatialIndexQuery::prepare(sqliteHandle(), layer(storedName)))
                 .first;
    // Never taken from under another search (the store's filter serves the second).
    if (!it->second || it->second->busy())
        return nullptr;
    if (!it->second->start(box)) {
        indexQueries_.erase(it); // the file changed under us: the store's filter decides
        return nullptr;
    }
    return it->second.get();
}

void WorkspaceImpl::dropIndexQueries() {
    indexQueries_.clear();
    unsynced_.clear();
    dataVersionQuery_.reset();
}

void WorkspaceImpl::StatementFinalizer::operator()(sqlite3_stmt* st) const {
    sqlite3_finalize(st);
}

std::int64_t WorkspaceImpl::dataVersion() {
    if (!dataVersionQuery_) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(sqliteHandle(), "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
                               &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            fail(E_FAIL, kSource, "Could not read the data version of " + path_);
        }
        dataVersionQuery_.reset(st);
    }
    sqlite3_stmt* st = dataVersionQuery_.get();
    std::int64_t version = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_reset(st);
    return version;
}

void WorkspaceImpl::noticeOutsideWrites(const std::string& storedName) {
    if (kind_ == WorkspaceKind::GeoPackage) {
        if (!gpkg_)
            return; // lost: every use says so
        // Moves only when another connection committed; this one's writes count themselves.
        // Unreadable, it is taken as moved.
        std::int64_t version = dataVersion();
        if (version != dataVersion_ || version < 0) {
            dataVersion_ = version;
            outsideWrites_ = true;
            changed(true);
        }
        return;
    }
    auto it = fileSets_.find(upper(storedName));
    if (it == fileSets_.end() || !it->second.ds)
        return; // read afresh when opened
    FileSet& set = it->second;
    if (set.written) {
        // Our own writes wait in the reader's buffers: out now, so the files show them.
        clearGdalError();
        (void)set.ds->GetLayer(0)->SyncToDisk();
        clearGdalError();
        set.stamp = set.stampNow();
        set.written = false;
        return;
    }
    if (set.stampNow() != set.stamp)
        closeFileSet(set);
}

void WorkspaceImpl::changed(bool storedRows) {
    ++changeCount_;
    if (storedRows)
        ++rowChangeCount_;
    rowCache_->clear();
}

} // namespace host::geodatabase::detail
