// The strip map wizard, its station tables and the strip map command, driven through the
// scripted answerer on a projected document with a measured route (measures are metres along
// it) in a GeoPackage.
#include "Kolt_Front_End/tests/GeneratorFixture.h"

#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/generators/strip/clsStripMapButton.h"
#include "Kolt_Front_End/generators/strip/frmSMapSettings.h"
#include "host/carto/Elements.h"
#include "host/carto/Graphics.h"
#include "host/carto/Layers.h"
#include "host/com/Bstr.h"
#include "host/framework/CatalogDialog.h"
#include "host/framework/QtUiService.h"
#include "host/geodatabase/codes.h"
#include "host/geometry/Geometry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace kolt::testing {
namespace {

using host::ComPtr;
using host::com::Variant;
namespace fw = host::framework;
namespace geo = host::geometry;
namespace gdb = host::geodatabase;

// A vertex of a test route. The measure is kept as given, which lets a test pass values that are
// not numbers.
struct XYM {
    double x, y, m;
};

using Rows = std::vector<std::pair<double, double>>;

ComPtr<IHostPolyline> Route(const std::vector<XYM>& points) {
    auto line = geo::newPolyline();
    line.as<IHostMeasureAware>()->setMeasureAware(true);
    auto pc = line.as<IHostPointCollection>();
    for (const auto& p : points)
        pc->addPoint(geo::newPoint(p.x, p.y, p.m));
    return line;
}

// A straight route east from (x0, y0), measures in metres from `from`.
std::vector<XYM> Straight(double x0, double y0, double length, double from = 0, int parts = 10) {
    // Makes parts + 1 vertices, since both ends are included. A length of 2500 in ten parts gives
    // a vertex every 250. Multiplying before dividing puts the last vertex exactly on the full
    // length.
    std::vector<XYM> points;
    for (int i = 0; i <= parts; ++i)
        points.push_back({x0 + length * i / parts, y0, from + length * i / parts});
    return points;
}

// Reads the two station columns of every row in the order the table returns them. Both fields must
// exist, because their indexes are used without a check.
Rows StationRows(const ComPtr<IHostTable>& table) {
    Rows rows;
    int from = table->findField("FROM_STAT"), to = table->findField("TO_STAT");
    auto cursor = table->search(nullptr, false);
    while (auto row = cursor->nextRow())
        rows.push_back({row->value(from).toDouble(), row->value(to).toDouble()});
    return rows;
}

// Converts to UTF-8 without freeing the string, which stays the caller's to release.
std::string Text(BSTR b) { return host::com::toUtf8(b); }

// Calls a text getter given as a member pointer. The getter hands over a BSTR that the caller
// owns, so the text is copied first and the BSTR is then freed. A failed call becomes an exception
// and cannot pass for an empty text.
template <class Get> std::string TextOf(clsCreateStripMap* s, Get get) {
    BSTR b = nullptr;
    host::com::throwIfFailed((s->*get)(&b));
    std::string text = Text(b);
    ::SysFreeString(b);
    return text;
}

// Holds what the wizard tests share: a measured route, a target polygon layer and an unloaded
// wizard. A test adds its layers to the frame before Load(), because loading fills the lists from
// the map and takes the route from the selected lines.
class StripWizardTest : public GeneratorTest {
protected:
    // The measured route in the GeoPackage "routes", as the layer "Route", selected.
    ComPtr<IFeatureLayer> measuredRoute(const std::vector<XYM>& points) {
        auto workspace =
            gdb::createPersonalGeodatabaseFactory()->createWorkspace(folder.path(), "routes");
        auto def = gdb::createGeometryDef();
        auto defEdit = def.as<IHostGeometryDefEdit>();
        defEdit->setGeometryType(gdb::GeometryTypePolyline);
        // The geometry definition must declare measures before the feature class is made from it,
        // because the stations are read from the stored route.
        defEdit->setHasM(true);
        defEdit->setSpatialReference(frame->spatialReference().get());
        auto fields = gdb::createFields();
        auto edit = fields.as<IHostFieldsEdit>();
        edit->addField(gdb::createField("OBJECTID", gdb::FieldTypeOID).get());
        auto shape = gdb::createField("SHAPE", gdb::FieldTypeGeometry);
        shape.as<IHostFieldEdit>()->setGeometryDef(def.get());
        edit->addField(shape.get());
        auto cls = workspace.as<IHostFeatureWorkspace>()->createFeatureClass(
            "route", fields.get(), nullptr, nullptr, gdb::FeatureTypeSimple, "SHAPE", "");
        auto cursor = cls->insert(true);
        auto buffer = cls->createFeatureBuffer();
        buffer->setShape(Route(points).as<IHostGeometry>().get());
        cursor->insertFeature(buffer.get());
        // Flushing writes the buffered row before the layer is made and its features are selected.
        cursor->flush();
        auto layer = host::carto::HostFeatureLayer::create();
        layer->setFeatureClass(cls);
        layer.as<IHostLayer>()->setName("Route");
        frame->addLayer(layer.as<IHostLayer>());
        layer.as<IHostFeatureSelection>()->selectFeatures(nullptr, host::carto::selectNew, false);
        return layer;
    }

    // A polygon layer with the strip map's own fields, in the GeoPackage "data".
    ComPtr<IFeatureLayer> stripLayer(const std::string& name) {
        // The field names are the ones the tests later pick for the wizard's roles. Name and
        // IN_GRID are texts, the series number is an integer and the rest are doubles.
        return builder.addLayer(frame, "data", name, gdb::GeometryTypePolygon,
                                {{"SMAP_NAME", gdb::FieldTypeString, 50},
                                 {"SMAP_ANGLE", gdb::FieldTypeDouble},
                                 {"SMAP_NUM", gdb::FieldTypeInteger},
                                 {"SMAP_SCALE", gdb::FieldTypeDouble},
                                 {"FROM_STAT", gdb::FieldTypeDouble},
                                 {"TO_STAT", gdb::FieldTypeDouble},
                                 {"IN_GRID", gdb::FieldTypeString, 10}},
                                {});
    }

    // A wizard for the fixture's application, not loaded.
    std::unique_ptr<frmSMapSettings> bareWizard() {
        // Sets just the application. Without Load() there is no route and no filled list, so a
        // test that needs them sets them itself or calls Load().
        auto wizard = std::make_unique<frmSMapSettings>();
        wizard->m_Application = app;
        return wizard;
    }

    // Lists the names of the frame's graphics in their order. Loading the wizard on a selected
    // route adds four named DEMO_TEMPORARY: a marker and a text at each end.
    std::vector<std::string> graphicsNames() const {
        std::vector<std::string> names;
        for (const auto& e : frame.as<IHostGraphicsContainer>()->elements())
            names.push_back(e.as<IHostElementProperties>()->name());
        return names;
    }

    std::vector<std::string> documentTables() const {
        std::vector<std::string> names;
        auto tables = app->document().as<IHostDocumentTables>()->tables();
        tables->reset();
        while (auto dataset = tables->next())
            names.push_back(dataset->name());
        return names;
    }
};

// ---- station tables ---------------------------------------------------------------------

TEST_F(StripWizardTest, StationRowsRunFromTheSmallestMeasureAtTheInterval) {
    // The rows join end to end and the last is cut at the route's largest measure. From 1500 a
    // full interval would reach 2500, which is 2.5 intervals and rounds to 2, so the first row
    // ends at 2000. From 2500 it would reach 3500, or 3.5 intervals, which rounds to 4 and gives
    // 4000.
    auto wizard = bareWizard();
    struct Case {
        double from, to, interval;
        Rows rows;
    };
    const std::vector<Case> cases{
        {0, 25000, 10000, {{0, 10000}, {10000, 20000}, {20000, 25000}}},
        // The first TO is the interval times the nearest whole number, halves to the even one.
        {1500, 5000, 1000, {{1500, 2000}, {2000, 3000}, {3000, 4000}, {4000, 5000}}},
        {2500, 6000, 1000, {{2500, 4000}, {4000, 5000}, {5000, 6000}}},
        {0, 5000, 10000, {{0, 5000}}},
        {3000, 3000, 1000, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a folder of its own, because the table has the same name every time and a
        // name already taken is refused.
        std::string sub = folder.file("case" + std::to_string(++n));
        std::filesystem::create_directories(sub);
        auto table = wizard->CreateStationsTable(fw::folderObject(sub), "stations");
        ASSERT_TRUE(table);
        // With equal ends a straight route would shrink to one point. This one keeps a length of
        // 100 while its measure stays the same, so only the empty range of stations is tested.
        auto route = c.from == c.to ? Route({{0, 0, c.from}, {100, 0, c.to}})
                                    : Route(Straight(0, 0, c.to - c.from, c.from));
        wizard->AutoPopulateStationTable(table, route, c.interval);
        EXPECT_EQ(StationRows(table), c.rows) << c.from << " to " << c.to;
        EXPECT_TRUE(std::filesystem::exists(sub + "/stations.dbf"));
    }
    // No case shows a box, not even the one with equal stations, which simply gives no rows.
    EXPECT_TRUE(ui.calls().empty());
}

// The search for the smallest and largest measure starts from 999999999 and -999999999. A route
// with no points, or with measures that are not numbers, leaves both untouched, and the box prints
// exactly these two values.
TEST_F(StripWizardTest, TheFillEndsWithItsBoxWhenTheRouteOrIntervalGivesNoRows) {
    auto wizard = bareWizard();
    auto table = wizard->CreateStationsTable(fw::folderObject(folder.path()), "stations");
    ASSERT_TRUE(table);

    wizard->AutoPopulateStationTable(table, geo::newPolyline(), 1000);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    wizard->AutoPopulateStationTable(table, Route({{0, 0, nan}, {10, 0, nan}}), 1000);
    // An interval of 0 ends in the procedure's own error box, with the number 3 for the division.
    wizard->AutoPopulateStationTable(table, Route(Straight(0, 0, 5000)), 0);
    // Measures that are not numbers are passed over.
    wizard->AutoPopulateStationTable(table, Route({{0, 0, 0}, {5, 0, nan}, {10, 0, 1500}}), 1000);

    const std::string range = "Error: From Station is greater than To Station.\r\nFrom Station: "
                              "999999999\r\nTo Station: -999999999";
    EXPECT_EQ(ui.messages(),
              (std::vector<std::string>{range, range,
                                        "Error in AutoPopulateStationTable: 3 - Division by zero"}));
    // The third box is the division error, which carries the procedure's name as its title.
    EXPECT_EQ(ui.calls()[2].title, "AutoPopulateStationTable");
    // One table served all four fills. It holds just the two rows of the last one, so the three
    // that ended in a box wrote nothing.
    EXPECT_EQ(StationRows(table), (Rows{{0, 1000}, {1000, 1500}}));

    // Measures above the start value 999999999, so large that the interval is lost in their
    // rounding: one row from the route's first station to its last, and the fill ends.
    gridLayer("Grid");
    auto packaged = wizard->CreateStationsTable(fw::packageObject(folder.file("data.gpkg")), "far");
    ASSERT_TRUE(packaged);
    // Near 1e17 neighbouring doubles are 16 apart, so adding an interval of 1 changes nothing and
    // stepping by it would stand still. 4096 is a multiple of 16, so the route's last station is
    // still exact and can be compared without tolerance.
    wizard->AutoPopulateStationTable(packaged, Route(Straight(0, 0, 4096, 1e17)), 1);
    EXPECT_EQ(StationRows(packaged), (Rows{{1e17, 1e17 + 4096}}));
}

// A catalog object whose workspace name opens whatever the test gives it.
class OpensTo final : public host::com::ComObject<host::com::NoModule, IHostName> {
public:
    // Holds a reference to the object for as long as the name lives and returns that same object
    // at every open(). A test can so put something that is not a workspace behind a location.
    explicit OpensTo(ComPtr<IUnknown> what) : what_(std::move(what)) {}
    ComPtr<IUnknown> open() override { return what_; }

private:
    ComPtr<IUnknown> what_;
};

class FakeLocation final : public host::com::ComObject<host::com::NoModule, IHostCatalogObject> {
public:
    // The category is free text and the name may be null, which lets a test pair a database
    // category with a name that is missing or opens the wrong thing.
    FakeLocation(std::string category, ComPtr<IHostName> name)
        : category_(std::move(category)), name_(std::move(name)) {}
    std::string category() const override { return category_; }
    std::string fullName() const override { return "/nowhere/db"; }
    std::string name() const override { return "db"; }
    ComPtr<IHostName> internalObjectName() const override { return name_; }

private:
    std::string category_;
    ComPtr<IHostName> name_;
};

TEST_F(StripWizardTest, TheLocationsCategoryDecidesWhereTheTableGoes) {
    auto wizard = bareWizard();
    gridLayer("Grid"); // makes data.gpkg
    auto package = fw::packageObject(folder.file("data.gpkg"));
    // The first table in the package succeeds without a box. It also sets up the first refused
    // case below, which asks for the same name again.
    auto created = wizard->CreateStationsTable(package, "stations");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->findField("FROM_STAT") >= 0 && created->findField("TO_STAT") >= 0, true);
    auto fields = created->fields();
    auto from = fields->field(fields->findField("FROM_STAT"));
    EXPECT_EQ(from->type(), gdb::FieldTypeDouble);
    EXPECT_TRUE(ui.calls().empty());

    // A file of that name is enough to make "taken" count as used. It does not have to be a
    // readable table.
    std::ofstream(folder.file("taken.dbf")) << "x";
    auto folderObject = fw::folderObject(folder.path());
    auto fileGdb = fw::makeCatalogObject("File Geodatabase", folder.file("x.gdb"), "x.gdb");
    // This location has a database's category, but its name opens a point. The expected outcome is
    // a null table and no message.
    auto notAWorkspace = ComPtr<IHostCatalogObject>(host::com::makeObject<FakeLocation>(
        "Spatial Database Connection",
        ComPtr<IHostName>(host::com::makeObject<OpensTo>(ComPtr<IUnknown>(geo::newPoint(1, 2))))));
    auto noName = ComPtr<IHostCatalogObject>(
        host::com::makeObject<FakeLocation>("Spatial Database Connection", nullptr));
    // Here the name opens a real folder workspace. The creation still ends in the error box, the
    // same result as with no name at all.
    auto database = ComPtr<IHostCatalogObject>(host::com::makeObject<FakeLocation>(
        "Spatial Database Connection",
        ComPtr<IHostName>(host::com::makeObject<OpensTo>(
            ComPtr<IUnknown>(gdb::createFolderWorkspaceFactory()->openFromFile(folder.path(), 0))))));
    struct Case {
        ComPtr<IHostCatalogObject> location;
        std::string name;
        std::vector<std::string> messages;
    };
    // Locations are judged by their category text. The one with the category "folder" in lower
    // case is refused, although its path is the folder that folderObject stands for and that is
    // accepted elsewhere.
    const std::vector<Case> cases{
        {package, "stations", {"The stations Table Already Exists at This Location."}},
        {folderObject, "taken", {"The taken Table Already Exists at This Location."}},
        {fw::featureDatasetObject(folder.file("data.gpkg"), "town"),
         "t",
         {"A Table Cannot be Created at This Location.\r\nPlease Select a Geodatabase or Folder "
          "Location."}},
        {fw::makeCatalogObject("folder", folder.path(), "x"),
         "t",
         {"A Table Cannot be Created at This Location.\r\nPlease Select a Geodatabase or Folder "
          "Location."}},
        {notAWorkspace, "t", {}},
    };
    for (const auto& c : cases) {
        // Remembers how many boxes came before, so that each case is compared with just the ones
        // it caused.
        std::size_t before = ui.calls().size();
        EXPECT_FALSE(wizard->CreateStationsTable(c.location, c.name)) << c.location->category();
        std::vector<std::string> shown;
        for (std::size_t i = before; i < ui.calls().size(); ++i)
            shown.push_back(ui.calls()[i].text);
        EXPECT_EQ(shown, c.messages) << c.location->category();
    }
    // The positions follow the order of the cases: box 0 is the name already taken in the package,
    // box 2 the feature dataset that cannot hold a table. The two kinds of refusal differ in their
    // icon.
    EXPECT_EQ(ui.calls()[0].icon, host::ui::Icon::Exclamation);
    EXPECT_EQ(ui.calls()[2].title, "Cannot Create Table");
    EXPECT_EQ(ui.calls()[2].icon, host::ui::Icon::Information);

    // The file geodatabase and spatial database factories fail here, in the procedure's box.
    ui.clear();
    // All three locations return no table and show one box each, which gives the count of three
    // below.
    for (const auto& location : {fileGdb, noName, database})
        EXPECT_FALSE(wizard->CreateStationsTable(location, "t"));
    ASSERT_EQ(ui.calls().size(), 3u);
    for (const auto& call : ui.calls()) {
        EXPECT_EQ(call.title, "CreateStationsTable");
        // rfind with position 0 tests for a prefix. The procedure and the number 2 are fixed,
        // while the wording after them may differ between the three failures.
        EXPECT_EQ(call.text.rfind("Error in CreateStationsTable: 2 - ", 0), 0u) << call.text;
    }
}

TEST_F(StripWizardTest, TheTableFilterOffersFoldersAndPackagesUnderFreeNames) {
    auto filter = fw::HostTableFilter::create();
    gridLayer("Grid");
    std::ofstream(folder.file("taken.dbf")) << "x";
    auto package = fw::packageObject(folder.file("data.gpkg"));
    auto folderObject = fw::folderObject(folder.path());
    EXPECT_TRUE(filter->canDisplayObject(folderObject.get()));
    EXPECT_TRUE(filter->canDisplayObject(package.get()));
    EXPECT_FALSE(
        filter->canDisplayObject(fw::featureDatasetObject(folder.file("data.gpkg"), "t").get()));
    // The two answers are separate: a taken name is refused with exists set, while a place that
    // cannot hold a table is refused with exists false, so the dialog can tell the cases apart.
    struct Case {
        ComPtr<IHostCatalogObject> location;
        std::string name;
        bool allowed, exists;
    };
    const std::vector<Case> cases{
        {folderObject, "taken", false, true},   {folderObject, "stations", true, false},
        {package, "grid", false, true},         {package, "stations", true, false},
        {fw::featureDatasetObject(folder.file("data.gpkg"), "t"), "s", false, false},
    };
    // The layer in the package was made as "Grid" and the case asks for "grid", so names there are
    // compared without regard to case.
    for (const auto& c : cases) {
        auto answer = filter->canSaveObject(c.location.get(), c.name);
        EXPECT_EQ(answer.allowed, c.allowed) << c.name;
        EXPECT_EQ(answer.exists, c.exists) << c.name;
    }
}

TEST_F(StripWizardTest, TheCreateButtonMakesFillsAndAddsTheTable) {
    measuredRoute(Straight(0, 500, 2500));
    auto wizard = bareWizard();
    // The wizard is not loaded here, so the route that Load() would take from the selection is set
    // by hand.
    wizard->m_pStripMapRoute = Route(Straight(0, 500, 2500));
    wizard->optChooseStationValues[2]->setChecked(true);

    // Refused intervals open no dialog.
    for (const char* interval : {"ten", "-5"}) {
        // The box is filled first so that the clearing can be seen. Even a refused interval
        // empties the name of the table.
        wizard->txtNewTableName->setText("old");
        wizard->txtStationInterval->setText(interval);
        wizard->cmdCreateTable_Click();
        EXPECT_EQ(wizard->txtNewTableName->text(), "");
    }
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Interval Must be numeric.",
                                                       "Interval Must be greater than zero."}));
    wizard->txtStationInterval->setText("1000");
    ui.clear();
    // An empty answer stands for a cancelled dialog. The name stays empty and Finish stays closed,
    // because the choice of a new table needs one.
    ui.answerCatalog(std::nullopt);
    wizard->cmdCreateTable_Click();
    EXPECT_EQ(wizard->txtNewTableName->text(), "");
    EXPECT_FALSE(wizard->cmdNext->isEnabled());
    EXPECT_EQ(ui.calls().front().title, "Create a Station Values Table");

    // The answer must be queued before the click, since the dialog opens and takes it inside the
    // handler.
    ui.answerCatalog(host::ui::CatalogChoice{fw::folderObject(folder.path()), "stations"});
    wizard->cmdCreateTable_Click();
    EXPECT_EQ(wizard->txtNewTableName->text(), "stations");
    EXPECT_EQ(wizard->txtNewTableName->toolTip(), "stations");
    EXPECT_TRUE(wizard->cmdNext->isEnabled());
    auto tables = frame.as<IHostDataFrameTables>();
    ASSERT_EQ(tables->standaloneTableCount(), 1);
    auto mapTable = tables->standaloneTable(0);
    EXPECT_EQ(mapTable->name(), "stations");
    EXPECT_EQ(mapTable->displayField(), "FROM_STAT");
    // The route of 2500 at an interval of 1000 gives two full rows and a last one of 500.
    EXPECT_EQ(StationRows(mapTable->table()), (Rows{{0, 1000}, {1000, 2000}, {2000, 2500}}));

    // The same name again: the filter refuses it, so the dialog ends as cancelled.
    ui.answerCatalog(host::ui::CatalogChoice{fw::folderObject(folder.path()), "stations"});
    wizard->cmdCreateTable_Click();
    EXPECT_EQ(wizard->txtNewTableName->text(), "");
    // The count is still one, so the refused second attempt neither replaced the table nor added
    // it again.
    EXPECT_EQ(tables->standaloneTableCount(), 1);

    // The table is then one of the map's: its numeric fields become the From and To lists.
    auto& w = *wizard;
    // Load() would normally fill this list. It is called by hand so that the table just made shows
    // up in it.
    w.LoadDataTablesComboBox();
    EXPECT_EQ(w.cmbSourceStationTable->itemText(0), "<Not Set>");
    w.optChooseStationValues[1]->setChecked(true);
    EXPECT_FALSE(w.cmdNext->isEnabled());
    w.cmbSourceStationTable->setCurrentIndex(w.cmbSourceStationTable->findText("stations"));
    std::vector<std::string> offered;
    for (int i = 0; i < w.cmbSourceFromStation->count(); ++i)
        offered.push_back(w.cmbSourceFromStation->itemText(i).toStdString());
    EXPECT_EQ(offered, (std::vector<std::string>{"<Not Set>", "FROM_STAT", "TO_STAT"}));
    // Choosing a table fills the lists but selects nothing, not even "<Not Set>", so Finish stays
    // closed until both lists have a field.
    EXPECT_EQ(w.cmbSourceFromStation->currentIndex(), -1);
    // Index 1 is FROM_STAT, the first real field after "<Not Set>". One list alone does not open
    // Finish.
    w.cmbSourceFromStation->setCurrentIndex(1);
    EXPECT_FALSE(w.cmdNext->isEnabled());
    w.cmbSourceToStation->setCurrentIndex(1); // the same field may serve both
    EXPECT_TRUE(w.cmdNext->isEnabled());
    // "<Not Set>" empties the lists and leaves Finish as it was.
    w.cmbSourceStationTable->setCurrentIndex(0);
    // The one entry left is "<Not Set>" itself, and the empty current text shows that it is not
    // selected.
    EXPECT_EQ(w.cmbSourceFromStation->count(), 1);
    EXPECT_EQ(w.cmbSourceFromStation->currentText(), "");
    EXPECT_TRUE(w.cmdNext->isEnabled());
}

// ---- the wizard -------------------------------------------------------------------------

TEST_F(StripWizardTest, WithoutASelectedPolylineTheWizardNeverOpens) {
    // A target layer is present, so the missing selection is the one reason left for the wizard to
    // stop.
    stripLayer("Strips");
    clsStripMapButton button;
    // The button receives the application in onCreate(), so this must come before onClick().
    button.onCreate(app);
    button.onClick();
    // The form unloaded itself while loading: the command ends without a box of its own.
    ASSERT_EQ(ui.calls().size(), 2u);
    // The modal call is recorded before the message because the form loads inside it. The message
    // therefore appears while the form is still opening.
    EXPECT_EQ(ui.calls()[0].kind, "modal");
    EXPECT_EQ(ui.calls()[1].kind, "message");
    EXPECT_EQ(ui.calls()[1].text, "Requires selected polyline features/s.");
    EXPECT_EQ(ui.calls()[1].title, "Create Map Grids");
    EXPECT_EQ(ui.calls()[1].icon, host::ui::Icon::Critical);
}

TEST_F(StripWizardTest, PagesFollowTheirRules) {
    stripLayer("Strips");
    measuredRoute(Straight(0, 500, 2500));
    auto wizard = bareWizard();
    ASSERT_TRUE(wizard->Load());
    // Loading already marks the route: two markers and two texts, before the user has chosen
    // anything.
    EXPECT_EQ(graphicsNames(), std::vector<std::string>(4, "DEMO_TEMPORARY"));
    auto& w = *wizard;
    EXPECT_EQ(w.lblMapUnits->text(), "Meters");
    EXPECT_EQ(w.cmbPolygonLayers->count(), 2); // "<Not Set>" and the one polygon layer
    EXPECT_EQ(w.cmbSourceStationTable->itemText(0), "<Not Set>");

    // Page 0: a layer and a name.
    EXPECT_FALSE(w.cmdNext->isEnabled());
    w.cmbPolygonLayers->setCurrentIndex(1);
    EXPECT_TRUE(w.cmdNext->isEnabled());
    // The name arrives filled in, which is why choosing a layer was enough above. Emptying it
    // closes Next again.
    w.txtStripMapSeriesName->setText("");
    EXPECT_FALSE(w.cmdNext->isEnabled());
    w.txtStripMapSeriesName->setText("Route 7");
    w.cmdNext->click();

    // Page 1: three roles, no two numeric ones alike.
    EXPECT_EQ(w.m_CurrentStep, 1);
    EXPECT_EQ(w.cmbFieldStripMapName->itemText(0), "<None>");
    EXPECT_FALSE(w.cmdNext->isEnabled());
    // Selects by text, not by index, so the order of the fields does not matter. A text that is
    // absent gives -1 and clears the selection.
    auto pick = [](QComboBox* list, const char* text) {
        list->setCurrentIndex(list->findText(text));
    };
    pick(w.cmbFieldStripMapName, "SMAP_NAME");
    pick(w.cmbFieldGridAngle, "SMAP_ANGLE");
    // Angle and series number on the same field close Next. Name, angle and number are enough to
    // open it, while the scale is optional but must not share a field with another numeric role.
    pick(w.cmbFieldSeriesNumber, "SMAP_ANGLE");
    EXPECT_FALSE(w.cmdNext->isEnabled());
    pick(w.cmbFieldSeriesNumber, "SMAP_NUM");
    EXPECT_TRUE(w.cmdNext->isEnabled());
    pick(w.cmbFieldMapScale, "SMAP_NUM");
    EXPECT_FALSE(w.cmdNext->isEnabled());
    pick(w.cmbFieldMapScale, "SMAP_SCALE");
    w.cmdNext->click();

    // Page 2: the manual scale, red while 0; the absolute size picks the manual frame.
    EXPECT_FALSE(w.cmdNext->isEnabled());
    EXPECT_EQ(w.txtManualMapScale->palette().color(QPalette::Text), QColor(255, 0, 0));
    w.txtManualMapScale->setText("5000");
    EXPECT_TRUE(w.cmdNext->isEnabled());
    // Choosing an absolute size needs a frame with known proportions, so it also switches the
    // frame size to manual. Next closes until both lengths are typed.
    w.optScaleSource[2]->setChecked(true);
    EXPECT_TRUE(w.optGridSize[1]->isChecked());
    EXPECT_FALSE(w.cmdNext->isEnabled());
    w.txtAbsoluteGridWidth->setText("2000");
    w.txtAbsoluteGridHeight->setText("1000");
    EXPECT_TRUE(w.cmdNext->isEnabled());
    w.cmdNext->click();

    // Page 3: only the width is typed; the height follows the absolute proportions.
    EXPECT_TRUE(w.txtManualGridHeight->isReadOnly());
    EXPECT_FALSE(w.optGridSize[0]->isEnabled());
    // The proportions are 2000 to 1000, so a width of 8 gives 8 * 1000 / 2000 = 4. The height box
    // is read-only to keep the two in step.
    w.txtManualGridWidth->setText("8");
    EXPECT_EQ(w.txtManualGridHeight->text(), "4");
    EXPECT_TRUE(w.cmdNext->isEnabled());
    w.cmdNext->click();

    // Page 4: Finish, whatever the station choice; touching it recomputes.
    EXPECT_EQ(w.cmdNext->text(), "Finish");
    EXPECT_TRUE(w.cmdNext->isEnabled());
    // Option 2 is a new table, which does not exist yet, so Finish closes and the create button
    // opens. Option 0 needs no table and opens Finish again.
    w.optChooseStationValues[2]->setChecked(true);
    EXPECT_FALSE(w.cmdNext->isEnabled());
    EXPECT_TRUE(w.cmdCreateTable->isEnabled());
    EXPECT_FALSE(w.cmbSourceStationTable->isEnabled());
    w.optChooseStationValues[0]->setChecked(true);
    EXPECT_TRUE(w.cmdNext->isEnabled());

    // Back to the start; a new layer skips the roles forward, not backward.
    for (int i = 0; i < 4; ++i)
        w.cmdBack->click();
    EXPECT_EQ(w.m_CurrentStep, 0);
    w.optLayerSource[1]->setChecked(true);
    EXPECT_TRUE(w.cmdNext->isEnabled()); // the existing layer is still chosen
    EXPECT_FALSE(w.cmbPolygonLayers->isEnabled());
    // Leads from step 0 straight to step 2: a new layer gets fields with known names, so there are
    // no roles to choose.
    w.cmdNext->click();
    EXPECT_EQ(w.m_CurrentStep, 2);
    w.cmdBack->click();
    EXPECT_EQ(w.m_CurrentStep, 1);
    EXPECT_FALSE(w.cmbFieldGridAngle->isEnabled());
    EXPECT_FALSE(w.cmdNext->isEnabled()); // the three numeric lists stand at 1
    // The pages run from 0 to 4. A number outside them ends in a message naming the value.
    w.ShowWizardStep(7);
    EXPECT_EQ(ui.messages().back(), "Invalid Step Value : 7");
}

TEST_F(StripWizardTest, NumberBoxesTakeDigitsOnePointAndBackspace) {
    auto wizard = bareWizard();
    // Disabled boxes take no keys: their options are chosen first.
    wizard->optGridSize[1]->setChecked(true);
    wizard->optChooseStationValues[2]->setChecked(true);
    // Sends the key press straight to the box, so the wizard need not be shown or hold the focus.
    // The event passes through the box's key filter just as typing would.
    auto type = [](QWidget* box, int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
    };
    for (QLineEdit* box : {wizard->txtManualMapScale, wizard->txtAbsoluteGridWidth,
                           wizard->txtAbsoluteGridHeight, wizard->txtManualGridWidth,
                           wizard->txtManualGridHeight}) {
        box->clear();
        // Of the six characters the second point and the x are dropped, which leaves 1.25. The
        // point has its own key code, while the others are recognised by their text.
        for (QChar c : QString("1.2.x5"))
            type(box, c.unicode() == '.' ? Qt::Key_Period : Qt::Key_unknown, QString(c));
        EXPECT_EQ(box->text(), "1.25") << box->objectName().toStdString();
        // Backspace is passed as character 8. It must get through the filter although it is no
        // digit, and it removes the 5.
        type(box, Qt::Key_Backspace, QString(QChar(8)));
        EXPECT_EQ(box->text(), "1.2");
    }
    // The interval box has no filter.
    wizard->txtStationInterval->clear();
    // The text is accepted here and is checked when the button is pressed, where an interval such
    // as "ten" gives a message.
    type(wizard->txtStationInterval, Qt::Key_unknown, "x");
    EXPECT_EQ(wizard->txtStationInterval->text(), "x");
}

TEST_F(StripWizardTest, ARouteOutsideTheLayersDomainKeepsTheScalePageClosed) {
    // The dataset covers x and y from 0 to 1000, while the route runs from x = 500 to 3000 and so
    // leaves it.
    builder.addDatasetLayer(frame, "data", "town", HostDomain{0, 1000, 0, 1000}, "Strips",
                            gdb::GeometryTypePolygon, {{"SMAP_NAME", gdb::FieldTypeString, 50}},
                            {});
    measuredRoute(Straight(500, 500, 2500));
    auto wizard = bareWizard();
    ASSERT_TRUE(wizard->Load());
    wizard->cmbPolygonLayers->setCurrentIndex(1);
    // Sets the page directly, without the steps before it. Typing the scale then makes the wizard
    // recompute Next for page 2, where 5000 would be enough if the route fitted.
    wizard->m_CurrentStep = 2;
    wizard->txtManualMapScale->setText("5000");
    EXPECT_FALSE(wizard->cmdNext->isEnabled());
}

TEST_F(StripWizardTest, FinishRemovesTheMarksAndFillsTheSettings) {
    stripLayer("Strips");
    measuredRoute(Straight(0, 500, 2500));
    // A scale with a fraction shows the rounding: the label reads 12,346 and the settings below
    // receive 12346, not 12345.6.
    frame->setMapScale(12345.6);
    auto wizard = bareWizard();
    ASSERT_TRUE(wizard->Load());
    auto& w = *wizard;
    // A graphic of the user's stays.
    auto mine = host::carto::HostMarkerElement::create();
    mine->setGeometry(geo::newPoint(1, 1).as<IHostGeometry>());
    mine.as<IHostElementProperties>()->setName("Mine");
    // This marker has another name than the route's marks, so it tells removal by name apart from
    // clearing the whole container.
    frame.as<IHostGraphicsContainer>()->addElement(mine, 0);

    w.txtStripMapSeriesName->setText("Route 7");
    w.cmbPolygonLayers->setCurrentIndex(1);
    w.cmbFieldStripMapName->setCurrentIndex(w.cmbFieldStripMapName->findText("SMAP_NAME"));
    w.cmbFieldGridAngle->setCurrentIndex(w.cmbFieldGridAngle->findText("SMAP_ANGLE"));
    w.cmbFieldSeriesNumber->setCurrentIndex(w.cmbFieldSeriesNumber->findText("SMAP_NUM"));
    // Option 0 takes the scale from the map as it stands, so no scale has to be typed.
    w.optScaleSource[0]->setChecked(true);
    EXPECT_EQ(w.lblCurrentMapScale->text(), "12,346");
    w.chkFlipLine->setChecked(true);
    w.optChooseStationValues[2]->setChecked(true); // no table made: Next is disabled
    w.m_CurrentStep = 4;
    // Calls the handler directly, because a disabled button ignores click(). Finish therefore runs
    // although no station table was made.
    w.cmdNext_Click();

    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(graphicsNames(), std::vector<std::string>{"Mine"});
    auto* s = w.StripMapSettings.get();
    ASSERT_TRUE(s);
    EXPECT_EQ(TextOf(s, &clsCreateStripMap::get_StripMapName), "Route 7");
    double scale = 0, width = 0, height = 0;
    s->get_MapScale(&scale);
    s->get_FrameWidthInPageUnits(&width);
    s->get_FrameHeightInPageUnits(&height);
    EXPECT_EQ(scale, 12346);
    EXPECT_DOUBLE_EQ(width, 8); // the frame element, 1 to 9 by 2 to 12
    EXPECT_DOUBLE_EQ(height, 10);
    EXPECT_EQ(TextOf(s, &clsCreateStripMap::get_FieldNameStripMapName), "SMAP_NAME");
    EXPECT_EQ(TextOf(s, &clsCreateStripMap::get_FieldNameMapAngle), "SMAP_ANGLE");
    EXPECT_EQ(TextOf(s, &clsCreateStripMap::get_FieldNameNumberInSeries), "SMAP_NUM");
    EXPECT_EQ(TextOf(s, &clsCreateStripMap::get_FieldNameScale), ""); // "<None>"
    // With no table made its name is empty, yet the two column names are filled in, since a table
    // made by the wizard has these fixed fields.
    EXPECT_EQ(TextOf(s, &clsCreateStripMap::get_StationValuesTable), "");
    EXPECT_EQ(TextOf(s, &clsCreateStripMap::get_StationValuesFROMColumn), "FROM_STAT");
    EXPECT_EQ(TextOf(s, &clsCreateStripMap::get_StationValuesTOColumn), "TO_STAT");
    // VARIANT_TRUE is -1 and not 1, so the flags are compared with the constant and not with true.
    VARIANT_BOOL flip = VARIANT_FALSE, stations = VARIANT_FALSE;
    s->get_FlipPolyline(&flip);
    s->get_LoadStationsFromTable(&stations);
    EXPECT_EQ(flip, VARIANT_TRUE);
    EXPECT_EQ(stations, VARIANT_TRUE);
    ComPtr<IHostPolyline> route;
    // put() gives the getter an empty pointer to fill, and the ComPtr then owns and releases the
    // reference it receives.
    s->get_StripMapRoute(route.put());
    // Compares addresses: the settings refer to the wizard's own route object and not to a copy of
    // it.
    EXPECT_EQ(route.get(), w.m_pStripMapRoute.get());
    ComPtr<IFeatureLayer> layer;
    s->get_DestinationFeatureLayer(layer.put());
    EXPECT_EQ(layer.as<IHostLayer>()->name(), "Strips");
}

TEST_F(StripWizardTest, TheAbsoluteSizeGivesTheScaleOfTheLongerFrameSide) {
    stripLayer("Strips");
    measuredRoute(Straight(0, 500, 2500));
    auto wizard = bareWizard();
    ASSERT_TRUE(wizard->Load());
    auto& w = *wizard;
    w.cmbPolygonLayers->setCurrentIndex(1);
    w.optScaleSource[2]->setChecked(true);
    w.txtAbsoluteGridWidth->setText("2000");
    w.txtAbsoluteGridHeight->setText("1000");
    w.txtManualGridWidth->setText("8");
    // Metres on a page in inches: 1 / 0.0254000508001016 page units per metre.
    double ratio = w.CalculatePageToMapRatio(app);
    EXPECT_NEAR(ratio, 39.37, 0.01);
    w.BuildStripMapSettings();
    double scale = 0, height = 0;
    w.StripMapSettings->get_MapScale(&scale);
    w.StripMapSettings->get_FrameHeightInPageUnits(&height);
    // The height was not typed. It follows from the width of 8 and the proportions 2000 to 1000.
    EXPECT_DOUBLE_EQ(height, 4);
    // The width is the longer side of the frame: 2000 metres on 8 inches at 39.37 inches per metre
    // give a scale of about 9,842.
    EXPECT_NEAR(scale, ratio * 2000 / 8, 1e-9);

    // Feet on inches give 12; an unprojected map counts one metre per unit, whatever it shows.
    frame->setSpatialReference(geo::spatialReferenceFromEpsg(2263));
    // The reference now counts in feet, so the same sizes give 12 * 2000 / 8 = 3000. The settings
    // are built again because the earlier ones keep the old scale.
    EXPECT_NEAR(w.CalculatePageToMapRatio(app), 12, 1e-9);
    w.BuildStripMapSettings();
    w.StripMapSettings->get_MapScale(&scale);
    EXPECT_NEAR(scale, 3000, 1e-6);
    frame->setSpatialReference(geo::spatialReferenceFromEpsg(4326));
    EXPECT_DOUBLE_EQ(w.CalculatePageToMapRatio(app), 1 / 0.0254000508001016);
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(StripWizardTest, FinishCreatesTheNewShapefileLayerOrSaysItCouldNot) {
    measuredRoute(Straight(0, 500, 2500));
    auto wizard = bareWizard();
    ASSERT_TRUE(wizard->Load());
    auto& w = *wizard;
    // There is no polygon layer in the map, so a new layer is the one choice open here.
    w.optLayerSource[1]->setChecked(true);
    ui.answerCatalog(host::ui::CatalogChoice{fw::folderObject(folder.path()), "strips"});
    w.cmdSetNewGridLayer_Click();
    // The dialog returned the bare name "strips". The wizard adds the folder and the .shp ending.
    EXPECT_EQ(w.txtNewGridLayer->text().toStdString(), folder.path() + "/strips.shp");
    w.txtManualMapScale->setText("5000");

    // A place of a third kind first: the box, and the wizard stays on its last page.
    w.m_NewLayerType = 2;
    w.m_CurrentStep = 4;
    w.cmdNext->click();
    EXPECT_EQ(ui.messages().back(), "Error: 4 - Could not create the new output feature class.");
    EXPECT_EQ(ui.calls().back().title, "cmdNext_Click");
    // The failed Finish leaves the wizard open on its last page, so a second attempt can follow
    // with the same entries.
    EXPECT_EQ(w.m_CurrentStep, 4);

    // Type 0 is the shapefile that the dialog chose. The same click now succeeds, which shows that
    // the failure left nothing in the way.
    w.m_NewLayerType = 0;
    w.cmdNext->click();
    ASSERT_TRUE(w.StripMapSettings);
    ComPtr<IFeatureLayer> layer;
    w.StripMapSettings->get_DestinationFeatureLayer(layer.put());
    ASSERT_TRUE(layer);
    // The new layer is at index 0 of the frame, above the route.
    EXPECT_EQ(frame->layer(0).get(), layer.as<IHostLayer>().get());
    EXPECT_TRUE(drawnAsOutlines(layer));
    auto cls = layer->featureClass();
    for (const char* field : {"SMAP_NAME", "SMAP_ANGLE", "SMAP_NUM", "SMAP_SCALE", "FROM_STAT",
                              "TO_STAT", "IN_GRID"})
        EXPECT_GE(cls->findField(field), 0) << field;
    // No role was picked for the scale, yet the field is set: in a new layer the wizard uses the
    // fields it made itself.
    EXPECT_EQ(TextOf(w.StripMapSettings.get(), &clsCreateStripMap::get_FieldNameScale),
              "SMAP_SCALE");
}

TEST_F(StripWizardTest, UnknownMapUnitsCloseTheWizardWithItsMarksLeft) {
    measuredRoute(Straight(0, 500, 2500));
    frame->setSpatialReference(geo::newUnknownSpatialReference());
    auto wizard = bareWizard();
    // The units are checked after the route has been marked, so a refused load still leaves the
    // four marks on the map.
    EXPECT_FALSE(wizard->Load());
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "Error: The map has unknown units and therefore cannot calculate "
                                  "a Scale.\r\nCannot create Map Grids at this time.");
    EXPECT_EQ(ui.calls()[0].title, "Create Map Grids");
    EXPECT_EQ(graphicsNames().size(), 4u);
}

TEST_F(StripWizardTest, TheModelessOpeningSharesOneWizardOwnedByTheMainWindow) {
    stripLayer("Strips");
    measuredRoute(Straight(0, 500, 2500));
    auto settings = host::com::makeObject<clsCreateStripMap>();
    // Opens the wizard without waiting for it. The call returns at once and the form lives on in
    // the shared wizard, not in the settings object.
    ASSERT_EQ(settings->RunStandardGUI(app.get()), S_OK);
    auto* shared = frmSMapSettings::SharedWizard();
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->loaded());
    ASSERT_EQ(settings->RunStandardGUI(app.get()), S_OK);
    // The second opening loads the same form again and makes no other one, which is why the marks
    // below are doubled to eight.
    EXPECT_EQ(frmSMapSettings::SharedWizard(), shared);
    std::vector<std::string> kinds;
    for (const auto& call : ui.calls())
        kinds.push_back(call.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"modeless", "modeless"}));
    // Each load marks the route again; a Finish there still removes every mark.
    EXPECT_EQ(graphicsNames().size(), 8u);
    shared->cmbPolygonLayers->setCurrentIndex(1);
    shared->txtManualMapScale->setText("5000");
    shared->m_CurrentStep = 4;
    shared->cmdNext_Click();
    EXPECT_TRUE(graphicsNames().empty());
    // The shared wizard outlives the settings object and holds the application, so it is released
    // before the fixture goes away.
    frmSMapSettings::ReleaseSharedWizard();
    EXPECT_FALSE(frmSMapSettings::SharedWizard());
}

// ---- the command ------------------------------------------------------------------------

class StripCommandTest : public StripWizardTest {
protected:
    // Answers the wizard: the layer "Strips", its roles, manual scale 1:5,000 on a 4 by 2
    // inch frame, and the station choice `stations` (a new table "stations" for 2).
    void answerWizard(int stations) {
        // Queues the answers as a function that runs when the command opens the form. `stations`
        // is captured by value, because this method has returned by then. The cast relies on the
        // wizard being the next modal form.
        ui.answerModal([this, stations](QWidget* form) {
            auto& w = *static_cast<frmSMapSettings*>(form);
            w.cmbPolygonLayers->setCurrentIndex(w.cmbPolygonLayers->findText("Strips"));
            w.cmdNext->click();
            w.cmbFieldStripMapName->setCurrentIndex(w.cmbFieldStripMapName->findText("SMAP_NAME"));
            w.cmbFieldGridAngle->setCurrentIndex(w.cmbFieldGridAngle->findText("SMAP_ANGLE"));
            w.cmbFieldSeriesNumber->setCurrentIndex(w.cmbFieldSeriesNumber->findText("SMAP_NUM"));
            w.cmbFieldMapScale->setCurrentIndex(w.cmbFieldMapScale->findText("SMAP_SCALE"));
            w.cmdNext->click();
            w.txtManualMapScale->setText("5000");
            w.cmdNext->click();
            // Switches to the manual frame before the sizes are typed, because the size boxes are
            // disabled until this option is chosen.
            w.optGridSize[1]->setChecked(true);
            w.txtManualGridWidth->setText("4");
            w.txtManualGridHeight->setText("2");
            w.cmdNext->click();
            w.optChooseStationValues[stations]->setChecked(true);
            if (stations == 2) {
                w.txtStationInterval->setText("1000");
                // Queued just before the click that opens the catalog dialog. The table then
                // exists before Finish, which stays closed for option 2 without it.
                ui.answerCatalog(host::ui::CatalogChoice{fw::folderObject(folder.path()), "stations"});
                w.cmdCreateTable->click();
            }
            w.cmdNext->click();
            return 1;
        });
    }
};

TEST_F(StripCommandTest, CancelGeneratesNothing) {
    auto strips = stripLayer("Strips");
    measuredRoute(Straight(0, 500, 2500));
    ui.answerModal([](QWidget* form) {
        // Uses the form's own close button, so that the command sees an ordinary cancel. The
        // returned 0 stands for a form that was not finished.
        static_cast<frmSMapSettings*>(form)->cmdClose->click();
        return 0;
    });
    clsStripMapButton button;
    button.onCreate(app);
    button.onClick();
    // The strip layer has no rows, so the command made no pages from the unfinished form.
    EXPECT_TRUE(column(strips, "SMAP_NUM").empty());
    EXPECT_EQ(graphicsNames().size(), 4u); // the marks stay after Cancel
}

TEST_F(StripCommandTest, TheCloseBoxAfterAFailedFinishCancels) {
    // The real modal wait, and the window closed by its close box as the window system does.
    measuredRoute(Straight(0, 500, 2500));
    fw::QtUiService qt;
    // Unlike the scripted answers elsewhere, this runs the form through the real modal loop, and
    // the function acts on the open window.
    RealModalUi real(qt, [&](QWidget* form) {
        auto& w = *static_cast<frmSMapSettings*>(form);
        w.optLayerSource[1]->setChecked(true);
        w.cmdSetNewGridLayer_Click();
        w.m_NewLayerType = 2; // a place nothing can be made in
        w.txtManualMapScale->setText("5000");
        w.m_CurrentStep = 4;
        w.cmdNext->click();
        // The settings are already built when the creation of the layer fails. Their presence is
        // therefore no sign of a finished wizard, and the command must treat the close that
        // follows as a cancel.
        ASSERT_TRUE(w.StripMapSettings) << "the failed Finish left its settings";
        // Closes through the window handle, the way a click on the title bar's close box arrives,
        // and not through the wizard's own button.
        w.windowHandle()->close();
    });
    real.answerCatalog(host::ui::CatalogChoice{fw::folderObject(folder.path()), "strips"});
    clsStripMapButton button;
    button.onCreate(app);
    button.onClick();
    // One message came from the failed Finish and none followed it, so the command did not go on
    // to generate pages.
    EXPECT_EQ(real.messages(), std::vector<std::string>{
                                   "Error: 4 - Could not create the new output feature class."});
    EXPECT_TRUE(real.unanswered().empty());
}

TEST_F(StripCommandTest, FinishWalksTheRouteIntoPages) {
    auto strips = stripLayer("Strips");
    measuredRoute(Straight(0, 500, 2500));
    answerWizard(0);
    clsStripMapButton button;
    button.onCreate(app);
    button.onClick();
    // 4 inches at 1:5,000 are 508 m along a route of 2,500 m.
    auto numbers = column(strips, "SMAP_NUM");
    // 2500 / 508 is about 4.9, so four full pages and a fifth that runs past the route's end.
    ASSERT_EQ(numbers.size(), 5u);
    auto names = column(strips, "SMAP_NAME");
    // The answers leave the series name untouched, so the page carries the wizard's default name
    // with the number padded to four digits.
    EXPECT_EQ(names.front().toText(), "Strip Map Name 0001");
    for (const auto& angle : column(strips, "SMAP_ANGLE"))
        EXPECT_NEAR(angle.toDouble(), 0, 1e-9);
    for (const auto& scale : column(strips, "SMAP_SCALE"))
        EXPECT_EQ(scale.toDouble(), 5000);
    // Finish takes its marks away before the pages are made, in contrast to Cancel, which leaves
    // them.
    EXPECT_TRUE(graphicsNames().empty());
}

TEST_F(StripCommandTest, AStationTableMadeByTheWizardGivesOnePagePerRow) {
    auto strips = stripLayer("Strips");
    measuredRoute(Straight(0, 500, 2500));
    answerWizard(2);
    clsStripMapButton button;
    button.onCreate(app);
    button.onClick();
    auto numbers = column(strips, "SMAP_NUM");
    // An interval of 1000 on 2500 gives the rows 0 to 1000, 1000 to 2000 and 2000 to 2500. The
    // pages follow these rows, not the 508 m that fit on a page, so there are three and not five.
    ASSERT_EQ(numbers.size(), 3u);
    // Page numbers follow the order of the table's rows and start at 1.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i].toDouble(), double(i + 1));
    auto from = column(strips, "FROM_STAT"), to = column(strips, "TO_STAT");
    EXPECT_EQ(from[0].toDouble(), 0);
    EXPECT_EQ(to[2].toDouble(), 2500);
    // Checks that each page got an answer. Which one it is stays open here, since a row of 1000 m
    // is longer than the page it is drawn on.
    for (const auto& in : column(strips, "IN_GRID"))
        EXPECT_FALSE(in.toText().empty());
}

} // namespace
} // namespace kolt::testing
