/*
 * Connects the layout renderer and the exporters to the rest of the host. One table pairs each
 * class identifier with its program id and create function, and both registering and unregistering
 * walk it, so a new row is covered by both. The renderer is also set during static initialisation.
 */
#include "host/output/Install.h"

#include "host/com/Runtime.h"
#include "host/output/LayoutRenderer.h"
#include "host/output/Output.h"

namespace host::output {

namespace {
struct Entry {
    CLSID clsid;
    const char* progId;
    ComPtr<IHostExporter> (*create)();
};
const Entry entries[] = {
    {CLSID_HostPdfExporter, "Plotvane.HostPdfExporter", createPdfExporter},
    {CLSID_HostPostScriptExporter, "Plotvane.HostPostScriptExporter", createPostScriptExporter},
    {CLSID_HostSvgExporter, "Plotvane.HostSvgExporter", createSvgExporter},
    {CLSID_HostPngExporter, "Plotvane.HostPngExporter", createPngExporter},
    {CLSID_HostJpegExporter, "Plotvane.HostJpegExporter", createJpegExporter},
    {CLSID_HostTiffExporter, "Plotvane.HostTiffExporter", createTiffExporter},
};

// Whoever loads the library can draw at once.
const bool rendererInstalled = [] {
    installRenderer();
    return true;
}();
} // namespace

void installRenderer() {
    // The renderer is built on first use, so its address is valid even while statics are being
    // initialised.
    carto::setRenderer(&layoutRenderer());
}

void registerExporters() {
    for (const Entry& e : entries) {
        auto make = e.create;
        // Registering again replaces the entry instead of listing the class twice.
        com::unregisterFactory(e.clsid);
        // The lambda holds its own copy of the function pointer and does not depend on the loop
        // variable.
        com::registerFactory(e.clsid, e.progId, [make] { return ComPtr<IUnknown>(make()); },
                             {CATID_HostExporters});
    }
}

void unregisterExporters() {
    for (const Entry& e : entries)
        com::unregisterFactory(e.clsid);
}

void install() {
    installRenderer();
    registerExporters();
}

} // namespace host::output
