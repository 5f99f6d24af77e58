// TIFF pages: the page drawn on an image surface, encoded by GDAL's GTiff driver.
#pragma once

#include "host/output/RasterExporter.h"

namespace host::output {

class HostTiffCore : public RasterCore {
public:
    HostTiffCore();
    std::string currentFilter() const override { return "TIFF (*.tif)|*.tif"; }

protected:
    void encode(cairo_surface_t* surface, FileSink& sink) override;
    void checkOption(const std::string& name, std::int32_t value) const override;
};

class HostTiffExporter : public RasterExporterObject<HostTiffCore> {};

} // namespace host::output
