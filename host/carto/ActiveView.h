// Views: the page layout and each data frame are views the document can make active.
#pragma once

#include "host/carto/Graphics.h"
#include "host/carto/Printer.h"

#include <functional>
#include <optional>
#include <vector>

struct IHostDataFrame;

// One partialRefresh call as a view logged it (refresh counting for tests).
namespace host::carto {
struct RefreshRecord {
    int phase = 0;
    std::optional<Box> area; // none: the whole view
};
} // namespace host::carto

struct IHostActiveView : IUnknown {
    PV_IID("{DD94D76B-836D-11D0-87EC-080009EC732A}");
    virtual void refresh() = 0;
    // phase: codes.h RefreshPhase; area in view units, null = the whole view.
    virtual void partialRefresh(int phase, const host::ComPtr<IUnknown>& data,
                                const host::ComPtr<IHostEnvelope>& area) = 0;
    virtual host::ComPtr<IHostDisplay> screenDisplay() = 0;
    // A new envelope centred on the view centre (page units on the layout).
    virtual host::ComPtr<IHostEnvelope> extent() const = 0;
    // Fits the view's proportions about the envelope's centre; empty throws host::Error.
    virtual void setExtent(const host::ComPtr<IHostEnvelope>& extent) = 0;
    // Union of the layers' extents (the page on the layout).
    virtual host::ComPtr<IHostEnvelope> fullExtent() const = 0;
    virtual host::ComPtr<IHostDataFrame> focusMap() const = 0;
    virtual void contentsChanged() = 0;
    virtual host::ComPtr<IHostGraphicsContainer> graphicsContainer() = 0;
    // Draws the view into the device context hdc (an id of the output library) at dpi
    // into deviceRect; bounds (page units) null = the whole page. Needs the renderer the
    // output library installs (Render.h); without one it throws host::Error.
    virtual void output(std::int32_t hdc, double dpi, const host::carto::DeviceRect& deviceRect,
                        const host::ComPtr<IHostEnvelope>& bounds,
                        const host::ComPtr<IHostTrackCancel>& tracker) = 0;

    // Seams: how often refresh() ran, and every partialRefresh in order.
    virtual int refreshCount() const = 0;
    virtual std::vector<host::carto::RefreshRecord> partialRefreshes() const = 0;
    virtual void clearRefreshLog() = 0;
    // Views that show this one repaint from here (the record is the call; a whole
    // refresh comes with phase 0 and no area).
    virtual void setRefreshListener(std::function<void(const host::carto::RefreshRecord&)>) = 0;
};

struct IHostLayoutPage : IUnknown {
    PV_IID("{B70447BA-8607-43FB-8400-414041C88F42}");
    virtual int units() const = 0; // host::geometry::Unit
    // Converts page size, element geometries and frame sizes; the maps' scales stay.
    virtual void setUnits(int units) = 0;
    virtual host::carto::Size querySize() const = 0; // page units
    virtual void putCustomSize(double width, double height) = 0;
    virtual int orientation() const = 0; // codes.h PageOrientation
    virtual void setOrientation(int value) = 0;
    virtual int pageToPrinterMapping() const = 0; // codes.h PageToPrinterMapping
    virtual void setPageToPrinterMapping(int value) = 0;
    // Sheets the page needs on the printer's paper (tiling: ceil(w/sw) x ceil(h/sh)).
    virtual std::int16_t printerPageCount(const host::ComPtr<IHostPrinter>& printer,
                                          double overlap) const = 0;
    // Device rectangle of sheet `tile` (1-based, rows from the top-left) at dpi.
    virtual host::carto::DeviceRect deviceBounds(const host::ComPtr<IHostPrinter>& printer,
                                                 int tile, double overlap, double dpi) const = 0;
    // The part of the page, page units, that sheet `tile` shows (a new envelope).
    virtual host::ComPtr<IHostEnvelope> pageBounds(const host::ComPtr<IHostPrinter>& printer,
                                                   int tile, double overlap) const = 0;
};

// The layout also answers IHostActiveView, IHostGraphicsContainer (page units) and
// IHostGraphicsSelection.
struct IHostPageLayout : IUnknown {
    PV_IID("{EFA1391A-B349-4B9E-9E5D-26DDBF88D0BA}");
    virtual host::ComPtr<IHostLayoutPage> page() = 0;
    // The frame of the layout's focused map frame element (the document's focus map).
    virtual host::ComPtr<IHostDataFrame> focusedFrame() const = 0;
};
