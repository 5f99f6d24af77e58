/*
 * Sets up a layout document without a running host and supplies empty grid layers for the
 * generators to fill, along with checks on the result. The constructor prepares the frame and
 * wraps the document in a minimal application; tests then add a layer, run a generator and read
 * back values with column. RealModalUi serves runs that need a real event loop around a form.
 */
#include "Kolt_Front_End/tests/GeneratorFixture.h"

#include "host/geometry/Geometry.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "host/framework/QtUiService.h"

namespace kolt::testing {

using host::ComPtr;
namespace geo = host::geometry;
namespace gdb = host::geodatabase;

int RealModalUi::execModal(QWidget* form) {
    // Must be queued first: execModal blocks until the form hides, and the script that hides it
    // runs from this timer. 500 tries, 10 ms apart, allow about five seconds.
    actWhenShown(form, 500);
    return qt_.execModal(form);
}

void RealModalUi::actWhenShown(QWidget* form, int tries) {
    // Becomes null if the form is deleted before the timer fires, so the callback never touches a
    // dead widget.
    QPointer<QWidget> watched(form);
    QTimer::singleShot(10, [this, watched, tries] {
        if (!watched || tries == 0)
            return;
        // Not shown yet: wait another 10 ms with one try fewer.
        if (!watched->isVisible())
            return actWhenShown(watched.data(), tries - 1);
        script_(watched.data());
    });
}

GeneratorTest::GeneratorTest() {
    auto utm = geo::spatialReferenceFromEpsg(32633);
    builder.setSpatialReference(utm);
    frame = builder.mainFrame("Detail");
    // Frame and builder share one projected reference, so extents and layer coordinates are in the
    // same metres.
    frame->setSpatialReference(utm);
    builder.frameElement(frame)->setGeometry(geo::newEnvelope(1, 2, 9, 12));
    frame.as<IHostActiveView>()->setExtent(geo::newEnvelope(0, 0, 1000, 1000));
    app = ComPtr<IHostApplication>(host::com::makeObject<DocumentApplication>(builder.document()));
}

std::vector<host::testing::FieldSpec> GeneratorTest::gridFields() {
    return {{"GRID_ID", gdb::FieldTypeString, 50},
            {"ROW_NUM", gdb::FieldTypeInteger},
            {"COL_NUM", gdb::FieldTypeInteger},
            {"PLOTSCALE", gdb::FieldTypeDouble}};
}

// The last argument holds the rows; empty, it leaves the layer for a generator to fill.
ComPtr<IFeatureLayer> GeneratorTest::gridLayer(const std::string& name) {
    return builder.addLayer(frame, "data", name, gdb::GeometryTypePolygon, gridFields(), {});
}

ComPtr<IFeatureLayer> GeneratorTest::datasetGridLayer(const std::string& name, double xMin,
                                                      double yMin, double xMax, double yMax) {
    // The order differs from the parameters: the domain takes both x values first, so a call with
    // (0, 10, 100, 200) becomes {0, 100, 10, 200}.
    HostDomain domain{xMin, xMax, yMin, yMax};
    return builder.addDatasetLayer(frame, "data", "town", domain, name, gdb::GeometryTypePolygon,
                                   gridFields(), {});
}

ComPtr<IFeatureLayer> GeneratorTest::shapefileGridLayer(const std::string& name) {
    return builder.addShapefileLayer(frame, "shapes", name, gdb::GeometryTypePolygon, gridFields(),
                                     {});
}

bool GeneratorTest::drawnAsOutlines(const ComPtr<IFeatureLayer>& layer) {
    auto display = layer.as<IHostFeatureLayerDisplay>();
    auto renderer = display ? display->renderer().as<IHostSimpleRenderer>() : nullptr;
    auto fill = renderer ? renderer->symbol().as<IHostFillSymbol>() : nullptr;
    // A fill without a colour object does not pass; it must have one that is marked as null, while
    // the outline's must not be.
    return fill && fill->color() && fill->color()->nullColor() && fill->outline() &&
           !fill->outline()->color()->nullColor();
}

std::vector<host::com::Variant> GeneratorTest::column(const ComPtr<IFeatureLayer>& layer,
                                                      const std::string& field) {
    std::vector<host::com::Variant> values;
    auto cls = layer->featureClass();
    int index = cls->findField(field);
    // No filter is given, so rows that a generator did not touch are returned too.
    auto cursor = cls->search(nullptr, false);
    while (auto feature = cursor->nextFeature())
        values.push_back(feature->value(index));
    return values;
}

} // namespace kolt::testing
