/*
 * Writes a page as SVG 1.1 through a cairo stream surface that feeds the file sink.
 */
#include "host/output/HostSvgExporter.h"

#include <cairo-svg.h>

namespace host::output {

HostSvgCore::HostSvgCore() : ExporterCore("SVG", "HostSvgExporter", priority::svg, 300) {}

// The surface holds the sink's address and writes through it until finished, so the sink must
// outlive it.
cairo_surface_t* HostSvgCore::openSurface(FileSink& sink, const PageSize& size) {
    cairo_surface_t* s = cairo_svg_surface_create_for_stream(&FileSink::cairoWrite, &sink,
                                                             size.widthPoints, size.heightPoints);
    cairo_svg_surface_restrict_to_version(s, CAIRO_SVG_VERSION_1_1);
    return s;
}

ComPtr<IHostExporter> createSvgExporter() {
    return com::makeObject<HostSvgExporter>();
}

} // namespace host::output
