// PNG pages: the page's recording replayed and encoded strip by strip on the export pool.
#pragma once

#include "host/output/RasterExporter.h"

namespace host::output {

class HostPngCore : public RasterCore {
public:
    HostPngCore();
    std::string currentFilter() const override { return "PNG (*.png)|*.png"; }

protected:
    void encode(cairo_surface_t* surface, FileSink& sink) override;
    // Each strip of the file replays its own band of the page: no page-sized block at all.
    void encodeRecording(cairo_surface_t* recording, FileSink& sink) override;
    void checkOption(const std::string& name, std::int32_t value) const override;
};

class HostPngExporter : public RasterExporterObject<HostPngCore> {};

} // namespace host::output
