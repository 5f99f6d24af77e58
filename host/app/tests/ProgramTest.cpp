// The sample and the program as a user meets them: the sample document is made from code,
// then plotvane opens it offscreen, draws it, writes a screenshot and exits cleanly.
#include "host/app/sample/SampleBuilder.h"

#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace sample = plotvane::sample;
using host::ComPtr;

namespace {

ComPtr<IHostLayer> layerNamed(const ComPtr<IHostDataFrame>& frame, const std::string& name) {
    for (int i = 0; i < frame->layerCount(); ++i)
        if (frame->layer(i)->name() == name)
            return frame->layer(i);
    return nullptr;
}

int countNear(const QImage& image, QColor colour, int tolerance = 12) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Sample, HoldsATownAndAGridInAProjectedSystemWithTheTaggedTexts) {
    host::testing::TemporaryFolder folder;
    std::string path = sample::buildSample(folder.path());

    auto doc = host::carto::HostDocument::create();
    doc.as<IHostDocumentFile>()->open(path);
    auto maps = doc->maps();
    ASSERT_EQ(maps->count(), 1);
    auto frame = maps->item(0);
    EXPECT_EQ(frame->name(), sample::DetailFrameName);
    auto reference = frame->spatialReference().as<IHostProjectedSystem>();
    EXPECT_TRUE(reference);

    struct Expected {
        const char* layer;
        int shapeType;
        int minFeatures;
    } layers[] = {{sample::StreetsLayer, 3, 20},
                  {sample::ParcelsLayer, 4, 1000},
                  {sample::GridLayer, 4, sample::TileColumns * sample::TileRows}};
    for (auto& e : layers) {
        auto layer = layerNamed(frame, e.layer);
        ASSERT_TRUE(layer) << e.layer;
        auto cls = layer.as<IFeatureLayer>()->featureClass();
        EXPECT_EQ(cls->shapeType(), e.shapeType) << e.layer;
        EXPECT_GE(cls.as<IHostTable>()->rowCount(nullptr), e.minFeatures) << e.layer;
    }
    auto grid = layerNamed(frame, sample::GridLayer).as<IFeatureLayer>()->featureClass();
    EXPECT_GE(grid.as<IHostRowClass>()->findField("PageName"), 0);
    EXPECT_EQ(grid.as<IHostTable>()->rowCount(nullptr), sample::TileColumns * sample::TileRows);

    std::vector<std::string> names;
    for (auto& e : doc->pageLayout().as<IHostGraphicsContainer>()->elements())
        names.push_back(e.as<IHostElementProperties>()->name());
    for (const char* tag : {"RAZIDOZURE - TITLE", "RAZIDOZURE - DATE", "RAZIDOZURE - PAGENUMBER",
                            sample::DetailFrameName})
        EXPECT_NE(std::find(names.begin(), names.end(), tag), names.end()) << tag;
}

TEST(Program, OpensTheSampleOffscreenDrawsItAndExitsCleanly) {
    host::testing::TemporaryFolder folder;
    std::string path = sample::buildSample(folder.path());
    std::string shot = folder.file("shot.png"), errors = folder.file("stderr.txt");
    std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + PV_PLOTVANE + "' '" + path +
                          "' --screenshot '" + shot + "' 2>'" + errors + "'";
    int status = std::system(command.c_str());
    std::string stderrText = readAll(errors);
    ASSERT_EQ(status, 0) << stderrText;
    // Nothing was reported to the user: the headless boxes go to standard error.
    EXPECT_EQ(stderrText.find("Plotvane: "), std::string::npos) << stderrText;

    QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 800);
    // The layout view shows the detail frame with parcels, streets and the grid's tiles.
    EXPECT_GT(countNear(image, QColor(246, 236, 210)), 2000);  // parcel fill
    EXPECT_GT(countNear(image, QColor(90, 90, 100), 20), 500); // streets
    EXPECT_GT(countNear(image, QColor(200, 40, 40), 30), 200); // tile outlines
}

TEST(Program, ADamagedDocumentIsReportedAndTheProgramStillEndsCleanly) {
    host::testing::TemporaryFolder folder;
    std::string bad = folder.file("bad.kvd"), errors = folder.file("stderr.txt");
    std::ofstream(bad) << "not a map document";
    std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + PV_PLOTVANE + "' '" + bad +
                          "' --exit-after-load 2>'" + errors + "'";
    int status = std::system(command.c_str());
    std::string stderrText = readAll(errors);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << stderrText;
    EXPECT_NE(stderrText.find("Plotvane: Open " + bad), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("ERROR: AddressSanitizer"), std::string::npos) << stderrText;
}
