// The lookups and the feature-class creators the generators call, each with its own rule
// for failures.
#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/tests/GeneratorFixture.h"
#include "host/com/Runtime.h"
#include "host/geometry/Geometry.h"

#include <filesystem>
#include <fstream>

namespace kolt::testing {
namespace {

using host::ComPtr;
namespace geo = host::geometry;
namespace gdb = host::geodatabase;
namespace fs = std::filesystem;

// Runs the lookups and the feature-class creators on layers, files and packages made by the shared
// fixture, and fixes how each one reports trouble. Some throw a host::Error, some show a box and
// return nothing, one prefers a report window, and the table check stays silent. Many of the texts
// carry the number of the step that failed, and their line ends are CRLF. Order matters within a
// test, because layers, files and recorded boxes add up from one step to the next.
const std::string CRLF = "\r\n";

TEST(GetUnitsName, NamesTheTwelveCodesAndNothingElse) {
    // The codes run from 1 to 12. The last three entries are the values just outside and a
    // negative one, which get a name too instead of a failure.
    const std::vector<std::pair<int, std::string>> cases{
        {1, "Inches"},  {2, "Points"},         {3, "Feet"},       {4, "Yards"},
        {5, "Miles"},   {6, "Nautical miles"}, {7, "Millimeters"}, {8, "Centimeters"},
        {9, "Meters"},  {10, "Kilometers"},    {11, "Decimal degrees"}, {12, "Decimeters"},
        {0, "Unknown"}, {-1, "Unknown"},       {13, "Unknown"}};
    for (const auto& [code, text] : cases)
        EXPECT_EQ(GetUnitsName(code), text) << code;
}

TEST(GetFolderOfPath, IsTheTextBeforeTheLastSeparator) {
    // Either slash counts, whichever comes last: "a/b\c.shp" is cut at the backslash and gives
    // "a/b". A path without a separator gives an empty text, and so does "/grid.shp", where
    // nothing stands before the slash.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/maps/grid.shp", "/maps"}, {"C:\\maps\\grid.shp", "C:\\maps"}, {"grid.shp", ""},
        {"", ""},                    {"/grid.shp", ""},                  {"a/b\\c.shp", "a/b"}};
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(GetFolderOfPath(path), folder) << path;
}

using LookupTest = GeneratorTest;

TEST_F(LookupTest, FindFeatureLayerByNameMatchesTopLevelFeatureLayersIgnoringCase) {
    auto lower = gridLayer("Roads");
    auto upper = shapefileGridLayer("ROADS"); // on top, index 0
    // Both names match when case is ignored, so the result shows that the layer nearer the top
    // wins.
    EXPECT_TRUE(host::com::sameObject(FindFeatureLayerByName("roads", app).get(), upper.get()));

    // A layer only inside a group is not found: the not-found failure, prefixed.
    auto group = host::carto::HostGroupLayer::create();
    group->setName("Group");
    auto inside = host::carto::HostFeatureLayer::create();
    inside.as<IHostLayer>()->setName("Inside");
    group.as<IHostGroupLayer>()->add(inside.as<IHostLayer>());
    frame->addLayer(group);
    // Caught by hand, since number, source and description are each checked, not just that
    // something was thrown.
    try {
        FindFeatureLayerByName("Inside", app);
        FAIL() << "no failure";
    } catch (const host::Error& e) {
        EXPECT_EQ(e.number(), PV_E_SYSTEM);
        EXPECT_EQ(e.source(), "FindFeatureLayerByName");
        // The text has two layers. The inner failure says that the layer could not be located, and
        // the routine's name with step 4 is put in front of it on the way out.
        EXPECT_EQ(e.description(), "Error in routine: FindFeatureLayerByName" + CRLF + "4 - " +
                                       "Error in FindFeatureLayerByName:" + CRLF +
                                       "Could not locate layer with a Name of 'Inside'.");
    }
}

TEST_F(LookupTest, GetDataFrameElementPassesOverOtherElementsOfTheName) {
    // A text element with the wanted name is there as well, so a search by name alone could return
    // the wrong kind of element.
    builder.addText("a text", 1, 1, "Detail Map");
    auto element = builder.frameElement(frame);
    element.as<IHostElementProperties>()->setName("Detail Map");
    EXPECT_TRUE(host::com::sameObject(GetDataFrameElement("DETAIL MAP", app).get(), element.get()));
    // A name that is not there gives an empty pointer, whereas FindFeatureLayerByName throws in
    // that case.
    EXPECT_FALSE(GetDataFrameElement("Overview", app));

    // Failures come back with the step in front.
    auto none = ComPtr<IHostApplication>(
        host::com::makeObject<DocumentApplication>(ComPtr<IHostDocument>()));
    // The application has no document, so the lookup fails at its first step and the caller gets
    // the exception.
    try {
        GetDataFrameElement("x", none);
        FAIL();
    } catch (const host::Error& e) {
        EXPECT_EQ(e.description(), "Error in GetDataFrameElement:" + CRLF + "1 - Object not set");
    }
}

TEST_F(LookupTest, FindDatasetByNameComparesCase) {
    gridLayer("Stations");
    // A miss is silent as well as empty: the single recorded box further down belongs to the later
    // failure.
    EXPECT_FALSE(FindDatasetByName("stations", app));
    auto found = FindDatasetByName("Stations", app);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name(), "Stations");

    // The same kind of application without a document that makes GetDataFrameElement throw. Here
    // the failure ends in a box and the caller sees only an empty result, the same as for a name
    // not found.
    auto none = ComPtr<IHostApplication>(
        host::com::makeObject<DocumentApplication>(ComPtr<IHostDocument>()));
    EXPECT_FALSE(FindDatasetByName("Stations", none));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "Error in FindDatasetByName: 2 - Object not set");
    EXPECT_EQ(ui.calls()[0].title, "FindDatasetByName");
}

TEST_F(LookupTest, ValidExtentIsTheDatasetDomainOrTheFallback) {
    // A shapefile belongs to no feature dataset, so there is no domain to take and the wide
    // fallback square is returned.
    auto standalone = shapefileGridLayer("grid");
    auto e = GetValidExtentForLayer(standalone);
    EXPECT_EQ(std::vector<double>({e->xMin(), e->yMin(), e->xMax(), e->yMax()}),
              std::vector<double>({-1e9, -1e9, 1e9, 1e9}));

    // Four different numbers, one of them negative, so that swapped or mixed-up sides would show.
    auto inDataset = datasetGridLayer("Grid", 200, -500, 90000, 80000);
    e = GetValidExtentForLayer(inDataset);
    EXPECT_EQ(std::vector<double>({e->xMin(), e->yMin(), e->xMax(), e->yMax()}),
              std::vector<double>({200, -500, 90000, 80000}));

    // A layer that exists but has no feature class is a different case from no layer at all, and
    // each has its own text.
    auto noClass = host::carto::HostFeatureLayer::create();
    const std::vector<std::pair<ComPtr<IFeatureLayer>, std::string>> cases{
        {nullptr, "The IFeatureLayer parameter is set to Nothing"},
        {noClass, "The IFeatureLayer parameter does not have a valid FeatureClass property"}};
    for (const auto& [layer, text] : cases) {
        try {
            GetValidExtentForLayer(layer);
            FAIL() << text;
        } catch (const host::Error& e) {
            EXPECT_EQ(e.number(), PV_E_SYSTEM);
            EXPECT_EQ(e.source(), "GetValidExtentForLayer");
            // The text comes through bare, without the routine name and step that the layer lookup
            // puts in front.
            EXPECT_EQ(e.description(), text);
        }
    }
}

TEST_F(LookupTest, ShapefileExistsAsksAboutTheThreeFilesOfTheBase) {
    std::string base = folder.file("grid");
    EXPECT_FALSE(ShapefileExists(base + ".shp"));
    // One of the three files is enough for the name to count as taken; no .shp is written here.
    std::ofstream(base + ".dbf") << "x";
    EXPECT_TRUE(ShapefileExists(base + ".shp"));
    // A ".shp" at the end is cut before the files are looked for, so the path with and without it
    // asks about the same base.
    EXPECT_TRUE(ShapefileExists(base));
    // An upper-case extension is not cut.
    EXPECT_FALSE(ShapefileExists(base + ".SHP"));
    // With ".SHP" kept as part of the base, the neighbour looked for is "grid.SHP.shx", which now
    // exists.
    std::ofstream(base + ".SHP.shx") << "x";
    EXPECT_TRUE(ShapefileExists(base + ".SHP"));
    EXPECT_FALSE(FileExists(folder.path())); // a folder is no file
}

TEST_F(LookupTest, TableExistsIsFalseWithoutAMessageForAnythingButATable) {
    gridLayer("Grid");
    EXPECT_TRUE(TableExists(folder.file("data.gpkg"), "Grid"));
    EXPECT_FALSE(TableExists(folder.file("data.gpkg"), "Missing"));
    EXPECT_FALSE(TableExists(folder.path(), "Grid"));
    EXPECT_FALSE(TableExists(folder.file("none.gpkg"), "Grid"));
    // One check for all the calls above: a missing table, a folder and a missing file are all
    // answered without a box.
    EXPECT_TRUE(ui.calls().empty());
}

// Builds a new list with an id field and a text field of length 50, and no shape field. The
// creators append "SHAPE" to the list they are given, so a shared list would carry changes from
// one test into another.
ComPtr<IHostFields> TwoFields() {
    auto fields = gdb::createFields();
    auto edit = fields.as<IHostFieldsEdit>();
    auto oid = gdb::createField("OID", gdb::FieldTypeOID);
    edit->addField(oid.get());
    edit->addField(gdb::createField("GRID_ID", gdb::FieldTypeString, 50).get());
    return fields;
}

TEST_F(LookupTest, NewAccessFileMakesAPolygonClassInTheDatasetWithItsReference) {
    // Puts the package and its dataset in place; NewAccessFile is then asked to add a class to
    // them.
    datasetGridLayer("Existing", 0, 0, 100000, 100000);
    auto fields = TwoFields();
    auto cls = NewAccessFile(folder.file("data.gpkg"), "town", "NewGrid", fields.get());
    // The message list is tested before it is indexed, as the class could be missing without a
    // message.
    ASSERT_TRUE(cls) << (ui.messages().empty() ? "" : ui.messages()[0]);
    EXPECT_EQ(cls->shapeType(), gdb::GeometryTypePolygon);
    ASSERT_TRUE(cls->featureDataset());
    // The call is given no spatial reference, so the class has to take it from the dataset.
    EXPECT_EQ(cls.as<IGeoDataset>()->spatialReference()->epsgCode(), 32633);
    EXPECT_GE(cls->findField("GRID_ID"), 0);
    // The caller's list holds "SHAPE" now, and a second call appends another.
    EXPECT_EQ(fields->fieldCount(), 3);
    EXPECT_EQ(fields->field(2)->name(), "SHAPE");

    EXPECT_FALSE(NewAccessFile(folder.file("data.gpkg"), "nowhere", "Other", fields.get()));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].title, "Error in NewAccessFile 1");
    EXPECT_EQ(ui.calls()[0].icon, host::ui::Icon::Critical);
    // Searching backwards from position 0 tests only the beginning: the text must open with a
    // negative error number, whose remaining digits are left open.
    EXPECT_EQ(ui.calls()[0].text.rfind("-2147", 0), 0u) << ui.calls()[0].text;
    EXPECT_EQ(fields->fieldCount(), 3) << "the failure came before the field was added";
}

TEST_F(LookupTest, NewShapeFileNamesTheClassByTheRestOfThePath) {
    // The folder has to exist first; a path into a missing folder is the failure case of the later
    // test.
    fs::create_directories(folder.file("out"));
    auto fields = TwoFields();
    auto cls = NewShapeFile(folder.file("out/grid.shp"), frame, fields.get());
    ASSERT_TRUE(cls);
    EXPECT_TRUE(fs::exists(folder.file("out/grid.shp")));
    EXPECT_EQ(cls.as<IHostDataset>()->name(), "grid");
    // The frame is passed in for its spatial reference, which the new shapefile must share.
    EXPECT_TRUE(cls.as<IGeoDataset>()->spatialReference()->isSame(frame->spatialReference()));
    EXPECT_EQ(fields->field(fields->fieldCount() - 1)->name(), "SHAPE");
}

// The window is made by a factory and not held by the test, so its text comes back through this
// list. It outlives a single test and has to be cleared before use.
std::vector<std::string> g_reports;
// Takes the place of the report window: it records the text and leaves show() empty, so nothing
// opens and nothing waits for a click.
class ReportWindow final : public host::com::ComObject<host::com::NoModule, IErrorReportWindow> {
public:
    void setText(const std::string& text) override { g_reports.push_back(text); }
    void show(bool) override {}
};

TEST_F(LookupTest, NewShapeFileReportsItsFailureAndGivesNothing) {
    // Held by pointer so that the registration can be ended in the middle of the test, for the
    // case without a window.
    auto window = std::make_unique<host::com::ScopedFactory>(
        CLSID_ErrorReportWindow, "Test.ProcedureReportWindow",
        [] { return host::ComPtr<IUnknown>(host::com::makeObject<ReportWindow>()); });
    g_reports.clear();
    ReleaseReportWindow(); // a window another test left
    auto fields = TwoFields();
    EXPECT_FALSE(NewShapeFile(folder.file("missing/grid.shp"), frame, fields.get()));
    ASSERT_EQ(g_reports.size(), 1u);
    // Searched for, not compared whole: only the line with the routine, its module and step 1 is
    // fixed.
    EXPECT_NE(g_reports[0].find("\tNewShapeFile modGeneralFunctions Line : 1\r\n"),
              std::string::npos)
        << g_reports[0];
    EXPECT_TRUE(ui.messages().empty());
    // The window in use has to go before its factory does. A kept one could still take the second
    // report, and the box would not be reached.
    ReleaseReportWindow();

    // Without a window to take the report, a box says it.
    window.reset();
    EXPECT_FALSE(NewShapeFile(folder.file("missing/grid.shp"), frame, fields.get()));
    ASSERT_EQ(ui.messages().size(), 1u);
    // The box opens with the routine and the step; the rest is the failure's own text and is left
    // open.
    EXPECT_EQ(ui.messages()[0].rfind("NewShapeFile - 1 - ", 0), 0u) << ui.messages()[0];
}

} // namespace
} // namespace kolt::testing
