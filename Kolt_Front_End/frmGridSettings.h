// The grid generator's wizard: the destination layer (existing or new), the roles of its
// fields, scale and extent, the data frame's size on the page and the identifier's format.
// Finish fills a clsCreateGrids (GridSettings) and hides the wizard; the opener runs it.
#pragma once

#include "Kolt_Front_End/WizardBase.h"
#include "Kolt_Front_End/clsCreateGrids.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

#include <array>

class QGroupBox;

namespace kolt {

class frmGridSettings : public WizardBase {
public:
    frmGridSettings();
    ~frmGridSettings() override;

    // Finish's result; null before, after Cancel and after unloading.
    host::ComPtr<clsCreateGrids> GridSettings;

    // The modeless opening of clsCreateGrids: one shared wizard, owned by the main window.
    static void RunStandardGUI(const host::ComPtr<IHostApplication>& app);
    static frmGridSettings* SharedWizard();
    static void ReleaseSharedWizard();


    // Step 0
    QGroupBox* fraDestinationFeatureClass;
    std::array<QRadioButton*, 2> optLayerSource;
    QComboBox* cmbPolygonLayers;
    QToolButton* cmdSetNewGridLayer;
    QCheckBox* chkRemovePreviousGrids;
    QCheckBox* chkRemoveEmpties;
    QListWidget* lstRequiredDataLayers;
    // Step 1
    QGroupBox* fraAttributes;
    QComboBox* cmbFieldID;
    QComboBox* cmbFieldMapScale;
    QComboBox* cmbFieldRowNum;
    QComboBox* cmbFieldColNum;
    // Step 2
    QGroupBox* fraScaleStart;
    std::array<QRadioButton*, 2> optScaleSource;
    QLabel* lblCurrentMapScale;
    QLineEdit* txtManualMapScale;
    QLineEdit* txtStartCoordX;
    QLineEdit* txtStartCoordY;
    QLineEdit* txtEndCoordX;
    QLineEdit* txtEndCoordY;
    QPushButton* cmdDatasetExtentLL;
    QPushButton* cmdMapExtentLL;
    QPushButton* cmdLayersExtent;
    // Step 3
    QGroupBox* fraDataFrameSize;
    std::array<QRadioButton*, 2> optGridSize;
    QLabel* lblCurrFrameName;
    QLineEdit* txtManualGridWidth;
    QLineEdit* txtManualGridHeight;
    QComboBox* cmbGridSizeUnits;
    // Step 4
    QGroupBox* fraGridIDs;
    QLabel* lblExampleID;
    std::array<QRadioButton*, 2> optGridIDOrder;
    std::array<QRadioButton*, 2> optStartingIDPosition;
    std::array<QRadioButton*, 2> optRowIDType;
    std::array<QRadioButton*, 2> optColIDType;
    QCheckBox* chkBreak;

    // Handlers.
    void cmbPolygonLayers_Click();
    void optLayerSource_Click(int index);
    void optScaleSource_Click(int index);
    void optGridSize_Click();
    void cmdDatasetExtentLL_Click();
    void cmdMapExtentLL_Click();
    void cmdLayersExtent_Click();
    void cmdSetNewGridLayer_Click();
    void BuildExampleID();
    void LoadLayerLists();
    static host::ComPtr<IHostFields> CreateGridFields();
    void CollectGridSettings();

protected:
    void LoadSteps() override;
    void ControlsState(int& phase) override;
    int SkipForward(int step) override;
    void Finish() override;
    void ClearResults() override { GridSettings = nullptr; }

private:
    void WriteExtent(const host::ComPtr<IHostEnvelope>& extent);
    host::ComPtr<IHostEnvelope> ViewExtent(bool full);
    bool NewLayer() const { return optLayerSource[1]->isChecked(); }
};

} // namespace kolt
