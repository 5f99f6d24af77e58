// Deletes every page-specific annotation group of the chosen layers; the layers offered are
// those that own such groups.
#pragma once

#include "Kolt_Front_End/series/AnnotationLayerDialog.h"

namespace kolt {

class frmDeleteAnnotationDialog : public AnnotationLayerDialog {
public:
    frmDeleteAnnotationDialog();

    void Load();
    void cmdOK_Click();
    void cmdCancel_Click() { Unload(); }

private:
    void InitializeLayerList();
    void SmartAdd(const std::string& name);
};

} // namespace kolt
