/*
 * Builds map documents with real data behind them. A layer method opens or creates a workspace
 * under folder_, has a feature class made there and ends in fillAndAdd, which writes the features
 * and puts a layer on the frame. addLayer and addShapefileLayer get there through addClass, while
 * addDatasetLayer makes its class inside a feature dataset. addTileGrid and addLines compute
 * features and pass them to addLayer. The builder's spatial reference is read when a class is
 * made, so it has to be set before the layers that need it. Layout elements go straight to the
 * document's page layout.
 */
#include "host/carto/testing/DocumentBuilder.h"

#include "host/geodatabase/Geodatabase.h"

#include <algorithm>
#include <filesystem>

namespace host::testing {

namespace fs = std::filesystem;
namespace geo = host::geometry;
namespace gdb = host::geodatabase;
using host::carto::Box;

// The folder path is just stored; nothing is written there until a layer method runs.
DocumentBuilder::DocumentBuilder(std::string folder)
    : folder_(std::move(folder)), document_(host::carto::HostDocument::create()) {}

// Creates nothing: it relies on a new document already having a frame at index 0. A second call
// renames that same frame again.
ComPtr<IHostDataFrame> DocumentBuilder::mainFrame(const std::string& name) {
    auto frame = document_->maps()->item(0);
    frame->setName(name);
    return frame;
}

// The new frame is never handed to the document itself. Adding its element to the layout is what
// makes it appear in the document's maps().
ComPtr<IHostDataFrame> DocumentBuilder::addFrame(const std::string& name, const Box& pageRect) {
    auto frame = host::carto::HostDataFrame::create();
    frame->setName(name);
    auto element = host::carto::HostDataFrameElement::create(frame);
    // The element gets its place before it joins the layout, so it is never on the page without a
    // geometry.
    element->setGeometry(
        geo::newEnvelope(pageRect.xMin, pageRect.yMin, pageRect.xMax, pageRect.yMax));
    // The second argument is a z-order that the container ignores; the element added last is on
    // top.
    layout().as<IHostGraphicsContainer>()->addElement(element, 0);
    return frame;
}

// Elements that are not frame elements fail the cast and are skipped. Objects are matched with
// sameObject because two interface pointers to one component object need not be equal. The result
// is null when no element shows the frame.
ComPtr<IHostElement> DocumentBuilder::frameElement(const ComPtr<IHostDataFrame>& frame) const {
    for (auto& e : layout().as<IHostGraphicsContainer>()->elements())
        if (auto f = e.as<IHostDataFrameElement>())
            if (host::com::sameObject(f->dataFrame().get(), frame.get()))
                return e;
    return nullptr;
}

namespace {

// A length is passed on for text fields alone. FieldSpec defaults to 50, so an integer field
// declared without a length would otherwise carry 50; here it becomes 0. The reference may be
// null, as it is until setSpatialReference is called.
ComPtr<IHostFields> makeFields(int shapeType, const std::vector<FieldSpec>& specs,
                               IHostSpatialReference* reference) {
    std::vector<ComPtr<IHostField>> attributes;
    for (const auto& f : specs)
        attributes.push_back(
            gdb::createField(f.name, f.type, f.type == gdb::FieldTypeString ? f.length : 0));
    return gdb::createFeatureClassFields("OBJECTID", shapeType, reference, attributes);
}

} // namespace

// Takes the workspace as IUnknown so that GeoPackage and shapefile folder workspaces can share
// this path. It always creates the class and never looks for an existing one.
ComPtr<IFeatureLayer> DocumentBuilder::addClass(const ComPtr<IHostDataFrame>& frame,
                                                IUnknown* workspace, const std::string& className,
                                                int shapeType, const std::vector<FieldSpec>& fields,
                                                const std::vector<FeatureSpec>& features) {
    ComPtr<IHostFeatureWorkspace> ws;
    // QueryInterface hands over a counted reference, which ws owns and releases when it goes out
    // of scope.
    workspace->QueryInterface(IHostFeatureWorkspace::iid, ws.putVoid());
    // The temporary from makeFields lives until the end of this statement, so its raw pointer
    // stays valid during the call.
    auto cls =
        ws->createFeatureClass(className, makeFields(shapeType, fields, reference_.get()).get(),
                               nullptr, nullptr, gdb::FeatureTypeSimple, "SHAPE", "");
    return fillAndAdd(frame, cls, className, fields, features);
}

// Common end of the layer methods: the rows are written and flushed first, then the layer is made
// over the filled class and added to the frame.
ComPtr<IFeatureLayer> DocumentBuilder::fillAndAdd(const ComPtr<IHostDataFrame>& frame,
                                                  const ComPtr<IHostFeatureClass>& cls,
                                                  const std::string& className,
                                                  const std::vector<FieldSpec>& fields,
                                                  const std::vector<FeatureSpec>& features) {
    auto cursor = cls->insert(true);
    // One buffer serves all rows; its shape is replaced on each pass before the row is inserted.
    auto buffer = cls->createFeatureBuffer();
    for (const auto& f : features) {
        buffer->setShape(f.shape.get());
        // Values pair with fields by position, but the column is looked up by name because the
        // class also has columns of its own, such as SHAPE. The shorter list ends the loop: with
        // two fields and one value, the second field is not touched.
        for (std::size_t i = 0; i < fields.size() && i < f.values.size(); ++i)
            buffer->setValue(cls->findField(fields[i].name), f.values[i]);
        cursor->insertFeature(buffer.get());
    }
    // Rows may still be waiting in the cursor, so they are pushed out before a layer can read the
    // class.
    cursor->flush();
    auto layer = host::carto::HostFeatureLayer::create();
    layer->setFeatureClass(cls);
    layer.as<IHostLayer>()->setName(className);
    frame->addLayer(layer.as<IHostLayer>());
    return layer;
}

ComPtr<IFeatureLayer> DocumentBuilder::addLayer(const ComPtr<IHostDataFrame>& frame,
                                                const std::string& package,
                                                const std::string& className, int shapeType,
                                                const std::vector<FieldSpec>& fields,
                                                const std::vector<FeatureSpec>& features) {
    auto factory = gdb::createPersonalGeodatabaseFactory();
    // This path has to match the file createWorkspace makes from the folder and package name. It
    // lets layers share a package: the first call for "data" creates data.gpkg, and the next one
    // finds and opens it.
    std::string path = folder_ + "/" + package + ".gpkg";
    auto ws = fs::exists(path) ? factory->openFromFile(path, 0)
                               : factory->createWorkspace(folder_, package);
    return addClass(frame, ws.get(), className, shapeType, fields, features);
}

ComPtr<IFeatureLayer> DocumentBuilder::addDatasetLayer(
    const ComPtr<IHostDataFrame>& frame, const std::string& package, const std::string& dataset,
    const HostDomain& domain, const std::string& className, int shapeType,
    const std::vector<FieldSpec>& fields, const std::vector<FeatureSpec>& features) {
    auto factory = gdb::createPersonalGeodatabaseFactory();
    std::string path = folder_ + "/" + package + ".gpkg";
    auto ws = fs::exists(path) ? factory->openFromFile(path, 0)
                               : factory->createWorkspace(folder_, package);
    // A local variable despite the trailing underscore: the same workspace seen through its
    // feature interface.
    auto features_ = ws.as<IHostFeatureWorkspace>();
    ComPtr<IHostFeatureDataset> fds;
    auto names = ws->featureDatasetNames();
    // A dataset that already exists is opened as it is, and the domain argument then has no
    // effect.
    if (std::find(names.begin(), names.end(), dataset) != names.end()) {
        fds = features_->openFeatureDataset(dataset);
    } else {
        // The domain is set on a reference built from the WKT, not on reference_ itself, which
        // classes made later also use.
        auto reference = reference_ ? host::geometry::spatialReferenceFromWkt(reference_->wkt())
                                    : host::geometry::newUnknownSpatialReference();
        reference->setDomain(domain);
        fds = features_->createFeatureDataset(dataset, reference.get());
    }
    // The dataset creates the class, not the workspace, which is why addClass cannot be used here.
    auto cls = fds->createFeatureClass(className,
                                       makeFields(shapeType, fields, reference_.get()).get(),
                                       nullptr, nullptr, gdb::FeatureTypeSimple, "SHAPE", "");
    return fillAndAdd(frame, cls, className, fields, features);
}

ComPtr<IFeatureLayer> DocumentBuilder::addShapefileLayer(
    const ComPtr<IHostDataFrame>& frame, const std::string& subfolder, const std::string& className,
    int shapeType, const std::vector<FieldSpec>& fields, const std::vector<FeatureSpec>& features) {
    auto factory = gdb::createFolderWorkspaceFactory();
    // No extension here: the workspace is the folder itself, and shapefiles of several calls can
    // share it.
    std::string path = folder_ + "/" + subfolder;
    auto ws = fs::exists(path) ? factory->openFromFile(path, 0)
                               : factory->createWorkspace(folder_, subfolder);
    return addClass(frame, ws.get(), className, shapeType, fields, features);
}

ComPtr<IFeatureLayer> DocumentBuilder::addTileGrid(const ComPtr<IHostDataFrame>& frame,
                                                   const std::string& package,
                                                   const std::string& className, int cols, int rows,
                                                   double size, double x0, double y0) {
    std::vector<FeatureSpec> tiles;
    int number = 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // The column letter is one character counted from 'A', so cols must not exceed 26. For
            // r = 2 and c = 1 the name is "B3".
            std::string name = std::string(1, char('A' + c)) + std::to_string(r + 1);
            // With size 100 and origin (0, 0), tile B3 starts at (100, 200) and ends at (200,
            // 300). In a grid of 3 columns its number is 2 * 3 + 1 + 1 = 8.
            double x = x0 + c * size, y = y0 + r * size;
            tiles.push_back(
                {rectangle(x, y, x + size, y + size),
                 {host::com::Variant(name), host::com::Variant(std::int32_t(number++))}});
        }
    return addLayer(frame, package, className, gdb::GeometryTypePolygon,
                    {{"PageName", gdb::FieldTypeString, 20}, {"PageNumber", gdb::FieldTypeInteger}},
                    tiles);
}

ComPtr<IFeatureLayer>
DocumentBuilder::addLines(const ComPtr<IHostDataFrame>& frame, const std::string& package,
                          const std::string& className,
                          const std::vector<std::vector<std::pair<double, double>>>& lines) {
    std::vector<FeatureSpec> features;
    int n = 1;
    for (const auto& l : lines)
        features.push_back({polyline(l), {host::com::Variant("Line " + std::to_string(n++))}});
    return addLayer(frame, package, className, gdb::GeometryTypePolyline,
                    {{"Name", gdb::FieldTypeString, 30}}, features);
}

ComPtr<IHostElement> DocumentBuilder::addText(const std::string& text, double x, double y,
                                              const std::string& name) {
    auto e = host::carto::HostTextElement::create();
    e.as<IHostTextElement>()->setText(text);
    // The geometry is a single point in page units, not a box around the text.
    e->setGeometry(geo::newPoint(x, y));
    e.as<IHostElementProperties>()->setName(name);
    layout().as<IHostGraphicsContainer>()->addElement(e, 0);
    return e;
}

ComPtr<IHostElement> DocumentBuilder::addRectangle(const Box& box, const std::string& name) {
    auto e = host::carto::HostRectangleElement::create();
    // The rectangle element is given a polygon, unlike the frame element in addFrame, which takes
    // an envelope.
    e->setGeometry(rectangle(box.xMin, box.yMin, box.xMax, box.yMax));
    e.as<IHostElementProperties>()->setName(name);
    layout().as<IHostGraphicsContainer>()->addElement(e, 0);
    return e;
}

ComPtr<IHostPolygon> DocumentBuilder::rectangle(double xMin, double yMin, double xMax,
                                                double yMax) {
    return geo::newRectangle(geo::newEnvelope(xMin, yMin, xMax, yMax));
}

ComPtr<IHostPolyline>
DocumentBuilder::polyline(const std::vector<std::pair<double, double>>& points) {
    auto line = geo::newPolyline();
    // The same polyline through another interface, so points added here end up in the line that is
    // returned.
    auto collection = line.as<IHostPointCollection>();
    for (auto [x, y] : points)
        collection->addPoint(geo::newPoint(x, y));
    return line;
}

} // namespace host::testing
