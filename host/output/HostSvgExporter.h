// SVG pages through cairo's SVG surface.
#pragma once

#include "host/output/HostExporter.h"

namespace host::output {

// Supplies what is particular to SVG, namely the filter, the surface and its kind; page sizes
// reach openSurface in points, the unit cairo's SVG surface expects.
class HostSvgCore : public ExporterCore {
public:
    HostSvgCore();
    std::string currentFilter() const override { return "SVG (*.svg)|*.svg"; }

protected:
    cairo_surface_t* openSurface(FileSink& sink, const PageSize& size) override;
    SurfaceKind kind() const override { return SurfaceKind::svg; }
};

class HostSvgExporter : public HostExporterObject<HostSvgCore> {};

} // namespace host::output
