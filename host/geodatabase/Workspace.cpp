// The workspace object: one per kind and canonical path, opening its GeoPackage file or
// folder (and a GeoPackage again after a rollback), the names it holds and the tables opened
// from it. Its file sets, creation of tables, edit sessions and what searches ask of it are
// in FileSets.cpp, DatasetCreation.cpp, EditSession.cpp and WorkspaceSearch.cpp.
#include "host/geodatabase/Workspace.h"

#include "host/geodatabase/RowCache.h"
#include "host/geodatabase/SpatialIndexQuery.h"
#include "host/geodatabase/Sqlite.h"
#include "host/geodatabase/Table.h"

#include <ogrsf_frmts.h>

#include <filesystem>

namespace host::geodatabase::detail {

namespace fs = std::filesystem;

namespace {

const char* const kSource = kWorkspaceSource;

// Open workspaces by kind and canonical path; entries leave when the object dies. Never
// destroyed, so a workspace released during exit still finds it.
std::map<std::pair<int, std::string>, WorkspaceImpl*>& openWorkspaces() {
    // The map holds bare pointers without a reference count, so an entry does not keep its
    // workspace alive; the destructor has to take the entry out.
    static auto* m = new std::map<std::pair<int, std::string>, WorkspaceImpl*>;
    return *m;
}

// A workspace whose file was lost leaves early: another may hold its path by the time it dies.
void leaveOpenWorkspaces(WorkspaceImpl* ws, int kind, const std::string& path) {
    // A lost workspace comes through here twice, from reopenGeoPackage and again from its
    // destructor. The second time the key may be gone or belong to a newer object, which the
    // pointer comparison leaves in place.
    auto& reg = openWorkspaces();
    if (auto it = reg.find({kind, path}); it != reg.end() && it->second == ws)
        reg.erase(it);
}

} // namespace

// Takes off one extension at most, in any case: "Roads.SHP" gives "Roads" and "a.shp.dbf" gives
// "a.shp". Both extensions are four characters long, which the fixed 4 relies on. A bare ".shp"
// gives an empty string, which resolveName turns away.
std::string stripExtension(const std::string& name) {
    for (const char* ext : {".shp", ".dbf"})
        if (endsWithIgnoringCase(name, ext))
            return name.substr(0, name.size() - 4);
    return name;
}

// ---- opening --------------------------------------------------------------------------

WorkspaceImpl::WorkspaceImpl(WorkspaceKind kind, std::string path)
    : kind_(kind), path_(std::move(path)),
      rowCache_(std::make_unique<RowCache>(kind == WorkspaceKind::Folder)) {}

// The registry entry goes first, so open() cannot hand out this object while it is being torn
// down. Whatever stopEditing throws is swallowed, because an exception leaving a destructor ends
// the process.
WorkspaceImpl::~WorkspaceImpl() {
    leaveOpenWorkspaces(this, int(kind_), path_);
    if (editing_) {
        try {
            stopEditing(false);
        } catch (...) {
        }
    }
}

// Callers asking for the same kind and canonical path share one object for as long as someone
// holds it. The registry is looked up before the disk, so a workspace already open is returned
// without checking that its path still exists.
ComPtr<WorkspaceImpl> WorkspaceImpl::open(WorkspaceKind kind, const std::string& path) {
    ensureGdal();
    if (path.empty())
        fail(E_INVALIDARG, kSource, "No workspace path was given");
    std::string canonical = canonicalPath(path);
    auto& reg = openWorkspaces();
    if (auto it = reg.find({int(kind), canonical}); it != reg.end())
        return ComPtr<WorkspaceImpl>(it->second);
    // With an error_code the filesystem calls report trouble as false instead of throwing, so it
    // ends in the messages below.
    std::error_code ec;
    if (kind == WorkspaceKind::Folder) {
        if (!fs::is_directory(canonical, ec))
            fail(E_FAIL, kSource,
                 "Could not open the folder " + canonical +
                     (fs::exists(canonical, ec) ? ": it is not a folder" : ": it does not exist"));
    }
    // The object is registered only once it has opened. If opening throws, ws releases it and its
    // destructor finds no entry of its own to remove.
    auto ws = ComPtr<WorkspaceImpl>::attach(new WorkspaceImpl(kind, canonical));
    if (kind == WorkspaceKind::GeoPackage)
        ws->openGeoPackage();
    else
        ShapefileJournal::recoverFolder(canonical);
    reg[{int(kind), canonical}] = ws.get();
    return ws;
}

void WorkspaceImpl::openGeoPackage() {
    std::error_code ec;
    if (!fs::exists(path_, ec))
        fail(E_FAIL, kSource, "Could not open " + path_ + ": the file does not exist");
    if (!fs::is_regular_file(path_, ec))
        fail(E_FAIL, kSource, "Could not open " + path_ + ": it is not a file");
    // A null-terminated list that limits GDAL to its GeoPackage driver, so a file of another
    // format fails to open here.
    const char* drivers[] = {"GPKG", nullptr};
    clearGdalError();
    GDALDataset* ds = GDALDataset::FromHandle(
        GDALOpenEx(path_.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr));
    // Update access is tried first and read-only second; this flag records which one worked.
    gpkgWritable_ = ds != nullptr;
    if (!ds) {
        // Kept before the second attempt clears it: if both fail, the reason reported is the one
        // from the update attempt.
        std::string why = gdalError();
        clearGdalError();
        ds = GDALDataset::FromHandle(GDALOpenEx(path_.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                                drivers, nullptr, nullptr));
        if (!ds)
            fail(E_FAIL, kSource,
                 "Could not open " + path_ + ": it is not a GeoPackage" +
                     (why.empty() ? std::string() : " (" + why + ")"));
    }
    // From here gpkg_ owns the dataset, so nothing leaks if one of the calls below throws.
    gpkg_.reset(ds);
    checkGeoPackageSchema();
    dataVersion_ = dataVersion();
}

void WorkspaceImpl::reopenGeoPackage() {
    // An open search holds a pointer to a layer of the current dataset, so the searches are read
    // to their end before that dataset is closed.
    finishOpenSearches();
    changed(true);
    try {
        reopenAndRepair();
    } catch (const host::Error& e) {
        // Gone or replaced meanwhile: the workspace stays unusable, and the path opens
        // afresh for whoever asks for it next.
        dropIndexQueries();
        // With gpkg_ empty, each later call of store() fails with the description kept in lost_.
        gpkg_.reset();
        lost_ = e.description();
        leaveOpenWorkspaces(this, int(kind_), path_);
        throw;
    }
}

// Opens the file twice: once to correct its contents through SQL, and once more for a dataset that
// has read the result. The index queries are dropped ahead of each close.
void WorkspaceImpl::reopenAndRepair() {
    dropIndexQueries();
    gpkg_.reset();
    openGeoPackage();
    sqlite3* db = sqliteHandle();
    // Row counts the store cached before the rollback are recounted on demand.
    if (tableExists(db, "gpkg_ogr_contents"))
        exec(db, "UPDATE gpkg_ogr_contents SET feature_count = NULL");
    // Tables are gathered first and indexed afterwards, so the reading statement is finished
    // before anything is written.
    std::vector<std::pair<std::string, std::string>> missing;
    {
        Statement s(db, "SELECT c.table_name, g.column_name FROM gpkg_contents c JOIN "
                        "gpkg_geometry_columns g ON g.table_name = c.table_name WHERE "
                        "c.data_type = 'features'");
        while (s.step())
            missing.emplace_back(s.text(0), s.text(1));
    }
    // Leaves the tables that lack their R-tree. For table "roads" with geometry column "geom" the
    // name looked for is "rtree_roads_geom".
    std::erase_if(missing, [&](const auto& tc) {
        return tableExists(db, ("rtree_" + tc.first + "_" + tc.second).c_str());
    });
    for (auto& [table, column] : missing) {
        // CreateSpatialIndex is an SQL function that GDAL's GeoPackage driver adds to its own
        // connection, so this has to run on the handle taken from the dataset.
        Statement s(db, "SELECT CreateSpatialIndex(?, ?)");
        s.bind(1, table).bind(2, column);
        s.step();
    }
    // Once more, so the store reads the corrected state.
    dropIndexQueries();
    // This also closes the connection behind db, which must not be used after this point.
    gpkg_.reset();
    openGeoPackage();
}

GDALDataset& WorkspaceImpl::store() {
    if (!gpkg_)
        fail(E_FAIL, kSource, lost_);
    return *gpkg_;
}

// The handle belongs to the GDAL dataset and lasts only as long as it does; ask again after a
// reopen rather than keeping it.
sqlite3* WorkspaceImpl::sqliteHandle() {
    auto* h = static_cast<sqlite3*>(store().GetInternalHandle("SQLITE_HANDLE"));
    if (!h)
        fail(E_FAIL, kSource, "Could not reach the database of " + path_);
    return h;
}

ConnectionProperties WorkspaceImpl::connectionProperties() const {
    return {{"DATABASE", path_}};
}

std::string WorkspaceImpl::workspaceFactoryProgId() const {
    return kind_ == WorkspaceKind::GeoPackage ? kPersonalGeodatabaseFactoryProgId
                                              : kFolderWorkspaceFactoryProgId;
}

// ---- names ----------------------------------------------------------------------------

std::vector<std::string> WorkspaceImpl::tableNames() {
    if (kind_ == WorkspaceKind::Folder)
        return folderNames(false);
    std::vector<std::string> out;
    GDALDataset& db = store();
    for (int i = 0; i < db.GetLayerCount(); ++i) {
        OGRLayer* l = db.GetLayer(i);
        // wkbNone means the layer has no geometry column. featureClassNames makes the opposite
        // test, so a layer falls in exactly one of the two lists; one whose geometry type is
        // merely unknown counts as a feature class.
        if (l->GetGeomType() == wkbNone)
            out.push_back(l->GetName());
    }
    return out;
}

std::vector<std::string> WorkspaceImpl::featureClassNames() {
    if (kind_ == WorkspaceKind::Folder)
        return folderNames(true);
    std::vector<std::string> out;
    GDALDataset& db = store();
    for (int i = 0; i < db.GetLayerCount(); ++i) {
        OGRLayer* l = db.GetLayer(i);
        if (l->GetGeomType() != wkbNone)
            out.push_back(l->GetName());
    }
    return out;
}

// Turns a name as the caller typed it into the stored spelling, which layer() and tableObject()
// are given. An empty result means not found; nothing is thrown for that here.
std::string WorkspaceImpl::resolveName(const std::string& name) {
    if (kind_ == WorkspaceKind::GeoPackage) {
        GDALDataset& db = store();
        for (int i = 0; i < db.GetLayerCount(); ++i)
            if (equalsIgnoringCase(db.GetLayer(i)->GetName(), name))
                return db.GetLayer(i)->GetName();
        return "";
    }
    std::string base = stripExtension(name);
    if (base.empty() || base.find('/') != std::string::npos || base.find('\\') != std::string::npos)
        return "";
    // An exact match of either sort beats one that ignores case. With shapefile "Roads" and table
    // "roads", asking for "roads" finds the table in this pass, while "ROADS" falls to the next
    // pass and finds the shapefile, since shapes are tried first.
    for (bool shapes : {true, false})
        for (auto& n : folderNames(shapes))
            if (n == base)
                return n;
    for (bool shapes : {true, false})
        for (auto& n : folderNames(shapes))
            if (equalsIgnoringCase(n, base))
                return n;
    return "";
}

// The dataset owns the returned layer, so the pointer is good only until that dataset closes. Open
// searches are not finished here; TableObject::layer() does that before calling this.
OGRLayer* WorkspaceImpl::layer(const std::string& storedName) {
    if (kind_ == WorkspaceKind::GeoPackage) {
        OGRLayer* l = store().GetLayerByName(storedName.c_str());
        if (!l)
            fail(E_FAIL, kSource, "No table " + storedName + " in " + path_);
        return l;
    }
    return fileSet(storedName).ds->GetLayer(0);
}

// ---- opening tables -------------------------------------------------------------------

ComPtr<TableObject> WorkspaceImpl::tableObject(const std::string& storedName) {
    std::string key = upper(storedName);
    if (auto it = tables_.find(key); it != tables_.end())
        return ComPtr<TableObject>(it->second);
    // The table holds a counted reference to its workspace, while tables_ keeps only a bare
    // pointer back. Counting both ways would keep the two alive forever.
    auto t = ComPtr<TableObject>::attach(new TableObject(ComPtr<WorkspaceImpl>(this), storedName));
    tables_[key] = t.get();
    return t;
}

void WorkspaceImpl::forgetTable(TableObject* t) {
    // A table opened again builds its schema anew: its kept rows go with this one.
    rowCache_->forget(t->storedName());
    // Found by address, not by name, so only this object's own entry can go; a table that is not
    // listed is no error.
    for (auto it = tables_.begin(); it != tables_.end(); ++it)
        if (it->second == t) {
            tables_.erase(it);
            return;
        }
}

ComPtr<IHostTable> WorkspaceImpl::openTable(const std::string& name) {
    std::string stored = resolveName(name);
    if (stored.empty())
        fail(E_FAIL, kSource, "Could not find the table " + name + " in " + path_);
    // Feature classes open here as well: there is no check of the table's kind, unlike in
    // openFeatureClass.
    return ComPtr<IHostTable>(tableObject(stored).get());
}

ComPtr<IHostFeatureClass> WorkspaceImpl::openFeatureClass(const std::string& name) {
    std::string stored = resolveName(name);
    if (stored.empty())
        fail(E_FAIL, kSource, "Could not find the feature class " + name + " in " + path_);
    auto t = tableObject(stored);
    if (!t->isFeatureClass())
        fail(E_FAIL, kSource, name + " in " + path_ + " is a table, not a feature class");
    // The face shares the table's reference count, so the returned pointer keeps the table alive
    // after t is gone.
    return ComPtr<IHostFeatureClass>(t->featureFace());
}

ComPtr<IHostFeatureDataset> WorkspaceImpl::openFeatureDataset(const std::string& name) {
    for (auto& n : featureDatasetNames())
        if (equalsIgnoringCase(n, name))
            return makeFeatureDataset(this, n);
    // Reached only when no name matched; fail() has to throw, as there is no value to return.
    fail(E_FAIL, kSource, "Could not find the feature dataset " + name + " in " + path_);
}

ComPtr<IHostQueryDef> WorkspaceImpl::createQueryDef() {
    return makeQueryDef(this);
}

} // namespace host::geodatabase::detail
