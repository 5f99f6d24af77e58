// JPEG pages: the page drawn on an image surface, encoded by GDAL's JPEG driver.
#pragma once

#include "host/output/RasterExporter.h"

namespace host::output {

class HostJpegCore : public RasterCore {
public:
    HostJpegCore();
    std::string currentFilter() const override { return "JPEG (*.jpg)|*.jpg"; }

protected:
    void encode(cairo_surface_t* surface, FileSink& sink) override;
    void checkOption(const std::string& name, std::int32_t value) const override;
};

class HostJpegExporter : public RasterExporterObject<HostJpegCore> {};

} // namespace host::output
