// Test fixtures made by code: a map document with frames, layers over temporary
// GeoPackages and shapefiles, and layout elements.
#pragma once

#include "host/carto/Carto.h"
#include "host/registry/testing/TemporaryFolder.h"

#include <string>
#include <utility>
#include <vector>

namespace host::testing {

// An attribute column of a fixture feature class (type: field type code 0-5).
struct FieldSpec {
    std::string name;
    int type = 4;
    int length = 50;
};

struct FeatureSpec {
    ComPtr<IHostGeometry> shape;
    std::vector<host::com::Variant> values; // one per FieldSpec, in order
};

class DocumentBuilder {
public:
    // Data files are written into folder (which must exist).
    explicit DocumentBuilder(std::string folder);

    ComPtr<IHostDocument> document() const { return document_; }
    // The reference of feature classes made from now on (none until set).
    void setSpatialReference(const ComPtr<IHostSpatialReference>& reference) {
        reference_ = reference;
    }
    ComPtr<IHostPageLayout> layout() const { return document_->pageLayout(); }

    // The document's first frame under a new name.
    ComPtr<IHostDataFrame> mainFrame(const std::string& name);
    // A new frame shown on the layout by a frame element over pageRect (page units).
    ComPtr<IHostDataFrame> addFrame(const std::string& name, const host::carto::Box& pageRect);
    // The first frame element showing frame.
    ComPtr<IHostElement> frameElement(const ComPtr<IHostDataFrame>& frame) const;

    // A feature class in the GeoPackage <folder>/<package>.gpkg (made on first use) with
    // the fields and features, added on top of frame as a layer named className.
    ComPtr<IFeatureLayer> addLayer(const ComPtr<IHostDataFrame>& frame, const std::string& package,
                                   const std::string& className, int shapeType,
                                   const std::vector<FieldSpec>& fields,
                                   const std::vector<FeatureSpec>& features);
    // The same inside the feature dataset of that name (made on first use with the
    // builder's reference and domain).
    ComPtr<IFeatureLayer> addDatasetLayer(const ComPtr<IHostDataFrame>& frame,
                                          const std::string& package, const std::string& dataset,
                                          const HostDomain& domain,
                                          const std::string& className, int shapeType,
                                          const std::vector<FieldSpec>& fields,
                                          const std::vector<FeatureSpec>& features);
    // The same in a shapefile folder <folder>/<subfolder>.
    ComPtr<IFeatureLayer> addShapefileLayer(const ComPtr<IHostDataFrame>& frame,
                                            const std::string& subfolder,
                                            const std::string& className, int shapeType,
                                            const std::vector<FieldSpec>& fields,
                                            const std::vector<FeatureSpec>& features);
    // cols x rows square tiles of side size from (x0, y0), by rows from the bottom, with a
    // text field "PageName" ("A1", "B1", ... column letter, row number) and a long
    // "PageNumber" (1-based in that order).
    ComPtr<IFeatureLayer> addTileGrid(const ComPtr<IHostDataFrame>& frame,
                                      const std::string& package, const std::string& className,
                                      int cols, int rows, double size, double x0 = 0,
                                      double y0 = 0);
    // Polylines through the given vertices, with a text field "Name" ("Line 1" ...).
    ComPtr<IFeatureLayer>
    addLines(const ComPtr<IHostDataFrame>& frame, const std::string& package,
             const std::string& className,
             const std::vector<std::vector<std::pair<double, double>>>& lines);

    // Layout elements (page units), added on top.
    ComPtr<IHostElement> addText(const std::string& text, double x, double y,
                                 const std::string& name = "");
    ComPtr<IHostElement> addRectangle(const host::carto::Box& box, const std::string& name = "");

    // Geometry helpers.
    static ComPtr<IHostPolygon> rectangle(double xMin, double yMin, double xMax, double yMax);
    static ComPtr<IHostPolyline> polyline(const std::vector<std::pair<double, double>>& points);

private:
    ComPtr<IFeatureLayer> fillAndAdd(const ComPtr<IHostDataFrame>& frame,
                                     const ComPtr<IHostFeatureClass>& cls,
                                     const std::string& className,
                                     const std::vector<FieldSpec>& fields,
                                     const std::vector<FeatureSpec>& features);
    ComPtr<IFeatureLayer> addClass(const ComPtr<IHostDataFrame>& frame, IUnknown* workspace,
                                   const std::string& className, int shapeType,
                                   const std::vector<FieldSpec>& fields,
                                   const std::vector<FeatureSpec>& features);

    std::string folder_;
    ComPtr<IHostDocument> document_;
    ComPtr<IHostSpatialReference> reference_;
};

} // namespace host::testing
