// The workspace: a GeoPackage file or a folder of shapefiles and dBASE tables, its edit
// sessions and the creation of tables and classes.
#include "host/geodatabase/Workspace.h"

#include "host/com/Persist.h"
#include "host/geodatabase/OgrFields.h"
#include "host/geodatabase/SpatialIndexQuery.h"
#include "host/geodatabase/RowCache.h"
#include "host/geodatabase/Sqlite.h"
#include "host/geodatabase/Table.h"
#include "host/geometry/Geometry.h"

#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace host::geodatabase::detail {

namespace fs = std::filesystem;

namespace {

const char* const kSource = kWorkspaceSource;

// Open workspaces by kind and canonical path; entries leave when the object dies. Never
// destroyed, so a workspace released during exit still finds it.
std::map<std::pair<int, std::string>, WorkspaceImpl*>& openWorkspaces() {
    static auto* m = new std::map<std::pair<int, std::string>, WorkspaceImpl*>;
    return *m;
}

// A workspace whose file was lost leaves early: another may hold its path by the time it dies.
void leaveOpenWorkspaces(WorkspaceImpl* ws, int kind, const std::string& path) {
    auto& reg = openWorkspaces();
    if (auto it = reg.find({kind, path}); it != reg.end() && it->second == ws)
        reg.erase(it);
}

bool endsWithIgnoringCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           equalsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

// What another process's write to the files changes: identity, size, modification and change
// times (all zero for a missing file).
std::vector<std::int64_t> stampOf(const std::vector<std::string>& files) {
    std::vector<std::int64_t> out;
    out.reserve(files.size() * 6);
    for (const std::string& f : files) {
        struct stat st {};
        if (::stat(f.c_str(), &st) != 0)
            st = {};
        out.insert(out.end(), {std::int64_t(st.st_ino), std::int64_t(st.st_size),
                               std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec),
                               std::int64_t(st.st_ctim.tv_sec), std::int64_t(st.st_ctim.tv_nsec)});
    }
    return out;
}

std::string stripExtension(const std::string& name) {
    for (const char* ext : {".shp", ".dbf"})
        if (endsWithIgnoringCase(name, ext))
            return name.substr(0, name.size() - 4);
    return name;
}

} // namespace

void checkName(const std::string& name, const std::string& what) {
    if (name.empty())
        fail(E_INVALIDARG, kSource, "A " + what + " needs a name");
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        fail(E_INVALIDARG, kSource,
             "Invalid " + what + " name '" + name + "': a name cannot hold a path separator");
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            fail(E_INVALIDARG, kSource,
                 "Invalid " + what + " name '" + name + "': control characters are not allowed");
}

// ---- opening --------------------------------------------------------------------------

WorkspaceImpl::WorkspaceImpl(WorkspaceKind kind, std::string path)
    : kind_(kind), path_(std::move(path)),
      rowCache_(std::make_unique<RowCache>(kind == WorkspaceKind::Folder)) {}

WorkspaceImpl::~WorkspaceImpl() {
    leaveOpenWorkspaces(this, int(kind_), path_);
    if (editing_) {
        try {
            stopEditing(false);
        } catch (...) {
        }
    }
}

ComPtr<WorkspaceImpl> WorkspaceImpl::open(WorkspaceKind kind, const std::string& path) {
    ensureGdal();
    if (path.empty())
        fail(E_INVALIDARG, kSource, "No workspace path was given");
    std::string canonical = canonicalPath(path);
    auto& reg = openWorkspaces();
    if (auto it = reg.find({int(kind), canonical}); it != reg.end())
        return ComPtr<WorkspaceImpl>(it->second);
    std::error_code ec;
    if (kind == WorkspaceKind::Folder) {
        if (!fs::is_directory(canonical, ec))
            fail(E_FAIL, kSource,
                 "Could not open the folder " + canonical +
                     (fs::exists(canonical, ec) ? ": it is not a folder" : ": it does not exist"));
    }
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
    const char* drivers[] = {"GPKG", nullptr};
    clearGdalError();
    GDALDataset* ds = GDALDataset::FromHandle(
        GDALOpenEx(path_.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr));
    gpkgWritable_ = ds != nullptr;
    if (!ds) {
        std::string why = gdalError();
        clearGdalError();
        ds = GDALDataset::FromHandle(GDALOpenEx(path_.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                                drivers, nullptr, nullptr));
        if (!ds)
            fail(E_FAIL, kSource,
                 "Could not open " + path_ + ": it is not a GeoPackage" +
                     (why.empty() ? std::string() : " (" + why + ")"));
    }
    gpkg_.reset(ds);
    checkGeoPackageSchema();
    dataVersion_ = dataVersion();
}

void WorkspaceImpl::reopenGeoPackage() {
    finishOpenSearches();
    changed(true);
    try {
        reopenAndRepair();
    } catch (const host::Error& e) {
        // Gone or replaced meanwhile: the workspace stays unusable, and the path opens
        // afresh for whoever asks for it next.
        dropIndexQueries();
        gpkg_.reset();
        lost_ = e.description();
        leaveOpenWorkspaces(this, int(kind_), path_);
        throw;
    }
}

void WorkspaceImpl::reopenAndRepair() {
    dropIndexQueries();
    gpkg_.reset();
    openGeoPackage();
    sqlite3* db = sqliteHandle();
    // Row counts the store cached before the rollback are recounted on demand.
    if (tableExists(db, "gpkg_ogr_contents"))
        exec(db, "UPDATE gpkg_ogr_contents SET feature_count = NULL");
    std::vector<std::pair<std::string, std::string>> missing;
    {
        Statement s(db, "SELECT c.table_name, g.column_name FROM gpkg_contents c JOIN "
                        "gpkg_geometry_columns g ON g.table_name = c.table_name WHERE "
                        "c.data_type = 'features'");
        while (s.step())
            missing.emplace_back(s.text(0), s.text(1));
    }
    std::erase_if(missing, [&](const auto& tc) {
        return tableExists(db, ("rtree_" + tc.first + "_" + tc.second).c_str());
    });
    for (auto& [table, column] : missing) {
        Statement s(db, "SELECT CreateSpatialIndex(?, ?)");
        s.bind(1, table).bind(2, column);
        s.step();
    }
    // Once more, so the store reads the corrected state.
    dropIndexQueries();
    gpkg_.reset();
    openGeoPackage();
}

GDALDataset& WorkspaceImpl::store() {
    if (!gpkg_)
        fail(E_FAIL, kSource, lost_);
    return *gpkg_;
}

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

std::vector<std::string> WorkspaceImpl::folderNames(bool wantShapes) {
    std::vector<std::string> shapes, tables;
    std::error_code ec;
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(path_, ec))
        if (e.is_regular_file(ec))
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        if (f.empty() || f[0] == '.')
            continue;
        if (endsWithIgnoringCase(f, ".shp"))
            shapes.push_back(f.substr(0, f.size() - 4));
    }
    for (auto& f : files) {
        if (f.empty() || f[0] == '.' || !endsWithIgnoringCase(f, ".dbf"))
            continue;
        std::string base = f.substr(0, f.size() - 4);
        bool hasShape = std::any_of(shapes.begin(), shapes.end(),
                                    [&](const std::string& s) { return s == base; });
        if (!hasShape)
            tables.push_back(base);
    }
    return wantShapes ? shapes : tables;
}

std::vector<std::string> WorkspaceImpl::tableNames() {
    if (kind_ == WorkspaceKind::Folder)
        return folderNames(false);
    std::vector<std::string> out;
    GDALDataset& db = store();
    for (int i = 0; i < db.GetLayerCount(); ++i) {
        OGRLayer* l = db.GetLayer(i);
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

WorkspaceImpl::FileSet& WorkspaceImpl::fileSet(const std::string& storedName) {
    std::string key = upper(storedName);
    auto it = fileSets_.find(key);
    if (it == fileSets_.end()) {
        FileSet fs_;
        fs_.stored = storedName;
        fs_.base = (fs::path(path_) / storedName).string();
        it = fileSets_.emplace(key, std::move(fs_)).first;
    }
    FileSet& set = it->second;
    if (!set.ds) {
        // A journal left behind by a process that died holds the last saved state.
        if (!inOperation_ || !opJournaled_.count(key))
            ShapefileJournal(set.base, "operation").recoverIfOrphaned();
        if (!editing_ || !journaled_.count(key))
            ShapefileJournal(set.base, "session").recoverIfOrphaned();
        std::error_code ec;
        std::string file;
        for (const char* ext : {".shp", ".SHP"})
            if (fs::is_regular_file(set.base + ext, ec)) {
                file = set.base + ext;
                set.shape = true;
                break;
            }
        if (file.empty())
            for (const char* ext : {".dbf", ".DBF"})
                if (fs::is_regular_file(set.base + ext, ec)) {
                    file = set.base + ext;
                    set.shape = false;
                    break;
                }
        if (file.empty())
            fail(E_FAIL, kSource, "Could not open " + set.base + ": no such shapefile or table");
        const char* drivers[] = {"ESRI Shapefile", nullptr};
        clearGdalError();
        GDALDataset* ds = GDALDataset::FromHandle(
            GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr));
        set.writable = ds != nullptr;
        if (!ds)
            ds = GDALDataset::FromHandle(GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                                    drivers, nullptr, nullptr));
        if (!ds || ds->GetLayerCount() < 1) {
            std::string why = gdalError();
            clearGdalError();
            if (ds)
                GDALClose(ds);
            fail(E_FAIL, kSource,
                 "Could not open " + file + ": the file is damaged or not a shapefile" +
                     (why.empty() ? std::string() : " (" + why + ")"));
        }
        set.ds.reset(ds);
        set.files.clear();
        std::vector<std::pair<const char*, const char*>> parts = {{".dbf", ".DBF"}};
        if (set.shape)
            parts.insert(parts.begin(), {{".shp", ".SHP"}, {".shx", ".SHX"}});
        for (auto [lower, upperCase] : parts)
            set.files.push_back(set.base + (!fs::exists(set.base + lower, ec) &&
                                                    fs::exists(set.base + upperCase, ec)
                                                ? upperCase
                                                : lower));
        set.stamp = stampOf(set.files);
        set.written = false;
    }
    return set;
}

void WorkspaceImpl::closeFileSet(FileSet& set) {
    finishOpenSearches();
    changed(true);
    set.ds.reset();
}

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
    auto t = ComPtr<TableObject>::attach(new TableObject(ComPtr<WorkspaceImpl>(this), storedName));
    tables_[key] = t.get();
    return t;
}

void WorkspaceImpl::forgetTable(TableObject* t) {
    // A table opened again builds its schema anew: its kept rows go with this one.
    rowCache_->forget(t->storedName());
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
    return ComPtr<IHostTable>(tableObject(stored).get());
}

ComPtr<IHostFeatureClass> WorkspaceImpl::openFeatureClass(const std::string& name) {
    std::string stored = resolveName(name);
    if (stored.empty())
        fail(E_FAIL, kSource, "Could not find the feature class " + name + " in " + path_);
    auto t = tableObject(stored);
    if (!t->isFeatureClass())
        fail(E_FAIL, kSource, name + " in " + path_ + " is a table, not a feature class");
    return ComPtr<IHostFeatureClass>(t->featureFace());
}

ComPtr<IHostFeatureDataset> WorkspaceImpl::openFeatureDataset(const std::string& name) {
    for (auto& n : featureDatasetNames())
        if (equalsIgnoringCase(n, name))
            return makeFeatureDataset(this, n);
    fail(E_FAIL, kSource, "Could not find the feature dataset " + name + " in " + path_);
}

ComPtr<IHostQueryDef> WorkspaceImpl::createQueryDef() {
    return makeQueryDef(this);
}

// ---- creating -------------------------------------------------------------------------

std::string WorkspaceImpl::checkNewName(const std::string& requested) {
    std::string name = kind_ == WorkspaceKind::Folder ? stripExtension(requested) : requested;
    checkName(name, "table");
    if (kind_ == WorkspaceKind::Folder) {
        std::error_code ec;
        for (const char* ext : {".shp", ".shx", ".dbf", ".SHP", ".SHX", ".DBF"})
            if (fs::exists(fs::path(path_) / (name + ext), ec))
                fail(E_FAIL, kSource,
                     "Could not create " + name + " in " + path_ + ": it already exists");
        if (!resolveName(name).empty())
            fail(E_FAIL, kSource,
                 "Could not create " + name + " in " + path_ + ": it already exists");
    } else {
        if (!resolveName(name).empty())
            fail(E_FAIL, kSource,
                 "Could not create " + name + " in " + path_ + ": it already exists");
        for (auto& d : featureDatasetNames())
            if (equalsIgnoringCase(d, name))
                fail(E_FAIL, kSource,
                     "Could not create " + name + " in " + path_ +
                         ": a feature dataset has that name");
        if (name.rfind("gpkg_", 0) == 0 || name.rfind("rtree_", 0) == 0 ||
            name.rfind("pv_", 0) == 0 || name.rfind("sqlite_", 0) == 0)
            fail(E_INVALIDARG, kSource,
                 "Invalid table name '" + name + "': the prefix is reserved");
    }
    return name;
}

ComPtr<IHostFeatureClass>
WorkspaceImpl::createFeatureClass(const std::string& name, IHostFields* fields, IHostUid* classId,
                                  IHostUid* extensionClassId, std::int32_t featureType,
                                  const std::string& shapeField, const std::string&) {
    (void)extensionClassId;
    return createDataset("", name, fields, classId, featureType, shapeField, true)
        .as<IHostFeatureClass>();
}

ComPtr<IHostTable> WorkspaceImpl::createTable(const std::string& name, IHostFields* fields,
                                              IHostUid* classId, IHostUid*, const std::string&) {
    return createDataset("", name, fields, classId, FeatureTypeSimple, "", false).as<IHostTable>();
}

ComPtr<IHostFeatureClass> WorkspaceImpl::createClassIn(const std::string& dataset,
                                                       const std::string& name, IHostFields* fields,
                                                       IHostUid* classId, std::int32_t featureType,
                                                       const std::string& shapeField) {
    return createDataset(dataset, name, fields, classId, featureType, shapeField, true)
        .as<IHostFeatureClass>();
}

ComPtr<IUnknown> WorkspaceImpl::createDataset(const std::string& dataset,
                                              const std::string& requested, IHostFields* fields,
                                              IHostUid* classId, std::int32_t featureType,
                                              const std::string& shapeField, bool wantShape) {
    finishOpenSearches();
    changed(false);
    host::com::need(fields);
    if (kind_ == WorkspaceKind::GeoPackage && editing_)
        fail(E_FAIL, kSource, "Could not create " + requested + ": " + path_ + " is being edited");
    std::string name = checkNewName(requested);
    std::string where = kind_ == WorkspaceKind::Folder ? "the shapefile " + name : path_;
    if (classId) {
        GUID g = classId->guid();
        if (!(g == CLSID_SimpleFeatureClass) || !wantShape)
            fail(E_INVALIDARG, kSource,
                 "Could not create " + name + ": only simple feature classes can be made");
    }
    if (wantShape && featureType != FeatureTypeSimple)
        fail(E_INVALIDARG, kSource,
             "Could not create " + name + ": only simple features (type 1) can be made");

    // Check everything before touching the disk.
    std::string oidName;
    ComPtr<IHostField> shape;
    std::vector<std::unique_ptr<OGRFieldDefn>> attributes;
    std::vector<std::string> seen;
    for (std::int32_t i = 0; i < fields->fieldCount(); ++i) {
        auto f = fields->field(i);
        std::string fname = f->name();
        for (auto& s : seen)
            if (equalsIgnoringCase(s, fname))
                fail(E_INVALIDARG, kSource,
                     "Could not create " + name + ": the field name " + fname + " is used twice");
        seen.push_back(fname);
        if (f->type() == FieldTypeOID) {
            oidName = fname;
            continue;
        }
        if (f->type() == FieldTypeGeometry) {
            if (!wantShape)
                fail(E_INVALIDARG, kSource,
                     "Could not create the table " + name + ": a table holds no geometry field");
            if (shape)
                fail(E_INVALIDARG, kSource,
                     "Could not create " + name + ": only one geometry field is allowed");
            shape = f;
            continue;
        }
        attributes.push_back(ogrField(f.get(), kind_, where));
    }
    if (wantShape) {
        if (!shape)
            fail(E_INVALIDARG, kSource, "Could not create " + name + ": no geometry field");
        if (!shapeField.empty() && !equalsIgnoringCase(shape->name(), shapeField))
            fail(E_INVALIDARG, kSource,
                 "Could not create " + name + ": the shape field " + shapeField +
                     " is not in the field list");
        if (!shape->geometryDef())
            fail(E_INVALIDARG, kSource,
                 "Could not create " + name + ": the geometry field has no geometry definition");
    }
    OGRwkbGeometryType gtype = wkbNone;
    std::unique_ptr<OGRSpatialReference> srs;
    if (wantShape) {
        auto def = shape->geometryDef();
        gtype = ogrTypeFor(def->geometryType(), def->hasM(), def->hasZ());
        ComPtr<IHostSpatialReference> ref =
            dataset.empty() ? def->spatialReference() : datasetReference(dataset);
        srs = toOgrReference(ref.get());
    }

    clearGdalError();
    if (kind_ == WorkspaceKind::Folder) {
        std::string base = (fs::path(path_) / name).string();
        if (editing_) {
            // A set made inside a session goes away with a discard.
            ShapefileJournal(base, "session").take(sessionToken_);
            journaled_[upper(name)] = base;
        }
        auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        std::string file = base + (wantShape ? ".shp" : ".dbf");
        auto cleanup = [&] {
            std::error_code ec;
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix"})
                fs::remove(base + ext, ec);
            if (journaled_.erase(upper(name)))
                ShapefileJournal(base, "session").drop();
        };
        DatasetPtr ds(driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!ds) {
            std::string why = gdalError();
            cleanup();
            fail(E_FAIL, kSource, "Could not create " + file + (why.empty() ? "" : ": " + why));
        }
        const char* options[] = {"ENCODING=UTF-8", nullptr};
        OGRLayer* l = ds->CreateLayer(name.c_str(), srs.get(), gtype, const_cast<char**>(options));
        bool ok = l != nullptr;
        for (size_t i = 0; ok && i < attributes.size(); ++i)
            ok = l->CreateField(attributes[i].get(), FALSE) == OGRERR_NONE;
        if (!ok) {
            std::string why = gdalError();
            ds.reset();
            cleanup();
            fail(E_FAIL, kSource, "Could not create " + file + (why.empty() ? "" : ": " + why));
        }
        ds.reset(); // written; reopened through the file set
    } else {
        std::vector<std::string> opts = {"SPATIAL_INDEX=YES"};
        if (!oidName.empty())
            opts.push_back("FID=" + oidName);
        if (wantShape)
            opts.push_back("GEOMETRY_NAME=" + (shapeField.empty() ? shape->name() : shapeField));
        std::vector<const char*> copt;
        for (auto& o : opts)
            copt.push_back(o.c_str());
        copt.push_back(nullptr);
        OGRLayer* l =
            store().CreateLayer(name.c_str(), srs.get(), gtype, const_cast<char**>(copt.data()));
        bool ok = l != nullptr;
        for (size_t i = 0; ok && i < attributes.size(); ++i)
            ok = l->CreateField(attributes[i].get(), FALSE) == OGRERR_NONE;
        if (ok && !dataset.empty()) {
            ensureDatasetTables();
            Statement s(sqliteHandle(), "INSERT INTO pv_dataset_members (table_name, "
                                        "dataset_name) VALUES (?, ?)");
            s.bind(1, name).bind(2, dataset);
            s.step();
        }
        if (!ok) {
            std::string why = gdalError();
            for (int i = 0; i < store().GetLayerCount(); ++i)
                if (store().GetLayer(i)->GetName() == name)
                    (void)store().DeleteLayer(i);
            fail(E_FAIL, kSource,
                 "Could not create " + name + " in " + path_ + (why.empty() ? "" : ": " + why));
        }
        // Asking for the count makes the store write the table now, outside any session; its
        // R-tree is still built in bulk once the first rows are in.
        (void)l->GetFeatureCount(TRUE);
        unsynced_.insert(upper(name));
    }
    auto t = tableObject(kind_ == WorkspaceKind::Folder ? name : resolveName(name));
    if (wantShape)
        return ComPtr<IUnknown>(static_cast<IHostFeatureClass*>(t->featureFace()));
    return ComPtr<IUnknown>(static_cast<IHostTable*>(t.get()));
}

void WorkspaceImpl::deleteDataset(const std::string& requested) {
    finishOpenSearches();
    changed(false);
    if (editing_)
        fail(E_FAIL, kSource, "Could not delete " + requested + ": " + path_ + " is being edited");
    if (kind_ == WorkspaceKind::GeoPackage) {
        for (auto& d : featureDatasetNames())
            if (equalsIgnoringCase(d, requested)) {
                if (!membersOf(d).empty())
                    fail(E_FAIL, kSource,
                         "Could not delete the feature dataset " + d +
                             ": it still holds feature classes");
                Statement s(sqliteHandle(), "DELETE FROM pv_feature_datasets WHERE name = ?");
                s.bind(1, d);
                s.step();
                return;
            }
    }
    std::string stored = resolveName(requested);
    if (stored.empty())
        fail(E_FAIL, kSource, "Could not find " + requested + " in " + path_);
    if (tables_.count(upper(stored)))
        fail(E_FAIL, kSource, "Could not delete " + stored + ": it is still open");
    if (kind_ == WorkspaceKind::Folder) {
        auto it = fileSets_.find(upper(stored));
        if (it != fileSets_.end())
            fileSets_.erase(it);
        std::string base = (fs::path(path_) / stored).string();
        std::error_code ec;
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix", ".sbn", ".sbx"})
            fs::remove(base + ext, ec);
        return;
    }
    indexQueries_.erase(upper(stored));
    unsynced_.erase(upper(stored));
    GDALDataset& db = store();
    for (int i = 0; i < db.GetLayerCount(); ++i)
        if (db.GetLayer(i)->GetName() == stored) {
            clearGdalError();
            if (db.DeleteLayer(i) != OGRERR_NONE)
                failGdal(kSource, "Could not delete " + stored);
            break;
        }
    if (tableExists(sqliteHandle(), "pv_dataset_members")) {
        Statement s(sqliteHandle(), "DELETE FROM pv_dataset_members WHERE table_name = ?");
        s.bind(1, stored);
        s.step();
    }
}

// ---- writes and edit sessions ---------------------------------------------------------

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
        set.stamp = stampOf(set.files);
        set.written = false;
        return;
    }
    if (stampOf(set.files) != set.stamp)
        closeFileSet(set);
}

void WorkspaceImpl::changed(bool storedRows) {
    ++changeCount_;
    if (storedRows)
        ++rowChangeCount_;
    rowCache_->clear();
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
