// What the raster exporters share: the page drawn into a recording of a white RGB page at
// its pixel size, turned into pixels when the file is written, and the resample ratio they
// keep among their options.
#pragma once

#include "host/output/HostExporter.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace host::output {

class RasterCore : public ExporterCore {
public:
    RasterCore(std::string name, std::string className, std::int32_t priority);
    ~RasterCore() override;

    std::int32_t ratio() const { return option(setting::resampleRatio); }
    void ratio(std::int32_t value) { option(setting::resampleRatio, value); }

protected:
    // The page's recording, and its pixels while it is replayed and encoded.
    std::size_t heldBytes(cairo_surface_t* recording) const override;
    cairo_surface_t* openSurface(FileSink& sink, const PageSize& size) override;
    SurfaceKind kind() const override { return SurfaceKind::image; }
    void checkOption(const std::string& name, std::int32_t value) const override;
    // Replays the recording into a page of pixels and hands it to encode().
    void encodeRecording(cairo_surface_t* recording, FileSink& sink) override;

    struct FreeBytes {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    using Pixels = std::unique_ptr<unsigned char, FreeBytes>;
    // Blocks of pixels kept from page to page (one per page written at the same time): a
    // book's pages share their size, and a fresh block each time costs its page faults and
    // lingers in the allocator.
    Pixels takePixels(std::size_t bytes);
    void keepPixels(Pixels pixels, std::size_t bytes);

private:
    std::mutex pixelsMutex_;
    std::vector<std::pair<Pixels, std::size_t>> freePixels_;
};

// The component of a raster kind: the exporter interfaces plus IHostOutputQuality.
template <class Core>
class RasterExporterObject : public HostExporterObject<Core, IHostOutputQuality> {
public:
    int resampleRatio() const override { return Core::ratio(); }
    void setResampleRatio(int value) override { Core::ratio(value); }
};

} // namespace host::output
