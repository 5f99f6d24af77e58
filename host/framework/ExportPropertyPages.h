// The property pages of the host's exporters, in the export property-page category: one
// page class per exporter (resolution; JPEG quality; PostScript format), each a Qt widget
// behind a window handle that an options dialog takes in and destroys.
#pragma once

namespace host::framework {

// Registers the six page classes in-process ("Plotvane.<Kind>PropertyPage"); safe to call
// more than once.
void registerExportPropertyPages();
void unregisterExportPropertyPages();

} // namespace host::framework
