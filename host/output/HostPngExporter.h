// PNG pages: the page's recording replayed into pixels, encoded in strips on the export pool.
#pragma once

#include "host/output/RasterExporter.h"

namespace host::output {

class HostPngCore : public RasterCore {
public:
    HostPngCore();
    std::string currentFilter() const override { return "PNG (*.png)|*.png"; }

protected:
    void encode(cairo_surface_t* surface, FileSink& sink) override;
    void checkOption(const std::string& name, std::int32_t value) const override;
};

class HostPngExporter : public RasterExporterObject<HostPngCore> {};

} // namespace host::output
