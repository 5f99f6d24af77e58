/*
 * Builds a small made-up town as a GeoPackage with a map document over it and, when asked, adds a
 * map book with one page per index tile. buildSample works in two stages: buildDocument clears an
 * earlier run's files, writes the feature classes, sets up layers and page layout and saves;
 * addMapBook then opens that saved file in a host application and gives the extension's book a
 * series. The second stage finds the frame, the index layer and its field by the name constants
 * the first stage used, so a rename has to reach both. Streets, parcels, route and tiles are
 * computed from the same origin and block size, which keeps them aligned. Errors travel as
 * exceptions.
 */
#include "host/app/sample/SampleBuilder.h"

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "Kolt_Back_End/KoltBackEnd.h"
#include "Kolt_Back_End/_OruMapPage.h"
#include "Kolt_Back_End/_OruMapSeries.h"
#include "Kolt_Front_End/extension/_RazIdoZureExt.h"
#include "host/carto/Carto.h"
#include "host/com/Bstr.h"
#include "host/com/Runtime.h"
#include "host/framework/HostApplication.h"
#include "host/framework/forms/SortedList.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geodatabase/codes.h"
#include "host/geometry/Geometry.h"
#include "host/geometry/SpatialReference.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace plotvane::sample {

namespace fs = std::filesystem;
namespace geo = host::geometry;
namespace gdb = host::geodatabase;
using host::ComPtr;
using host::com::throwIfFailed;
using host::com::Variant;

namespace {

// The town: a street grid of 100 m blocks, origin at its south-west corner.
constexpr double X0 = 455000, Y0 = 5442000; // UTM 33N, metres
// With 12 by 16 blocks the town measures 1200 m by 1600 m. TileSize has to stay a multiple of
// Block for tile edges to run along streets, and TileColumns and TileRows have to match the block
// counts: 1200 / 400 = 3 columns, 1600 / 400 = 4 rows.
constexpr double Block = 100;
constexpr int BlocksX = 12, BlocksY = 16;
constexpr double TileSize = 400; // 3 x 4 tiles of 4 x 4 blocks
// Taken off each side of a block, so parcels get 100 - 2 * 9 = 82 m in each direction.
constexpr double Setback = 9;    // half a street's width, metres

// One attribute column. The order of a Field list is a contract: insert pairs the n-th Field with
// the n-th value of each row. length stays 0 for the integer and double columns, which state none.
struct Field {
    std::string name;
    int type;
    int length = 0;
};

// Makes a simple feature class with the id column OBJECTID and the geometry column SHAPE around
// the given attributes. Route data needs measures on its shapes and goes through
// createMeasuredClass instead.
ComPtr<IHostFeatureClass> createClass(IHostFeatureWorkspace* ws, const std::string& name,
                                      int geometryType, const std::vector<Field>& attributes,
                                      IHostSpatialReference* reference) {
    std::vector<ComPtr<IHostField>> fieldList;
    for (const auto& a : attributes)
        fieldList.push_back(gdb::createField(a.name, a.type, a.length));
    auto fields = gdb::createFeatureClassFields("OBJECTID", geometryType, reference, fieldList);
    return ws->createFeatureClass(name, fields.get(), nullptr, nullptr, gdb::FeatureTypeSimple,
                                  "SHAPE", "");
}

// Inserts one feature per shape with its attribute values (in field order).
void insert(IHostFeatureClass* cls, const std::vector<Field>& attributes,
            const std::vector<std::pair<ComPtr<IHostGeometry>, std::vector<Variant>>>& rows) {
    // One cursor and one feature buffer serve the whole batch, so each pass sets the shape and
    // each attribute anew before inserting.
    auto cursor = cls->insert(true);
    auto buffer = cls->createFeatureBuffer();
    for (const auto& [shape, values] : rows) {
        buffer->setShape(shape.get());
        // values is indexed by the position in attributes, without a length check: a row must
        // bring at least as many values as there are attributes. The column itself is looked up by
        // name, because the class also holds OBJECTID and SHAPE and its positions differ from
        // those in the list.
        for (std::size_t i = 0; i < attributes.size(); ++i)
            buffer->setValue(cls->findField(attributes[i].name), values[i]);
        cursor->insertFeature(buffer.get());
    }
    // Comes after the last row, so that nothing the cursor may still be holding is left behind
    // when it is released.
    cursor->flush();
}

// The point collection is another interface of the same polyline object, so points added through
// pc become the vertices of l, in the order given.
ComPtr<IHostGeometry> line(const std::vector<std::pair<double, double>>& points) {
    auto l = geo::newPolyline();
    auto pc = l.as<IHostPointCollection>();
    for (auto [x, y] : points)
        pc->addPoint(geo::newPoint(x, y));
    return l.as<IHostGeometry>();
}

ComPtr<IHostGeometry> rectangle(double x0, double y0, double x1, double y1) {
    return geo::newRectangle(geo::newEnvelope(x0, y0, x1, y1)).as<IHostGeometry>();
}

ComPtr<IHostRgbColor> rgb(int r, int g, int b) {
    return host::carto::HostRgbColor::create(r, g, b);
}

// Draws the whole class with a single symbol. The layer gets its data, name and renderer before it
// joins the frame, and is returned so that the caller can set more on it, as buildDocument does
// with the grid's label field.
ComPtr<IHostLayer> addLayer(const ComPtr<IHostDataFrame>& frame,
                            const ComPtr<IHostFeatureClass>& cls, const std::string& name,
                            const ComPtr<IHostSymbol>& symbol) {
    auto layer = host::carto::HostFeatureLayer::create();
    layer->setFeatureClass(cls);
    layer.as<IHostLayer>()->setName(name);
    auto renderer = host::carto::HostSimpleRenderer::create();
    renderer->setSymbol(symbol);
    layer.as<IHostFeatureLayerDisplay>()->setRenderer(renderer);
    frame->addLayer(layer.as<IHostLayer>());
    return layer.as<IHostLayer>();
}

// A street: straight grid lines, with a gentle bend on the river road so the map is not a
// plain chequerboard.
std::vector<std::pair<ComPtr<IHostGeometry>, std::vector<Variant>>> streets() {
    std::vector<std::pair<ComPtr<IHostGeometry>, std::vector<Variant>>> rows;
    const char* avenues[] = {"Mill", "Oak",  "Elm",   "Birch", "Cedar",
                             "Ash",  "Pine", "Maple", "Alder"};
    // The loop includes BlocksX because 12 blocks have 13 bounding lines. Every fourth line gets
    // CLASS 1 and the name Avenue; these lie 400 m apart, on the tile edges. The nine tree names
    // repeat from i = 9, so NAME is not unique: i = 1 and i = 10 both give Oak Street.
    for (int i = 0; i <= BlocksX; ++i) {
        double x = X0 + i * Block;
        std::string name = std::string(avenues[i % 9]) + (i % 4 == 0 ? " Avenue" : " Street");
        rows.push_back({line({{x, Y0}, {x, Y0 + BlocksY * Block}}),
                        {Variant(name), Variant(std::int32_t(i % 4 == 0 ? 1 : 2))}});
    }
    // Here j runs from 0 to 16, giving 1st Road to 17th Road; within that range only the first
    // three need a suffix other than th.
    for (int j = 0; j <= BlocksY; ++j) {
        double y = Y0 + j * Block;
        std::string name = std::to_string(j + 1) +
                           (j == 0   ? "st"
                            : j == 1 ? "nd"
                            : j == 2 ? "rd"
                                     : "th") +
                           " Road";
        rows.push_back({line({{X0, y}, {X0 + BlocksX * Block, y}}),
                        {Variant(name), Variant(std::int32_t(j % 4 == 0 ? 1 : 2))}});
    }
    std::vector<std::pair<double, double>> river;
    for (int k = 0; k <= 32; ++k) {
        double t = k / 32.0;
        river.push_back(
            {X0 + t * BlocksX * Block, Y0 + 0.55 * BlocksY * Block + 140 * std::sin(t * 2 * M_PI)});
    }
    rows.push_back({line(river), {Variant("River Road"), Variant(std::int32_t(1))}});
    return rows;
}

// The route: a winding road from the south-west corner to the north-east, a vertex every
// few metres, each measured by its distance along the road.
ComPtr<IHostGeometry> route() {
    auto l = geo::newPolyline();
    l.as<IHostMeasureAware>()->setMeasureAware(true);
    auto pc = l.as<IHostPointCollection>();
    // 240 steps give 241 vertices. Northing grows by 1440 / 240 = 6 m a step, so the road never
    // turns back south while the sine swings it up to 150 m east or west. It starts at (60, 80)
    // and ends at about (1140, 1520), in metres from the origin.
    constexpr int Steps = 240;
    double along = 0, px = 0, py = 0;
    for (int k = 0; k <= Steps; ++k) {
        double t = double(k) / Steps;
        double x = X0 + 60 + t * (BlocksX * Block - 120) + 150 * std::sin(t * 3 * M_PI);
        double y = Y0 + 80 + t * (BlocksY * Block - 160);
        // The first vertex has no predecessor and keeps measure 0. Without this test its distance
        // would be taken from px = py = 0, the origin of the UTM coordinates, and the measures
        // would start at more than five million metres.
        if (k > 0)
            along += std::hypot(x - px, y - py);
        pc->addPoint(geo::newPoint(x, y, along));
        px = x;
        py = y;
    }
    return l.as<IHostGeometry>();
}

// A polyline class whose shapes carry measures.
ComPtr<IHostFeatureClass> createMeasuredClass(IHostFeatureWorkspace* ws, const std::string& name,
                                              const std::vector<Field>& attributes,
                                              IHostSpatialReference* reference) {
    // The field set is put together by hand here because the geometry definition has to carry the
    // M flag. The definition is filled in before the SHAPE field receives it, and the name SHAPE
    // must equal the one passed to createFeatureClass below.
    auto def = gdb::createGeometryDef();
    auto defEdit = def.as<IHostGeometryDefEdit>();
    defEdit->setGeometryType(gdb::GeometryTypePolyline);
    defEdit->setHasM(true);
    defEdit->setSpatialReference(reference);
    auto fields = gdb::createFields();
    auto edit = fields.as<IHostFieldsEdit>();
    edit->addField(gdb::createField("OBJECTID", gdb::FieldTypeOID).get());
    auto shape = gdb::createField("SHAPE", gdb::FieldTypeGeometry);
    shape.as<IHostFieldEdit>()->setGeometryDef(def.get());
    edit->addField(shape.get());
    for (const auto& a : attributes)
        edit->addField(gdb::createField(a.name, a.type, a.length).get());
    return ws->createFeatureClass(name, fields.get(), nullptr, nullptr, gdb::FeatureTypeSimple,
                                  "SHAPE", "");
}

// Each block holds two rows of three parcels inside the street setback.
std::vector<std::pair<ComPtr<IHostGeometry>, std::vector<Variant>>> parcels() {
    std::vector<std::pair<ComPtr<IHostGeometry>, std::vector<Variant>>> rows;
    const char* uses[] = {"Residential", "Residential", "Commercial", "Residential", "Park"};
    int n = 0;
    for (int i = 0; i < BlocksX; ++i) {
        for (int j = 0; j < BlocksY; ++j) {
            double bx = X0 + i * Block + Setback, by = Y0 + j * Block + Setback;
            // A parcel slot is 82 / 3 = 27.33 m wide and 82 / 2 = 41 m high. Six slots in each of
            // the 12 * 16 blocks make 1152 parcels, numbered P-0001 to P-1152.
            double w = (Block - 2 * Setback) / 3, h = (Block - 2 * Setback) / 2;
            for (int c = 0; c < 3; ++c) {
                for (int r = 0; r < 2; ++r) {
                    ++n;
                    // Each side is drawn in by 0.8 m, which leaves a 1.6 m gap between neighbours.
                    // The AREA value below subtracts the same 1.6 m, so the two must change
                    // together: 25.73 * 39.4 is about 1013.9 square metres.
                    auto shape = rectangle(bx + c * w + 0.8, by + r * h + 0.8,
                                           bx + (c + 1) * w - 0.8, by + (r + 1) * h - 0.8);
                    char id[16];
                    std::snprintf(id, sizeof id, "P-%04d", n);
                    // The land use follows from the indexes alone, so each run produces the same
                    // data. In the first block the slot c = 2, r = 0 gives 2 % 5 = 2, Commercial.
                    rows.push_back({shape,
                                    {Variant(std::string(id)),
                                     Variant(std::string(uses[(i * 7 + j * 3 + c + r) % 5])),
                                     Variant(double(w - 1.6) * (h - 1.6))}});
                }
            }
        }
    }
    return rows;
}

// Tiles by rows from the top-left, named by column letter and row number (A1 top-left).
std::vector<std::pair<ComPtr<IHostGeometry>, std::vector<Variant>>> tiles() {
    std::vector<std::pair<ComPtr<IHostGeometry>, std::vector<Variant>>> rows;
    int number = 0;
    for (int r = 0; r < TileRows; ++r) {
        for (int c = 0; c < TileColumns; ++c) {
            // Row 0 is the northern one, but y is a tile's lower edge and grows northward, so the
            // row is flipped. With four rows A1 starts at Y0 + 3 * 400 and its top edge is Y0 +
            // 1600, the town's northern limit.
            double x = X0 + c * TileSize, y = Y0 + (TileRows - 1 - r) * TileSize;
            // One letter per column limits this naming to 26 columns. The number runs along the
            // rows: A1 is 1, B1 is 2, C1 is 3 and A2 is 4.
            std::string name = std::string(1, char('A' + c)) + std::to_string(r + 1);
            rows.push_back({rectangle(x, y, x + TileSize, y + TileSize),
                            {Variant(name), Variant(std::int32_t(++number))}});
        }
    }
    return rows;
}

ComPtr<IHostElement> addText(const ComPtr<IHostPageLayout>& layout, const std::string& text,
                             const std::string& name, double x, double y, double size,
                             int alignment, bool bold) {
    auto e = host::carto::HostTextElement::create();
    e->setGeometry(geo::newPoint(x, y).as<IHostGeometry>());
    auto t = e.as<IHostTextElement>();
    t->setText(text);
    auto symbol = host::carto::HostTextSymbol::create();
    // The font is changed and then handed back with setFont, so the result does not depend on
    // whether font() returned the symbol's own object. Likewise the symbol is complete before the
    // element receives it.
    auto font = symbol->font();
    font->setName("DejaVu Sans");
    font->setBold(bold);
    symbol->setFont(font);
    symbol->setSize(size);
    symbol->setHorizontalAlignment(alignment);
    t->setSymbol(symbol);
    e.as<IHostElementProperties>()->setName(name);
    layout.as<IHostGraphicsContainer>()->addElement(e, 0);
    return e;
}

// The map book: one series over the grid's tiles with the values the series wizard gives
// a new series (mask outside the tile, neighbour labels, a 10 percent margin), its pages
// made from the tiles in the order of their names. Model objects come from the registered
// model library, the book from the running extension, which writes it into the document.

template <class I> ComPtr<I> query(IUnknown* object) {
    // A missing interface ends in an exception from throwIfFailed, so callers can use the result
    // without testing it.
    ComPtr<I> p;
    throwIfFailed(host::com::need(object)->QueryInterface(I::iid, p.putVoid()));
    return p;
}

// The model's classes by class identifier, asking their default interfaces.
template <class Default, class I> ComPtr<I> createModel(REFCLSID clsid) {
    // The temporary that createInstance returns lives until the end of this statement, long enough
    // for query to take its own reference on the object.
    return query<I>(host::com::createInstance(clsid, Default::iid).get());
}

// The model's setters take the address of their argument. value owns the string and has to outlive
// the call; raw only gives the setter something addressable.
template <class Object, class Member>
void putText(const ComPtr<Object>& object, Member member, const std::string& text) {
    host::com::Bstr value(text);
    BSTR raw = value.get();
    throwIfFailed((object.get()->*member)(&raw));
}

// value is a by-value parameter so that its address can be passed. Its type is deduced from the
// argument and has to be the one the setter points to, which is why callers write LONG(0),
// DATE(2.0) or 10.0.
template <class Object, class Member, class Value>
void put(const ComPtr<Object>& object, Member member, Value value) {
    throwIfFailed((object.get()->*member)(&value));
}

// Typed as VARIANT_BOOL so that put deduces the setter's type; a plain true would deduce bool,
// whose address does not fit.
constexpr VARIANT_BOOL True = VARIANT_TRUE, False = VARIANT_FALSE;

// Returns the first frame of that name and never null: a missing frame becomes an error that names
// it.
ComPtr<IHostDataFrame> frameNamed(const ComPtr<IHostDocument>& document, const std::string& name) {
    auto maps = document->maps();
    for (int i = 0; i < maps->count(); ++i)
        if (maps->item(i)->name() == name)
            return maps->item(i);
    throw host::Error(E_FAIL, "plotvane-sample", "The sample has no data frame " + name);
}

// A layer that has the name but is no feature layer is passed over, and the search goes on to the
// next one.
ComPtr<IFeatureLayer> layerNamed(const ComPtr<IHostDataFrame>& frame, const std::string& name) {
    for (int i = 0; i < frame->layerCount(); ++i)
        if (frame->layer(i)->name() == name)
            if (auto layer = frame->layer(i).as<IFeatureLayer>())
                return layer;
    throw host::Error(E_FAIL, "plotvane-sample", "The sample has no layer " + name);
}

// Builds the series in memory from the open document and returns it without adding it to a book.
// The index layer is found first, since the series stores the frame and layer by name and the
// pages come from that layer's tiles.
ComPtr<IOruMapSeries> makeSeries(const ComPtr<IHostDocument>& document) {
    auto series = createModel<_OruMapSeries, IOruMapSeries>(CLSID_OruMapSeries);
    auto props = query<IOruMapSeriesProps>(series.get());
    auto options = query<IOruMapSeriesOptions>(series.get());
    throwIfFailed(series->put_EnableSeries(True));

    auto frame = frameNamed(document, DetailFrameName);
    auto index = layerNamed(frame, GridLayer);
    putText(props, &IOruMapSeriesProps::put_DataFrameName, frame->name());
    putText(props, &IOruMapSeriesProps::put_IndexLayerName, index.as<IHostLayer>()->name());
    putText(props, &IOruMapSeriesProps::put_IndexFieldName, IndexField);
    put(props, &IOruMapSeriesProps::put_TileSelectionMethod, LONG(0)); // all tiles
    put(props, &IOruMapSeriesProps::put_StartNumber, LONG(StartNumber));
    put(query<IOruMapSeriesOptions2>(series.get()), &IOruMapSeriesOptions2::put_ClipData,
        LONG(2)); // mask the data outside the tile
    put(options, &IOruMapSeriesOptions::put_RotateFrame, False);
    put(options, &IOruMapSeriesOptions::put_LabelNeighbors, True);
    auto label = host::carto::HostTextSymbol::create();
    auto font = label->font();
    font->setName("DejaVu Sans");
    label->setFont(font);
    label->setSize(10);
    // This raw pointer holds no reference of its own; label keeps the symbol alive until the
    // setter has returned.
    IHostSymbol* labelSymbol = label.as<IHostSymbol>().get();
    throwIfFailed(options->putref_LabelSymbol(&labelSymbol));
    put(query<IOruMapSeriesOptions3>(series.get()), &IOruMapSeriesOptions3::put_SelectTile, False);
    put(options, &IOruMapSeriesOptions::put_ExtentType, LONG(0)); // the tile plus a margin
    put(options, &IOruMapSeriesOptions::put_Margin, 10.0);
    putText(options, &IOruMapSeriesOptions::put_MarginType, "0"); // percent
    throwIfFailed(props->put_SuppressLayers(False));

    // Every named tile, its shape copied; the sorted list orders names as the panel does
    // (the user's locale, ignoring case).
    auto cls = index->featureClass();
    auto filter = host::geodatabase::createQueryFilter();
    filter->setSubFields(IndexField);
    // A tile without a name cannot become a page, as names are the key for both the sorting and
    // the shapes.
    filter->setWhereClause(std::string(IndexField) + " is not null");
    auto cursor = cls->search(filter.get(), true);
    std::int32_t field = cls.as<IHostRowClass>()->findField(IndexField);
    // The sorter holds names only, so this map leads from a sorted name back to its shape. A
    // repeated name would overwrite the earlier shape; tiles() gives each tile a name of its own.
    std::map<std::string, ComPtr<IHostPolygon>> shapes;
    host::forms::SortedList sorter;
    while (auto tile = cursor->nextFeature()) {
        std::string name = tile.as<IHostRowBuffer>()->value(field).toText();
        shapes[name] = tile->shapeCopy().as<IHostPolygon>();
        sorter.addEntry(name);
    }

    // Names sort down the columns, A1, A2, A3, A4, B1 and so on, while the grid's PageNumber runs
    // along the rows. Tile B1 has PageNumber 2 there, but comes at i = 4 here and becomes page
    // StartNumber + 4.
    for (int i = 0; i < sorter.entryCount(); ++i) {
        std::string name = sorter.entry(i);
        auto page = createModel<_OruMapPage, IOruMapPage>(CLSID_OruMapPage);
        putText(page, &IOruMapPage::put_PageName, name);
        put(page, &IOruMapPage::put_PageRotation, 0.0);
        put(page, &IOruMapPage::put_PageScale, 1.0);
        put(page, &IOruMapPage::put_FromStation, 0.0001);
        put(page, &IOruMapPage::put_ToStation, 0.0001);
        IHostPolygon* shape = shapes.at(name).get();
        throwIfFailed(page->putref_PageShape(&shape));
        // OLE dates count days from 30 December 1899, so 2.0 is 1 January 1900, earlier than any
        // real output.
        put(page, &IOruMapPage::put_LastOutputted, DATE(2.0)); // never output
        put(page, &IOruMapPage::put_EnablePage, True);
        put(page, &IOruMapPage::put_PageNumber, LONG(StartNumber + i));
        IOruMapPage* raw = page.get();
        throwIfFailed(series->AddPage(&raw));
    }
    return series;
}

// Opens the document in an application started from the registered libraries, gives the
// map book extension's book the series and saves the document, the book with it.
void addMapBook(const std::string& path) {
    host::framework::HostApplication app;
    app.startup(path);
    auto found = app.application()->findExtensionByName(MapBookExtension);
    if (!found)
        throw host::Error(REGDB_E_CLASSNOTREG, "plotvane-sample",
                          std::string("The map book extension ") + MapBookExtension +
                              " is not registered (set PLOTVANE_HOME to the build's store)");
    ComPtr<IRazIdoZure> book;
    throwIfFailed(query<_RazIdoZureExt>(found.get())->get_VodEded(book.put()));
    // The book belongs to the extension; this code switches it on and adds to it. The new series
    // exists only in the running application until saveDocument, so the save has to follow
    // AddContent and precede shutdown.
    throwIfFailed(host::com::need(book.get())->put_EnableBook(True));
    auto series = makeSeries(app.document());
    throwIfFailed(book->AddContent(series.get()));
    app.saveDocument();
    app.shutdown();
}

// The data and the document without a book.
std::string buildDocument(const std::string& folder) {
    fs::create_directories(folder);
    // SQLite keeps journal, wal and shm files beside a database and may apply leftovers to a new
    // one of the same name, so they go along with the package. Removing a file that does not exist
    // is no error. The names are literals here, while the workspace is made from PackageName:
    // change them together.
    for (const char* f :
         {"town.gpkg", "town.gpkg-journal", "town.gpkg-wal", "town.gpkg-shm", DocumentName})
        fs::remove(fs::path(folder) / f);

    auto reference = geo::spatialReferenceFromEpsg(32633);
    auto workspace = gdb::createPersonalGeodatabaseFactory()->createWorkspace(folder, PackageName);
    auto ws = workspace.as<IHostFeatureWorkspace>();

    std::vector<Field> streetFields{{"NAME", gdb::FieldTypeString, 40},
                                    {"CLASS", gdb::FieldTypeInteger}};
    auto streetClass =
        createClass(ws.get(), "streets", gdb::GeometryTypePolyline, streetFields, reference.get());
    insert(streetClass.get(), streetFields, streets());

    std::vector<Field> parcelFields{{"PARCEL_ID", gdb::FieldTypeString, 12},
                                    {"LANDUSE", gdb::FieldTypeString, 20},
                                    {"AREA", gdb::FieldTypeDouble}};
    auto parcelClass =
        createClass(ws.get(), "parcels", gdb::GeometryTypePolygon, parcelFields, reference.get());
    insert(parcelClass.get(), parcelFields, parcels());

    std::vector<Field> routeFields{{"NAME", gdb::FieldTypeString, 40}};
    auto routeClass = createMeasuredClass(ws.get(), "route", routeFields, reference.get());
    insert(routeClass.get(), routeFields, {{route(), {Variant("Riverton Loop")}}});

    std::vector<Field> gridFields{{IndexField, gdb::FieldTypeString, 10},
                                  {"PageNumber", gdb::FieldTypeInteger}};
    auto gridClass =
        createClass(ws.get(), "map_grid", gdb::GeometryTypePolygon, gridFields, reference.get());
    insert(gridClass.get(), gridFields, tiles());

    // An empty feature dataset over the town, for new index layers made in the package.
    auto datasetReference = geo::spatialReferenceFromEpsg(32633);
    // The order is x minimum, x maximum, y minimum, y maximum: 453000 to 458200 and 5440000 to
    // 5445600, which is the town with 2 km around it. The dataset has a reference object of its
    // own, so this domain does not touch the one shared by the feature classes and the frame.
    datasetReference->setDomain({X0 - 2000, X0 + BlocksX * Block + 2000, Y0 - 2000,
                                 Y0 + BlocksY * Block + 2000});
    ws->createFeatureDataset(FeatureDatasetName, datasetReference.get());

    // The document: the default frame becomes the detail frame; layers bottom to top.
    auto document = host::carto::HostDocument::create();
    auto frame = document->maps()->item(0);
    frame->setName(DetailFrameName);
    frame->setSpatialReference(reference);

    auto parcelFill = host::carto::HostSimpleFillSymbol::create();
    parcelFill->setColor(rgb(246, 236, 210));
    auto parcelOutline = host::carto::HostSimpleLineSymbol::create();
    parcelOutline->setColor(rgb(170, 150, 120));
    parcelOutline->setWidth(0.4);
    parcelFill->setOutline(parcelOutline);
    addLayer(frame, parcelClass, ParcelsLayer, parcelFill.as<IHostSymbol>());

    auto street = host::carto::HostSimpleLineSymbol::create();
    street->setColor(rgb(90, 90, 100));
    street->setWidth(2.2);
    addLayer(frame, streetClass, StreetsLayer, street.as<IHostSymbol>());

    auto road = host::carto::HostSimpleLineSymbol::create();
    road->setColor(rgb(30, 110, 200));
    road->setWidth(3.5);
    addLayer(frame, routeClass, RouteLayer, road.as<IHostSymbol>());

    auto tileFill = host::carto::HostSimpleFillSymbol::create();
    auto none = rgb(0, 0, 0);
    // The grid is added last and lies on top, so its fill must have no colour or it would cover
    // the streets and parcels; only the red outline and the labels show.
    none->setNullColor(true);
    tileFill->setColor(none);
    auto tileOutline = host::carto::HostSimpleLineSymbol::create();
    tileOutline->setColor(rgb(200, 40, 40));
    tileOutline->setWidth(1.2);
    tileFill->setOutline(tileOutline);
    auto grid = addLayer(frame, gridClass, GridLayer, tileFill.as<IHostSymbol>());
    auto gridDisplay = grid.as<IHostFeatureLayerDisplay>();
    gridDisplay->setLabelField(IndexField);

    // A letter page, portrait, in inches: the detail frame fills most of it.
    auto layout = document->pageLayout();
    layout->page()->putCustomSize(8.5, 11);
    for (auto& e : layout.as<IHostGraphicsContainer>()->elements()) {
        // An element that holds no data frame gives null here and is skipped. sameObject compares
        // the objects themselves, as two interface pointers to one object can differ.
        if (auto framed = e.as<IHostDataFrameElement>();
            framed && host::com::sameObject(framed->dataFrame().get(), frame.get())) {
            e->setGeometry(geo::newEnvelope(0.6, 1.4, 7.9, 9.7).as<IHostGeometry>());
            e.as<IHostElementProperties>()->setName(DetailFrameName);
        }
    }
    auto view = frame.as<IHostActiveView>();
    // Leaves 20 m around the town, so that the outermost streets and tile edges do not fall on the
    // border of the view.
    view->setExtent(
        geo::newEnvelope(X0 - 20, Y0 - 20, X0 + BlocksX * Block + 20, Y0 + BlocksY * Block + 20));

    // The texts a map book updates on every page, named as its tagged elements are.
    addText(layout, TitleText, "RAZIDOZURE - TITLE", 4.25, 10.2, 24, 1, true);
    // Horizontal positions follow the detail frame: 0.6 and 7.9 are its left and right edges and
    // 4.25 is the middle of the 8.5 inch page. Each goes with its own alignment code, 0, 2 and 1.
    addText(layout, "12/21/2026", "RAZIDOZURE - DATE", 0.6, 0.8, 11, 0, false);
    addText(layout, "Page 1", "RAZIDOZURE - PAGENUMBER", 7.9, 0.8, 11, 2, false);
    addText(layout, "UTM zone 33N (EPSG:32633)  -  streets, parcels and map grid", "", 4.25, 0.8, 8,
            1, false);

    document->setActiveView(layout.as<IHostActiveView>());
    std::string path = (fs::path(folder) / DocumentName).string();
    document.as<IHostDocumentFile>()->saveAs(path);
    return path;
}

} // namespace

// Returns the path of the saved document. Without the book only the data and document stage runs,
// and no application is started.
std::string buildSample(const std::string& folder, bool withBook) {
    std::string path = buildDocument(folder);
    if (!withBook)
        return path;
    try {
        addMapBook(path);
    } catch (...) {
        // No half sample: the next run makes it again.
        fs::remove(path);
        // Passes on the original exception with its type. Only the document has been deleted; the
        // package stays in the folder until buildDocument removes it at the start of the next run.
        throw;
    }
    return path;
}

} // namespace plotvane::sample
