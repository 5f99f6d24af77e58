// Putting the output library in service: the renderer behind IHostActiveView::output and
// the exporters in their component category.
#pragma once

namespace host::output {

// Both of the below; safe to call more than once.
void install();
// Installs the layout renderer into the map document (done when the library loads, too).
void installRenderer();
// Registers the six exporters with the component runtime in the exporter category, each
// under its class identifier and "Plotvane.<class name>".
void registerExporters();
void unregisterExporters();

} // namespace host::output
