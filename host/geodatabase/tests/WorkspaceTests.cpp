// Factories, opening and creating, bad input, feature datasets, the field validator and
// what other tools see of the files.
#include "Fixtures.h"

#include "host/com/Runtime.h"

using namespace gdbtest;
namespace gdb = host::geodatabase;

// Identity is the point here: the checks compare object pointers, not paths or contents. The first
// workspace stays held in created throughout, so each later open of its path happens while that
// object is alive.
TEST(Factories, CreatableByProgrammaticIdAndOneObjectPerPath) {
    gdb::registerFactories();
    gdb::registerFactories(); // harmless twice
    TemporaryFolder dir;
    // One id below is given without a version and the other with a trailing .1, so both spellings
    // must resolve to a factory.
    auto gpkgFactory = host::com::createByProgId<IHostWorkspaceFactory>(
        "vexoDataSourcesGDB.AccessWorkspaceFactory");
    auto folderFactory = host::com::createByProgId<IHostWorkspaceFactory>(
        "vexoDataSourcesFile.ShapefileWorkspaceFactory.1");
    ASSERT_TRUE(gpkgFactory && folderFactory);
    auto created = gpkgFactory->createWorkspace(dir.path(), "book");
    // The name goes in without an extension; the workspace adds .gpkg and reports the full path.
    EXPECT_EQ(created->pathName(), dir.file("book.gpkg"));
    // Another spelling of the same path, and a name object, give the same workspace.
    auto again = gpkgFactory->openFromFile(dir.path() + "/./book.gpkg", 0);
    EXPECT_EQ(created.get(), again.get());
    auto name = gdb::createWorkspaceName();
    name->setPathName(dir.file("book.gpkg"));
    name->setWorkspaceFactoryProgId("vexoDataSourcesGDB.AccessWorkspaceFactory");
    // Both sides are compared as IUnknown, the interface whose pointer identifies a COM object.
    // Pointers to two other interfaces of one object may differ.
    EXPECT_EQ(name.as<IHostName>()->open().get(), created.as<IUnknown>().get());
    EXPECT_EQ(created->connectionProperties().at("DATABASE"), dir.file("book.gpkg"));

    auto folder = folderFactory->openFromFile(dir.path(), 0);
    EXPECT_EQ(folder.get(), folderFactory->openFromFile(dir.path() + "/", 0).get());
    // The folder that contains book.gpkg and the file itself are separate workspaces, even with
    // both open.
    EXPECT_NE(folder.get(), created.get());
    // The kinds this host does not offer always fail.
    EXPECT_THROW(gdb::createSpatialDatabaseFactory()->open({{"SERVER", "x"}}, 0), host::Error);
    // The folder passed exists and was opened above by another factory, so a bad path cannot be
    // what makes this throw.
    EXPECT_THROW(gdb::createFileGeodatabaseFactory()->openFromFile(dir.path(), 0), host::Error);
}

// Each failure is checked by words in its message: a user must be able to tell which file, field
// or name was refused. The byte comparisons then show that the refused calls left the files as
// they were.
TEST(Factories, BadInputFailsClearlyAndChangesNothing) {
    TemporaryFolder dir;
    auto gpkg = gdb::createPersonalGeodatabaseFactory();
    auto folder = gdb::createFolderWorkspaceFactory();
    // A missing file, a file that is no GeoPackage, a plain SQLite database.
    EXPECT_NE(
        errorOf([&] { gpkg->openFromFile(dir.file("none.gpkg"), 0); }).find(dir.file("none.gpkg")),
        std::string::npos);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the factory opens the file.
    std::ofstream(dir.file("junk.gpkg")) << "not a database";
    auto junk = errorOf([&] { gpkg->openFromFile(dir.file("junk.gpkg"), 0); });
    EXPECT_NE(junk.find("junk.gpkg"), std::string::npos);
    EXPECT_NE(junk.find("not a GeoPackage"), std::string::npos);
    // Exactly the fourteen characters written above must remain. The attempt to open the file may
    // not put a database header or anything else into it.
    EXPECT_EQ(
        fileBytes(dir.file("junk.gpkg")),
        std::vector<char>({'n', 'o', 't', ' ', 'a', ' ', 'd', 'a', 't', 'a', 'b', 'a', 's', 'e'}));
    EXPECT_NE(errorOf([&] { folder->openFromFile(dir.file("nowhere"), 0); }).find("nowhere"),
              std::string::npos);

    // A GeoPackage whose metadata table was made by someone else.
    {
        // The block releases the workspace before another program alters the file. A path that is
        // still open gives back the live object, and the changed table might then not be looked
        // at.
        auto ws = gpkg->createWorkspace(dir.path(), "foreign");
        makeGrid(ws.get());
    }
    // A plain CREATE TABLE needs the table to be absent, so this relies on the block above leaving
    // none behind. The single label column is what makes the schema foreign.
    run("ogrinfo -q -sql \"CREATE TABLE pv_feature_datasets (label TEXT)\" " +
        dir.file("foreign.gpkg"));
    auto foreign = errorOf([&] { gpkg->openFromFile(dir.file("foreign.gpkg"), 0); });
    EXPECT_NE(foreign.find("foreign.gpkg"), std::string::npos) << foreign;
    EXPECT_NE(foreign.find("foreign schema"), std::string::npos) << foreign;

    // A damaged shapefile: the main file cut short.
    auto ws = folder->openFromFile(dir.path(), 0);
    makeGrid(ws.get(), "broken");
    // Dropping the workspace lets the files go before the main file is overwritten, and makes the
    // next open start afresh.
    ws = nullptr;
    std::ofstream(dir.file("broken.shp"), std::ios::trunc) << "garbage";
    // One damaged layer does not stop the folder from opening; the error comes only when that
    // layer is asked for.
    ws = folder->openFromFile(dir.path(), 0);
    auto damaged = errorOf([&] { ws.as<IHostFeatureWorkspace>()->openFeatureClass("broken"); });
    EXPECT_NE(damaged.find("broken.shp"), std::string::npos) << damaged;

    // Names: a path separator, an existing name, a field dBASE cannot store.
    auto fws = ws.as<IHostFeatureWorkspace>();
    // The snapshot is taken after the damaged files exist and before the refused calls. The
    // comparison at the end therefore catches a half-made layer, such as a fresh.dbf left over
    // from the field name that is too long.
    auto before = folderBytes(dir);
    EXPECT_NE(errorOf([&] {
                  fws->createFeatureClass("sub/grid", gridFields().get(), nullptr, nullptr, 1,
                                          "SHAPE", "");
              }).find("path separator"),
              std::string::npos);
    EXPECT_NE(errorOf([&] {
                  // The name counts as taken although the layer behind it can no longer be opened.
                  fws->createFeatureClass("broken.shp", gridFields().get(), nullptr, nullptr, 1,
                                          "SHAPE", "");
              }).find("already exists"),
              std::string::npos);
    auto longName = gridFields();
    // The name has 18 characters and dBASE allows 10. Creation refuses it and does not shorten it;
    // shortening is left to the field validator, tested below.
    longName.as<IHostFieldsEdit>()->addField(field("MUCH_TOO_LONG_NAME", 4, 5).get());
    auto tooLong = errorOf([&] {
        fws->createFeatureClass("fresh", longName.get(), nullptr, nullptr, 1, "SHAPE", "");
    });
    EXPECT_NE(tooLong.find("MUCH_TOO_LONG_NAME"), std::string::npos) << tooLong;
    EXPECT_NE(errorOf([&] { fws->openTable("missing"); }).find("missing"), std::string::npos);
    EXPECT_EQ(folderBytes(dir), before);
}

// Names may come with an extension or in another case: grid.shp creates a class called grid, and
// STATIONS.dbf finds the table stations.
TEST(Factories, FolderNamesStripExtensionsAndTablesAreDbase) {
    TemporaryFolder dir;
    auto ws = makeWorkspace(Store::Folder, dir);
    auto fws = ws.as<IHostFeatureWorkspace>();
    auto grid = makeGrid(ws.get(), "grid.shp");
    EXPECT_EQ(grid.as<IHostDataset>()->name(), "grid");
    EXPECT_TRUE(fs::exists(dir.file("grid.shp")) && fs::exists(dir.file("grid.dbf")));
    auto fields = gdb::createFields();
    auto e = fields.as<IHostFieldsEdit>();
    e->addField(field("OID", gdb::FieldTypeOID).get());
    e->addField(field("FROM_STAT", gdb::FieldTypeDouble, 0, 18, 11).get());
    e->addField(field("TO_STAT", gdb::FieldTypeDouble, 0, 18, 11).get());
    auto table = fws->createTable("stations", fields.get(), nullptr, nullptr, "");
    EXPECT_TRUE(fs::exists(dir.file("stations.dbf")));
    EXPECT_FALSE(fs::exists(dir.file("stations.shp")));
    // The id field was declared as OID, but a folder table reports it as FID. Callers should ask
    // for oidFieldName and not rely on the name they passed in.
    EXPECT_EQ(table->oidFieldName(), "FID");
    // The conversion gives null when the object lacks the interface, which is how a caller tells a
    // plain table from a feature class.
    EXPECT_FALSE(table.as<IHostFeatureClass>());
    // Doubles of precision 18 and scale 11 hold 1e7 in dBASE.
    auto cursor = table->insert(true);
    auto row = table->createRowBuffer();
    // Taken literally, a width of 18 with 11 decimals leaves 18 - 11 - 1 = 6 places before the
    // point. This value needs eight, and -10000000 needs eight and a sign, so both come back
    // intact only if the column has more room than that.
    row->setValue(table->findField("FROM_STAT"), Variant(12345678.5));
    row->setValue(table->findField("TO_STAT"), Variant(-1e7));
    cursor->insertRow(row.get());
    cursor->flush();
    auto stored = table->search(nullptr, false)->nextRow();
    EXPECT_DOUBLE_EQ(stored->value(table->findField("FROM_STAT")).toDouble(), 12345678.5);
    EXPECT_DOUBLE_EQ(stored->value(table->findField("TO_STAT")).toDouble(), -1e7);
    // The class grid has a .dbf of its own, yet it is listed only as a feature class.
    EXPECT_EQ(ws->tableNames(), std::vector<std::string>{"stations"});
    EXPECT_EQ(ws->featureClassNames(), std::vector<std::string>{"grid"});
    EXPECT_EQ(fws->openTable("STATIONS.dbf").get(), table.get());
}

TEST(Factories, FeatureDatasetsKeepReferenceDomainAndMembers) {
    TemporaryFolder dir;
    auto ws = makeWorkspace(Store::GeoPackage, dir);
    auto fws = ws.as<IHostFeatureWorkspace>();
    auto utm = host::geometry::spatialReferenceFromEpsg(32633);
    HostDomain d;
    d.xMin = 100000;
    d.xMax = 900000;
    d.yMin = 0;
    d.yMax = 9000000;
    // The bounds are set before the dataset is created from this reference. They must come back
    // from the workspace's list of references below.
    utm->setDomain(d);
    auto fds = fws->createFeatureDataset("Pages", utm.get());
    fws->createFeatureDataset("World", host::geometry::spatialReferenceFromEpsg(4326).get());
    auto inDs = fds->createFeatureClass("tiles", gridFields().get(),
                                        host::com::newUid(gdb::CLSID_SimpleFeatureClass).get(),
                                        nullptr, 1, "SHAPE", "");
    EXPECT_EQ(inDs->featureDataset().as<IHostDataset>()->name(), "Pages");
    auto standalone = makeGrid(ws.get(), "loose");
    EXPECT_FALSE(standalone->featureDataset());
    auto subsets = fds.as<IHostDatasetContainer>()->subsets();
    // Only tiles is a member. The class loose is in the same workspace but outside the dataset, so
    // the second call gives null.
    auto first = subsets->next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "tiles");
    EXPECT_FALSE(subsets->next());
    // The name differs from Pages only in case and is still a duplicate.
    EXPECT_THROW(fws->createFeatureDataset("pages", utm.get()), host::Error);

    // Two entries are expected, Pages first and then World. The classes tiles and loose add none
    // of their own.
    auto list = ws.as<IHostWorkspaceSpatialInfo>()->spatialReferences();
    auto a = list->next();
    auto b = list->next();
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(list->next());
    EXPECT_EQ(a->reference->epsgCode(), 32633);
    EXPECT_DOUBLE_EQ(a->reference->domain().xMin, 100000);
    EXPECT_DOUBLE_EQ(a->reference->domain().yMax, 9000000);
    EXPECT_EQ(b->reference->epsgCode(), 4326);
    // No domain was set on this reference, so it has to bring a usable one itself: 180 is the
    // upper limit of longitude in degrees.
    EXPECT_DOUBLE_EQ(b->reference->domain().xMax, 180);

    // The metadata survives reopening, and other tools list only the real layers.
    std::string path = ws->pathName();
    inDs = nullptr;
    standalone = nullptr;
    fds = nullptr;
    fws = nullptr;
    a.reset();
    b.reset();
    list = nullptr;
    ws = nullptr;
    ws = gdb::createPersonalGeodatabaseFactory()->openFromFile(path, 0);
    EXPECT_EQ(ws->featureDatasetNames(), (std::vector<std::string>{"Pages", "World"}));
    EXPECT_EQ(ws.as<IHostFeatureWorkspace>()
                  ->openFeatureClass("tiles")
                  ->featureDataset()
                  .as<IHostDataset>()
                  ->name(),
              "Pages");
    std::string layers = run("ogrinfo -q " + path);
    EXPECT_NE(layers.find("tiles"), std::string::npos) << layers;
    // The metadata table seen in the foreign schema test starts with pv_. A match here would mean
    // that other tools show it as a layer.
    EXPECT_EQ(layers.find("pv_"), std::string::npos) << layers;
}

// Both stores go through the same steps in one folder, and a separate program then reads the
// files. The grid starts with nine rows and loses A1, which leaves the eight expected below.
TEST(Interop, FilesWrittenHereOpenInOgrinfoWithTheSameRowsAndFields) {
    TemporaryFolder dir;
    for (Store s : {Store::GeoPackage, Store::Folder}) {
        auto ws = makeWorkspace(s, dir);
        auto grid = makeGrid(ws.get());
        auto edit = ws.as<IHostWorkspaceEdit>();
        edit->startEditing(false);
        auto filter = gdb::createQueryFilter();
        filter->setWhereClause("PAGE = 'A1'");
        grid->search(filter.get(), false)->nextFeature()->deleteRow();
        // Passing true keeps the edits. With false the deletion would be rolled back and the count
        // would be nine.
        edit->stopEditing(true);
        // The class, the edit interface and the workspace are all released before ogrinfo runs, so
        // the files are complete and free. The path is worked out in between because it needs the
        // workspace.
        grid = nullptr;
        edit = nullptr;
        std::string path = s == Store::GeoPackage ? ws->pathName() : dir.file("grid.shp");
        ws = nullptr;
        std::string info = run("ogrinfo -so " + path + " grid");
        EXPECT_NE(info.find("Feature Count: 8"), std::string::npos) << info;
        // Only the start of each field line is matched, as the width printed after a numeric type
        // can differ between the two formats.
        for (const char* f : {"PAGE: String (10", "NUM: Integer", "VAL: Real"})
            EXPECT_NE(info.find(f), std::string::npos) << f << "\n" << info;
        EXPECT_NE(info.find("Polygon"), std::string::npos) << info;
        std::string row = run("ogrinfo -q " + path + " grid -where \"PAGE = 'B2'\"");
        // Numbers run along the rows of the grid from A1 = 1, so B1 is 4 and B2 is 5.
        EXPECT_NE(row.find("NUM (Integer) = 5"), std::string::npos) << row;
    }
}

TEST(FieldValidator, CorrectsNamesForDbaseOnACopy) {
    TemporaryFolder dir;
    auto ws = makeWorkspace(Store::Folder, dir);
    auto fields = gdb::createFields();
    auto e = fields.as<IHostFieldsEdit>();
    e->addField(field("OID", gdb::FieldTypeOID).get());
    e->addField(field("SHAPE", gdb::FieldTypeGeometry).get());
    e->addField(field("STREET_NAME_FULL", gdb::FieldTypeString, 40).get());
    e->addField(field("STREET_NAME_SHORT", gdb::FieldTypeString, 40).get());
    e->addField(field("SELECT", gdb::FieldTypeInteger).get());
    e->addField(field("map scale", gdb::FieldTypeDouble).get());
    auto v = gdb::createFieldValidator();
    v->setWorkspace(ws.get());
    auto r = v->validate(fields.get());
    std::vector<std::string> names;
    for (int i = 0; i < r.fixedFields->fieldCount(); ++i)
        names.push_back(r.fixedFields->field(i)->name());
    // Both street names cut to ten characters would be STREET_NAM. The first keeps that; the
    // second is cut to eight, STREET_N, and gets _1, which makes ten again. The reserved word
    // gains an underscore, and the space becomes one.
    EXPECT_EQ(names, (std::vector<std::string>{"OID", "SHAPE", "STREET_NAM", "STREET_N_1",
                                               "SELECT_", "map_scale"}));
    // One error for each renamed field; OID and SHAPE pass unchanged.
    EXPECT_EQ(r.errors.size(), 4u);
    EXPECT_EQ(fields->field(2)->name(), "STREET_NAME_FULL") << "the argument is not changed";

    // In a GeoPackage long names are fine; reserved words are still renamed.
    auto gpkg = makeWorkspace(Store::GeoPackage, dir);
    // The same validator is pointed at another store and given the same fields, which works
    // because the first call left them alone. The rules follow the workspace set last.
    v->setWorkspace(gpkg.get());
    auto g = v->validate(fields.get());
    EXPECT_EQ(g.fixedFields->field(2)->name(), "STREET_NAME_FULL");
    EXPECT_EQ(g.fixedFields->field(4)->name(), "SELECT_");
}

TEST(Interop, OtherToolsSixtyFourBitIntegersAreNumeric) {
    TemporaryFolder dir;
    // Row b holds a number too large for 32 bits, and row c has no number at all.
    std::ofstream(dir.file("rows.csv")) << "WKT,BIG,NAME\n"
                                           "\"POINT (1 1)\",12,a\n"
                                           "\"POINT (2 2)\",5000000000,b\n"
                                           "\"POINT (3 3)\",,c\n";
    // The WKT column becomes the geometry and is not kept as text. Type detection matters: without
    // it every CSV column would arrive as a string, and BIG would not be numeric.
    std::string out = run("ogr2ogr -f GPKG " + dir.file("other.gpkg") + " " + dir.file("rows.csv") +
                          " -nln pts -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO"
                          " -oo AUTODETECT_TYPE=YES -mapFieldType Integer=Integer64");
    auto ws = gdb::createPersonalGeodatabaseFactory()->openFromFile(dir.file("other.gpkg"), 0);
    auto fc = ws.as<IHostFeatureWorkspace>()->openFeatureClass("pts");
    ASSERT_TRUE(fc) << out;
    int big = fc->findField("BIG");
    ASSERT_GE(big, 0);
    // A 64-bit column is reported under the ordinary integer type.
    EXPECT_EQ(fc->fields()->field(big)->type(), gdb::FieldTypeInteger);
    EXPECT_EQ(fc->shapeType(), gdb::GeometryTypePoint);
    // The quoted number must be compared as a number for row a to be found.
    EXPECT_EQ(search(fc.get(), "BIG = '12'", nullptr, 1, "NAME"), std::set<std::string>{"a"});
    // Cut to 32 bits, 5000000000 would become 705032704 and row b would be missed.
    EXPECT_EQ(search(fc.get(), "BIG > 4000000000", nullptr, 1, "NAME"), std::set<std::string>{"b"});
    // Rows that hold a number differ from the empty text and are found. Row c is null, and in SQL
    // such a comparison with null is not true, so it stays out.
    EXPECT_EQ(search(fc.get(), "BIG <> ''", nullptr, 1, "NAME"), (std::set<std::string>{"a", "b"}));
}
