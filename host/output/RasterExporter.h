// What the raster exporters share: a white RGB image surface at the page's pixel size and
// the resample ratio they keep among their options.
#pragma once

#include "host/output/HostExporter.h"

namespace host::output {

class RasterCore : public ExporterCore {
public:
    RasterCore(std::string name, std::string className, std::int32_t priority);

    std::int32_t ratio() const { return option(setting::resampleRatio); }
    void ratio(std::int32_t value) { option(setting::resampleRatio, value); }

protected:
    cairo_surface_t* openSurface(FileSink& sink, const PageSize& size) override;
    SurfaceKind kind() const override { return SurfaceKind::image; }
    void checkOption(const std::string& name, std::int32_t value) const override;
};

// The component of a raster kind: the exporter interfaces plus IHostOutputQuality.
template <class Core>
class RasterExporterObject : public HostExporterObject<Core, IHostOutputQuality> {
public:
    int resampleRatio() const override { return Core::ratio(); }
    void setResampleRatio(int value) override { Core::ratio(value); }
};

} // namespace host::output
