// The feature dataset tables of a GeoPackage: which datasets there are, their spatial
// references, and which classes each holds.
#include "host/geodatabase/Workspace.h"

#include "host/geodatabase/Sqlite.h"
#include "host/geodatabase/Table.h"
#include "host/geometry/Geometry.h"

#include <ogrsf_frmts.h>

#include <algorithm>

namespace host::geodatabase::detail {

namespace {

// Stores feature datasets in two side tables: pv_feature_datasets holds name, srs_id and domain,
// and pv_dataset_members maps a table to its dataset. createFeatureDataset makes the tables on
// first use, gets an srs_id from srsIdFor and writes the dataset row; datasetReference later joins
// that row to gpkg_spatial_ref_sys to rebuild the reference. The name and member queries return
// nothing for a folder workspace or a file without the tables, so a GeoPackage that has no
// datasets needs no setup. Lookups read the database on each call, while spatialReferences hands
// out a list filled once.
const char* const kSource = kWorkspaceSource;

// The exact column layout the feature dataset tables must have.
const char* const kDatasetColumns[] = {"name", "srs_id", "xmin", "ymin", "xmax", "ymax"};
// checkGeoPackageSchema compares both arrays with the open file, so a column newly added to the
// CREATE TABLE statements below and relied on by the queries belongs here too.
const char* const kMemberColumns[] = {"table_name", "dataset_name"};

} // namespace

// Only a missing column is an error: extra columns, another order or other types pass, and names
// match regardless of case.
void WorkspaceImpl::checkGeoPackageSchema() {
    sqlite3* db = sqliteHandle();
    auto check = [&](const char* table, auto& columns) {
        // An absent table is acceptable, since ensureDatasetTables creates it when the first
        // dataset is made.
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
    // The presence of pv_feature_datasets alone decides whether the statements below run.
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

std::vector<std::string> WorkspaceImpl::featureDatasetNames() {
    std::vector<std::string> out;
    if (kind_ != WorkspaceKind::GeoPackage || !tableExists(sqliteHandle(), "pv_feature_datasets"))
        return out;
    // Both side tables have a text primary key and so keep an implicit rowid, which normally gives
    // creation order rather than alphabetical order.
    Statement s(sqliteHandle(), "SELECT name FROM pv_feature_datasets ORDER BY rowid");
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

// ---- feature datasets -----------------------------------------------------------------

int WorkspaceImpl::srsIdFor(IHostSpatialReference* reference) {
    auto srs = toOgrReference(reference);
    // The GeoPackage standard reserves srs_id -1 for undefined Cartesian, so no row has to be
    // added; datasetReference turns it back into an unknown reference.
    if (!srs)
        return -1; // undefined Cartesian
    sqlite3* db = sqliteHandle();
    int epsg = reference->epsgCode();
    if (epsg > 0) {
        // Looks up by organization and code because a file may list an EPSG system under an srs_id
        // that differs from its code.
        Statement find(db, "SELECT srs_id FROM gpkg_spatial_ref_sys WHERE "
                           "lower(organization) = 'epsg' AND organization_coordsys_id = ?");
        find.bind(1, epsg);
        if (find.step())
            return find.integer(0);
    }
    char* wkt = nullptr;
    srs->exportToWkt(&wkt);
    // exportToWkt allocates the buffer and the caller must release it with CPLFree, so the text is
    // copied out first.
    std::string definition = wkt ? wkt : "";
    CPLFree(wkt);
    // The definition must match character for character. This lets repeated use of one custom
    // system share a row instead of adding a new one each time.
    Statement same(db, "SELECT srs_id FROM gpkg_spatial_ref_sys WHERE definition = ?");
    same.bind(1, definition);
    if (same.step())
        return same.integer(0);
    // An EPSG system takes its code as srs_id, so code 4326 gets id 4326; the others get a
    // generated id.
    int id = epsg;
    if (id <= 0) {
        Statement max(db, "SELECT max(srs_id) FROM gpkg_spatial_ref_sys");
        max.step();
        // Generated ids start at 100000 and then follow the highest one: a maximum of 4326 gives
        // 100000, a maximum of 100000 gives 100001.
        id = std::max(100000, max.integer(0) + 1);
    }
    Statement ins(db, "INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, "
                      "organization_coordsys_id, definition) VALUES (?, ?, ?, ?, ?)");
    ins.bind(1, reference->name()).bind(2, id).bind(3, std::string(epsg > 0 ? "EPSG" : "NONE"));
    // A system without an EPSG code is filed under NONE, with its generated id doubling as the
    // organization's code.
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
    // Runs before the savepoint, so the side tables stay in the file even if adding the dataset
    // fails.
    ensureDatasetTables();
    sqlite3* db = sqliteHandle();
    // srsIdFor may insert a row in gpkg_spatial_ref_sys. The savepoint ties that row to the
    // dataset row, so a failure leaves neither behind.
    exec(db, "SAVEPOINT pv_create_dataset");
    try {
        int srsId = srsIdFor(reference);
        // Without a reference the row stores the values of a default HostDomain.
        HostDomain d = reference ? reference->domain() : HostDomain{};
        Statement s(db, "INSERT INTO pv_feature_datasets (name, srs_id, xmin, ymin, xmax, ymax) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
        s.bind(1, name).bind(2, srsId).bind(3, d.xMin).bind(4, d.yMin).bind(5, d.xMax);
        s.bind(6, d.yMax);
        s.step();
        exec(db, "RELEASE SAVEPOINT pv_create_dataset");
    } catch (...) {
        exec(db, "ROLLBACK TO SAVEPOINT pv_create_dataset");
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so it must still be
        // released before the error goes on.
        exec(db, "RELEASE SAVEPOINT pv_create_dataset");
        throw;
    }
    return makeFeatureDataset(this, name);
}

// An empty result means that the table stands outside any dataset, that the workspace is a folder,
// or that the file has no member table.
std::string WorkspaceImpl::datasetOf(const std::string& storedName) {
    if (kind_ != WorkspaceKind::GeoPackage || !tableExists(sqliteHandle(), "pv_dataset_members"))
        return "";
    // NOCASE lets the caller's spelling differ in ASCII letter case from the stored one.
    Statement s(sqliteHandle(),
                "SELECT dataset_name FROM pv_dataset_members WHERE table_name = ? COLLATE NOCASE");
    s.bind(1, storedName);
    return s.step() ? s.text(0) : "";
}

// The names come straight from the table and may no longer resolve, so FeatureDataset checks each
// with resolveName before opening it.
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
    // The LEFT JOIN still returns the dataset when its srs_id has no row in gpkg_spatial_ref_sys,
    // so the error below is raised only for a dataset name that is not there.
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
        // A definition that raises host::Error gives an unknown reference, so the dataset itself
        // stays usable. Other exceptions pass through.
        ref = host::geometry::newUnknownSpatialReference();
    }
    // The domain belongs to the dataset row, not to the spatial reference system, so two datasets
    // with one srs_id can have different domains.
    HostDomain d;
    d.xMin = s.real(1);
    d.yMin = s.real(2);
    d.xMax = s.real(3);
    d.yMax = s.real(4);
    ref->setDomain(d);
    return ref;
}

namespace {

// Walks entries that spatialReferences fills before handing the object out; reset rewinds over the
// same entries without a new query.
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
            // Pairs the rebuilt reference with the raw srs_id, so the stored id is still available
            // when the reference came back as unknown.
            list->entries.push_back({datasetReference(name), s.integer(0)});
        }
    }
    return ComPtr<IHostSpatialReferenceList>(list.get());
}

} // namespace host::geodatabase::detail
