// The strip map generator's wizard: the destination layer (existing or new), the roles of its
// fields, the scale (or an absolute page size on the ground), the data frame's size on the
// page and where the stations come from, with a station table it can create and fill. Its
// load builds the route from the selected polylines and marks both ends; Finish fills a
// clsCreateStripMap (StripMapSettings) and hides the wizard; the opener runs it.
#pragma once

#include "Kolt_Front_End/generators/WizardBase.h"
#include "Kolt_Front_End/generators/strip/clsCreateStripMap.h"
#include "host/framework/Catalog.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QToolButton>

#include <array>

class QGroupBox;

namespace kolt {

// The modeless opening of clsCreateStripMap (RunStandardGUI) shows one shared wizard, owned
// by the main window.
class frmSMapSettings : public WizardBase, public SharedModelessWizard<frmSMapSettings> {
public:
    frmSMapSettings();
    ~frmSMapSettings() override;

    // Finish's result; null before, after Cancel and after unloading.
    host::ComPtr<clsCreateStripMap> StripMapSettings;

    // The temporary graphics, drawn for this wizard's application on plain polylines.
    void Perm_DrawPoint(const host::ComPtr<IHostPoint>& point,
                        const std::string& name = strip::kTemporaryGraphics, double red = 255,
                        double green = 0, double blue = 0, double size = 6);
    void Perm_DrawLineFromPoints(const host::ComPtr<IHostPoint>& from,
                                 const host::ComPtr<IHostPoint>& to,
                                 const std::string& name = strip::kTemporaryGraphics,
                                 double red = 0, double green = 0, double blue = 255,
                                 double size = 1);
    void Perm_DrawTextFromPoint(const host::ComPtr<IHostPoint>& point, const std::string& text,
                                const std::string& name = strip::kTemporaryGraphics,
                                double red = 50, double green = 50, double blue = 50,
                                double size = 10);
    void RemoveGraphicsByName(const host::ComPtr<IHostDocument>& doc,
                              const std::string& prefix = strip::kTemporaryGraphics);

    host::ComPtr<IHostPolyline> m_pStripMapRoute;

    // Page 0 (with the destination choice of WizardBase)
    QGroupBox* fraDestinationFeatureClass;
    QLineEdit* txtStripMapSeriesName;
    QCheckBox* chkFlipLine;
    // Page 1
    QGroupBox* fraAttributes;
    QComboBox* cmbFieldStripMapName;
    QComboBox* cmbFieldSeriesNumber;
    QComboBox* cmbFieldGridAngle;
    QComboBox* cmbFieldMapScale;
    // Page 2 (with the scale boxes of WizardBase)
    QGroupBox* fraScaleStart;
    std::array<QRadioButton*, 3> optScaleSource;
    QLineEdit* txtAbsoluteGridWidth;
    QLineEdit* txtAbsoluteGridHeight;
    QLabel* lblMapUnits;
    // Page 3 (the frame size of WizardBase)
    QGroupBox* fraDataFrameSize;
    QLabel* lblFrameHeight;
    // Page 4
    QGroupBox* fraSpecifyStationValues;
    std::array<QRadioButton*, 3> optChooseStationValues;
    QLabel* lblChooseATable;
    QComboBox* cmbSourceStationTable;
    QLabel* lblSourceFromAndTo;
    QLabel* lblSourceFromStat;
    QComboBox* cmbSourceFromStation;
    QLabel* lblSourceToStat;
    QComboBox* cmbSourceToStation;
    QLabel* lblInterval;
    QLineEdit* txtStationInterval;
    QLabel* lblStationUnits;
    QToolButton* cmdCreateTable;
    QLineEdit* txtNewTableName;

    // Handlers.
    void cmbPolygonLayers_Click() override;
    void txtManualGridWidth_Change();
    void optChooseStationValues_Click(int index);
    void cmbSourceStationTable_Click();
    void cmdSetNewGridLayer_Click() override;
    void cmdCreateTable_Click();

    // Station tables.
    host::ComPtr<IHostTable> CreateStationsTable(const host::ComPtr<IHostCatalogObject>& location,
                                                 const std::string& name);
    void AutoPopulateStationTable(const host::ComPtr<IHostTable>& table,
                                  const host::ComPtr<IHostPolyline>& route, double interval);
    void AddTableToMap(const host::ComPtr<IHostTable>& table, const std::string& name,
                       const host::ComPtr<IHostApplication>& app);
    void LoadDataTablesComboBox();
    bool StationValuesComplete() const;

    void LoadLayersComboBox();
    static host::ComPtr<IHostFields> CreateStripMapFields();
    void BuildStripMapSettings();
    // Metres per map unit (1 when unprojected) over metres per page unit.
    double CalculatePageToMapRatio(const host::ComPtr<IHostApplication>& app) const;

protected:
    void LoadSteps() override;
    void ControlsState(int& phase) override;
    void Finish() override;
    void ClearResults() override { StripMapSettings = nullptr; }
    std::string InvalidStepText(int step) const override {
        return "Invalid Step Value : " + std::to_string(step);
    }
    std::vector<std::pair<QComboBox*, const char*>> NewLayerRoles() override;
    void OtherScaleChosen(int index) override;

private:
    void StationCheck() { cmdNext->setEnabled(StationValuesComplete()); }
};

} // namespace kolt
