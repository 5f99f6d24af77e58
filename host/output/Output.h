// Interfaces of the exporters: one file per start-finish, written from a device context the
// caller draws into (IHostActiveView::output with the handle startExporting() gives).
//
// The area's public face: this header, Install.h (putting the library in service) and
// codes.h; for drawing outside a document, Painter.h, SymbolStyles.h, FileSink.h,
// RasterEncoders.h and DeviceContexts.h. The exporters' and the renderer's own headers
// (Host*Exporter.h, RasterExporter.h, LayoutRenderer.h, SettingsAccess.h, ShapeRings.h)
// are the area's own.
#pragma once

#include "host/carto/Display.h"
#include "host/com/ComPtr.h"
#include "host/geometry/Geometry.h"
#include "host/output/codes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// IHostOutputQuality (resample ratio) is declared with the displays that also offer it.
struct IHostExporter : IUnknown {
    PV_IID("{AB9DFA4C-7E29-43C5-A3E9-692EDF0B93E3}");
    virtual std::string name() const = 0;
    // "<description> (<pattern>)|<pattern>", for instance "PDF (*.pdf)|*.pdf".
    virtual std::string filter() const = 0;
    virtual std::int32_t priority() const = 0;
    // The page in device pixels at the exporter's resolution (x 0..width, y 0..height).
    virtual void setPixelBounds(IHostEnvelope* bounds) = 0;
    virtual void setPixelBounds(double xMin, double yMin, double xMax, double yMax) = 0;
    virtual std::string exportFileName() const = 0;
    virtual void setExportFileName(const std::string& path) = 0;
    virtual double resolution() const = 0; // dots per inch
    virtual void setResolution(double dpi) = 0;
    // Creates the file and returns the id of a device context to draw the page into; the
    // context's user space is device pixels, origin top-left. A page still open from an
    // earlier start is dropped first. Throws host::Error when the file cannot be created.
    virtual std::int32_t startExporting() = 0;
    // Writes the page and closes the file and the device context; throws host::Error (and
    // leaves no file) when the file cannot be written.
    virtual void finishExporting() = 0;
    // Drops what a start left open (closing the device context, removing an unfinished
    // file); harmless when nothing is open.
    virtual void cleanup() = 0;

protected:
    ~IHostExporter() = default;
};

// The closing call after the last page of a run.
struct IHostExporterEnd : IUnknown {
    PV_IID("{CA34F681-2EDA-45AD-84EA-9225415F7AF0}");
    virtual void finishAll() = 0;

protected:
    ~IHostExporterEnd() = default;
};

// Offered by exporters whose filter changes with their options (several file formats).
struct IHostExporterFormats : IUnknown {
    PV_IID("{7C28921B-9052-43CA-BC63-073B7B7068DA}");
    virtual std::vector<std::string> formats() const = 0; // filters, by format index
    virtual std::int32_t format() const = 0;
    virtual void setFormat(std::int32_t index) = 0; // bad index: E_INVALIDARG

protected:
    ~IHostExporterFormats() = default;
};

// Options kept in the current user's settings under `keyPath\<exporter name>`.
struct IHostSettingsStore : IUnknown {
    PV_IID("{DE279F7D-E4CE-4CEB-9B23-D26CF80396FD}");
    // A missing key or value gives the defaults.
    virtual void restoreSettings(const std::string& keyPath) = 0;
    // Creates the key when needed.
    virtual void storeSettings(const std::string& keyPath) = 0;

protected:
    ~IHostSettingsStore() = default;
};

// Offered by our exporters: a page whose file is written later, possibly on another thread,
// so the caller can draw the next page meanwhile.
struct IHostDeferredExport : IUnknown {
    PV_IID("{4F0B7E1C-3A57-4C2B-9D0E-7F64A1C2B8E5}");
    // As startExporting, but the file is created at writePath (the caller renames it).
    virtual std::int32_t startDeferred(const std::string& writePath) = 0;
    // Closes the drawing (throws as finishExporting does when it failed) and returns the
    // rest of finishExporting: writing the file, on any thread, once; it throws host::Error
    // and leaves no file when that fails. Dropped unrun, it removes the file. Until it has
    // run or been dropped the exporter must stay alive and unchanged; it may start the
    // next page meanwhile.
    virtual std::function<void()> finishDeferred() = 0;
    // Roughly what the page finishDeferred() last closed holds until its file is written (a
    // raster page's pixels, whole or a band of them), so that callers can bound the pages in
    // flight by memory.
    virtual std::size_t deferredBytes() const = 0;

protected:
    ~IHostDeferredExport() = default;
};

// The exporter's stored options by name (codes.h setting); an unknown name or a value the
// exporter refuses throws E_INVALIDARG. Property pages edit them through this.
struct IHostExporterOptions : IUnknown {
    PV_IID("{5B1E0C7A-6C39-4F1B-9E2D-3A8F4C6D2B10}");
    virtual std::int32_t optionValue(const std::string& name) const = 0;
    virtual void setOptionValue(const std::string& name, std::int32_t value) = 0;

protected:
    ~IHostExporterOptions() = default;
};

namespace host::output {
// Creates a fresh exporter of each kind (without the component runtime).
ComPtr<IHostExporter> createPdfExporter();
ComPtr<IHostExporter> createPostScriptExporter();
ComPtr<IHostExporter> createSvgExporter();
ComPtr<IHostExporter> createPngExporter();
ComPtr<IHostExporter> createJpegExporter();
ComPtr<IHostExporter> createTiffExporter();
} // namespace host::output
