// The host's catalog save dialog and the catalog objects it lists: folders, GeoPackages and
// their feature datasets. The wait goes through the UI service (host::ui::CatalogSave).
#pragma once

#include "host/framework/Catalog.h"
#include "host/framework/UiService.h"

#include <optional>

class QWidget;

namespace host::framework {

struct HostCatalogDialog {
    static ComPtr<IHostCatalogDialog> create();
};

// The filter for a new table: folders (a dBASE file) and GeoPackages are shown; a name
// already taken there (name.dbf in a folder, a table or class in a package) is refused.
// Other places that can hold tables are left to the caller to accept or refuse.
struct HostTableFilter {
    static ComPtr<IJqObjectFilter> create();
};

// Catalog objects. Any category text may be given, so tests can offer places the real
// dialog never lists.
ComPtr<IHostCatalogObject> makeCatalogObject(const std::string& category,
                                             const std::string& fullName, const std::string& name);
ComPtr<IHostCatalogObject> folderObject(const std::string& path);
ComPtr<IHostCatalogObject> packageObject(const std::string& path);
// A feature dataset of a GeoPackage: its full name is the package path, "/" and the name.
ComPtr<IHostCatalogObject> featureDatasetObject(const std::string& packagePath,
                                                const std::string& name);

// The real dialog: a tree of folders, GeoPackages and their feature datasets under a folder
// the user may change, a name box, Save and Cancel.
std::optional<host::ui::CatalogChoice> runCatalogDialog(const host::ui::CatalogSave& request,
                                                        QWidget* owner);

} // namespace host::framework
