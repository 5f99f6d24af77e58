/*
 * Builds a complete map document and a page series in memory for each test, then gives tests short
 * calls to change series settings, draw a page and read back the result. SetUp works from the
 * document outward: frames and layers come first, then the series, then the pages, because later
 * steps use objects held from earlier ones. The order of tileNames() ties everything together: a
 * name's position determines its rectangle, its page number and its slot in the page list. Setters
 * write straight to the live series, so a test calls them before draw(). The read-back helpers
 * query the document's views, selections and graphics containers rather than any state kept here.
 */
#include "DrawingFixture.h"

#include "Kolt_Back_End/KoltBackEnd.h"
#include "host/com/Bstr.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"

#include <algorithm>

namespace kolt::testing {

using host::ComPtr;
using host::carto::Box;
using host::com::Bstr;
namespace gdb = host::geodatabase;
namespace geo = host::geometry;

// Position is meaningful: tileBox() derives column and row from it, and page() uses it as an index
// into pages. Reordering the names moves tiles and renumbers pages.
const std::vector<std::string>& DrawingFixture::tileNames() {
    static const std::vector<std::string> names{"A1", "B1", "C1", "A2", "B2",
                                                "C2", "A3", "B3", "C'3"};
    return names;
}

namespace {

// Returns null for a null object or an interface the object doesn't support. The setters below
// dereference the result directly, so they need a live series.
template <class I> ComPtr<I> queryModel(IUnknown* object) {
    ComPtr<I> p;
    if (object)
        object->QueryInterface(I::iid, p.putVoid());
    return p;
}

ComPtr<IHostLayer> group(const std::string& name) {
    auto layer = host::carto::HostGroupLayer::create();
    layer->setName(name);
    return layer;
}

ComPtr<IFeatureLayer> identifierLayer(IHostFeatureClass* cls) {
    auto layer = host::carto::HostFeatureLayer::create();
    layer->setFeatureClass(cls);
    layer.as<IHostLayer>()->setName("Identifier Layer");
    return layer;
}

// The extent belongs to the frame's active view interface, so the frame is queried for it first.
void setExtent(IHostDataFrame* frame, double xMin, double yMin, double xMax, double yMax) {
    ComPtr<IHostActiveView> view;
    frame->QueryInterface(IHostActiveView::iid, view.putVoid());
    view->setExtent(geo::newEnvelope(xMin, yMin, xMax, yMax));
}

} // namespace

// The base SetUp runs first, before the library is used to create the series and pages.
void DrawingFixture::SetUp() {
    BackEndTest::SetUp();
    builder = std::make_unique<host::testing::DocumentBuilder>(folder.path());
    builder->setSpatialReference(geo::spatialReferenceFromEpsg(32633));
    doc = builder->document();

    detail = builder->mainFrame(kDetailFrame);
    detailElement = builder->frameElement(detail);
    detailElement->setGeometry(geo::newEnvelope(1, 3, 7.5, 9.5));

    std::vector<host::testing::FeatureSpec> features;
    const auto& names = tileNames();
    for (int i = 0; i < int(names.size()); ++i) {
        Box b = tileBox(names[i]);
        // One null value lets tests cover an empty field; the second tile gets "x-B1".
        host::com::Variant extra =
            i == 0 ? host::com::Variant::null() : host::com::Variant("x-" + names[i]);
        // Values follow the order of the field list passed to addLayer below: name, number, extra.
        // For "B2", i is 4, so its number is 5.
        features.push_back(
            {builder->rectangle(b.xMin, b.yMin, b.xMax, b.yMax),
             {host::com::Variant(names[i]), host::com::Variant(std::int32_t(i + 1)), extra}});
    }
    tiles = builder->addLayer(detail, "book", kIndexLayer, gdb::GeometryTypePolygon,
                              {{"PageName", gdb::FieldTypeString, 20},
                               {"PageNumber", gdb::FieldTypeInteger},
                               {"Extra", gdb::FieldTypeString, 20}},
                              features);
    // The builder put the layer on top; it belongs two groups deep.
    detail->deleteLayer(tiles.as<IHostLayer>());
    // The tiles pointer keeps the layer alive between its removal from the frame and its addition
    // to this group.
    innerGroup = group("Grid");
    innerGroup.as<IHostGroupLayer>()->add(tiles.as<IHostLayer>());
    outerGroup = group("Reference");
    outerGroup.as<IHostGroupLayer>()->add(innerGroup);
    detail->addLayer(outerGroup);
    // 300 by 300 covers the three 100-unit tiles each way, and its square shape matches the 6.5 by
    // 6.5 frame element.
    setExtent(detail.get(), 0, 0, 300, 300);

    localFrame = builder->addFrame("Local Indicator", Box{1, 0.5, 3, 2.5});
    // Both identifier layers use the feature class of the tiles layer, so that layer must exist by
    // now, and feature ids mean the same tile in all three layers.
    localLayer = identifierLayer(tiles->featureClass().get());
    localFrame->addLayer(localLayer.as<IHostLayer>());
    setExtent(localFrame.get(), 0, 0, 300, 300);
    globalFrame = builder->addFrame("Global Indicator", Box{5.5, 0.5, 7.5, 2.5});
    globalLayer = identifierLayer(tiles->featureClass().get());
    globalFrame->addLayer(globalLayer.as<IHostLayer>());
    setExtent(globalFrame.get(), 0, 0, 300, 300);

    doc->setActiveView(doc->pageLayout().as<IHostActiveView>());

    series = lib.create<IOruMapSeries>(CLSID_OruMapSeries);
    setDataFrameName(kDetailFrame);
    setIndexLayerName(kIndexLayer);
    setIndexFieldName(kIndexField);
    // The series and page setters take addresses, so even constants need a named local.
    LONG start = 1;
    props()->put_StartNumber(&start);
    setExtentType(0);
    setMargin(0, "0");
    setClipData(0);
    labelSymbol = host::carto::HostTextSymbol::create();
    labelSymbol->setSize(10);
    IHostSymbol* symbol = labelSymbol.get();
    options()->putref_LabelSymbol(&symbol);

    for (int i = 0; i < int(names.size()); ++i) {
        auto p = lib.create<IOruMapPage>(CLSID_OruMapPage);
        // The Bstr owns the string; b is only a borrowed handle whose address the setter needs, so
        // name must outlive the call.
        Bstr name(names[i]);
        BSTR b = name.get();
        p->put_PageName(&b);
        LONG number = i + 1;
        p->put_PageNumber(&number);
        double scale = 2000;
        p->put_PageScale(&scale);
        VARIANT_BOOL on = VARIANT_TRUE;
        p->put_EnablePage(&on);
        Box box = tileBox(names[i]);
        // putref_PageShape wants the address of a raw pointer, so the reference is detached from
        // its smart pointer here and given back by the Release after the call.
        IHostPolygon* shape = builder->rectangle(box.xMin, box.yMin, box.xMax, box.yMax).detach();
        p->putref_PageShape(&shape);
        shape->Release();
        IOruMapPage* raw = p.get();
        series->AddPage(&raw);
        pages.push_back(p);
    }
}

// Every reference held here is dropped before the base TearDown, which checks for library objects
// still alive. A new member holding a library object must be cleared here too.
void DrawingFixture::TearDown() {
    pages.clear();
    series = nullptr;
    labelSymbol = nullptr;
    localLayer = globalLayer = nullptr;
    localFrame = globalFrame = nullptr;
    tiles = nullptr;
    innerGroup = outerGroup = nullptr;
    detailElement = nullptr;
    detail = nullptr;
    doc = nullptr;
    builder.reset();
    BackEndTest::TearDown();
}

ComPtr<IOruMapSeriesProps> DrawingFixture::props() const {
    return queryModel<IOruMapSeriesProps>(series.get());
}
// Queries the series afresh on each call, so nothing extra is held that TearDown would have to
// release.
ComPtr<IOruMapSeriesOptions> DrawingFixture::options() const {
    return queryModel<IOruMapSeriesOptions>(series.get());
}

void DrawingFixture::setExtentType(LONG type) {
    options()->put_ExtentType(&type);
}
// The margin's value and its type are separate properties, so both are written together to keep
// them matched.
void DrawingFixture::setMargin(double margin, const std::string& marginType) {
    options()->put_Margin(&margin);
    Bstr t(marginType);
    BSTR b = t.get();
    options()->put_MarginType(&b);
}
void DrawingFixture::setFixedScale(double scale) {
    options()->put_FixedScale(&scale);
}
// ClipData sits on the second options interface and SelectTile on the third, so these two setters
// bypass options().
void DrawingFixture::setClipData(LONG mode) {
    queryModel<IOruMapSeriesOptions2>(series.get())->put_ClipData(&mode);
}
void DrawingFixture::setRotateFrame(bool on) {
    VARIANT_BOOL v = on ? VARIANT_TRUE : VARIANT_FALSE;
    options()->put_RotateFrame(&v);
}
void DrawingFixture::setLabelNeighbors(bool on) {
    VARIANT_BOOL v = on ? VARIANT_TRUE : VARIANT_FALSE;
    options()->put_LabelNeighbors(&v);
}
void DrawingFixture::setSelectTile(bool on) {
    VARIANT_BOOL v = on ? VARIANT_TRUE : VARIANT_FALSE;
    queryModel<IOruMapSeriesOptions3>(series.get())->put_SelectTile(&v);
}
void DrawingFixture::setDataFrameName(const std::string& name) {
    Bstr t(name);
    BSTR b = t.get();
    props()->put_DataFrameName(&b);
}
void DrawingFixture::setIndexLayerName(const std::string& name) {
    Bstr t(name);
    BSTR b = t.get();
    props()->put_IndexLayerName(&b);
}
void DrawingFixture::setIndexFieldName(const std::string& name) {
    Bstr t(name);
    BSTR b = t.get();
    props()->put_IndexFieldName(&b);
}

// The size check guards the index: before SetUp has added all pages, or after TearDown has cleared
// them, even a known name gives null.
ComPtr<IOruMapPage> DrawingFixture::page(const std::string& name) const {
    const auto& names = tileNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end() || pages.size() != names.size())
        return nullptr;
    return pages[it - names.begin()];
}

// An unknown name returns E_INVALIDARG without reaching DrawPage.
HRESULT DrawingFixture::draw(const std::string& name, bool refresh) {
    auto p = page(name);
    return p ? draw(p.get(), refresh) : E_INVALIDARG;
}

// Passes addresses of local pointer copies that add no references; the fixture's members keep the
// document and series alive during the call.
HRESULT DrawingFixture::draw(IOruMapPage* p, bool refresh) {
    IHostDocument* d = doc.get();
    IOruMapSeries* s = series.get();
    VARIANT_BOOL flag = refresh ? VARIANT_TRUE : VARIANT_FALSE;
    return p->DrawPage(&d, &s, &flag);
}

// The index splits into column (remainder by 3) and row (whole division by 3). "B2" has index 4,
// so column 1 and row 1, giving (100, 100) to (200, 200). The name must be one of tileNames().
Box DrawingFixture::tileBox(const std::string& name) {
    const auto& names = tileNames();
    auto i = int(std::find(names.begin(), names.end(), name) - names.begin());
    double x = (i % 3) * kTileSize, y = (i / 3) * kTileSize;
    return Box{x, y, x + kTileSize, y + kTileSize};
}

// Reads the bounds from the display transform, which is also where rotationOf() gets its angle.
Box DrawingFixture::visibleBox(IHostDataFrame* frame) {
    ComPtr<IHostActiveView> view;
    frame->QueryInterface(IHostActiveView::iid, view.putVoid());
    auto e = view->screenDisplay()->displayTransform()->visibleBounds();
    return Box{e->xMin(), e->yMin(), e->xMax(), e->yMax()};
}

double DrawingFixture::rotationOf(IHostDataFrame* frame) {
    ComPtr<IHostActiveView> view;
    frame->QueryInterface(IHostActiveView::iid, view.putVoid());
    return view->screenDisplay()->displayTransform()->rotation();
}

// Looks the field up in the layer's own class, so it works for the tiles layer and both identifier
// layers. No selection gives an empty list.
std::vector<std::string> DrawingFixture::selectedNames(IFeatureLayer* layer) {
    ComPtr<IHostFeatureSelection> selection;
    layer->QueryInterface(IHostFeatureSelection::iid, selection.putVoid());
    auto cls = layer->featureClass();
    int field = cls->findField("PageName");
    std::vector<std::string> names;
    for (auto id : selection->selectedIds())
        names.push_back(cls->feature(std::int32_t(id))->value(field).toText());
    return names;
}

// Names need not be unique, so all matches are returned; an empty result means that no such
// element exists.
std::vector<ComPtr<IHostElement>>
DrawingFixture::layoutElementsNamed(const std::string& name) const {
    std::vector<ComPtr<IHostElement>> found;
    for (auto& e : doc->pageLayout().as<IHostGraphicsContainer>()->elements())
        if (e.as<IHostElementProperties>()->name() == name)
            found.push_back(e);
    return found;
}

// Searches the graphics inside the detail frame, which are separate from the layout's elements, so
// an element found here isn't found by layoutElementsNamed().
std::vector<ComPtr<IHostElement>>
DrawingFixture::frameElementsNamed(const std::string& name) const {
    std::vector<ComPtr<IHostElement>> found;
    for (auto& e : detail->defaultGraphicsLayer().as<IHostGraphicsContainer>()->elements())
        if (e.as<IHostElementProperties>()->name() == name)
            found.push_back(e);
    return found;
}

// The builder receives the text, position and name; the type is set afterwards through the
// element's properties.
ComPtr<IHostElement> DrawingFixture::addLayoutText(const std::string& name, const std::string& text,
                                                   double x, double y, const std::string& type) {
    auto e = builder->addText(text, x, y, name);
    e.as<IHostElementProperties>()->setType(type);
    return e;
}

ComPtr<IHostActiveView> DrawingFixture::layoutView() const {
    return doc->pageLayout().as<IHostActiveView>();
}

} // namespace kolt::testing
