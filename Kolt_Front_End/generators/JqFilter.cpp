/*
 * Decides for a catalog save dialog which objects it lists and whether a name may be saved at a
 * location. canSaveObject reads the location's category and asks one of two helpers: a folder is
 * searched for a shapefile, a feature dataset for a member of that name. A name that is found is
 * reported as existing and refused. Categories are compared in upper case, so their spelling may
 * differ in case.
 */
#include "Kolt_Front_End/generators/JqFilter.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "host/framework/UiService.h"
#include "host/geodatabase/Geodatabase.h"

#include <QString>

namespace kolt {

using host::com::need;
namespace catalog = host::framework::catalog;

namespace {
std::string Upper(const std::string& text) {
    return QString::fromStdString(text).toUpper().toStdString();
}
const std::string FeatureDatasetCategory = Upper(catalog::PersonalGeodatabaseFeatureDataset);
const std::string FolderCategory = Upper(catalog::Folder);
} // namespace

bool JqFilter::canDisplayObject(IHostCatalogObject* object) {
    try {
        return Upper(need(object)->category()) != Upper(catalog::Coverage);
    } catch (...) {
        // An object whose category cannot be read stays visible; hiding is for known coverages.
        return true;
    }
}

IJqObjectFilter::SaveAnswer JqFilter::canSaveObject(IHostCatalogObject* location,
                                                    const std::string& name) {
    // For a location of any other category the answer goes back with its initial values.
    SaveAnswer answer;
    try {
        std::string category = Upper(need(location)->category());
        if (category == FeatureDatasetCategory) {
            answer.exists = FeatureClassExistsInDataset(location, name);
            answer.allowed = !answer.exists;
        } else if (category == FolderCategory) {
            answer.exists = ShapefileExists(location->fullName() + "/" + name);
            answer.allowed = !answer.exists;
        }
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::messageBox(CurrentErrorDescription() + " -" + name + "-");
        answer.allowed = false;
    }
    return answer;
}

// The qualifier is needed: inside the class the bare name means this method, which would call
// itself without end.
bool JqFilter::ShapefileExists(const std::string& path) { return kolt::ShapefileExists(path); }

bool JqFilter::FeatureClassExistsInDataset(IHostCatalogObject* location, const std::string& name) {
    try {
        auto dataset = model::Query<IHostCatalogDataset>(location)->dataset();
        model::Query<IHostFeatureDataset>(need(dataset.get()));
        auto subsets = model::Query<IHostDatasetContainer>(dataset.get())->subsets();
        std::string wanted = Upper(name);
        // A null member ends the list. Case is ignored, so "grid" counts as taken when "GRID" is
        // there.
        while (auto member = need(subsets.get())->next())
            if (Upper(member->name()) == wanted)
                return true;
        return false;
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::messageBox(CurrentErrorDescription());
        return false;
    }
}

} // namespace kolt
