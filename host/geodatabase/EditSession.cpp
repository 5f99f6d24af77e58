// Writes and edit sessions: what every write asks first, a GeoPackage batch outside a session,
// and sessions and operations on both stores (a transaction with savepoints; shapefile
// journals).
#include "host/geodatabase/Workspace.h"

#include "host/geodatabase/Sqlite.h"
#include "host/geodatabase/Table.h"

#include <ogrsf_frmts.h>

#include <chrono>
#include <unistd.h>

namespace host::geodatabase::detail {

namespace {

const char* const kSource = kWorkspaceSource;

} // namespace

void WorkspaceImpl::beforeWrite(const std::string& storedName, WriteKind kind) {
    finishOpenSearches();
    changed(kind != WriteKind::Insert);
    if (kind == WriteKind::Delete && !editing_)
        fail(E_FAIL, kSource,
             "Could not delete from " + storedName + ": deleting needs an edit session");
    if (kind_ == WorkspaceKind::GeoPackage) {
        (void)store(); // a lost file says so rather than read-only
        if (!gpkgWritable_)
            fail(E_ACCESSDENIED, kSource, "Could not write to " + path_ + ": it is read-only");
        unsynced_.insert(upper(storedName));
        return;
    }
    FileSet& set = fileSet(storedName);
    if (!set.writable)
        fail(E_ACCESSDENIED, kSource, "Could not write to " + set.base + ": it is read-only");
    set.written = true;
    if (!editing_)
        return;
    std::string key = upper(storedName);
    if (!journaled_.count(key) || (inOperation_ && !opJournaled_.count(key)))
        set.ds->FlushCache(false);
    if (!journaled_.count(key)) {
        ShapefileJournal(set.base, "session").take(sessionToken_);
        journaled_[key] = set.base;
    }
    if (inOperation_ && !opJournaled_.count(key)) {
        ShapefileJournal(set.base, "operation").take();
        opJournaled_[key] = set.base;
    }
}

void WorkspaceImpl::beginBatch() {
    if (kind_ != WorkspaceKind::GeoPackage || editing_)
        return;
    if (batchDepth_++ == 0)
        (void)store().StartTransaction();
}

void WorkspaceImpl::endBatch(bool commit) {
    if (kind_ != WorkspaceKind::GeoPackage || editing_ || batchDepth_ == 0)
        return;
    if (--batchDepth_ == 0) {
        if (commit)
            (void)store().CommitTransaction();
        else
            (void)store().RollbackTransaction();
    }
}

void WorkspaceImpl::flushInserters(bool keep) {
    std::vector<InsertCursorState*> all(inserters_.begin(), inserters_.end());
    for (auto* c : all) {
        if (keep)
            c->flushPending();
        else
            c->dropPending();
    }
}

void WorkspaceImpl::startEditing(bool) {
    finishOpenSearches();
    if (editing_)
        fail(E_FAIL, kSource, "The workspace " + path_ + " is already being edited");
    flushInserters(true);
    if (kind_ == WorkspaceKind::GeoPackage) {
        GDALDataset& db = store();
        if (!gpkgWritable_)
            fail(E_ACCESSDENIED, kSource, "Could not edit " + path_ + ": it is read-only");
        clearGdalError();
        if (db.StartTransaction() != OGRERR_NONE)
            failGdal(kSource, "Could not start editing " + path_);
    }
    editing_ = true;
    inOperation_ = false;
    sessionToken_ = std::to_string(::getpid()) + "-" + std::to_string(sessionId_) + "-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

void WorkspaceImpl::startEditOperation() {
    finishOpenSearches();
    if (!editing_)
        fail(E_FAIL, kSource, "An edit operation needs an edit session on " + path_);
    if (inOperation_)
        fail(E_FAIL, kSource, "An edit operation is already open on " + path_);
    if (kind_ == WorkspaceKind::GeoPackage)
        exec(sqliteHandle(), "SAVEPOINT pv_edit_operation");
    inOperation_ = true;
    opJournaled_.clear();
}

void WorkspaceImpl::stopEditOperation() {
    finishOpenSearches();
    if (!inOperation_)
        fail(E_FAIL, kSource, "No edit operation is open on " + path_);
    if (kind_ == WorkspaceKind::GeoPackage)
        exec(sqliteHandle(), "RELEASE SAVEPOINT pv_edit_operation");
    for (auto& [key, base] : opJournaled_)
        ShapefileJournal(base, "operation").drop();
    opJournaled_.clear();
    inOperation_ = false;
}

void WorkspaceImpl::abortEditOperation() {
    finishOpenSearches();
    if (!inOperation_)
        fail(E_FAIL, kSource, "No edit operation is open on " + path_);
    flushInserters(false);
    changed(true);
    if (kind_ == WorkspaceKind::GeoPackage) {
        exec(sqliteHandle(), "ROLLBACK TO SAVEPOINT pv_edit_operation");
        exec(sqliteHandle(), "RELEASE SAVEPOINT pv_edit_operation");
        GDALDataset& db = store();
        for (int i = 0; i < db.GetLayerCount(); ++i)
            db.GetLayer(i)->ResetReading();
        rolledBack_ = true; // the store is reopened when the session ends
    } else {
        for (auto& [key, base] : opJournaled_) {
            if (auto it = fileSets_.find(key); it != fileSets_.end())
                closeFileSet(it->second);
            ShapefileJournal(base, "operation").restore();
        }
    }
    opJournaled_.clear();
    inOperation_ = false;
}

void WorkspaceImpl::stopEditing(bool save) {
    finishOpenSearches();
    if (!editing_)
        fail(E_FAIL, kSource, "The workspace " + path_ + " is not being edited");
    if (save) {
        flushInserters(true);
    } else {
        flushInserters(false);
    }
    std::string error;
    if (!save)
        changed(true);
    if (kind_ == WorkspaceKind::GeoPackage) {
        clearGdalError();
        OGRErr err = save ? store().CommitTransaction() : store().RollbackTransaction();
        if (err != OGRERR_NONE)
            error = gdalError();
        if (!save || rolledBack_) {
            try {
                reopenGeoPackage();
            } catch (const host::Error& e) {
                error = e.description();
            }
        }
        rolledBack_ = false;
    } else {
        for (auto& [key, base] : opJournaled_)
            ShapefileJournal(base, "operation").drop();
        // Saving packs deleted records as the files close. Every set is closed before the
        // session's commit mark is written, and the journals go only after it: a save that
        // dies part way is rolled back whole on the next open, one that marked is kept whole.
        for (auto& [key, base] : journaled_) {
            if (auto it = fileSets_.find(key); it != fileSets_.end())
                closeFileSet(it->second);
            saveStep("closed");
        }
        bool keep = save;
        if (save && !journaled_.empty()) {
            try {
                ShapefileJournal::markCommitted(path_, sessionToken_);
                saveStep("marked");
            } catch (const host::Error& e) {
                error = e.description();
                keep = false;
            }
        }
        for (auto& [key, base] : journaled_) {
            ShapefileJournal journal(base, "session");
            try {
                if (keep)
                    journal.drop();
                else
                    journal.restore();
                saveStep("dropped");
            } catch (const host::Error& e) {
                error = e.description();
            }
        }
        if (keep)
            ShapefileJournal::removeMark(path_, sessionToken_);
    }
    journaled_.clear();
    opJournaled_.clear();
    editing_ = false;
    inOperation_ = false;
    ++sessionId_;
    if (!error.empty())
        fail(
            E_FAIL, kSource,
            std::string(save ? "Could not save the edits of " : "Could not discard the edits of ") +
                path_ + ": " + error);
}

} // namespace host::geodatabase::detail
