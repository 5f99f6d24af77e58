// The workspace: a GeoPackage file or a folder of shapefiles and dBASE tables, its edit
// sessions and the creation of tables and classes.
#include "host/geodatabase/Workspace.h"

#include "host/com/Persist.h"
#include "host/geodatabase/Table.h"
#include "host/geometry/Geometry.h"

#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace host::geodatabase::detail {

namespace fs = std::filesystem;

namespace {

const char* const kSource = "HostWorkspace";

// Open workspaces by kind and canonical path; entries leave when the object dies. Never
// destroyed, so a workspace released during exit still finds it.
std::map<std::pair<int, std::string>, WorkspaceImpl*>& openWorkspaces() {
    static auto* m = new std::map<std::pair<int, std::string>, WorkspaceImpl*>;
    return *m;
}

bool endsWithIgnoringCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           equalsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string stripExtension(const std::string& name) {
    for (const char* ext : {".shp", ".dbf"})
        if (endsWithIgnoringCase(name, ext))
            return name.substr(0, name.size() - 4);
    return name;
}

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

OGRwkbGeometryType ogrTypeFor(std::int32_t shapeType, bool hasM, bool hasZ) {
    OGRwkbGeometryType t = wkbUnknown;
    switch (shapeType) {
    case GeometryTypePoint:
        t = wkbPoint;
        break;
    case GeometryTypeMultipoint:
        t = wkbMultiPoint;
        break;
    case GeometryTypePolyline:
        t = wkbLineString;
        break;
    case GeometryTypePolygon:
        t = wkbPolygon;
        break;
    default:
        fail(E_INVALIDARG, kSource,
             "The geometry definition needs a point, multipoint, "
             "polyline or polygon type");
    }
    if (hasZ)
        t = wkbSetZ(t);
    if (hasM)
        t = wkbSetM(t);
    return t;
}

bool shapefileFieldName(const std::string& n) {
    if (n.empty() || n.size() > 10)
        return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// The OGR definition of an attribute field for the store, or a clear refusal.
std::unique_ptr<OGRFieldDefn> ogrField(IHostField* f, WorkspaceKind kind,
                                       const std::string& where) {
    std::string name = f->name();
    if (kind == WorkspaceKind::Folder && !shapefileFieldName(name))
        fail(E_INVALIDARG, kSource,
             "The field name '" + name + "' cannot be stored in " + where +
                 ": dBASE names are 1 to 10 letters, digits or underscores");
    if (name.empty())
        fail(E_INVALIDARG, kSource, "A field of " + where + " has no name");
    auto out = std::make_unique<OGRFieldDefn>(name.c_str(), OFTString);
    OGRFieldDefn& d = *out;
    int length = f->length();
    int precision = f->precision();
    int scale = f->scale();
    switch (f->type()) {
    case FieldTypeSmallInteger:
        d.SetType(OFTInteger);
        d.SetSubType(OFSTInt16);
        if (kind == WorkspaceKind::Folder)
            d.SetWidth(6);
        break;
    case FieldTypeInteger:
        d.SetType(OFTInteger);
        if (kind == WorkspaceKind::Folder)
            d.SetWidth(precision > 0 && precision <= 9 ? precision : 9); // 10 reads as 64-bit
        break;
    case FieldTypeSingle:
        d.SetType(OFTReal);
        d.SetSubType(OFSTFloat32);
        if (kind == WorkspaceKind::Folder) {
            d.SetWidth(13);
            d.SetPrecision(scale > 0 ? std::min(scale, 6) : 6);
        }
        break;
    case FieldTypeDouble:
        d.SetType(OFTReal);
        if (kind == WorkspaceKind::Folder) {
            // Room for a sign, eight integer digits (1e7) and the decimals asked for.
            int decimals = scale > 0 ? scale : (precision > 0 ? 0 : 11);
            int digits = std::max(precision - decimals, 8);
            d.SetWidth(std::min(decimals + digits + 2, 254));
            d.SetPrecision(decimals);
        }
        break;
    case FieldTypeString:
        d.SetType(OFTString);
        if (kind == WorkspaceKind::Folder)
            d.SetWidth(length > 0 && length <= 254 ? length : 254);
        else if (length > 0)
            d.SetWidth(length);
        break;
    case FieldTypeDate:
        d.SetType(kind == WorkspaceKind::Folder ? OFTDate : OFTDateTime);
        break;
    case FieldTypeBlob:
        if (kind == WorkspaceKind::Folder)
            fail(E_INVALIDARG, kSource,
                 "The field '" + name + "' cannot be stored in " + where +
                     ": dBASE tables hold no binary fields");
        d.SetType(OFTBinary);
        break;
    default:
        fail(E_INVALIDARG, kSource,
             "The field '" + name + "' has a type " + where + " cannot store");
    }
    if (!f->isNullable())
        d.SetNullable(FALSE);
    if (kind == WorkspaceKind::GeoPackage && f->aliasName() != name)
        d.SetAlternativeName(f->aliasName().c_str());
    return out;
}

// The exact column layout the feature dataset tables must have.
const char* const kDatasetColumns[] = {"name", "srs_id", "xmin", "ymin", "xmax", "ymax"};
const char* const kMemberColumns[] = {"table_name", "dataset_name"};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            fail(E_FAIL, kSource, std::string("GeoPackage query failed: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement& bind(int i, const std::string& s) {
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
        if (rc != SQLITE_DONE)
            fail(E_FAIL, kSource, std::string("GeoPackage query failed: ") + sqlite3_errmsg(db_));
        return false;
    }
    std::string text(int c) const {
        auto* p = sqlite3_column_text(st_, c);
        return p ? reinterpret_cast<const char*>(p) : "";
    }
    double real(int c) const { return sqlite3_column_double(st_, c); }
    int integer(int c) const { return sqlite3_column_int(st_, c); }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string text = err ? err : "unknown error";
        sqlite3_free(err);
        fail(E_FAIL, kSource, "GeoPackage statement failed: " + text);
    }
}

bool tableExists(sqlite3* db, const char* name) {
    Statement s(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    s.bind(1, std::string(name));
    return s.step();
}

} // namespace

// ---- opening --------------------------------------------------------------------------

WorkspaceImpl::WorkspaceImpl(WorkspaceKind kind, std::string path)
    : kind_(kind), path_(std::move(path)) {}

WorkspaceImpl::~WorkspaceImpl() {
    openWorkspaces().erase({int(kind_), path_});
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
    } else {
        if (!fs::exists(canonical, ec))
            fail(E_FAIL, kSource, "Could not open " + canonical + ": the file does not exist");
        if (!fs::is_regular_file(canonical, ec))
            fail(E_FAIL, kSource, "Could not open " + canonical + ": it is not a file");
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
}

void WorkspaceImpl::reopenGeoPackage() {
    finishOpenSearches();
    ++changeCount_;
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
    gpkg_.reset();
    openGeoPackage();
}

sqlite3* WorkspaceImpl::sqliteHandle() {
    auto* h = static_cast<sqlite3*>(gpkg_->GetInternalHandle("SQLITE_HANDLE"));
    if (!h)
        fail(E_FAIL, kSource, "Could not reach the database of " + path_);
    return h;
}

void WorkspaceImpl::checkGeoPackageSchema() {
    sqlite3* db = sqliteHandle();
    auto check = [&](const char* table, auto& columns) {
        if (!tableExists(db, table))
            return;
        std::vector<std::string> have;
        Statement s(db, "SELECT name FROM pragma_table_info(?)");
        s.bind(1, std::string(table));
        while (s.step())
            have.push_back(s.text(0));
        for (const char* c : columns)
            if (std::find_if(have.begin(), have.end(), [&](const std::string& h) {
                    return equalsIgnoringCase(h, c);
                }) == have.end())
                fail(E_FAIL, kSource,
                     "Could not open " + path_ + ": its table " + table +
                         " has a foreign schema (no column " + c + ")");
    };
    check("pv_feature_datasets", kDatasetColumns);
    check("pv_dataset_members", kMemberColumns);
}

void WorkspaceImpl::ensureDatasetTables() {
    sqlite3* db = sqliteHandle();
    if (tableExists(db, "pv_feature_datasets"))
        return;
    exec(db, "CREATE TABLE pv_feature_datasets (name TEXT PRIMARY KEY NOT NULL, srs_id "
             "INTEGER NOT NULL, xmin REAL, ymin REAL, xmax REAL, ymax REAL)");
    exec(db, "CREATE TABLE IF NOT EXISTS pv_dataset_members (table_name TEXT PRIMARY KEY NOT "
             "NULL, dataset_name TEXT NOT NULL)");
    // Tables outside gpkg_contents stay out of other tools' layer lists only while the
    // file declares the aspatial extension.
    exec(db, "CREATE TABLE IF NOT EXISTS gpkg_extensions (table_name TEXT, column_name TEXT, "
             "extension_name TEXT NOT NULL, definition TEXT NOT NULL, scope TEXT NOT NULL, "
             "CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name))");
    exec(db, "INSERT OR IGNORE INTO gpkg_extensions VALUES (NULL, NULL, 'gdal_aspatial', "
             "'http://gdal.org/geopackage_aspatial.html', 'read-write')");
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
    for (int i = 0; i < gpkg_->GetLayerCount(); ++i) {
        OGRLayer* l = gpkg_->GetLayer(i);
        if (l->GetGeomType() == wkbNone)
            out.push_back(l->GetName());
    }
    return out;
}

std::vector<std::string> WorkspaceImpl::featureClassNames() {
    if (kind_ == WorkspaceKind::Folder)
        return folderNames(true);
    std::vector<std::string> out;
    for (int i = 0; i < gpkg_->GetLayerCount(); ++i) {
        OGRLayer* l = gpkg_->GetLayer(i);
        if (l->GetGeomType() != wkbNone)
            out.push_back(l->GetName());
    }
    return out;
}

std::vector<std::string> WorkspaceImpl::featureDatasetNames() {
    std::vector<std::string> out;
    if (kind_ != WorkspaceKind::GeoPackage || !tableExists(sqliteHandle(), "pv_feature_datasets"))
        return out;
    Statement s(sqliteHandle(), "SELECT name FROM pv_feature_datasets ORDER BY rowid");
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

std::string WorkspaceImpl::resolveName(const std::string& name) {
    if (kind_ == WorkspaceKind::GeoPackage) {
        for (int i = 0; i < gpkg_->GetLayerCount(); ++i)
            if (equalsIgnoringCase(gpkg_->GetLayer(i)->GetName(), name))
                return gpkg_->GetLayer(i)->GetName();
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
    }
    return set;
}

void WorkspaceImpl::closeFileSet(FileSet& set) {
    finishOpenSearches();
    ++changeCount_;
    set.ds.reset();
}

OGRLayer* WorkspaceImpl::layer(const std::string& storedName) {
    if (kind_ == WorkspaceKind::GeoPackage) {
        OGRLayer* l = gpkg_->GetLayerByName(storedName.c_str());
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
            gpkg_->CreateLayer(name.c_str(), srs.get(), gtype, const_cast<char**>(copt.data()));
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
            for (int i = 0; i < gpkg_->GetLayerCount(); ++i)
                if (gpkg_->GetLayer(i)->GetName() == name)
                    (void)gpkg_->DeleteLayer(i);
            fail(E_FAIL, kSource,
                 "Could not create " + name + " in " + path_ + (why.empty() ? "" : ": " + why));
        }
        // Asking for the count makes the store write the table now, outside any session; its
        // R-tree is still built in bulk once the first rows are in.
        (void)l->GetFeatureCount(TRUE);
    }
    auto t = tableObject(kind_ == WorkspaceKind::Folder ? name : resolveName(name));
    if (wantShape)
        return ComPtr<IUnknown>(static_cast<IHostFeatureClass*>(t->featureFace()));
    return ComPtr<IUnknown>(static_cast<IHostTable*>(t.get()));
}

void WorkspaceImpl::deleteDataset(const std::string& requested) {
    finishOpenSearches();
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
    for (int i = 0; i < gpkg_->GetLayerCount(); ++i)
        if (gpkg_->GetLayer(i)->GetName() == stored) {
            clearGdalError();
            if (gpkg_->DeleteLayer(i) != OGRERR_NONE)
                failGdal(kSource, "Could not delete " + stored);
            break;
        }
    if (tableExists(sqliteHandle(), "pv_dataset_members")) {
        Statement s(sqliteHandle(), "DELETE FROM pv_dataset_members WHERE table_name = ?");
        s.bind(1, stored);
        s.step();
    }
}

// ---- feature datasets -----------------------------------------------------------------

int WorkspaceImpl::srsIdFor(IHostSpatialReference* reference) {
    auto srs = toOgrReference(reference);
    if (!srs)
        return -1; // undefined Cartesian
    sqlite3* db = sqliteHandle();
    int epsg = reference->epsgCode();
    if (epsg > 0) {
        Statement find(db, "SELECT srs_id FROM gpkg_spatial_ref_sys WHERE "
                           "lower(organization) = 'epsg' AND organization_coordsys_id = ?");
        find.bind(1, epsg);
        if (find.step())
            return find.integer(0);
    }
    char* wkt = nullptr;
    srs->exportToWkt(&wkt);
    std::string definition = wkt ? wkt : "";
    CPLFree(wkt);
    Statement same(db, "SELECT srs_id FROM gpkg_spatial_ref_sys WHERE definition = ?");
    same.bind(1, definition);
    if (same.step())
        return same.integer(0);
    int id = epsg;
    if (id <= 0) {
        Statement max(db, "SELECT max(srs_id) FROM gpkg_spatial_ref_sys");
        max.step();
        id = std::max(100000, max.integer(0) + 1);
    }
    Statement ins(db, "INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, "
                      "organization_coordsys_id, definition) VALUES (?, ?, ?, ?, ?)");
    ins.bind(1, reference->name()).bind(2, id).bind(3, std::string(epsg > 0 ? "EPSG" : "NONE"));
    ins.bind(4, epsg > 0 ? epsg : id).bind(5, definition);
    ins.step();
    return id;
}

ComPtr<IHostFeatureDataset> WorkspaceImpl::createFeatureDataset(const std::string& name,
                                                                IHostSpatialReference* reference) {
    finishOpenSearches();
    if (kind_ != WorkspaceKind::GeoPackage)
        fail(E_FAIL, kSource,
             "Could not create the feature dataset " + name + ": " + path_ +
                 " is a folder; feature datasets live in geodatabases");
    if (editing_)
        fail(E_FAIL, kSource,
             "Could not create the feature dataset " + name + ": " + path_ + " is being edited");
    checkName(name, "feature dataset");
    checkNewName(name);
    ensureDatasetTables();
    sqlite3* db = sqliteHandle();
    exec(db, "SAVEPOINT pv_create_dataset");
    try {
        int srsId = srsIdFor(reference);
        HostDomain d = reference ? reference->domain() : HostDomain{};
        Statement s(db, "INSERT INTO pv_feature_datasets (name, srs_id, xmin, ymin, xmax, ymax) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
        s.bind(1, name).bind(2, srsId).bind(3, d.xMin).bind(4, d.yMin).bind(5, d.xMax);
        s.bind(6, d.yMax);
        s.step();
        exec(db, "RELEASE SAVEPOINT pv_create_dataset");
    } catch (...) {
        exec(db, "ROLLBACK TO SAVEPOINT pv_create_dataset");
        exec(db, "RELEASE SAVEPOINT pv_create_dataset");
        throw;
    }
    return makeFeatureDataset(this, name);
}

std::string WorkspaceImpl::datasetOf(const std::string& storedName) {
    if (kind_ != WorkspaceKind::GeoPackage || !tableExists(sqliteHandle(), "pv_dataset_members"))
        return "";
    Statement s(sqliteHandle(),
                "SELECT dataset_name FROM pv_dataset_members WHERE table_name = ? COLLATE NOCASE");
    s.bind(1, storedName);
    return s.step() ? s.text(0) : "";
}

std::vector<std::string> WorkspaceImpl::membersOf(const std::string& dataset) {
    std::vector<std::string> out;
    if (kind_ != WorkspaceKind::GeoPackage || !tableExists(sqliteHandle(), "pv_dataset_members"))
        return out;
    Statement s(sqliteHandle(), "SELECT table_name FROM pv_dataset_members WHERE dataset_name = "
                                "? ORDER BY rowid");
    s.bind(1, dataset);
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

ComPtr<IHostSpatialReference> WorkspaceImpl::datasetReference(const std::string& dataset) {
    sqlite3* db = sqliteHandle();
    Statement s(db, "SELECT d.srs_id, d.xmin, d.ymin, d.xmax, d.ymax, r.organization, "
                    "r.organization_coordsys_id, r.definition FROM pv_feature_datasets d LEFT "
                    "JOIN gpkg_spatial_ref_sys r ON r.srs_id = d.srs_id WHERE d.name = ?");
    s.bind(1, dataset);
    if (!s.step())
        fail(E_FAIL, kSource, "Could not find the feature dataset " + dataset + " in " + path_);
    int srsId = s.integer(0);
    ComPtr<IHostSpatialReference> ref;
    try {
        if (srsId <= 0)
            ref = host::geometry::newUnknownSpatialReference();
        else if (equalsIgnoringCase(s.text(5), "EPSG"))
            ref = host::geometry::spatialReferenceFromEpsg(s.integer(6));
        else
            ref = host::geometry::spatialReferenceFromWkt(s.text(7));
    } catch (const host::Error&) {
        ref = host::geometry::newUnknownSpatialReference();
    }
    HostDomain d;
    d.xMin = s.real(1);
    d.yMin = s.real(2);
    d.xMax = s.real(3);
    d.yMax = s.real(4);
    ref->setDomain(d);
    return ref;
}

namespace {

class ReferenceList final
    : public host::com::ComObject<host::com::NoModule, IHostSpatialReferenceList> {
public:
    std::vector<Entry> entries;
    size_t pos = 0;
    void reset() override { pos = 0; }
    std::optional<Entry> next() override {
        if (pos >= entries.size())
            return std::nullopt;
        return entries[pos++];
    }
};

} // namespace

ComPtr<IHostSpatialReferenceList> WorkspaceImpl::spatialReferences() {
    auto list = host::com::makeObject<ReferenceList>();
    if (kind_ == WorkspaceKind::GeoPackage) {
        for (auto& name : featureDatasetNames()) {
            Statement s(sqliteHandle(), "SELECT srs_id FROM pv_feature_datasets WHERE name = ?");
            s.bind(1, name);
            s.step();
            list->entries.push_back({datasetReference(name), s.integer(0)});
        }
    }
    return ComPtr<IHostSpatialReferenceList>(list.get());
}

// ---- writes and edit sessions ---------------------------------------------------------

void WorkspaceImpl::beforeWrite(const std::string& storedName, WriteKind kind) {
    finishOpenSearches();
    if (kind != WriteKind::Insert)
        ++changeCount_;
    if (kind == WriteKind::Delete && !editing_)
        fail(E_FAIL, kSource,
             "Could not delete from " + storedName + ": deleting needs an edit session");
    if (kind_ == WorkspaceKind::GeoPackage) {
        if (!gpkgWritable_)
            fail(E_ACCESSDENIED, kSource, "Could not write to " + path_ + ": it is read-only");
        return;
    }
    FileSet& set = fileSet(storedName);
    if (!set.writable)
        fail(E_ACCESSDENIED, kSource, "Could not write to " + set.base + ": it is read-only");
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
        (void)gpkg_->StartTransaction();
}

void WorkspaceImpl::endBatch(bool commit) {
    if (kind_ != WorkspaceKind::GeoPackage || editing_ || batchDepth_ == 0)
        return;
    if (--batchDepth_ == 0) {
        if (commit)
            (void)gpkg_->CommitTransaction();
        else
            (void)gpkg_->RollbackTransaction();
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
        if (!gpkgWritable_)
            fail(E_ACCESSDENIED, kSource, "Could not edit " + path_ + ": it is read-only");
        clearGdalError();
        if (gpkg_->StartTransaction() != OGRERR_NONE)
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
    ++changeCount_;
    if (kind_ == WorkspaceKind::GeoPackage) {
        exec(sqliteHandle(), "ROLLBACK TO SAVEPOINT pv_edit_operation");
        exec(sqliteHandle(), "RELEASE SAVEPOINT pv_edit_operation");
        for (int i = 0; i < gpkg_->GetLayerCount(); ++i)
            gpkg_->GetLayer(i)->ResetReading();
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
        ++changeCount_;
    if (kind_ == WorkspaceKind::GeoPackage) {
        clearGdalError();
        OGRErr err = save ? gpkg_->CommitTransaction() : gpkg_->RollbackTransaction();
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
