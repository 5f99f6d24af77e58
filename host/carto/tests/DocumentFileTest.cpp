// The .kvd document file: a document built by code comes back equal from a fresh open;
// damaged files and failing saves leave everything as it was.
#include "FakePersist.h"

#include "host/carto/testing/DocumentBuilder.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Wkb.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace host::carto;
using host::ComPtr;
using namespace cartotest;
using host::testing::DocumentBuilder;
using host::testing::TemporaryFolder;
namespace geo = host::geometry;
namespace fs = std::filesystem;

// Reads in binary so that comparisons are byte for byte. A path that cannot be opened gives an
// empty string and no error, so a comparison means something only when the file is known to exist.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at the
// end of the statement and the text is on disk before the caller opens the path.
void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The order matters: indexes 0 to 4 hold plain values, which the round-trip test compares by type
// and text, and 5 and 6 hold objects, which it checks by interface. Each call makes new objects,
// so callers that need just the count can call it again.
std::vector<Variant> extensionValues() {
    return {Variant("SERIESPROPERTYCOUNT-18"),
            Variant(true),
            Variant(std::int32_t(2)),
            Variant(1250.5),
            Variant::date(45291.5),
            Variant(geo::newRectangle(geo::newEnvelope(0, 0, 100, 100)).as<IUnknown>().get()),
            Variant(HostTextSymbol::create().as<IUnknown>().get())};
}

// Nine tiles and two lines in one GeoPackage, a detail frame and a text on the layout,
// and an extension with a stream.
class DocumentFileTest : public ::testing::Test {
protected:
    // Declared before the builder because the builder's initializer takes its path. Members are
    // destroyed in reverse order, so the builder goes before the folder does.
    TemporaryFolder folder;
    DocumentBuilder builder{folder.path()};
    ComPtr<IHostDataFrame> detail;
    ComPtr<IFeatureLayer> tiles, lines;
    // Tests keep this pointer to change the values or the save result between two saves of the
    // same document.
    ComPtr<FakePersist> extension = host::com::makeObject<FakePersist>();

    // The round-trip test checks these settings against literal numbers (label size 9, hatch 30
    // and 7, scale 5000, title size 18), so a change here needs the same change there.
    void SetUp() override {
        registerFakePersist();
        // The count is a static shared by the whole process, so it is set again for each test.
        loadCount() = -1;
        detail = builder.addFrame("Detail", {1, 1, 7, 7});
        // Three rows by three columns give the nine features the tests count. Tiles are added
        // before Routes and end up below them: a newly added layer takes index 0, so Routes is
        // layer 0 and Tiles is layer 1.
        tiles = builder.addTileGrid(detail, "mapbook", "Tiles", 3, 3, 100);
        lines = builder.addLines(detail, "mapbook", "Routes",
                                 {{{0, 0}, {300, 300}}, {{0, 300}, {150, 150}, {300, 0}}});

        auto display = tiles.as<IHostFeatureLayerDisplay>();
        display->setDisplayLabels(true);
        auto label = HostTextSymbol::create();
        label->setSize(9);
        label->setHorizontalAlignment(alignCenter);
        display->setLabelSymbol(label);
        auto renderer = HostSimpleRenderer::create();
        auto hatch = HostHatchFillSymbol::create();
        hatch->setAngle(30);
        hatch->setSeparation(7);
        renderer->setSymbol(hatch);
        display->setRenderer(renderer);
        lines.as<IHostLayer>()->setVisible(false);

        auto view = detail.as<IHostActiveView>();
        view->setExtent(geo::newEnvelope(0, 0, 300, 300));
        view->screenDisplay()->displayTransform()->setRotation(30);
        detail->setMapScale(5000);
        detail->setClipGeometry(DocumentBuilder::rectangle(100, 100, 200, 200));

        auto group = detail->defaultGraphicsLayer().as<IHostAnnotationGroups>()->addGroup("A1");
        // This link points from the frame's graphics to another object of the same document, so a
        // reopened document has to join it to its own Tiles layer.
        group.as<IHostAnnotationGroup>()->setAssociatedLayer(tiles.as<IHostLayer>());
        group->setVisible(false);
        auto annotation = HostTextElement::create();
        annotation.as<IHostTextElement>()->setText("A1");
        annotation->setGeometry(geo::newPoint(50, 50));
        group.as<IHostGraphicsContainer>()->addElement(annotation, 0);
        auto mask = HostPolygonElement::create();
        mask->setGeometry(DocumentBuilder::rectangle(0, 0, 10, 10));
        mask.as<IHostElementProperties>()->setName("RazIdoZure Clip Element");
        // The mask uses the same hatch object as the Tiles renderer, so one symbol is reached from
        // two places when the document is saved.
        mask.as<IHostFillShapeElement>()->setSymbol(hatch);
        detail.as<IHostGraphicsContainer>()->addElement(mask, 0);

        auto title = builder.addText("Sheet A1", 4, 7.5, "RAZIDOZURE - TITLE");
        auto titleProps = title.as<IHostElementProperties>();
        titleProps->setType("PageName");
        // A Boolean rather than a number or text, so the round-trip test can tell whether the
        // variant's type is kept as well as its value.
        titleProps->setCustomProperty(Variant(true));
        auto symbol = HostTextSymbol::create();
        symbol->setSize(18);
        symbol->setColor(HostRgbColor::create(10, 20, 200));
        symbol->setVerticalAlignment(alignBottom);
        title.as<IHostTextElement>()->setSymbol(symbol);
        builder.addRectangle({0.5, 0.5, 8, 10.5}, "Border");
        builder.layout()->page()->setPageToPrinterMapping(mappingTile);

        extension->values = extensionValues();
        file()->addPersistentExtension(extension);
    }
    // The last loaded object sits in a static and would outlive the test if it were not released
    // here. The factory is removed because the next SetUp registers it again.
    void TearDown() override {
        lastLoaded() = nullptr;
        host::com::unregisterFactory(CLSID_FakePersist);
    }
    ComPtr<IHostDocumentFile> file() const { return builder.document().as<IHostDocumentFile>(); }
    // Besides writing the file, this makes book.kvd the document's current path, so a later save
    // without a path writes to the same file.
    std::string savedPath() {
        std::string path = folder.file("book.kvd");
        file()->saveAs(path);
        return path;
    }
};

// Gives the first frame with that name, or null when there is none, so callers assert on the
// result before they rely on it.
ComPtr<IHostDataFrame> frameNamed(const ComPtr<IHostDocument>& doc, const std::string& name) {
    auto maps = doc->maps();
    for (int i = 0; i < maps->count(); ++i)
        if (maps->item(i)->name() == name)
            return maps->item(i);
    return nullptr;
}

// Looks through the container's own list and does not go down into group elements. An element
// nested in a group has to be reached through the group.
ComPtr<IHostElement> elementNamed(const ComPtr<IHostGraphicsContainer>& c,
                                  const std::string& name) {
    for (auto& e : c->elements())
        if (e.as<IHostElementProperties>()->name() == name)
            return e;
    return nullptr;
}

TEST_F(DocumentFileTest, ADocumentBuiltByCodeComesBackEqual) {
    std::string path = savedPath();

    auto reopened = HostDocument::create();
    // A second instance with the same class ID takes the extension's part in the new document. It
    // is added before the open because streams are loaded during the open.
    auto loader = host::com::makeObject<FakePersist>();
    reopened.as<IHostDocumentFile>()->addPersistentExtension(loader);
    reopened.as<IHostDocumentFile>()->open(path);

    // Frames and layers.
    ASSERT_EQ(reopened->maps()->count(), 2);
    auto frame = frameNamed(reopened, "Detail");
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->layerCount(), 2);
    EXPECT_EQ(frame->layer(0)->name(), "Routes");
    EXPECT_FALSE(frame->layer(0)->visible());
    auto layer = frame->layer(1).as<IFeatureLayer>();
    ASSERT_TRUE(layer && layer->featureClass());
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 9);
    EXPECT_EQ(frame->layer(0).as<IFeatureLayer>()->featureClass()->featureCount(nullptr), 2);
    auto display = layer.as<IHostFeatureLayerDisplay>();
    EXPECT_TRUE(display->displayLabels());
    EXPECT_EQ(display->labelField(), "PageName");
    EXPECT_DOUBLE_EQ(display->labelSymbol()->size(), 9);
    EXPECT_EQ(display->labelSymbol()->horizontalAlignment(), alignCenter);
    auto hatch = display->renderer().as<IHostSimpleRenderer>()->symbol().as<IHostLineFillSymbol>();
    ASSERT_TRUE(hatch);
    EXPECT_DOUBLE_EQ(hatch->angle(), 30);
    EXPECT_DOUBLE_EQ(hatch->separation(), 7);

    // The view: scale, centre, rotation, clip.
    EXPECT_NEAR(frame->mapScale(), 5000, 1e-6);
    auto extent = frame.as<IHostActiveView>()->extent();
    // The expected extent is read from the live frame instead of being written out as 0 to 300,
    // since SetUp sets the scale and rotation after the extent.
    auto before = detail.as<IHostActiveView>()->extent();
    EXPECT_NEAR(extent->xMin(), before->xMin(), 1e-9);
    EXPECT_NEAR(extent->yMax(), before->yMax(), 1e-9);
    EXPECT_DOUBLE_EQ(frame.as<IHostActiveView>()->screenDisplay()->displayTransform()->rotation(),
                     30);
    ASSERT_TRUE(frame->clipGeometry());
    EXPECT_EQ(geo::toWkt(frame->clipGeometry().get()), geo::toWkt(detail->clipGeometry().get()));

    // The frame's graphics and its annotation group.
    auto mask = elementNamed(frame.as<IHostGraphicsContainer>(), "RazIdoZure Clip Element");
    ASSERT_TRUE(mask && mask.as<IHostPolygonElement>());
    EXPECT_TRUE(mask.as<IHostFillShapeElement>()->symbol().as<IHostLineFillSymbol>());
    auto groups = frame->defaultGraphicsLayer().as<IHostCompositeLayer>();
    ASSERT_EQ(groups->count(), 1);
    auto group = groups->layer(0);
    EXPECT_EQ(group->name(), "A1");
    EXPECT_FALSE(group->visible());
    // Compares identity, not content: the group must refer to the very layer that the reopened
    // frame lists, and an equal copy would fail.
    EXPECT_TRUE(host::com::sameObject(group.as<IHostAnnotationGroup>()->associatedLayer().get(),
                                      layer.get()));
    ASSERT_EQ(group.as<IHostGraphicsContainer>()->elements().size(), 1u);

    // The layout: page, elements in order, names, types, custom properties, symbols.
    auto layout = reopened->pageLayout();
    EXPECT_EQ(layout->page()->pageToPrinterMapping(), mappingTile);
    auto container = layout.as<IHostGraphicsContainer>();
    auto original = builder.layout().as<IHostGraphicsContainer>();
    ASSERT_EQ(container->elements().size(), original->elements().size());
    // The lists have equal length by now, so one index is valid for both. Comparing by position
    // checks the order of the elements as well as their names and shapes.
    for (std::size_t i = 0; i < original->elements().size(); ++i) {
        auto a = original->elements()[i], b = container->elements()[i];
        EXPECT_EQ(a.as<IHostElementProperties>()->name(), b.as<IHostElementProperties>()->name());
        EXPECT_EQ(geo::toWkt(a->geometry().get()), geo::toWkt(b->geometry().get())) << i;
    }
    auto title = elementNamed(container, "RAZIDOZURE - TITLE");
    ASSERT_TRUE(title);
    auto props = title.as<IHostElementProperties>();
    EXPECT_EQ(props->type(), "PageName");
    // The type is checked apart from the value, because a value stored as another type could still
    // convert to true.
    EXPECT_EQ(props->customProperty().vt(), VT_BOOL);
    EXPECT_TRUE(props->customProperty().toBool());
    EXPECT_EQ(title.as<IHostTextElement>()->text(), "Sheet A1");
    auto symbol = title.as<IHostTextElement>()->symbol();
    EXPECT_DOUBLE_EQ(symbol->size(), 18);
    EXPECT_EQ(symbol->color()->rgb(), HostRgbColor::create(10, 20, 200)->rgb());
    EXPECT_EQ(symbol->verticalAlignment(), alignBottom);
    auto frameElement = elementNamed(container, "Detail");
    ASSERT_TRUE(frameElement);
    // The element on the layout and the document's frame list must share one frame object, or a
    // change made through one would not show in the other.
    EXPECT_TRUE(host::com::sameObject(frameElement.as<IHostDataFrameElement>()->dataFrame().get(),
                                      frame.get()));
    // A custom property that was not set has to come back empty, not as false, zero or an empty
    // text.
    EXPECT_EQ(elementNamed(container, "Layers").as<IHostElementProperties>()->customProperty().vt(),
              VT_EMPTY);

    // The extension's stream.
    ASSERT_EQ(loader->values.size(), extension->values.size());
    // Covers the five plain values. The type is compared as well as the text, since values of
    // different types can read the same as text.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(loader->values[i].vt(), extension->values[i].vt()) << i;
        EXPECT_EQ(loader->values[i].toText(), extension->values[i].toText()) << i;
    }
    EXPECT_TRUE(loader->values[5].toUnknown().as<IHostPolygon>());
    EXPECT_TRUE(loader->values[6].toUnknown().as<IHostTextSymbol>());
    EXPECT_EQ(reopened.as<IHostDocumentFile>()->filePath(), fs::absolute(path).string());
}

// Every geometry kind as a stream value and as a custom property, on every element kind
// inside a group: what one save writes, the next open reads and the save after it writes
// again byte for byte.
TEST_F(DocumentFileTest, WhatASaveWritesOpensAndSavesAgainUnchanged) {
    const char* shapes[] = {
        "POINT EMPTY",
        "POINT (1 2)",
        "POINT M (1 2 3)",
        "MULTIPOINT (1 2)",
        "MULTIPOINT (1 2, 3 4, 5 6)",
        "MULTIPOINT M (1 2 3, 4 5 6)",
        "LINESTRING EMPTY",
        "LINESTRING (0 0, 1 1, 2 0)",
        "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3, 4 2))",
        "LINESTRING M (0 0 1, 5 5 2)",
        "POLYGON EMPTY",
        "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))",
        "MULTIPOLYGON (((0 0, 0 1, 1 1, 1 0, 0 0)), ((5 5, 5 6, 6 6, 6 5, 5 5)))",
        "CIRCULARSTRING (0 0, 1 1, 2 0)",
        "CURVEPOLYGON (CIRCULARSTRING (0 0, 2 0, 0 0))",
    };
    std::vector<Variant> values = extensionValues();
    std::vector<ComPtr<IHostGeometry>> geometries;
    for (const char* wkt : shapes)
        geometries.push_back(geo::fromWkt(wkt));
    // The fifteen texts above take indexes 0 to 14, so this point, given its Z through the object,
    // is the sixteenth geometry at index 15.
    auto z = geo::newPoint(1, 2);
    z->setZ(7.5);
    geometries.push_back(z);
    for (auto& g : geometries)
        values.push_back(Variant(g.as<IUnknown>().get()));
    extension->values = values;

    // The test does not add this frame to the document. It is reachable just through an element
    // two groups deep, and the save has to find it there.
    auto inset = HostDataFrame::create();
    inset->setName("Inset");
    std::vector<ComPtr<IHostElement>> members{
        HostTextElement::create(),      HostDataFrameElement::create(inset),
        HostDataGraphElement::create(), HostLineElement::create(),
        HostMarkerElement::create(),    HostRectangleElement::create(),
        HostPolygonElement::create(),   HostGroupElement::create()};
    members[0].as<IHostTextElement>()->setText("nested");
    members[1]->setGeometry(DocumentBuilder::rectangle(1, 1, 3, 3));
    // A frame element created without a frame, one group deeper than the others, covers the case
    // where there is no frame to refer to.
    members.back().as<IHostGroupElement>()->addElement(HostDataFrameElement::create());
    auto group = HostGroupElement::create();
    // Each element gets the geometry of its own index: with eight elements and sixteen geometries
    // the remainder does not wrap yet. It keeps the index in range if more elements are added.
    for (std::size_t i = 0; i < members.size(); ++i) {
        members[i].as<IHostElementProperties>()->setCustomProperty(
            Variant(geometries[i % geometries.size()].as<IUnknown>().get()));
        group.as<IHostGroupElement>()->addElement(members[i]);
    }
    auto outer = HostGroupElement::create();
    outer.as<IHostGroupElement>()->addElement(group);
    builder.layout().as<IHostGraphicsContainer>()->addElement(outer, 0);

    std::string first = savedPath();
    auto reopened = HostDocument::create();
    auto loader = host::com::makeObject<FakePersist>();
    reopened.as<IHostDocumentFile>()->addPersistentExtension(loader);
    reopened.as<IHostDocumentFile>()->open(first);
    std::string second = folder.file("again.kvd");
    // The second save asks the loader for its values, so the extension's stream matches only if
    // the loader read all of it back.
    reopened.as<IHostDocumentFile>()->saveAs(second);
    // Equal bytes catch a change in any written field, even one that has no check of its own. A
    // field that both saves leave out would go unnoticed, which is why the values are also
    // compared below.
    EXPECT_EQ(readAll(second), readAll(first));

    ASSERT_EQ(loader->values.size(), values.size());
    // Starts after the seven basic values, so indexes 7 to 22 cover the sixteen geometries.
    for (std::size_t i = extensionValues().size(); i < values.size(); ++i) {
        auto g = loader->values[i].toUnknown().as<IHostGeometry>();
        ASSERT_TRUE(g) << i;
        EXPECT_EQ(geo::toWkt(g.get()), geo::toWkt(values[i].toUnknown().as<IHostGeometry>().get()));
    }
    // The inset frame comes back as the frame its nested element shows.
    auto frame = frameNamed(reopened, "Inset");
    ASSERT_TRUE(frame);
    // The outer group was added with order 0 after the fixture's elements and is the last in the
    // list.
    auto back = reopened->pageLayout().as<IHostGraphicsContainer>()->elements().back();
    auto inner = back.as<IHostGroupElement>()->element(0).as<IHostGroupElement>();
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->elementCount(), int(members.size()));
    EXPECT_TRUE(host::com::sameObject(
        inner->element(1).as<IHostDataFrameElement>()->dataFrame().get(), frame.get()));
    // Element 4 is the marker, and it was given geometry 4, the multipoint with three points.
    auto custom = inner->element(4).as<IHostElementProperties>()->customProperty();
    EXPECT_EQ(geo::toWkt(custom.toUnknown().as<IHostGeometry>().get()),
              geo::toWkt(geometries[4].get()));
}

// Null means that no step kills the process. Each forked child sets its own copy, so the parent's
// stays null.
const char* killStep = nullptr;

// The save reports each step by name. SIGKILL cannot be caught, so no destructor or cleanup runs
// and the files stay just as they were at that step.
void killAtStep(const char* step) {
    if (killStep && std::strcmp(step, killStep) == 0)
        ::kill(::getpid(), SIGKILL);
}

// A process killed while it saves (at a step, or some time into saving again and again)
// leaves a document that opens, and the next open takes away its temporary file.
TEST_F(DocumentFileTest, ASaveKilledPartWayLeavesADocumentThatOpens) {
    std::string path = savedPath();
    // With a step name the child kills itself there and the delay is not used. With a null step
    // the parent kills it after the delay, which can land at any point of a save.
    const struct {
        const char* step;
        int delayUs;
    } kills[] = {{"written", 0}, {"renamed", 0}, {nullptr, 0}, {nullptr, 1500}, {nullptr, 6000}};
    for (const auto& k : kills) {
        SCOPED_TRACE(k.step ? k.step : std::to_string(k.delayUs) + " us");
        // The child sends one byte through this pipe right before its first save, so the delay
        // counts from the start of saving and not from the fork.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child works on its own copy of the document in memory, so its added texts do not
        // reach the parent's builder. Only the file on disk is shared.
        if (pid == 0) {
            ::close(ready[0]);
            killStep = k.step;
            setSaveStepHook(killAtStep);
            char go = 1;
            (void)!::write(ready[1], &go, 1);
            // A new text each time gives every save different content. The loop has to outlast the
            // longest delay: a child that gets through it exits normally and fails the signal
            // check below.
            for (int i = 0; i < 1000; ++i) {
                builder.addText("save " + std::to_string(i), 1, 1);
                file()->save();
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        // The parent has closed its own write end, so this read returns when the byte arrives or
        // when the child dies, and cannot wait forever.
        char go = 0;
        (void)!::read(ready[0], &go, 1);
        ::close(ready[0]);
        if (!k.step) {
            ::usleep(useconds_t(k.delayUs));
            ::kill(pid, SIGKILL);
        }
        // Waiting also makes sure that the child is gone before the file is opened, so no save is
        // still running during the checks.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status));
        // At this step the new content is still under its temporary name, the path plus .tmp and
        // the child's process ID. Finding it proves that the kill came before the rename and that
        // the next open has something to remove.
        if (k.step && std::strcmp(k.step, "written") == 0) {
            EXPECT_TRUE(fs::exists(path + ".tmp" + std::to_string(pid)));
        }

        auto reopened = HostDocument::create();
        EXPECT_NO_THROW(reopened.as<IHostDocumentFile>()->open(path));
        EXPECT_TRUE(frameNamed(reopened, "Detail"));
        // The scan comes after the open, because it is the open that removes the leftover.
        for (const auto& entry : fs::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(DocumentFileTest, DataSourcesBesideTheDocumentAreStoredRelatively) {
    std::string path = savedPath();
    std::string text = readAll(path);
    // The quotes belong to the search, so the stored value must be exactly the file name, with no
    // folder in front.
    EXPECT_NE(text.find("\"mapbook.gpkg\""), std::string::npos);
    EXPECT_EQ(text.find(folder.path() + "/mapbook.gpkg"), std::string::npos);

    // The folder moves with its data; the document still finds them.
    TemporaryFolder other;
    // This is a copy, so the first folder and its data still exist. A layer that wrongly kept the
    // old location would still open, and just the workspace path checked at the end tells the two
    // apart.
    fs::copy(folder.path(), other.path(), fs::copy_options::recursive);
    auto moved = HostDocument::create();
    moved.as<IHostDocumentFile>()->open(other.file("book.kvd"));
    auto layer = frameNamed(moved, "Detail")->layer(1).as<IFeatureLayer>();
    ASSERT_TRUE(layer->featureClass());
    auto ws = layer->featureClass().as<IHostDataset>()->workspace();
    EXPECT_EQ(fs::path(ws->pathName()).parent_path(), fs::path(other.path()));
}

TEST_F(DocumentFileTest, ShapefileLayersComeBackFromTheirFolder) {
    builder.addShapefileLayer(detail, "shapes", "grid", host::geodatabase::GeometryTypePolygon,
                              {{"Name", host::geodatabase::FieldTypeString, 10}},
                              {{DocumentBuilder::rectangle(0, 0, 5, 5), {Variant("one")}},
                               {DocumentBuilder::rectangle(5, 0, 9, 5), {Variant("two")}}});
    std::string path = savedPath();
    auto reopened = HostDocument::create();
    reopened.as<IHostDocumentFile>()->open(path);
    // Added last, so the new layer sits at index 0 above Routes and Tiles.
    auto layer = frameNamed(reopened, "Detail")->layer(0);
    EXPECT_EQ(layer->name(), "grid");
    auto cls = layer.as<IFeatureLayer>()->featureClass();
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->featureCount(nullptr), 2);
    EXPECT_EQ(cls.as<IHostDataset>()->workspace()->workspaceFactoryProgId(),
              "vexoDataSourcesFile.ShapefileWorkspaceFactory.1");
}

TEST_F(DocumentFileTest, ALayerWhoseDataIsMissingKeepsItsSourceThroughASave) {
    std::string path = savedPath();
    TemporaryFolder other;
    // Copies the document alone and leaves the GeoPackage behind, so the source is missing beside
    // the copy.
    fs::copy_file(path, other.file("book.kvd"));
    auto moved = HostDocument::create();
    auto movedFile = moved.as<IHostDocumentFile>();
    movedFile->open(other.file("book.kvd"));
    auto layer = frameNamed(moved, "Detail")->layer(1);
    EXPECT_EQ(layer->name(), "Tiles");
    // Missing data does not make the open fail: the layer keeps its name and place and has a null
    // feature class.
    EXPECT_FALSE(layer.as<IFeatureLayer>()->featureClass());
    // No feature class is open here to take the source from, so the save has to write what it read
    // earlier.
    movedFile->saveAs(other.file("again.kvd"));

    // The data arrives later (made here by code): the saved document finds it.
    DocumentBuilder later(other.path());
    // Two by two tiles instead of three by three: a count of four proves that the layer found this
    // new data and not the fixture's nine tiles in the first folder.
    later.addTileGrid(later.mainFrame("Other"), "mapbook", "Tiles", 2, 2, 10);
    auto found = HostDocument::create();
    found.as<IHostDocumentFile>()->open(other.file("again.kvd"));
    auto cls = frameNamed(found, "Detail")->layer(1).as<IFeatureLayer>()->featureClass();
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->featureCount(nullptr), 4);
}

TEST_F(DocumentFileTest, OpenFiresCloseBeforeTheStreamsLoadAndOpenAfter) {
    std::string path = savedPath();
    auto reopened = HostDocument::create();
    auto file = reopened.as<IHostDocumentFile>();
    auto loader = host::com::makeObject<FakePersist>();
    std::vector<DocumentEvent> atLoad;
    int framesAtLoad = 0;
    // Runs inside the loader's Load, before it reads a value, and so records the state of the
    // document in the middle of the open.
    loader->onLoad = [&] {
        atLoad = file->eventLog();
        framesAtLoad = reopened->maps()->count();
    };
    file->addPersistentExtension(loader);
    // Drops events from the setup, so the log holds just what the open fires.
    file->clearEventLog();
    file->open(path);
    // The extension loads into the new document, after its old content was closed.
    EXPECT_EQ(atLoad, std::vector<DocumentEvent>{DocumentEvent::closeDocument});
    EXPECT_EQ(framesAtLoad, 2);
    EXPECT_EQ(file->eventLog(), (std::vector<DocumentEvent>{DocumentEvent::closeDocument,
                                                            DocumentEvent::openDocument}));
    EXPECT_EQ(loader->values.size(), extensionValues().size());
}

TEST_F(DocumentFileTest, ADamagedOrForeignFileFailsClearlyAndLeavesTheDocument) {
    std::string good = readAll(savedPath());
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"not JSON", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"foreign JSON", R"({"type":"FeatureCollection","features":[]})"},
        {"empty", ""},
        {"bad stream",
         [&] {
             // Keeps the JSON valid and spoils the stream's data. The quoted key is six characters
             // long, so at + 7 lies past the colon, the next quote opens the value, and the two
             // marks become its first characters.
             auto t = good;
             auto at = t.find("\"data\"", t.find("\"streams\""));
             return t.insert(t.find('"', at + 7) + 1, "!!");
         }()},
        {"format not a text", R"({"format": 7, "version": 1})"},
        {"missing source without a name",
         [&] {
             // Removes the whole line with the source's name, then turns mapbook.gpkg into
             // missing.gpkg by replacing its first seven letters. The file then points to absent
             // data and lacks the name needed to keep the layer without it.
             auto t = good;
             auto at = t.find("\"name\"", t.find("\"factory\""));
             t.erase(at, t.find('\n', at) - at + 1);
             at = t.find("mapbook.gpkg", at);
             return t.replace(at, 7, "missing");
         }()},
        {"unknown element",
         [&] {
             // The searched text is 17 characters long: nine for the quoted key, two for the colon
             // and space, six for the quoted value.
             auto t = good;
             auto at = t.find("\"element\": \"text\"");
             return at == std::string::npos ? std::string("{")
                                            : t.replace(at, 17, "\"element\": \"blob\"");
         }()},
    };
    auto document = builder.document();
    std::string savedAt = file()->filePath();
    // The damaged files are opened into the fixture's full document, so these values show whether
    // a failed open replaced any of it.
    auto layoutBefore = document->pageLayout();
    auto elementsBefore = layoutBefore.as<IHostGraphicsContainer>()->elements().size();
    file()->clearEventLog();
    for (const auto& c : cases) {
        std::string path = folder.file(std::string("damaged-") + c.what + ".kvd");
        writeAll(path, c.text);
        // A try block instead of a throw check, because the message is tested too: it must say
        // that the map document is at fault.
        try {
            file()->open(path);
            ADD_FAILURE() << c.what << " opened";
        } catch (const host::Error& e) {
            EXPECT_FALSE(e.description().empty()) << c.what;
            EXPECT_NE(e.description().find("map document"), std::string::npos) << e.description();
        }
    }
    EXPECT_THROW(file()->open(folder.file("missing.kvd")), host::Error);
    EXPECT_TRUE(file()->eventLog().empty()); // not even closeDocument fired
    EXPECT_EQ(file()->filePath(), savedAt);
    // The layout must be the same object as before. One rebuilt with equal content would leave
    // callers holding a layout that is no longer the document's.
    EXPECT_TRUE(host::com::sameObject(document->pageLayout().get(), layoutBefore.get()));
    EXPECT_EQ(layoutBefore.as<IHostGraphicsContainer>()->elements().size(), elementsBefore);
    EXPECT_EQ(document->maps()->count(), 2);
}

TEST_F(DocumentFileTest, GroupsAndSymbolsNestedTooDeeplyFailClearly) {
    std::string good = readAll(savedPath());
    // Repeats the opening text, puts the inner text in the middle and repeats the closing text:
    // two levels of [ and ] around x give [[x]].
    auto nested = [](const std::string& open, const std::string& close, int levels,
                     const std::string& inner = "") {
        std::string s;
        s.reserve((open.size() + close.size()) * std::size_t(levels) + inner.size());
        for (int i = 0; i < levels; ++i)
            s += open;
        s += inner;
        for (int i = 0; i < levels; ++i)
            s += close;
        return s;
    };
    const struct {
        const char* what;
        const char* after;
        std::string inserted;
    } cases[] = {
        {"layers", "\"layers\": [\n",
         nested(R"({"layer": "group", "name": "g", "layers": [)", "]}", 10000)},
        {"elements", "\"elements\": [\n",
         nested(R"({"element": "group", "members": [)", "]}", 10000)},
        {"symbols", "\"elements\": [\n",
         nested(R"({"element": "line", "symbol": )", "}", 1,
                nested(R"({"kind": "renderer", "symbol": )", "}", 10000, "null"))},
    };
    for (const auto& c : cases) {
        std::string text = good;
        // Element lists can also occur before the layout, in a frame's graphics, so the search for
        // them starts at the layout key. Layers are searched from the top.
        std::size_t from = c.what == std::string("layers") ? 0 : text.find("\"layout\"");
        std::size_t at = text.find(c.after, from);
        ASSERT_NE(at, std::string::npos);
        // The new entry goes first in a list that already has entries, and the comma joins it to
        // the next one. In an empty list the comma would break the JSON and the open would fail
        // for another reason.
        text.insert(at + std::strlen(c.after), c.inserted + ",");
        std::string path = folder.file(std::string("deep-") + c.what + ".kvd");
        writeAll(path, text);
        try {
            HostDocument::create().as<IHostDocumentFile>()->open(path);
            ADD_FAILURE() << c.what << " opened";
        } catch (const host::Error& e) {
            EXPECT_NE(e.description().find(std::string(c.what) + " nested too deeply"),
                      std::string::npos)
                << c.what << ": " << e.description();
        }
    }
}

TEST_F(DocumentFileTest, NoSaveWritesGroupsNestedDeeperThanAnOpenReads) {
    std::string path = savedPath();
    std::string before = readAll(path);
    auto element = HostGroupElement::create();
    auto outer = element;
    // Each pass wraps the previous group in a new one, so 300 passes around the first group make
    // 301 levels.
    for (int i = 0; i < 300; ++i) {
        auto g = HostGroupElement::create();
        g.as<IHostGroupElement>()->addElement(outer);
        outer = g;
    }
    auto container = builder.layout().as<IHostGraphicsContainer>();
    container->addElement(outer, 0);
    try {
        file()->save();
        ADD_FAILURE() << "saved";
    } catch (const host::Error& e) {
        EXPECT_NE(e.description().find("nested too deeply"), std::string::npos) << e.description();
    }
    EXPECT_EQ(readAll(path), before);
    // Takes the deep elements out again, so that the next save can fail on the layers alone.
    container->deleteElement(outer);

    ComPtr<IHostLayer> layer = HostGroupLayer::create();
    for (int i = 0; i < 300; ++i) {
        auto g = HostGroupLayer::create();
        g.as<IHostGroupLayer>()->add(layer);
        layer = g.as<IHostLayer>();
    }
    detail->addLayer(layer);
    EXPECT_THROW(file()->save(), host::Error);
    EXPECT_EQ(readAll(path), before);
}

TEST_F(DocumentFileTest, AFailingSaveLeavesTheFileAndTheDocumentIntact) {
    std::string path = savedPath();
    std::string before = readAll(path);

    // An object inside the extension's stream fails its save, then the extension itself.
    auto failing = host::com::makeObject<FakePersist>();
    // This object writes one value and then fails, so the error comes up while the stream is
    // already partly written.
    failing->saveResult = E_FAIL;
    extension->values.push_back(Variant(static_cast<IPersistVariant*>(failing.get())));
    // Changes the document, so that a save which got through by mistake would alter the file and
    // fail the comparison below.
    builder.addText("changed", 1, 1);
    EXPECT_THROW(file()->save(), host::Error);
    // Without the failing object inside, the second failure comes from the extension's own result.
    extension->values.pop_back();
    extension->saveResult = E_ACCESSDENIED;
    try {
        file()->saveAs(folder.file("other.kvd"));
        ADD_FAILURE() << "saved";
    } catch (const host::Error& e) {
        // The extension's own error code has to reach the caller and not be replaced by a general
        // failure.
        EXPECT_EQ(e.number(), E_ACCESSDENIED);
    }

    EXPECT_EQ(readAll(path), before);
    EXPECT_FALSE(fs::exists(folder.file("other.kvd")));
    // The failed save to other.kvd must not move the document to that path, or the next plain save
    // would write to the wrong file.
    EXPECT_EQ(file()->filePath(), fs::absolute(path).string());
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

    // Once the extension saves again, so does the document, and what a killed save left
    // behind goes.
    std::string stale = path + ".tmp999999";
    writeAll(stale, before.substr(0, 10));
    extension->saveResult = S_OK;
    file()->save();
    // The text added before the failures is still in the document and now gets into the file, so
    // the bytes differ.
    EXPECT_NE(readAll(path), before);
    EXPECT_FALSE(fs::exists(stale));
}

} // namespace
