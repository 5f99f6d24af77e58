// Making and removing tables and feature classes: names checked, and everything checked
// before the disk is touched; a table made part way is removed again.
#include "host/geodatabase/Workspace.h"

#include "host/com/Persist.h"
#include "host/geodatabase/OgrFields.h"
#include "host/geodatabase/SpatialIndexQuery.h"
#include "host/geodatabase/Sqlite.h"
#include "host/geodatabase/Table.h"

#include <ogrsf_frmts.h>

#include <filesystem>

namespace host::geodatabase::detail {

namespace fs = std::filesystem;

namespace {

const char* const kSource = kWorkspaceSource;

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

} // namespace host::geodatabase::detail
