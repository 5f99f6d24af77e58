// The grid generator's wizard: the destination layer (existing or new), the roles of its
// fields, scale and extent, the data frame's size on the page and the identifier's format.
// Finish fills a clsCreateGrids (GridSettings) and hides the wizard; the opener runs it.
#pragma once

#include "Kolt_Front_End/generators/WizardBase.h"
#include "Kolt_Front_End/generators/grid/clsCreateGrids.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

#include <array>

class QGroupBox;

namespace kolt {

// The modeless opening of clsCreateGrids (RunStandardGUI) shows one shared wizard, owned by
// the main window.
class frmGridSettings : public WizardBase, public SharedModelessWizard<frmGridSettings> {
public:
    frmGridSettings();
    ~frmGridSettings() override;

    // Finish's result; null before, after Cancel and after unloading.
    host::ComPtr<clsCreateGrids> GridSettings;

    // Step 0 (with the destination choice of WizardBase)
    QGroupBox* fraDestinationFeatureClass;
    QCheckBox* chkRemoveEmpties;
    QListWidget* lstRequiredDataLayers;
    // Step 1
    QGroupBox* fraAttributes;
    QComboBox* cmbFieldID;
    QComboBox* cmbFieldMapScale;
    QComboBox* cmbFieldRowNum;
    QComboBox* cmbFieldColNum;
    // Step 2 (with the scale boxes of WizardBase)
    QGroupBox* fraScaleStart;
    std::array<QRadioButton*, 2> optScaleSource;
    QLineEdit* txtStartCoordX;
    QLineEdit* txtStartCoordY;
    QLineEdit* txtEndCoordX;
    QLineEdit* txtEndCoordY;
    QPushButton* cmdDatasetExtentLL;
    QPushButton* cmdMapExtentLL;
    QPushButton* cmdLayersExtent;
    // Step 3 (the frame size of WizardBase)
    QGroupBox* fraDataFrameSize;
    // Step 4
    QGroupBox* fraGridIDs;
    QLabel* lblExampleID;
    std::array<QRadioButton*, 2> optGridIDOrder;
    std::array<QRadioButton*, 2> optStartingIDPosition;
    std::array<QRadioButton*, 2> optRowIDType;
    std::array<QRadioButton*, 2> optColIDType;
    QCheckBox* chkBreak;

    // Handlers.
    void cmbPolygonLayers_Click() override;
    void cmdDatasetExtentLL_Click();
    void cmdMapExtentLL_Click();
    void cmdLayersExtent_Click();
    void cmdSetNewGridLayer_Click() override;
    void BuildExampleID();
    void LoadLayerLists();
    static host::ComPtr<IHostFields> CreateGridFields();
    void CollectGridSettings();

protected:
    void LoadSteps() override;
    void ControlsState(int& phase) override;
    void Finish() override;
    void ClearResults() override { GridSettings = nullptr; }
    std::vector<std::pair<QComboBox*, const char*>> NewLayerRoles() override;

private:
    void WriteExtent(const host::ComPtr<IHostEnvelope>& extent);
    host::ComPtr<IHostEnvelope> ViewExtent(bool full);
};

} // namespace kolt
