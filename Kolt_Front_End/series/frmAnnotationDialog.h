// Converts the chosen layers' labels into annotation groups for every page of the series:
// each page is drawn in turn and its labels become that page's groups; the first page is
// shown at the end. Layers that already own page-specific groups are not offered.
#pragma once

#include "Kolt_Front_End/series/AnnotationLayerDialog.h"
#include "host/framework/FormFrame.h"

#include <memory>

namespace kolt {

class frmProgress;

class frmAnnotationDialog : public AnnotationLayerDialog {
public:
    frmAnnotationDialog();
    ~frmAnnotationDialog() override;

    void Load();
    void cmdOK_Click();
    void cmdCancel_Click() { Unload(); }

    // The modeless frame the progress window is shown in.
    host::ComPtr<IHostFormFrame> Frame() const { return m_pFrame; }

private:
    void InitializeLayerList();
    std::vector<std::string> GetAnnotatedLayers();
    bool ContainsString(const std::vector<std::string>& names, const std::string& name);
    void AnnotatePage(const host::ComPtr<IHostLayerEnum>& layers, const std::string& pageNumber);

    host::ComPtr<IHostFormFrame> m_pFrame;
    std::unique_ptr<frmProgress> m_progress;
};

} // namespace kolt
