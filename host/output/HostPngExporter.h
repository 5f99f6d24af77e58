// PNG pages: the page's recording replayed band by band, each band filtered and deflated as
// one strip of the file as soon as it is drawn.
#pragma once

#include "host/output/RasterExporter.h"

namespace host::output {

class HostPngCore : public RasterCore {
public:
    HostPngCore();
    std::string currentFilter() const override { return "PNG (*.png)|*.png"; }

protected:
    // The recording, a band of pixels and one strip's encoding, or the whole page's pixels
    // when it is not replayed in bands.
    std::size_t heldBytes(cairo_surface_t* recording) const override;
    void encode(cairo_surface_t* surface, FileSink& sink) override;
    void encodeRecording(cairo_surface_t* recording, FileSink& sink) override;
    void checkOption(const std::string& name, std::int32_t value) const override;
};

class HostPngExporter : public RasterExporterObject<HostPngCore> {};

} // namespace host::output
