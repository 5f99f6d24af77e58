// Small data made by code: a 3x3 grid of 100-unit tiles (in a GeoPackage or as a shapefile)
// and a few crossing lines.
#pragma once

#include "host/com/Variant.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"
#include "host/geometry/Wkb.h"
#include "host/registry/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gdbtest {

namespace fs = std::filesystem;
using host::ComPtr;
using host::com::Variant;
using host::testing::TemporaryFolder;

// Picks the kind of workspace a test runs against. RowCacheTest takes it as its parameter, so the
// same tests run over both.
enum class Store { GeoPackage, Folder };
// The result also becomes part of a parameterised test's name, where GoogleTest accepts only
// letters, digits and underscores.
inline const char* storeName(Store s) {
    return s == Store::GeoPackage ? "GeoPackage" : "Folder";
}

// A GeoPackage is created new inside dir under the name "data", and tests that run a tool on it
// open data.gpkg. For Folder the directory itself is the workspace. Declare dir before the
// workspace that uses it, so the folder is removed last.
inline ComPtr<IHostWorkspace> makeWorkspace(Store s, const TemporaryFolder& dir) {
    if (s == Store::GeoPackage)
        return host::geodatabase::createPersonalGeodatabaseFactory()->createWorkspace(dir.path(),
                                                                                      "data");
    return host::geodatabase::createFolderWorkspaceFactory()->openFromFile(dir.path(), 0);
}

inline ComPtr<IHostField> field(const std::string& name, int type, int length = 0,
                                int precision = 0, int scale = 0) {
    auto f = host::geodatabase::createField();
    // A second interface on the same object: what is set through e is there in the f returned.
    auto e = f.as<IHostFieldEdit>();
    e->setName(name);
    e->setType(type);
    e->setLength(length);
    e->setPrecision(precision);
    e->setScale(scale);
    return f;
}

inline ComPtr<IHostField> shapeField(int geometryType) {
    auto def = host::geodatabase::createGeometryDef();
    auto de = def.as<IHostGeometryDefEdit>();
    de->setGeometryType(geometryType);
    de->setSpatialReference(host::geometry::spatialReferenceFromEpsg(32633).get());
    auto f = field("SHAPE", host::geodatabase::FieldTypeGeometry);
    f.as<IHostFieldEdit>()->setGeometryDef(def.get());
    return f;
}

// OID, SHAPE, PAGE (text 10), NUM (long), VAL (double).
inline ComPtr<IHostFields> gridFields(int geometryType = host::geodatabase::GeometryTypePolygon) {
    auto fields = host::geodatabase::createFields();
    auto e = fields.as<IHostFieldsEdit>();
    e->addField(field("OID", host::geodatabase::FieldTypeOID).get());
    e->addField(shapeField(geometryType).get());
    e->addField(field("PAGE", host::geodatabase::FieldTypeString, 10).get());
    e->addField(field("NUM", host::geodatabase::FieldTypeInteger).get());
    // Length 0, precision 18, scale 11: up to 18 digits, 11 of them after the decimal point.
    e->addField(field("VAL", host::geodatabase::FieldTypeDouble, 0, 18, 11).get());
    return fields;
}

inline ComPtr<IHostGeometry> rect(double x0, double y0, double x1, double y1) {
    return host::geometry::newRectangle(host::geometry::newEnvelope(x0, y0, x1, y1));
}

// Joins the points in the order given and does not close the line; an empty list gives a polyline
// without points.
inline ComPtr<IHostGeometry> line(std::vector<std::pair<double, double>> pts) {
    auto l = host::geometry::newPolyline();
    auto pc = l.as<IHostPointCollection>();
    for (auto [x, y] : pts)
        pc->addPoint(host::geometry::newPoint(x, y));
    return l;
}

// Page of tile (row r from the bottom, column c): "A1".."C3", NUM = 3r + c + 1.
inline std::string pageOf(int r, int c) {
    // One letter for the row, then the column counted from 1: r = 1, c = 2 gives "B3".
    return std::string(1, char('A' + r)) + std::to_string(c + 1);
}

// The caller may reuse one buffer for many rows, because the shape and all three values are
// overwritten on each call. With a buffered cursor, the caller also flushes after the last row.
inline void insertFeature(IHostFeatureCursor* cursor, IHostFeatureBuffer* buffer,
                          IHostGeometry* shape, const std::string& page, int num, double val) {
    buffer->setShape(shape);
    buffer->setValue(buffer->fields()->findField("PAGE"), Variant(page));
    buffer->setValue(buffer->fields()->findField("NUM"), Variant(num));
    buffer->setValue(buffer->fields()->findField("VAL"), Variant(val));
    cursor->insertFeature(buffer);
}

// Fills the grid row by row from the bottom left. The tile at r = 1, c = 2 covers (200 100)-(300
// 200) and gets page "B3", NUM 6 and VAL 9.0.
inline ComPtr<IHostFeatureClass> makeGrid(IHostWorkspace* ws, const std::string& name = "grid") {
    auto fws = ComPtr<IHostWorkspace>(ws).as<IHostFeatureWorkspace>();
    auto fc = fws->createFeatureClass(name, gridFields().get(), nullptr, nullptr, 1, "SHAPE", "");
    auto cursor = fc->insert(true);
    auto buffer = fc->createFeatureBuffer();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            insertFeature(cursor.get(), buffer.get(),
                          rect(c * 100.0, r * 100.0, (c + 1) * 100.0, (r + 1) * 100.0).get(),
                          pageOf(r, c), 3 * r + c + 1, (3 * r + c + 1) * 1.5);
    // Writes out what the buffered cursor still holds, so a caller can search the class at once.
    cursor->flush();
    return fc;
}

// The values of a text field over a cursor, as a set.
inline std::set<std::string> pages(IHostFeatureCursor* cursor,
                                   const std::string& fieldName = "PAGE") {
    // A set drops order and duplicates, so use it to check which rows were found, not how many or
    // in what sequence.
    std::set<std::string> out;
    while (auto f = cursor->nextFeature())
        out.insert(f->value(f->fields()->findField(fieldName)).toText());
    return out;
}

// Without a geometry only the where clause filters, and relation is ignored. On the grid, a box
// (150 150)-(250 160) spans columns 1 and 2 of row 1 and gives {"B2", "B3"}.
inline std::set<std::string> search(IHostFeatureClass* fc, const std::string& where,
                                    IHostGeometry* g = nullptr, int relation = 1,
                                    const std::string& fieldName = "PAGE") {
    ComPtr<IHostQueryFilter> filter;
    if (g) {
        auto sf = host::geodatabase::createSpatialFilter();
        sf->setGeometry(g);
        sf->setSpatialRel(relation);
        sf->setGeometryField(fc->shapeFieldName());
        filter = sf.as<IHostQueryFilter>();
    } else {
        filter = host::geodatabase::createQueryFilter();
    }
    filter->setWhereClause(where);
    return pages(fc->search(filter.get(), true).get(), fieldName);
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty vector, just
// like an empty file.
inline std::vector<char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Every file of a folder with its bytes (hidden journal folders excluded).
inline std::map<std::string, std::vector<char>> folderBytes(const TemporaryFolder& dir) {
    std::map<std::string, std::vector<char>> out;
    for (auto& e : fs::directory_iterator(dir.path()))
        if (e.is_regular_file())
            out[e.path().filename().string()] = fileBytes(e.path().string());
    return out;
}

// Runs one of GDAL's command-line tools (ogrinfo, ogr2ogr); a missing tool is a failure that
// names its package.
inline std::string run(const std::string& command) {
    // The command up to its first space, or the whole of it when there is none.
    std::string tool = command.substr(0, command.find(' '));
    if (std::system(("command -v '" + tool + "' >/dev/null 2>&1").c_str()) != 0) {
        // Records the failure without throwing, so the caller carries on with an empty string.
        ADD_FAILURE()
            << "The test needs `" << tool
            << "`, from the Debian package gdal-bin (scripts/install-deps.sh installs it)";
        return {};
    }
    std::string out;
    // Error output is merged into the text, which lets callers look for "ERROR" in it. The exit
    // status is not passed on.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen((command + " 2>&1").c_str(), "r"), pclose);
    char buf[512];
    // A line longer than the buffer arrives in pieces, and appending joins them again.
    while (p && fgets(buf, sizeof buf, p.get()))
        out += buf;
    return out;
}

// The description of the error f fails with, "" when it does not fail.
inline std::string errorOf(const std::function<void()>& f) {
    // Only host::Error is caught; any other exception goes on to the test. An error whose
    // description is empty reads the same as success.
    try {
        f();
    } catch (const host::Error& e) {
        return e.description();
    }
    return "";
}

} // namespace gdbtest
