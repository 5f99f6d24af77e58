#include "host/app/sample/SampleBuilder.h"

#include "host/carto/Carto.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geodatabase/codes.h"
#include "host/geometry/Geometry.h"
#include "host/geometry/SpatialReference.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace plotvane::sample {

namespace fs = std::filesystem;
namespace geo = host::geometry;
namespace gdb = host::geodatabase;
using host::ComPtr;
using host::com::Variant;

namespace {

// The town: a street grid of 100 m blocks, origin at its south-west corner.
constexpr double X0 = 455000, Y0 = 5442000; // UTM 33N, metres
constexpr double Block = 100;
constexpr int BlocksX = 12, BlocksY = 16;
constexpr double TileSize = 400; // 3 x 4 tiles of 4 x 4 blocks
constexpr double Setback = 9;    // half a street's width, metres

struct Field {
    std::string name;
    int type;
    int length = 0;
};

ComPtr<IHostField> makeField(const std::string& name, int type, int length = 0) {
    auto f = gdb::createField();
    auto edit = f.as<IHostFieldEdit>();
    edit->setName(name);
    edit->setType(type);
    if (length > 0)
        edit->setLength(length);
    return f;
}

ComPtr<IHostFeatureClass> createClass(IHostFeatureWorkspace* ws, const std::string& name,
                                      int geometryType, const std::vector<Field>& attributes,
                                      IHostSpatialReference* reference) {
    auto fields = gdb::createFields();
    auto edit = fields.as<IHostFieldsEdit>();
    edit->addField(makeField("OBJECTID", gdb::FieldTypeOID).get());
    auto shape = makeField("SHAPE", gdb::FieldTypeGeometry);
    auto def = gdb::createGeometryDef();
    def.as<IHostGeometryDefEdit>()->setGeometryType(geometryType);
    def.as<IHostGeometryDefEdit>()->setSpatialReference(reference);
    shape.as<IHostFieldEdit>()->setGeometryDef(def.get());
    edit->addField(shape.get());
    for (const auto& a : attributes)
        edit->addField(makeField(a.name, a.type, a.length).get());
    return ws->createFeatureClass(name, fields.get(), nullptr, nullptr, gdb::FeatureTypeSimple,
                                  "SHAPE", "");
}

// Inserts one feature per shape with its attribute values (in field order).
void insert(IHostFeatureClass* cls, const std::vector<Field>& attributes,
            const std::vector<std::pair<ComPtr<IHostGeometry>, std::vector<Variant>>>& rows) {
    auto cursor = cls->insert(true);
    auto buffer = cls->createFeatureBuffer();
    for (const auto& [shape, values] : rows) {
        buffer->setShape(shape.get());
        for (std::size_t i = 0; i < attributes.size(); ++i)
            buffer->setValue(cls->findField(attributes[i].name), values[i]);
        cursor->insertFeature(buffer.get());
    }
    cursor->flush();
}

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
    for (int i = 0; i <= BlocksX; ++i) {
        double x = X0 + i * Block;
        std::string name = std::string(avenues[i % 9]) + (i % 4 == 0 ? " Avenue" : " Street");
        rows.push_back({line({{x, Y0}, {x, Y0 + BlocksY * Block}}),
                        {Variant(name), Variant(std::int32_t(i % 4 == 0 ? 1 : 2))}});
    }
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

// Each block holds two rows of three parcels inside the street setback.
std::vector<std::pair<ComPtr<IHostGeometry>, std::vector<Variant>>> parcels() {
    std::vector<std::pair<ComPtr<IHostGeometry>, std::vector<Variant>>> rows;
    const char* uses[] = {"Residential", "Residential", "Commercial", "Residential", "Park"};
    int n = 0;
    for (int i = 0; i < BlocksX; ++i) {
        for (int j = 0; j < BlocksY; ++j) {
            double bx = X0 + i * Block + Setback, by = Y0 + j * Block + Setback;
            double w = (Block - 2 * Setback) / 3, h = (Block - 2 * Setback) / 2;
            for (int c = 0; c < 3; ++c) {
                for (int r = 0; r < 2; ++r) {
                    ++n;
                    auto shape = rectangle(bx + c * w + 0.8, by + r * h + 0.8,
                                           bx + (c + 1) * w - 0.8, by + (r + 1) * h - 0.8);
                    char id[16];
                    std::snprintf(id, sizeof id, "P-%04d", n);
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
            double x = X0 + c * TileSize, y = Y0 + (TileRows - 1 - r) * TileSize;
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

} // namespace

std::string buildSample(const std::string& folder) {
    fs::create_directories(folder);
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

    std::vector<Field> gridFields{{"PageName", gdb::FieldTypeString, 10},
                                  {"PageNumber", gdb::FieldTypeInteger}};
    auto gridClass =
        createClass(ws.get(), "map_grid", gdb::GeometryTypePolygon, gridFields, reference.get());
    insert(gridClass.get(), gridFields, tiles());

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

    auto tileFill = host::carto::HostSimpleFillSymbol::create();
    auto none = rgb(0, 0, 0);
    none->setNullColor(true);
    tileFill->setColor(none);
    auto tileOutline = host::carto::HostSimpleLineSymbol::create();
    tileOutline->setColor(rgb(200, 40, 40));
    tileOutline->setWidth(1.2);
    tileFill->setOutline(tileOutline);
    auto grid = addLayer(frame, gridClass, GridLayer, tileFill.as<IHostSymbol>());
    auto gridDisplay = grid.as<IHostFeatureLayerDisplay>();
    gridDisplay->setLabelField("PageName");

    // A letter page, portrait, in inches: the detail frame fills most of it.
    auto layout = document->pageLayout();
    layout->page()->putCustomSize(8.5, 11);
    for (auto& e : layout.as<IHostGraphicsContainer>()->elements()) {
        if (auto framed = e.as<IHostDataFrameElement>();
            framed && host::com::sameObject(framed->dataFrame().get(), frame.get())) {
            e->setGeometry(geo::newEnvelope(0.6, 1.4, 7.9, 9.7).as<IHostGeometry>());
            e.as<IHostElementProperties>()->setName(DetailFrameName);
        }
    }
    auto view = frame.as<IHostActiveView>();
    view->setExtent(
        geo::newEnvelope(X0 - 20, Y0 - 20, X0 + BlocksX * Block + 20, Y0 + BlocksY * Block + 20));

    // The texts a map book updates on every page, named as its tagged elements are.
    addText(layout, TitleText, "RAZIDOZURE - TITLE", 4.25, 10.2, 24, 1, true);
    addText(layout, "12/21/2026", "RAZIDOZURE - DATE", 0.6, 0.8, 11, 0, false);
    addText(layout, "Page 1", "RAZIDOZURE - PAGENUMBER", 7.9, 0.8, 11, 2, false);
    addText(layout, "UTM zone 33N (EPSG:32633)  -  streets, parcels and map grid", "", 4.25, 0.8, 8,
            1, false);

    document->setActiveView(layout.as<IHostActiveView>());
    std::string path = (fs::path(folder) / DocumentName).string();
    document.as<IHostDocumentFile>()->saveAs(path);
    return path;
}

} // namespace plotvane::sample
