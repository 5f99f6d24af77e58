// Labels to annotation: a new visible group of map-unit texts for the features in view.
#include "host/carto/testing/DocumentBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace host::carto;
using host::testing::DocumentBuilder;
using host::testing::TemporaryFolder;
namespace geo = host::geometry;

TEST(AnnotationConverter, LabelsInTheExtentBecomeAGroupAssociatedWithTheLayer) {
    TemporaryFolder folder;
    DocumentBuilder builder(folder.path());
    auto frame = builder.mainFrame("Detail");
    auto tiles = builder.addTileGrid(frame, "data", "Tiles", 3, 3, 100);
    auto routes = builder.addLines(frame, "data", "Routes", {{{0, 50}, {100, 50}}});
    tiles.as<IHostFeatureLayerDisplay>()->setDisplayLabels(false); // converted all the same
    // The view covers the left column and a little of the middle one.
    frame.as<IHostActiveView>()->setExtent(geo::newEnvelope(10, 0, 110, 300));

    auto converter = HostAnnotationConverter::create();
    converter->setup(frame, annotationStorageDefaultGraphicsLayer, annotationScopeCurrentExtent,
                     true, HostCancelTracker::create(), nullptr);
    converter->addFeatureLayer(tiles, "Page A1", nullptr, nullptr, true, true, true, true, true,
                               "");
    converter->addFeatureLayer(routes, "Routes A1", nullptr, nullptr, true, true, true, true, true,
                               "");
    converter->convertLabels();

    auto graphics = frame->defaultGraphicsLayer();
    auto groups = graphics.as<IHostAnnotationGroups>();
    auto group = groups->findGroup("Page A1");
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->visible());
    EXPECT_TRUE(host::com::sameObject(group.as<IHostAnnotationGroup>()->associatedLayer().get(),
                                      tiles.get()));
    std::vector<std::string> texts;
    for (auto& e : group.as<IHostGraphicsContainer>()->elements()) {
        texts.push_back(e.as<IHostTextElement>()->text());
        // Map units: the label sits inside its tile.
        auto p = e->geometry().as<IHostPoint>();
        EXPECT_LT(p->x(), 300);
        EXPECT_LT(p->y(), 300);
    }
    std::sort(texts.begin(), texts.end());
    // Any frame extent is widened to the frame's proportions: all of columns A and B show.
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), "A1") != texts.end());
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), "B3") != texts.end());
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), "C1") == texts.end());

    auto lineGroup = groups->findGroup("Routes A1");
    ASSERT_TRUE(lineGroup);
    auto lineLabels = lineGroup.as<IHostGraphicsContainer>()->elements();
    ASSERT_EQ(lineLabels.size(), 1u);
    EXPECT_EQ(lineLabels[0].as<IHostTextElement>()->text(), "Line 1");
    EXPECT_NEAR(lineLabels[0]->geometry().as<IHostPoint>()->x(), 50, 1e-9);
}

} // namespace
