// What every exporter shares: name, filter, priority, resolution and stored options, and
// one page job from startExporting() to finishExporting(). The kinds differ only in the
// cairo surface they open and in how a finished surface becomes a file.
#pragma once

#include "host/com/ComObject.h"
#include "host/output/DeviceContexts.h"
#include "host/output/FileSink.h"
#include "host/output/Output.h"

#include <memory>
#include <string>
#include <vector>

namespace host::output {

// A stored option: a 32-bit value with its default.
struct ExporterOption {
    std::string name;
    std::int32_t value = 0;
    std::int32_t defaultValue = 0;
};

class ExporterCore {
public:
    ExporterCore(std::string name, std::string className, std::int32_t priority,
                 double defaultResolution);
    virtual ~ExporterCore();
    ExporterCore(const ExporterCore&) = delete;
    ExporterCore& operator=(const ExporterCore&) = delete;

    const std::string& exporterName() const { return name_; }
    virtual std::string currentFilter() const = 0;
    std::int32_t exporterPriority() const { return priority_; }

    void pixelBounds(IHostEnvelope* bounds);
    void pixelBounds(double xMin, double yMin, double xMax, double yMax);
    const std::string& fileName() const { return fileName_; }
    void fileName(const std::string& path) { fileName_ = path; }
    double dpi() const { return resolution_; }
    void dpi(double value);

    std::uint32_t start() { return startWriting(fileName_); }
    void finish() { finishDrawing()(); }
    // The two halves of a page whose file is written later, at writePath.
    std::uint32_t startWriting(const std::string& writePath);
    std::function<void()> finishDrawing();
    void drop() noexcept;
    // What the page finishDrawing() last closed holds until it is written.
    std::size_t drawnBytes() const { return drawnBytes_; }

    void restore(const std::string& keyPath);
    void store(const std::string& keyPath);

    std::int32_t option(const std::string& name) const;
    void option(const std::string& name, std::int32_t value);

protected:
    // Page size in device pixels at the resolution, and in points.
    struct PageSize {
        double widthPixels, heightPixels;
        double widthPoints, heightPoints;
    };
    void addOption(std::string name, std::int32_t defaultValue);
    PageSize pageSize() const;
    // Opens the surface for one page writing into the sink (vector kinds) or into memory.
    virtual cairo_surface_t* openSurface(FileSink& sink, const PageSize& size) = 0;
    virtual SurfaceKind kind() const = 0;
    // Raster kinds write the finished image into the sink; vector kinds have nothing to do
    // beyond finishing the surface.
    virtual void encode(cairo_surface_t* surface, FileSink& sink) {}
    // Raster kinds draw into a recording (openSurface gives one); this turns it into the
    // file. It runs on any thread, for one page while the next is drawn, so it must read
    // only what the exporter does not change while pages are written.
    virtual void encodeRecording(cairo_surface_t* recording, FileSink& sink) {}
    // What a drawn page holds from now until its file is written: by default what its
    // drawing recorded (see noteRecorded).
    virtual std::size_t heldBytes(cairo_surface_t* surface) const;
    // A value of an option that the exporter refuses (throws E_INVALIDARG).
    virtual void checkOption(const std::string& name, std::int32_t value) const {}
    const std::string& source() const { return className_; }

private:
    struct Job;

    std::string name_;
    std::string className_;
    std::int32_t priority_;
    double defaultResolution_;
    double resolution_;
    bool boundsSet_ = false;
    double bounds_[4] = {0, 0, 0, 0};
    std::string fileName_;
    std::vector<ExporterOption> options_;
    std::unique_ptr<Job> job_;
    std::size_t drawnBytes_ = 0;
};

// The component: binds the interfaces to the core. Extra lists the further interfaces the
// kind answers (IHostOutputQuality, IHostExporterFormats).
template <class Core, class... Extra>
class HostExporterObject : public com::ComObject<com::NoModule, IHostExporter, IHostSettingsStore,
                                                 IHostExporterEnd, IHostDeferredExport, IHostExporterOptions, Extra...>,
                           public Core {
public:
    std::string name() const override { return Core::exporterName(); }
    std::string filter() const override { return Core::currentFilter(); }
    std::int32_t priority() const override { return Core::exporterPriority(); }
    void setPixelBounds(IHostEnvelope* bounds) override { Core::pixelBounds(bounds); }
    void setPixelBounds(double xMin, double yMin, double xMax, double yMax) override {
        Core::pixelBounds(xMin, yMin, xMax, yMax);
    }
    std::string exportFileName() const override { return Core::fileName(); }
    void setExportFileName(const std::string& path) override { Core::fileName(path); }
    double resolution() const override { return Core::dpi(); }
    void setResolution(double dpi) override { Core::dpi(dpi); }
    std::int32_t startExporting() override { return std::int32_t(Core::start()); }
    void finishExporting() override { Core::finish(); }
    void cleanup() override { Core::drop(); }
    std::int32_t startDeferred(const std::string& writePath) override {
        return std::int32_t(Core::startWriting(writePath));
    }
    std::function<void()> finishDeferred() override { return Core::finishDrawing(); }
    std::size_t deferredBytes() const override { return Core::drawnBytes(); }
    void finishAll() override { Core::drop(); }
    void restoreSettings(const std::string& keyPath) override { Core::restore(keyPath); }
    void storeSettings(const std::string& keyPath) override { Core::store(keyPath); }
    std::int32_t optionValue(const std::string& name) const override {
        return Core::option(name);
    }
    void setOptionValue(const std::string& name, std::int32_t value) override {
        Core::option(name, value);
    }
};

} // namespace host::output
