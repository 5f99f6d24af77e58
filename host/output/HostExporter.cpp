/*
 * Takes one page at a time from bounds and resolution to a finished file. startWriting() opens the
 * sink, surface, cairo context and device context as one Job, drawing goes through the returned
 * handle, and finishDrawing() closes both contexts and hands the Job to a function that encodes
 * the page and closes the file. The page size is fixed from bounds and resolution at the start, so
 * the bounds must be set before. A Job destroyed before its sink is closed takes a regular file
 * with it. Options are named integers, saved and restored with the resolution under the exporter's
 * name.
 */
#include "host/output/HostExporter.h"

#include "host/com/Error.h"
#include "host/output/PageReplay.h"
#include "host/output/SettingsAccess.h"

#include <cmath>

namespace host::output {

struct ExporterCore::Job {
    std::unique_ptr<FileSink> sink;
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    std::uint32_t hdc = 0;

    // Releases the drawing objects; the file is the caller's to close or abandon.
    void release() noexcept {
        if (hdc) {
            try {
                closeDeviceContext(hdc);
            } catch (...) {
            }
            hdc = 0;
        }
        if (cairo) {
            cairo_destroy(cairo);
            cairo = nullptr;
        }
        if (surface) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
    }
    ~Job() {
        // The surface goes before the sink because a stream surface still writes to the sink while
        // it is being finished; only then may the file be closed and removed.
        release();
        if (sink)
            sink->abandon();
    }
};

ExporterCore::ExporterCore(std::string name, std::string className, std::int32_t priority,
                           double defaultResolution)
    : name_(std::move(name)), className_(std::move(className)), priority_(priority),
      defaultResolution_(defaultResolution), resolution_(defaultResolution) {}

ExporterCore::~ExporterCore() = default;

void ExporterCore::pixelBounds(IHostEnvelope* bounds) {
    com::need(bounds);
    pixelBounds(bounds->xMin(), bounds->yMin(), bounds->xMax(), bounds->yMax());
}

void ExporterCore::pixelBounds(double xMin, double yMin, double xMax, double yMax) {
    // The comparisons are negated so that NaN fails them too; an infinite xMax would pass them,
    // hence the finite checks. Nothing is stored until all four values pass.
    if (!(xMax > xMin) || !(yMax > yMin) || !std::isfinite(xMin) || !std::isfinite(yMin) ||
        !std::isfinite(xMax) || !std::isfinite(yMax))
        throw host::Error(E_INVALIDARG, className_, "Pixel bounds are empty");
    bounds_[0] = xMin;
    bounds_[1] = yMin;
    bounds_[2] = xMax;
    bounds_[3] = yMax;
    boundsSet_ = true;
}

void ExporterCore::dpi(double value) {
    if (!(value > 0) || !std::isfinite(value))
        throw host::Error(E_INVALIDARG, className_, "Resolution must be positive");
    resolution_ = value;
}

void ExporterCore::addOption(std::string name, std::int32_t defaultValue) {
    options_.push_back({std::move(name), defaultValue, defaultValue});
}

std::int32_t ExporterCore::option(const std::string& name) const {
    for (auto& o : options_)
        if (o.name == name)
            return o.value;
    throw host::Error(E_INVALIDARG, className_, "Unknown option " + name);
}

void ExporterCore::option(const std::string& name, std::int32_t value) {
    for (auto& o : options_)
        if (o.name == name) {
            // Checked before storing, so a refused value leaves the old one in force.
            checkOption(name, value);
            o.value = value;
            return;
        }
    throw host::Error(E_INVALIDARG, className_, "Unknown option " + name);
}

ExporterCore::PageSize ExporterCore::pageSize() const {
    PageSize size{};
    // Raster pages have whole pixels; the bounds come unrounded (resolution times inches).
    size.widthPixels = std::max(1.0, std::nearbyint(bounds_[2] - bounds_[0]));
    size.heightPixels = std::max(1.0, std::nearbyint(bounds_[3] - bounds_[1]));
    // A point is 1/72 inch: 2480 pixels at 300 dpi give 2480 * 72 / 300 = 595.2 points, left
    // unrounded.
    size.widthPoints = (bounds_[2] - bounds_[0]) * 72.0 / resolution_;
    size.heightPoints = (bounds_[3] - bounds_[1]) * 72.0 / resolution_;
    return size;
}

std::uint32_t ExporterCore::startWriting(const std::string& writePath) {
    // A page left open by a failed run is given up (its file removed), so the same
    // exporter can start again.
    job_.reset();
    if (!boundsSet_)
        throw host::Error(E_UNEXPECTED, className_, "Pixel bounds are not set");
    PageSize size = pageSize();

    // Held locally until everything is open: a throw on the way destroys the job, which removes
    // the new file and leaves job_ empty.
    auto job = std::make_unique<Job>();
    job->sink = std::make_unique<FileSink>(writePath, className_);
    job->surface = openSurface(*job->sink, size);
    if (cairo_surface_status(job->surface) != CAIRO_STATUS_SUCCESS)
        throw host::Error(E_OUTOFMEMORY, className_,
                          std::string("Cannot open the page: ") +
                              cairo_status_to_string(cairo_surface_status(job->surface)));
    job->cairo = cairo_create(job->surface);
    DeviceContext dc;
    dc.cairo = job->cairo;
    dc.kind = kind();
    dc.dpi = resolution_;
    if (kind() == SurfaceKind::image) {
        dc.width = size.widthPixels;
        dc.height = size.heightPixels;
    } else {
        // Vector surfaces measure in points; the context draws in device pixels.
        dc.width = bounds_[2] - bounds_[0];
        dc.height = bounds_[3] - bounds_[1];
        // A drawing coordinate of 300 at 300 dpi lands at 72 points, one inch.
        cairo_scale(job->cairo, 72.0 / resolution_, 72.0 / resolution_);
    }
    job->hdc = openDeviceContext(dc);
    job_ = std::move(job);
    return job_->hdc;
}

std::function<void()> ExporterCore::finishDrawing() {
    if (!job_)
        throw host::Error(E_UNEXPECTED, className_, "No export is started");
    // std::function needs copyable captures, so ownership becomes shared. job_ is empty from here
    // on, and the next page can start before this one is written.
    std::shared_ptr<Job> job = std::move(job_);
    cairo_status_t drawn = cairo_status(job->cairo);
    try {
        // Closed while the cairo context still exists, since the handle was opened on it.
        closeDeviceContext(job->hdc);
    } catch (...) {
    }
    job->hdc = 0;
    cairo_destroy(job->cairo);
    job->cairo = nullptr;
    if (drawn != CAIRO_STATUS_SUCCESS)
        throw host::Error(E_FAIL, className_,
                          std::string("Drawing failed: ") + cairo_status_to_string(drawn));
    drawnBytes_ = heldBytes(job->surface);
    // The job goes with the writer: dropped unrun, its sink removes the file.
    return [this, job, path = fileName_] {
        // The function calls back into this exporter, which must outlive it; path is a copy, so a
        // file name set later does not change the message.
        if (kind() == SurfaceKind::image)
            encodeRecording(job->surface, *job->sink);
        else
            encode(job->surface, *job->sink);
        // Finishing makes a vector surface send its remaining output, so it has to come before the
        // sink is closed.
        cairo_surface_finish(job->surface);
        cairo_status_t written = cairo_surface_status(job->surface);
        cairo_surface_destroy(job->surface);
        job->surface = nullptr;
        // When the sink itself failed, cairo's status only echoes that; close() below then throws
        // with the errno text instead.
        if (written != CAIRO_STATUS_SUCCESS && !job->sink->failed())
            throw host::Error(E_OUTPUT_WRITEFAULT, className_,
                              std::string("Cannot write \"") + path +
                                  "\": " + cairo_status_to_string(written));
        // Reports the sink's own failure (and removes the file) when the write failed.
        job->sink->close();
        job->sink.reset();
    };
}

std::size_t ExporterCore::heldBytes(cairo_surface_t* surface) const {
    return recordedBytes(surface);
}

void ExporterCore::drop() noexcept {
    job_.reset();
}

void ExporterCore::restore(const std::string& keyPath) {
    std::string key = keyPath + "\\" + name_;
    std::vector<std::string> names{setting::resolution};
    for (auto& o : options_)
        names.push_back(o.name);
    auto values = readSettings(key, names);
    // Defaults come back first, so an option absent from the stored values does not keep its
    // earlier setting.
    resolution_ = defaultResolution_;
    for (auto& o : options_)
        o.value = o.defaultValue;
    if (!values)
        return;
    for (auto& [name, value] : *values) {
        if (name == setting::resolution) {
            if (value > 0)
                resolution_ = value;
            continue;
        }
        for (auto& o : options_)
            if (o.name == name) {
                try {
                    checkOption(name, value);
                    o.value = value;
                } catch (const host::Error&) {
                    // A value this version does not accept keeps the default.
                }
            }
    }
}

void ExporterCore::store(const std::string& keyPath) {
    std::vector<std::pair<std::string, std::int32_t>> values;
    // Stored as a whole number: 96.4 dpi comes back as 96.
    values.emplace_back(setting::resolution, std::int32_t(std::nearbyint(resolution_)));
    for (auto& o : options_)
        values.emplace_back(o.name, o.value);
    writeSettings(keyPath + "\\" + name_, values);
}

} // namespace host::output
