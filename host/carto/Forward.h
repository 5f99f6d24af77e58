// What the map document's interfaces name from the areas around it. Geometry and data
// access come from the folders below; command bars and contents views belong to the
// application framework above this folder, so only their names are known here.
#pragma once

#include "host/com/ComPtr.h"
#include "host/com/Persist.h"
#include "host/com/Variant.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"

#include <cstdint>

// host/framework
struct IHostCommandBars;
struct IContentsView;

namespace host::carto {

// A plain rectangle for values that need no object (logs, device frames).
struct Box {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    friend bool operator==(const Box&, const Box&) = default;
};

// A rectangle in device pixels, y down.
struct DeviceRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

struct Size {
    double width = 0, height = 0;
};

struct PagePoint {
    double x = 0, y = 0;
};

} // namespace host::carto
