// Feature layers over GeoPackage and shapefile data, group layers, selections.
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Runtime.h"
#include "host/geodatabase/Geodatabase.h"

#include <gtest/gtest.h>

namespace {

using namespace host::carto;
using host::ComPtr;
using host::testing::DocumentBuilder;
using host::testing::TemporaryFolder;
namespace gdb = host::geodatabase;

// Checks how layers behave inside a data frame: their order, the view and spatial reference the
// frame takes from them, default labels and symbols, selections, and the data reached through
// them. Most tests share a fixture that builds a small document in a temporary folder, with a 3 x
// 3 grid of 100-unit tiles and a line layer above it. The selection and search tests turn a text
// clause into a query filter and compare what comes back. The spatial reference test builds its
// own document, because it sets the builder's reference before adding data.
ComPtr<IHostQueryFilter> where(const std::string& clause) {
    auto f = gdb::createQueryFilter();
    f->setWhereClause(clause);
    return f;
}

// Members are built in the order written, so the folder exists before the builder that uses its
// path, and it is destroyed last, after the layers. Tiles is added before Routes, which leaves
// Routes at index 0 and Tiles at index 1.
struct LayerFixture : ::testing::Test {
    TemporaryFolder folder;
    DocumentBuilder builder{folder.path()};
    ComPtr<IHostDataFrame> frame = builder.mainFrame("Detail");
    ComPtr<IFeatureLayer> tiles = builder.addTileGrid(frame, "data", "Tiles", 3, 3, 100);
    ComPtr<IFeatureLayer> routes = builder.addLines(frame, "data", "Routes", {{{0, 0}, {10, 10}}});
};

// Reads the enumerator until it returns a null layer. This uses it up, so each call needs a fresh
// one.
std::vector<std::string> names(const ComPtr<IHostLayerEnum>& e) {
    std::vector<std::string> out;
    while (auto l = e->next())
        out.push_back(l->name());
    return out;
}

TEST_F(LayerFixture, NewLayersGoOnTopAndEnumerationFiltersByInterface) {
    auto group = HostGroupLayer::create();
    group->setName("Group");
    auto inner = HostFeatureLayer::create();
    inner->setFeatureClass(tiles->featureClass());
    inner.as<IHostLayer>()->setName("Inner tiles");
    // The inner layer goes into the group and not into the frame, so the frame counts 3 layers,
    // not 4.
    group.as<IHostGroupLayer>()->add(inner.as<IHostLayer>());
    frame->addLayer(group);

    ASSERT_EQ(frame->layerCount(), 3);
    EXPECT_EQ(frame->layer(0)->name(), "Group");
    EXPECT_EQ(frame->layer(1)->name(), "Routes");
    EXPECT_EQ(frame->layer(2)->name(), "Tiles");
    EXPECT_FALSE(group.as<IFeatureLayer>());

    auto featureLayers = host::com::newUid(IFeatureLayer::iid);
    EXPECT_EQ(names(frame->layers(featureLayers, false)),
              (std::vector<std::string>{"Routes", "Tiles"}));
    // With recursion on, the group still fails the interface filter but is searched, and its child
    // comes out at the group's place, ahead of Routes.
    EXPECT_EQ(names(frame->layers(featureLayers, true)),
              (std::vector<std::string>{"Inner tiles", "Routes", "Tiles"}));
    // A null id means no filter, so the group is listed too, just before its child.
    EXPECT_EQ(names(frame->layers(nullptr, true)),
              (std::vector<std::string>{"Group", "Inner tiles", "Routes", "Tiles"}));

    auto full = frame.as<IHostActiveView>()->fullExtent();
    EXPECT_DOUBLE_EQ(full->xMin(), 0);
    // Three tiles of 100 make 300. The line from (0, 0) to (10, 10) lies inside the grid and
    // widens nothing.
    EXPECT_DOUBLE_EQ(full->xMax(), 300);
    EXPECT_DOUBLE_EQ(full->yMax(), 300);
    // The first data seen sets the view of a frame that had none.
    EXPECT_GT(frame.as<IHostActiveView>()->extent()->width(), 0);
}

TEST_F(LayerFixture, AFrameSizedAfterItsFirstLayerStillShowsAllOfIt) {
    // A new frame gets its layer first and its element's size afterwards.
    struct Case {
        double width, height; // inches
    } cases[] = {{4, 1}, {1, 4}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto overview = HostDataFrame::create();
        auto layer = HostFeatureLayer::create();
        layer->setFeatureClass(tiles->featureClass());
        overview->addLayer(layer.as<IHostLayer>());
        auto element = HostDataFrameElement::create(overview);
        // The layer is already in the frame when the size arrives, so the view must now suit the
        // new shape: 300 x 300 of data shows as 1200 x 300 in the 4 x 1 element and as 300 x 1200
        // in the 1 x 4 one.
        element->setGeometry(host::geometry::newEnvelope(1, 1, 1 + c.width, 1 + c.height));
        auto view = overview.as<IHostActiveView>();
        auto shown = view->extent();
        EXPECT_LE(shown->xMin(), 1e-9);
        EXPECT_LE(shown->yMin(), 1e-9);
        EXPECT_GE(shown->xMax(), 300 - 1e-9);
        EXPECT_GE(shown->yMax(), 300 - 1e-9);
        // The shorter side must equal the data's 300, so a view that contains the data with a
        // margin around it fails.
        EXPECT_NEAR(std::min(shown->width(), shown->height()), 300, 1e-9) << "fitted, not loose";

        // Once the view is set, a resize keeps its scale.
        view->setExtent(host::geometry::newEnvelope(0, 0, 100, 100));
        double scale = overview->mapScale();
        element->setGeometry(host::geometry::newEnvelope(1, 1, 3, 3));
        EXPECT_NEAR(overview->mapScale(), scale, 1e-9 * scale);
    }
}

TEST(FrameReference, ComesFromTheFirstLayerUntilSetAndGivesTheMapUnits) {
    TemporaryFolder folder;
    DocumentBuilder builder(folder.path());
    builder.setSpatialReference(host::geometry::spatialReferenceFromEpsg(2263)); // US feet
    auto frame = builder.mainFrame("Detail");
    EXPECT_FALSE(frame->spatialReference());
    builder.addTileGrid(frame, "data", "Tiles", 2, 2, 1000);
    ASSERT_TRUE(frame->spatialReference());
    EXPECT_EQ(frame->spatialReference()->epsgCode(), 2263);
    EXPECT_EQ(frame->mapUnits(), host::geometry::unitFeet);
    // 1:n from feet on the ground to the frame's size on paper.
    frame.as<IHostActiveView>()->setExtent(host::geometry::newEnvelope(0, 0, 7500, 10000));
    // Read back instead of assuming 7500, so the check also holds if the view was widened to the
    // frame's shape.
    auto width = frame.as<IHostActiveView>()->extent()->width();
    double frameInches = 7.5; // the document's first frame element
    // Ground metres over paper metres. A width of 7500 US survey feet gives 2286.00457 / 0.1905,
    // about 12000.024. The international foot of 0.3048 m would give 12000, and that gap of 0.024
    // is more than the tolerance of about 0.012.
    EXPECT_NEAR(frame->mapScale(), width * 0.304800609601219 / (frameInches * 0.0254),
                1e-6 * frame->mapScale());

    // A reference set directly replaces the one taken from the layer, and the map units follow it.
    frame->setSpatialReference(host::geometry::spatialReferenceFromEpsg(32633));
    EXPECT_EQ(frame->mapUnits(), host::geometry::unitMeters);
}

TEST_F(LayerFixture, LabelFieldDefaultsToTheFirstTextField) {
    auto display = tiles.as<IHostFeatureLayerDisplay>();
    EXPECT_EQ(display->labelField(), "PageName");
    display->setLabelField("PageNumber");
    EXPECT_EQ(display->labelField(), "PageNumber");
    // A cast to an interface the object lacks gives null, so these two checks show that polygons
    // start with a fill symbol and lines with a line symbol.
    EXPECT_TRUE(display->renderer().as<IHostSimpleRenderer>()->symbol().as<IHostFillSymbol>());
    EXPECT_TRUE(routes.as<IHostFeatureLayerDisplay>()
                    ->renderer()
                    .as<IHostSimpleRenderer>()
                    ->symbol()
                    .as<IHostLineSymbol>());
}

TEST_F(LayerFixture, SelectionMethodsAndJustOne) {
    auto selection = tiles.as<IHostFeatureSelection>();
    auto pageNames = [&] {
        std::vector<std::string> out;
        auto cls = tiles->featureClass();
        int field = cls->findField("PageName");
        for (auto id : selection->selectedIds())
            out.push_back(cls->feature(std::int32_t(id))->value(field).toText());
        return out;
    };
    // The steps build on each other, so their order matters. B2 is selected first yet listed last
    // after the add, so ids do not come back in the order of selection. Subtracting A1 and B2
    // leaves B1 and C1, numbers 2 and 3, and the "and" step keeps C1. The fifth clause matches the
    // whole grid, but justOne keeps A1 alone. A new selection that matches nothing empties the old
    // one.
    const struct {
        const char* clause;
        int method;
        bool justOne;
        std::vector<std::string> expected;
    } steps[] = {
        {"PageName = 'B2'", selectNew, true, {"B2"}},
        {"PageNumber <= 3", selectAdd, false, {"A1", "B1", "C1", "B2"}},
        {"PageName = 'A1' OR PageName = 'B2'", selectSubtract, false, {"B1", "C1"}},
        {"PageNumber >= 3", selectAnd, false, {"C1"}},
        {"PageNumber > 0", selectNew, true, {"A1"}},
        {"PageName = 'none'", selectNew, false, {}},
    };
    for (const auto& s : steps) {
        selection->selectFeatures(where(s.clause), s.method, s.justOne);
        EXPECT_EQ(pageNames(), s.expected) << s.clause;
    }
    EXPECT_THROW(selection->selectFeatures(where("PageNumber > 0"), 7, false), host::Error);
}

TEST_F(LayerFixture, LayersSharingAClassKeepTheirOwnSelections) {
    auto twin = HostFeatureLayer::create();
    twin->setFeatureClass(tiles->featureClass());
    frame->addLayer(twin.as<IHostLayer>());
    tiles.as<IHostFeatureSelection>()->selectFeatures(where("PageName = 'C3'"), selectNew, false);
    EXPECT_EQ(tiles.as<IHostFeatureSelection>()->selectedIds().size(), 1u);
    // Both layers read the same feature class, so a selection stored on the class would show up
    // here too.
    EXPECT_TRUE(twin.as<IHostFeatureSelection>()->selectedIds().empty());
    EXPECT_EQ(tiles.as<IHostFeatureSelection>()->selectionSet()->count(), 1);

    // The frame lists what its layers have selected; clearing the frame clears them.
    auto features = frame->selectedFeatures();
    auto f = features->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->value(f->fields()->findField("PageName")).toText(), "C3");
    // The twin has the same tile but did not select it, so C3 is listed once.
    EXPECT_FALSE(features->next());
    frame->clearSelection();
    EXPECT_TRUE(tiles.as<IHostFeatureSelection>()->selectedIds().empty());
}

TEST_F(LayerFixture, SearchAndDocumentTablesGoThroughTheLayersData) {
    auto cursor = tiles->search(where("PageName = 'A3'"), false);
    auto f = cursor->nextFeature();
    ASSERT_TRUE(f);
    // A3 is in the third row from the bottom, so it starts at 2 x 100.
    EXPECT_DOUBLE_EQ(f->shape()->envelope()->yMin(), 200);

    auto shapes = builder.addShapefileLayer(
        frame, "shapes", "grid", gdb::GeometryTypePolygon, {{"Name", gdb::FieldTypeString, 10}},
        {{DocumentBuilder::rectangle(0, 0, 1, 1), {host::com::Variant("one")}}});
    EXPECT_EQ(shapes.as<IHostLayer>()->name(), "grid");
    std::vector<std::string> datasets;
    auto tables = builder.document().as<IHostDocumentTables>()->tables();
    while (auto ds = tables->next())
        datasets.push_back(ds->name());
    // The tables follow the layers from top to bottom, and the shapefile layer, added last, comes
    // first.
    EXPECT_EQ(datasets, (std::vector<std::string>{"grid", "Routes", "Tiles"}));
}

} // namespace
