// What the program sets up in the user's settings at start-up.
#pragma once

#include "host/framework/HostApplication.h"

namespace plotvane {

// The export dialog's remembered folder and exporter, made once: the home folder and PDF.
// Existing values are never overwritten.
void prepareExportSettings();
// The current printer: the saved choice, else the CUPS default queue, else the file printer.
void installCurrentPrinter(host::framework::HostApplication& app);

} // namespace plotvane
