#include "BenchData.h"

#include <algorithm>
#include <filesystem>

namespace bench {

namespace {

ComPtr<IHostField> makeField(const std::string& name, int type, int length = 0) {
    auto f = host::geodatabase::createField();
    auto e = f.as<IHostFieldEdit>();
    e->setName(name);
    e->setType(type);
    e->setLength(length);
    return f;
}

} // namespace

ComPtr<IHostFields> benchFields(int geometryType) {
    auto fields = host::geodatabase::createFields();
    auto e = fields.as<IHostFieldsEdit>();
    e->addField(makeField("OID", host::geodatabase::FieldTypeOID).get());
    auto def = host::geodatabase::createGeometryDef();
    def.as<IHostGeometryDefEdit>()->setGeometryType(geometryType);
    def.as<IHostGeometryDefEdit>()->setSpatialReference(
        host::geometry::spatialReferenceFromEpsg(32633).get());
    auto shape = makeField("SHAPE", host::geodatabase::FieldTypeGeometry);
    shape.as<IHostFieldEdit>()->setGeometryDef(def.get());
    e->addField(shape.get());
    e->addField(makeField("NAME", host::geodatabase::FieldTypeString, 16).get());
    e->addField(makeField("NUM", host::geodatabase::FieldTypeInteger).get());
    return fields;
}

ComPtr<IHostGeometry> rectangle(double x0, double y0, double x1, double y1) {
    return host::geometry::newRectangle(host::geometry::newEnvelope(x0, y0, x1, y1));
}

ComPtr<IHostGeometry> segment(double x0, double y0, double x1, double y1) {
    auto l = host::geometry::newPolyline();
    auto pc = l.as<IHostPointCollection>();
    pc->addPoint(host::geometry::newPoint(x0, y0));
    pc->addPoint(host::geometry::newPoint(x1, y1));
    return l;
}

double bestOf(int repeat, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

std::string freshFolder(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

} // namespace bench
