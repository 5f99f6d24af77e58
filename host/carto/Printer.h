// Printers and paper, declared with the layout that tiles onto them; the output library
// implements them.
#pragma once

#include "host/carto/Forward.h"

#include <string>

struct IHostPaper : IUnknown {
    PV_IID("{15EDFAA9-88C7-45D7-9623-293F192ECA06}");
    virtual std::string name() const = 0;
    virtual void setName(const std::string& value) = 0;
    virtual int orientation() const = 0; // codes.h PageOrientation
    virtual void setOrientation(int value) = 0;
    // Inches in the current orientation.
    virtual host::carto::Size querySize() const = 0;
    // Printable area inside the sheet, inches from its lower-left corner.
    virtual host::carto::Box printableBounds() const = 0;
};

struct IHostPrinter : IUnknown {
    PV_IID("{CD89E1F8-20A0-49C5-ACF3-F6FE4870C574}");
    virtual std::string name() const = 0;
    virtual host::ComPtr<IHostPaper> paper() const = 0;
    virtual void setPaper(const host::ComPtr<IHostPaper>& paper) = 0;
    virtual std::int16_t resolution() const = 0; // dpi
    // A device-context id for one sheet; reserved must be 0.
    virtual std::int32_t startPrinting(const host::carto::DeviceRect& deviceFrame,
                                       std::int32_t reserved) = 0;
    virtual void finishPrinting() = 0;
    // Drops a sheet started and not finished (device context closed, nothing sent, no
    // half-written file left); harmless when none is open.
    virtual void cancelPrinting() = 0;
};

struct IHostFilePrinter : IUnknown {
    PV_IID("{28A19F8C-1593-4ED7-A1E1-3E0D90E93EBC}");
    // Serves the next job only.
    virtual void setOutputFileName(const std::string& path) = 0;
    virtual std::string outputFileName() const = 0;
};

// Kind test: device rectangles start at (0, 0) on this printer.
struct IHostZeroOriginPrinter : IUnknown {
    PV_IID("{7AEBC132-4EA3-4833-B333-E470D55448D1}");
};
