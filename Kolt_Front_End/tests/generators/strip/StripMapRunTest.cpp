// Strip map runs on a projected test map with metre pages (ratio 1): the destination checks,
// the walk along a route, the stationing mode, and cancelling.
#include "Kolt_Front_End/tests/GeneratorFixture.h"

#include "Kolt_Front_End/extension/frmProgress.h"
#include "Kolt_Front_End/generators/strip/clsCreateStripMap.h"
#include "host/com/Bstr.h"
#include "host/com/Variant.h"
#include "host/geometry/codes.h"

#include <QLabel>

#include <array>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

namespace kolt::testing {
namespace {

using host::ComPtr;
using host::com::Variant;
namespace hg = host::geometry;
using host::testing::FieldSpec;

// Pages 0.1 m x 0.04 m at 1:1000 on a metre layout: 100 m along the route, 40 m across.
class StripRunTest : public GeneratorTest {
protected:
    // With metres as the page unit, the page sizes given in Settings need no unit conversion: 0.1
    // on paper times a scale of 1000 is 100 map units along the route.
    StripRunTest() { builder.document()->pageLayout()->page()->setUnits(hg::unitMeters); }

    // Each entry is a name, a type code and, for text, a length. IN_GRID has to stay last, because
    // the test of a class without that field drops it with pop_back.
    static std::vector<FieldSpec> stripFields() {
        return {{"SMAP_NAME", 4, 50}, {"SMAP_NUM", 1}, {"SMAP_ANGLE", 3}, {"SMAP_SCALE", 3},
                {"FROM_STAT", 3},     {"TO_STAT", 3},  {"IN_GRID", 4, 1}};
    }
    ComPtr<IFeatureLayer> stripLayer(const std::string& name) {
        return builder.addLayer(frame, "strips", name, host::geodatabase::GeometryTypePolygon,
                                stripFields(), {});
    }
    ComPtr<IFeatureLayer> shapefileStripLayer(const std::string& name) {
        return builder.addShapefileLayer(frame, "shapes", name,
                                         host::geodatabase::GeometryTypePolygon, stripFields(), {});
    }
    // Each point is x, y and measure. A NaN as the third number makes a vertex without a measure,
    // which the tests of unmeasured routes rely on.
    static ComPtr<IHostPolyline> Route(const std::vector<std::array<double, 3>>& pts) {
        auto line = hg::newPolyline();
        line.as<IHostMeasureAware>()->setMeasureAware(true);
        for (auto [x, y, m] : pts)
            line.as<IHostPointCollection>()->addPoint(hg::newPoint(x, y, m));
        return line;
    }
    // Gives a run that is valid as it stands; a test changes single settings afterwards and before
    // Run. Only four field names are handed over: FROM_STAT, TO_STAT and IN_GRID of the strip
    // layer are filled without a setting that names them.
    ComPtr<clsCreateStripMap> Settings(const ComPtr<IFeatureLayer>& layer,
                                       const ComPtr<IHostPolyline>& route) {
        auto s = host::com::makeObject<clsCreateStripMap>();
        EXPECT_EQ(s->putref_DestinationFeatureLayer(layer.get()), S_OK);
        EXPECT_EQ(s->putref_StripMapRoute(route.get()), S_OK);
        // 0.1 by 0.04 at 1:1000 gives a page of 100 by 40 map units, so a straight route needs one
        // page for each started 100 m, provided it is at least one page long.
        s->put_FrameWidthInPageUnits(0.1);
        s->put_FrameHeightInPageUnits(0.04);
        s->put_MapScale(1000);
        putTexts(*s, {{&clsCreateStripMap::put_StripMapName, "Strip"},
                      {&clsCreateStripMap::put_FieldNameStripMapName, "SMAP_NAME"},
                      {&clsCreateStripMap::put_FieldNameNumberInSeries, "SMAP_NUM"},
                      {&clsCreateStripMap::put_FieldNameMapAngle, "SMAP_ANGLE"},
                      {&clsCreateStripMap::put_FieldNameScale, "SMAP_SCALE"}});
        return s;
    }
    void Run(const ComPtr<clsCreateStripMap>& s) {
        runToEnd(s, &clsCreateStripMap::GenerateStripMap);
    }
    // Null and empty both turn into -1. The tests expect no negative number, so a value that was
    // not written cannot pass for a station, an angle or a page number. A test that must tell null
    // from empty has to look at the variants themselves.
    static std::vector<double> Numbers(const std::vector<Variant>& values) {
        std::vector<double> r;
        for (const auto& v : values)
            r.push_back(v.vt() == VT_NULL || v.vt() == VT_EMPTY ? -1 : v.toDouble());
        return r;
    }
    static std::vector<std::string> Texts(const std::vector<Variant>& values) {
        std::vector<std::string> r;
        for (const auto& v : values)
            r.push_back(v.toText());
        return r;
    }
};

// 250 m at 100 m a page is 2.5 pages. The vertices lie 50 m apart, so one falls exactly on each
// page boundary and the expected stations are whole hundreds.
TEST_F(StripRunTest, StraightRouteOfTwoAndAHalfPagesGivesThreePages) {
    auto layer = stripLayer("Strips");
    auto s = Settings(
        layer,
        Route(
            {{0, 0, 0}, {50, 0, 50}, {100, 0, 100}, {150, 0, 150}, {200, 0, 200}, {250, 0, 250}}));
    Run(s);
    // The streamed text is evaluated only when the expectation fails, and then the list holds at
    // least one call, so indexing element 0 is in range.
    EXPECT_TRUE(ui.calls().empty()) << ui.calls()[0].text;
    EXPECT_EQ(s->FrameWidthInMapUnits(), 100);
    EXPECT_NEAR(s->FrameHeightInMapUnits(), 40, 1e-9);
    EXPECT_EQ(Texts(column(layer, "SMAP_NAME")),
              (std::vector<std::string>{"Strip 0001", "Strip 0002", "Strip 0003"}));
    EXPECT_EQ(Numbers(column(layer, "SMAP_NUM")), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Numbers(column(layer, "SMAP_ANGLE")), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Numbers(column(layer, "SMAP_SCALE")), (std::vector<double>{1000, 1000, 1000}));
    // Stations are the measures of the vertices nearest where the route crosses each page;
    // the last page holds the route's end.
    EXPECT_EQ(Numbers(column(layer, "FROM_STAT")), (std::vector<double>{0, 100, 200}));
    EXPECT_EQ(Numbers(column(layer, "TO_STAT")), (std::vector<double>{100, 200, 250}));
    // The last page is a full page, not cut at the end of the route: it spans x 200 to 300
    // although the route stops at 250.
    auto third = layer->featureClass()->feature(3)->extent();
    EXPECT_NEAR(third->xMin(), 200, 1e-9);
    EXPECT_NEAR(third->xMax(), 300, 1e-9);
}

// The measures are ten times the distance, so a station taken from the distance would show up as
// 200 instead of 2000. Turned round, the first page covers x 300 to 200 with measures 3000 to
// 2000, and FROM_STAT holds the lower one, 2000. The last page covers x 100 to 0 and starts at 0.
TEST_F(StripRunTest, FlippedRouteRunsWestWithItsStationsReversed) {
    auto layer = stripLayer("Strips");
    auto route = Route({{0, 0, 0}, {100, 0, 1000}, {200, 0, 2000}, {300, 0, 3000}});
    auto s = Settings(layer, route);
    s->put_FlipPolyline(VARIANT_TRUE);
    Run(s);
    // Comparing vectors of doubles is exact to the last bit. Any change to the angle arithmetic
    // that moves the last digits fails here, even if the result is still 180 degrees for practical
    // purposes.
    EXPECT_EQ(Numbers(column(layer, "SMAP_ANGLE")),
              (std::vector<double>{179.99999999999983, 179.99999999999983, 179.99999999999983}));
    EXPECT_EQ(route->fromPoint()->x(), 300); // the caller's route itself turned
    auto from = Numbers(column(layer, "FROM_STAT"));
    ASSERT_EQ(from.size(), 3u);
    EXPECT_EQ(from[0], 2000);
    EXPECT_EQ(from[2], 0);
}

// A station without a measure must arrive as a real null, not as NaN, zero or an empty variant.
// The route still gives its three pages, since measures play no part in placing them here.
TEST_F(StripRunTest, ARouteWithoutMeasuresGetsNullStationsInEveryStore) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (bool shapefile : {false, true}) {
        auto layer = shapefile ? shapefileStripLayer("strips") : stripLayer("Strips");
        Run(Settings(layer, Route({{0, 0, nan}, {100, 0, nan}, {250, 0, nan}})));
        EXPECT_TRUE(ui.calls().empty()) << ui.calls()[0].text;
        for (const char* field : {"FROM_STAT", "TO_STAT"}) {
            auto values = column(layer, field);
            EXPECT_EQ(values.size(), 3u);
            // The variant type is checked directly, because Numbers would map null and empty to
            // the same -1.
            for (const auto& v : values)
                EXPECT_EQ(v.vt(), VT_NULL)
                    << (shapefile ? "shapefile " : "GeoPackage ") << field << ": " << v.toText();
        }
    }
}

// Both runs use the same settings object, and the form must still be reachable through it after
// each run has ended.
TEST_F(StripRunTest, TheProgressFrameKeepsTheFormOfTheLastRun) {
    auto layer = stripLayer("Strips");
    auto s = Settings(layer, Route({{0, 0, 0}, {250, 0, 250}}));
    for (int run = 0; run < 2; ++run) {
        Run(s);
        // The cast gives null if the frame holds no form or one of another type; the assertion
        // then leaves the test before the pointer is used.
        auto* form = dynamic_cast<frmProgress*>(s->ProgressFrame()->form());
        ASSERT_TRUE(form) << "run " << run + 1;
        EXPECT_EQ(form->lblInformation->text().toStdString(), "Creating strip map...");
        EXPECT_FLOAT_EQ(form->ProgressBar1.Value(), 101);
    }
    // RemoveCurrentGrids is not set, so the second run adds its three pages to the first three.
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 6);
}

// Each case spoils one or two settings of an otherwise valid run and expects exactly one message.
// The layer starts empty and must stay so, and its workspace must not be left in an edit session.
// The scale of 0 makes both page sizes 0, as 0.1 times 0 is 0.
TEST_F(StripRunTest, DestinationAndFieldChecksChangeNothing) {
    auto layer = stripLayer("Strips");
    struct Case {
        std::function<void(clsCreateStripMap&)> setup;
        std::string message;
    } cases[] = {
        {[](clsCreateStripMap& s) {
             // The message lists the given names in the order name, number, angle, scale,
             // including those that were found, so NOPE stands second.
             host::com::Bstr none("NOPE");
             s.put_FieldNameNumberInSeries(none.get());
         },
         "Error in GenerateStripMap - 6 - Could not find all the given field names in Strips.\r\n"
         " - SMAP_NAME, NOPE, SMAP_ANGLE, SMAP_SCALE"},
        {[](clsCreateStripMap& s) {
             // SMAP_NUM exists, so the check for missing names passes and the check of types is
             // the one that reports: a numeric field cannot hold the map name.
             host::com::Bstr number("SMAP_NUM");
             s.put_FieldNameStripMapName(number.get());
         },
         "Error in GenerateStripMap - 7 - Given field names are not of the correct type.\r\n"
         "Strip Map Name field must be a Text field, all others must be numeric fields."},
        {[](clsCreateStripMap& s) {
             host::com::Bstr none("");
             host::com::Bstr number("NOPE");
             s.put_FieldNameScale(none.get());
             s.put_FieldNameMapAngle(number.get());
         },
         "Error in GenerateStripMap - 6 - Could not find all the given field names in Strips.\r\n"
         " - SMAP_NAME, SMAP_NUM, NOPE, "},
        {[](clsCreateStripMap& s) { s.put_MapScale(0); },
         "Error in GenerateStripMap - 14 - The page size in map units must be a positive number "
         "(width 0, height 0)"},
    };
    for (const Case& c : cases) {
        // The recorder keeps messages from case to case. Without clearing, the comparison with a
        // one-element list would fail from the second case on.
        ui.clear();
        auto s = Settings(layer, Route({{0, 0, 0}, {250, 0, 250}}));
        s->put_RemoveCurrentGrids(VARIANT_TRUE);
        // Applied after the valid settings, so that the case's values replace them.
        c.setup(*s);
        Run(s);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 0);
        auto edit = layer->featureClass().as<IHostDataset>()->workspace().as<IHostWorkspaceEdit>();
        EXPECT_FALSE(edit->isBeingEdited());
    }
    // A layer the focus map does not hold by that name.
    ui.clear();
    auto other = stripLayer("Other");
    auto s = Settings(other, Route({{0, 0, 0}, {250, 0, 250}}));
    // The settings still hold the layer after it has left the frame, so the run has a destination
    // but finds no match for its name in the map.
    frame->deleteLayer(other.as<IHostLayer>());
    Run(s);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"No match in the Map for layer 'Other'."});
}

// A 50 m route ends inside the first 100 m page and never crosses its edge. The last 50 m of a 250
// m route do get a page, so the length left over matters only when no page came before.
TEST_F(StripRunTest, RouteShorterThanAPageShowsTheBoxAndWritesNothing) {
    auto layer = stripLayer("Strips");
    Run(Settings(layer, Route({{0, 0, 0}, {50, 0, 50}})));
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"error - no geoms intersected"});
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 0);
}

// The long run removes the two earlier pages before it writes its own. Answering No therefore has
// to bring back deleted records as well as drop new ones, and the file comparison proves both.
TEST_F(StripRunTest, NoAfterCancelRestoresTheShapefileByteForByte) {
    auto layer = shapefileStripLayer("strips");
    // An earlier strip of two pages, then a long run that deletes it first.
    Run(Settings(layer, Route({{0, 0, 0}, {150, 0, 150}})));
    ASSERT_EQ(layer->featureClass()->featureCount(nullptr), 2);
    std::map<std::string, std::string> before;
    // Reads the shapefile's geometry, index and attribute files in full. Binary mode keeps
    // line-end translation from altering the bytes. The first call has to come between the two
    // runs.
    auto bytes = [&] {
        std::map<std::string, std::string> files;
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            std::ifstream in(folder.file("shapes/strips") + ext, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            files[ext] = s.str();
        }
        return files;
    };
    before = bytes();
    auto s = Settings(layer, Route({{0, 0, 0}, {4500, 0, 4500}}));
    s->put_RemoveCurrentGrids(VARIANT_TRUE);
    int pumps = 0;
    // The click has to come from inside the run, and the event callback is the place where the
    // test gets control while pages are being made.
    ui.onProcessEvents([&] {
        if (pumps++ == 0)
            static_cast<frmProgress*>(s->ProgressFrame()->form())->cmdCancel_Click();
    });
    // The answer is set before the run, because the question is asked while the run is in
    // progress.
    ui.answer(host::ui::Answer::No);
    Run(s);
    EXPECT_EQ(pumps, 1); // noticed after page 20
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "Operation cancelled.  Save the edits made thus far?\r\n\r\n"
                                "(Click Cancel to continue processing)");
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 2);
    EXPECT_EQ(bytes(), before);
}

// The click comes in the second event callback. Events are handled every 20 pages, so the run
// stops after 40 of the 45 pages that 4500 m would need, and Yes keeps those 40.
TEST_F(StripRunTest, YesAfterCancelKeepsThePagesWritten) {
    auto layer = stripLayer("Strips");
    auto s = Settings(layer, Route({{0, 0, 0}, {4500, 0, 4500}}));
    int pumps = 0;
    ui.onProcessEvents([&] {
        if (pumps++ == 1)
            static_cast<frmProgress*>(s->ProgressFrame()->form())->cmdCancel_Click();
    });
    ui.answer(host::ui::Answer::Yes);
    Run(s);
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 40);
}

// ---- the stationing mode -------------------------------------------------------------

class StationRunTest : public StripRunTest {
protected:
    // A station table "Stations" of the document, with FROM_STAT and TO_STAT rows: in a
    // GeoPackage, or a dBASE file in the test's folder.
    void stations(const std::vector<std::pair<Variant, Variant>>& rows, bool dBase = false) {
        namespace gdb = host::geodatabase;
        // The dBASE variant opens the test's folder itself as a workspace, while the other creates
        // a new store named "stations" inside it. The table is called "Stations" in both, so the
        // settings need not know which one is used.
        auto ws = (dBase ? gdb::createFolderWorkspaceFactory()->openFromFile(folder.path(), 0)
                         : gdb::createPersonalGeodatabaseFactory()->createWorkspace(folder.path(),
                                                                                    "stations"))
                      .as<IHostFeatureWorkspace>();
        auto fields = gdb::createFields();
        auto edit = fields.as<IHostFieldsEdit>();
        edit->addField(gdb::createField("OID", gdb::FieldTypeOID).get());
        edit->addField(gdb::createField("FROM_STAT", gdb::FieldTypeDouble).get());
        edit->addField(gdb::createField("TO_STAT", gdb::FieldTypeDouble).get());
        table = ws->createTable("Stations", fields.get(), nullptr, nullptr, "");
        auto cursor = table->insert(true);
        // One buffer serves all rows. Both columns are set on every pass, so no value carries over
        // from the row before.
        auto buffer = table->createRowBuffer();
        for (const auto& [from, to] : rows) {
            buffer->setValue(table->findField("FROM_STAT"), from);
            buffer->setValue(table->findField("TO_STAT"), to);
            cursor->insertRow(buffer.get());
        }
        cursor->flush();
        auto mapTable = host::carto::HostMapTable::create();
        mapTable->setTable(table);
        mapTable->setName("Stations");
        // The run looks the table up by name among those of the map, so creating it on disk is not
        // enough; it has to be added to the frame.
        frame.as<IHostDataFrameTables>()->addStandaloneTable(mapTable);
    }
    ComPtr<clsCreateStripMap> StationSettings(const ComPtr<IFeatureLayer>& layer,
                                              ComPtr<IHostPolyline> route = nullptr) {
        // The default route goes 100 m east and then 100 m north, with measures equal to the
        // distance walked. Its corner makes the straight line between two stations shorter than
        // the way along the route.
        if (!route)
            route = Route({{0, 0, 0}, {100, 0, 100}, {100, 100, 200}});
        auto s = Settings(layer, route);
        s->put_LoadStationsFromTable(VARIANT_TRUE);
        // These names refer to the table's columns, which are read. The strip layer has fields
        // with the same two names, which are written.
        for (auto [put, value] : {std::pair{&clsCreateStripMap::put_StationValuesTable, "Stations"},
                                  {&clsCreateStripMap::put_StationValuesFROMColumn, "FROM_STAT"},
                                  {&clsCreateStripMap::put_StationValuesTOColumn, "TO_STAT"}}) {
            host::com::Bstr text(value);
            (s.get()->*put)(text.get());
        }
        return s;
    }
    ComPtr<IHostTable> table;
};

// Stations 0 and 200 lie at (0, 0) and (100, 100), about 141 m apart, so that page of 100 m gets N
// but is still written. In the third row 400 becomes 200, the largest measure, and the remaining
// 50 m fit.
TEST_F(StationRunTest, OnePagePerRowWithItsStationsAndWhetherItFits) {
    // Within the page; leaving it (the chord is longer than a page); interpolated to the
    // route's end beyond its largest measure.
    stations({{Variant(0.0), Variant(50.0)},
              {Variant(0.0), Variant(200.0)},
              {Variant(150.0000004), Variant(400.0)}});
    auto layer = stripLayer("Strips");
    Run(StationSettings(layer));
    EXPECT_TRUE(ui.calls().empty()) << ui.calls()[0].text;
    EXPECT_EQ(Texts(column(layer, "SMAP_NAME")),
              (std::vector<std::string>{"Strip 0001", "Strip 0002", "Strip 0003"}));
    // The start station must be stored unrounded: the comparison is exact, so the 0.0000004 has to
    // survive.
    EXPECT_EQ(Numbers(column(layer, "FROM_STAT")), (std::vector<double>{0, 0, 150.0000004}));
    EXPECT_EQ(Numbers(column(layer, "TO_STAT")), (std::vector<double>{50, 200, 200}));
    EXPECT_EQ(Texts(column(layer, "IN_GRID")), (std::vector<std::string>{"Y", "N", "Y"}));
    EXPECT_EQ(Numbers(column(layer, "SMAP_ANGLE"))[0], 0);
}

TEST_F(StationRunTest, AMissingNameOrTableStopsTheModeWithItsMessage) {
    stations({{Variant(0.0), Variant(50.0)}});
    auto layer = stripLayer("Strips");
    auto s = StationSettings(layer);
    // Only the case differs from the table's real name, "Stations". The lookup is case-sensitive,
    // and the message quotes the name as given.
    host::com::Bstr other("stations");
    s->put_StationValuesTable(other.get());
    Run(s);
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{
                  "Error in GenerateStripMapHelper2_GenerateFromStationing - 2 - The stationing "
                  "table was not found in the map:\r\nStation Table: stations"});
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 0);
}

// The message shown once for each row whose page could not be made.
const char* const kPageFailed =
    "Error in GenerateIndexPolygonFeature2_GenerateFromStationing - 2 - Object not set";
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Walking the same kind of route gives pages with null stations, but here the measures are what
// locates a page, so there is nothing to build. Two messages for two rows show that a failed row
// does not stop the loop.
TEST_F(StationRunTest, RowsOnARouteWithoutMeasuresInsertNothing) {
    stations({{Variant(0.0), Variant(100.0)}, {Variant(100.0), Variant(200.0)}});
    auto layer = stripLayer("Strips");
    Run(StationSettings(layer, Route({{0, 0, kNaN}, {100, 0, kNaN}, {100, 100, kNaN}})));
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{kPageFailed, kPageFailed}));
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 0);
}

// The page number follows the row's position and not the count of pages written, so the third row
// keeps 3 and number 2 is skipped.
TEST_F(StationRunTest, AFailedRowBetweenGoodOnesLeavesItsNumberUnused) {
    // A dBASE table keeps a from-station that is not a number; no copy of the page before
    // stands in for that row.
    stations({{Variant(0.0), Variant(50.0)},
              {Variant(kNaN), Variant(80.0)},
              {Variant(100.0), Variant(150.0)}},
             true);
    auto layer = stripLayer("Strips");
    Run(StationSettings(layer));
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kPageFailed});
    EXPECT_EQ(Numbers(column(layer, "SMAP_NUM")), (std::vector<double>{1, 3}));
    EXPECT_EQ(Numbers(column(layer, "FROM_STAT")), (std::vector<double>{0, 100}));
}

TEST_F(StationRunTest, AClassWithoutInGridStillGetsItsPages) {
    stations({{Variant(0.0), Variant(50.0)}});
    auto fields = stripFields();
    // Relies on IN_GRID being the last entry of stripFields.
    fields.pop_back(); // IN_GRID
    auto layer = builder.addLayer(frame, "strips", "Strips", host::geodatabase::GeometryTypePolygon,
                                  fields, {});
    Run(StationSettings(layer));
    // The lack of the field is reported, yet the page is kept with its stations filled in, unlike
    // a row whose page cannot be built.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{
                                 "Error in GenerateIndexPolygonFeature2_GenerateFromStationing"
                                 " - 6 - The field IN_GRID was not found"});
    EXPECT_EQ(Numbers(column(layer, "TO_STAT")), std::vector<double>{50});
}

// A null station is treated differently from a NaN one: it ends the whole run instead of one row.
// The page of the first row, valid in itself, is discarded with the edit session, so the layer
// stays empty.
TEST_F(StationRunTest, ANullRowEndsTheLoopAndTheRunsEditingIsDiscarded) {
    stations({{Variant(0.0), Variant(50.0)}, {Variant::null(), Variant(80.0)}});
    auto layer = stripLayer("Strips");
    Run(StationSettings(layer));
    ASSERT_EQ(ui.messages().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the error text open.
    EXPECT_EQ(
        ui.messages()[0].rfind("Error in GenerateStripMapHelper2_GenerateFromStationing - 7 - ", 0),
        0u);
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 0);
    EXPECT_FALSE(layer->featureClass()
                     .as<IHostDataset>()
                     ->workspace()
                     .as<IHostWorkspaceEdit>()
                     ->isBeingEdited());
}

} // namespace
} // namespace kolt::testing
