// Library-private: the workspace object behind both factories, and what tables, cursors
// and rows ask of it. One object per canonical path; it owns the GDAL datasets (one for a
// GeoPackage file, one per shapefile or dBASE file set in a folder).
#pragma once

#include "host/com/ComObject.h"
#include "host/geodatabase/Gdal.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geodatabase/ShapefileJournal.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class OGREnvelope;
class OGRLayer;
class OGRSpatialReference;
struct sqlite3;
struct sqlite3_stmt;

namespace host::geodatabase::detail {

class InsertCursorState;
class OpenSearch;
class SpatialIndexQuery;
class RowCache;
class TableObject;

enum class WorkspaceKind { GeoPackage, Folder };

// The source the workspace's errors name.
inline constexpr const char* kWorkspaceSource = "HostWorkspace";

// Refuses an empty name, or one with a path separator or control characters.
void checkName(const std::string& name, const std::string& what);
// The name a folder holds a table under: "grid.shp" and "grid.dbf" → "grid".
std::string stripExtension(const std::string& name);

enum class WriteKind { Insert, Update, Delete };

class WorkspaceImpl final
    : public host::com::ComObject<host::com::NoModule, IHostWorkspace, IHostFeatureWorkspace,
                                  IHostWorkspaceEdit, IHostWorkspaceSpatialInfo> {
public:
    // Opens (or finds the open) workspace for path; throws with the file and the problem.
    static ComPtr<WorkspaceImpl> open(WorkspaceKind kind, const std::string& path);
    ~WorkspaceImpl() override;

    // IHostWorkspace
    std::string pathName() const override { return path_; }
    ConnectionProperties connectionProperties() const override;
    std::string workspaceFactoryProgId() const override;
    std::vector<std::string> tableNames() override;
    std::vector<std::string> featureClassNames() override;
    std::vector<std::string> featureDatasetNames() override;

    // IHostFeatureWorkspace
    ComPtr<IHostTable> openTable(const std::string& name) override;
    ComPtr<IHostFeatureClass> openFeatureClass(const std::string& name) override;
    ComPtr<IHostFeatureDataset> openFeatureDataset(const std::string& name) override;
    ComPtr<IHostFeatureClass> createFeatureClass(const std::string& name, IHostFields* fields,
                                                 IHostUid* classId, IHostUid* extensionClassId,
                                                 std::int32_t featureType,
                                                 const std::string& shapeField,
                                                 const std::string& configKeyword) override;
    ComPtr<IHostTable> createTable(const std::string& name, IHostFields* fields, IHostUid* classId,
                                   IHostUid* extensionClassId,
                                   const std::string& configKeyword) override;
    ComPtr<IHostFeatureDataset> createFeatureDataset(const std::string& name,
                                                     IHostSpatialReference* reference) override;
    ComPtr<IHostQueryDef> createQueryDef() override;
    void deleteDataset(const std::string& name) override;

    // IHostWorkspaceEdit
    void startEditing(bool withUndoRedo) override;
    void startEditOperation() override;
    void stopEditOperation() override;
    void abortEditOperation() override;
    void stopEditing(bool saveEdits) override;
    bool isBeingEdited() const override { return editing_; }

    // IHostWorkspaceSpatialInfo
    ComPtr<IHostSpatialReferenceList> spatialReferences() override;

    // ---- for tables, cursors and rows ----
    WorkspaceKind kind() const { return kind_; }
    // The stored name of a table ("grid.shp" → "grid"), or "" when there is none.
    std::string resolveName(const std::string& name);
    OGRLayer* layer(const std::string& storedName);
    // Called before every change of a table: refuses deletes outside a session, takes the
    // shapefile journal at the session's first write to a file set.
    void beforeWrite(const std::string& storedName, WriteKind kind);
    // Outside a session, a GeoPackage batch of writes runs in one transaction.
    void beginBatch();
    void endBatch(bool commit);
    // A shapefile's spatial index (.qix), made when missing and the set is not being edited.
    void ensureSpatialIndex(const std::string& storedName);
    // Starts a search of a GeoPackage table's R-tree for the rectangle, through the table's
    // kept statement (one search of a table at a time; stop it before the next). Null when
    // the search must use the store's own filter: a shapefile, no R-tree, a box holding the
    // table's whole extent, or a session that rolled an operation back.
    SpatialIndexQuery* startIndexSearch(const std::string& storedName, const OGREnvelope& box);
    // Feature dataset of a class, "" when standalone.
    std::string datasetOf(const std::string& storedName);
    ComPtr<IHostSpatialReference> datasetReference(const std::string& dataset);
    ComPtr<IHostFeatureClass> createClassIn(const std::string& dataset, const std::string& name,
                                            IHostFields* fields, IHostUid* classId,
                                            std::int32_t featureType,
                                            const std::string& shapeField);
    std::vector<std::string> membersOf(const std::string& dataset);

    void addInsertCursor(InsertCursorState* c) { inserters_.insert(c); }
    void removeInsertCursor(InsertCursorState* c) { inserters_.erase(c); }
    // Searches still reading their table's layer as their cursors advance. Before anything
    // else reads that layer, and before any write, session step or reopening, they read the
    // rest of their rows (storedName given: only that table's).
    void addOpenSearch(OpenSearch* s) { searches_.insert(s); }
    void removeOpenSearch(OpenSearch* s) { searches_.erase(s); }
    void finishOpenSearches(const std::string* storedName = nullptr);
    // Bumped whenever a session ends: pending rows of an older session are dropped.
    std::uint64_t sessionId() const { return sessionId_; }
    // Bumped by every write that can change what a search finds (inserts, updates, deletes,
    // rollbacks, reopened files, tables made or removed): rows kept from an earlier search
    // are stale once it moves.
    std::uint64_t changeCount() const { return changeCount_; }
    // Bumped by those changes that can alter a row already stored (all but inserts and new
    // or removed tables): a row a search read ahead is stale once it moves.
    std::uint64_t rowChangeCount() const { return rowChangeCount_; }
    // Rows of the last spatial searches of each table, while the change count stands.
    RowCache& rowCache() { return *rowCache_; }
    // Another process may write to the store meanwhile: once it has (the GeoPackage's data
    // version moved; a shapefile set's files' sizes or times differ from what this process
    // last left them), the change counts move, and a shapefile set is opened again so its
    // reader sees the new files.
    void noticeOutsideWrites(const std::string& storedName);
    // Another process wrote to the GeoPackage since it was opened: the store's own counts of
    // rows are no longer to be trusted.
    bool outsideWritesSeen() const { return outsideWrites_; }

    void forgetTable(TableObject* t);
    sqlite3* sqliteHandle();

private:
    WorkspaceImpl(WorkspaceKind kind, std::string path);
    void openGeoPackage();
    // After a rollback the store's own idea of its indexes may be stale: reopen, and put
    // back any R-tree the rollback took away. A file that cannot be opened again leaves the
    // workspace without one (lost).
    void reopenGeoPackage();
    void reopenAndRepair();
    // The GeoPackage's dataset; throws why it could not be opened again once lost.
    GDALDataset& store();
    void checkGeoPackageSchema();
    void ensureDatasetTables();
    struct FileSet {
        std::string base;   // full path without extension
        std::string stored; // the name tables report
        bool shape = false; // .shp (else a lone .dbf)
        bool writable = false;
        DatasetPtr ds;
        // The files another process's write changes, and their state (identity, size, times)
        // as this process last left them; written: by this process since.
        std::vector<std::string> files;
        std::vector<std::int64_t> stamp;
        bool written = false;
        std::vector<std::int64_t> stampNow() const;
    };
    FileSet& fileSet(const std::string& storedName);
    void closeFileSet(FileSet& fs);
    std::vector<std::string> folderNames(bool wantShapes);
    ComPtr<TableObject> tableObject(const std::string& storedName);
    ComPtr<IUnknown> createDataset(const std::string& dataset, const std::string& name,
                                   IHostFields* fields, IHostUid* classId, std::int32_t featureType,
                                   const std::string& shapeField, bool wantShape);
    std::string checkNewName(const std::string& name);
    void flushInserters(bool keep);
    // Before the file closes: the kept R-tree and data version statements go.
    void dropIndexQueries();
    std::int64_t dataVersion();
    // Moves the change count (and the row change count when stored rows may differ) and
    // drops the rows kept from earlier searches.
    void changed(bool storedRows);
    int srsIdFor(IHostSpatialReference* reference);

    WorkspaceKind kind_;
    std::string path_;
    DatasetPtr gpkg_;
    std::string lost_; // why gpkg_ could not be opened again, once it is null
    // The connection's data version as last seen, and the kept statement asking for it
    // (finalized before the file closes).
    std::int64_t dataVersion_ = 0;
    bool outsideWrites_ = false;
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* st) const;
    };
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> dataVersionQuery_;
    bool gpkgWritable_ = false;
    std::map<std::string, FileSet> fileSets_; // by upper-cased stored name
    std::map<std::string, TableObject*> tables_;
    std::set<InsertCursorState*> inserters_;
    std::set<OpenSearch*> searches_;
    bool editing_ = false;
    bool inOperation_ = false;
    bool rolledBack_ = false; // an operation was rolled back in this session
    int batchDepth_ = 0;
    std::uint64_t sessionId_ = 1;
    std::uint64_t changeCount_ = 0;
    std::uint64_t rowChangeCount_ = 0;
    // File sets with a session (an operation) journal: upper-cased name to base path.
    std::map<std::string, std::string> journaled_;
    std::map<std::string, std::string> opJournaled_;
    // Names this process's current edit session in its journals and commit mark.
    std::string sessionToken_;
    // R-tree statements by upper-cased table name (null: none to use), made on first use.
    // Declared after gpkg_, so they are finalized before the file closes.
    std::map<std::string, std::unique_ptr<SpatialIndexQuery>> indexQueries_;
    // Tables written since the store last wrote out what it defers: their R-tree entries,
    // even the R-tree itself, may still wait in memory.
    std::set<std::string> unsynced_;
    // Last, so its rows go before the datasets their layouts come from.
    std::unique_ptr<RowCache> rowCache_;
};

ComPtr<IHostQueryDef> makeQueryDef(WorkspaceImpl* ws);
ComPtr<IHostFeatureDataset> makeFeatureDataset(WorkspaceImpl* ws, const std::string& name);

} // namespace host::geodatabase::detail
