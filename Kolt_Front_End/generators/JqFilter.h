// The filter the generators' wizards give the catalog save dialog: a new feature class may
// go into a folder (as a shapefile) or a GeoPackage feature dataset, under a name not taken
// there. Private to the library; a new one per dialog.
#pragma once

#include "Kolt_Front_End/FrontEndModule.h"
#include "host/com/ComObject.h"
#include "host/framework/Catalog.h"

namespace kolt {

class JqFilter final : public host::com::ComObject<FrontEndModule, IJqObjectFilter> {
public:
    std::string name() const override { return "Overlay filter"; }
    std::string description() const override { return "Shapefile / Feature Class"; }
    bool canDisplayObject(IHostCatalogObject* object) override;
    bool canChooseObject(IHostCatalogObject*) override { return false; }
    SaveAnswer canSaveObject(IHostCatalogObject* location, const std::string& name) override;

private:
    bool ShapefileExists(const std::string& path);
    bool FeatureClassExistsInDataset(IHostCatalogObject* location, const std::string& name);
};

} // namespace kolt
