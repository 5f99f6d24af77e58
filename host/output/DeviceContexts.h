// The device-context table: 32-bit ids handed across interfaces in place of cairo contexts.
// Exporters and printers open an entry when a page starts and close it when the page is
// finished; drawing resolves the id it was given. Ids are never reused, so a finished id
// keeps failing instead of reaching a later page.
#pragma once

#include "host/output/codes.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace host::output {

struct DeviceContext {
    cairo_t* cairo = nullptr; // user space: device pixels, origin top-left, y down
    SurfaceKind kind = SurfaceKind::image;
    double width = 0;  // device pixels
    double height = 0; // device pixels
    double dpi = 96;   // device pixels per inch
};

// Registers a context and returns its id (never 0). The table does not own the context;
// the opener closes the entry before destroying it.
std::uint32_t openDeviceContext(const DeviceContext& context);

// The context behind an id; throws host::Error E_OUTPUT_BADCONTEXT when the id is unknown
// or already closed.
const DeviceContext& deviceContext(std::uint32_t id);

// Ends an entry; throws host::Error E_OUTPUT_BADCONTEXT when it is not open.
void closeDeviceContext(std::uint32_t id);

// The ids still open, oldest first (tests assert that runs leave none).
std::vector<std::uint32_t> liveDeviceContexts();

} // namespace host::output
