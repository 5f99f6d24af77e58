/*
 * Writes first defaults for the export dialog and hands the current printer to the application.
 * The presence of the key alone decides about the defaults: once it exists, nothing is written,
 * even if a value is missing.
 */
#include "StartupSettings.h"

#include "host/output/Printers.h"
#include "host/registry/Registry.h"

#include <QDir>

namespace plotvane {

void prepareExportSettings() {
    constexpr const char* key = "Software\\VEXO\\Export\\ExportDlg";
    if (host::registry::Key::open(HKEY_CURRENT_USER, key))
        return;
    host::registry::Batch batch;
    auto made = host::registry::Key::create(HKEY_CURRENT_USER, key);
    if (!made)
        return;
    made->setText("WorkingDirectory", QDir::homePath().toStdString());
    made->setText("LastExporter", "PDF");
}

void installCurrentPrinter(host::framework::HostApplication& app) {
    if (auto output = app.application().as<IHostApplicationOutput>())
        output->setPrinter(host::output::currentPrinter());
}

} // namespace plotvane
