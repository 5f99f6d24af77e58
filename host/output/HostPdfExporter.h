// PDF pages through cairo's PDF surface.
#pragma once

#include "host/output/HostExporter.h"

namespace host::output {

class HostPdfCore : public ExporterCore {
public:
    HostPdfCore();
    std::string currentFilter() const override { return "PDF (*.pdf)|*.pdf"; }

protected:
    cairo_surface_t* openSurface(FileSink& sink, const PageSize& size) override;
    // Not an image kind, so the core scales the context to points, and finishing the surface
    // completes the file without an encode() override.
    SurfaceKind kind() const override { return SurfaceKind::pdf; }
};

class HostPdfExporter : public HostExporterObject<HostPdfCore> {};

} // namespace host::output
