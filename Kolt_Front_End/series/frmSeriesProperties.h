// Shows how the series was built (read-only) and edits how it draws: the extent rule, frame
// rotation, clipping or masking, neighbour labels and tile selection. OK writes the options,
// undoes in the document what a switched-off option left behind and reads page rotations or
// scales again from the index layer where a field now drives them.
#pragma once

#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "host/framework/Application.h"

#include <QWidget>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kolt {

class frmSeriesProperties : public QWidget {
public:
    frmSeriesProperties();
    ~frmSeriesProperties() override;

    bool loaded() const { return m_bLoaded; }
    void Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdLabelProps_Click();
    void optExtent_Click(int index);
    void chkOptions_Click(int index);
    void txtFixed_KeyUp();
    void txtMargin_KeyUp();

    host::ComPtr<IHostApplication> m_pApp;
    QTabWidget* tabProperties;
    QComboBox* cmbDetailFrame;
    QComboBox* cmbIndexLayer;
    QComboBox* cmbIndexField;
    std::array<QRadioButton*, 3> optTiles;
    QCheckBox* chkSuppress;
    QListWidget* lstSuppressTiles;
    QLineEdit* txtNumbering;
    std::array<QRadioButton*, 3> optExtent;
    QLineEdit* txtMargin;
    QComboBox* cmbMargin;
    QLineEdit* txtFixed;
    QComboBox* cmbDataDriven;
    std::array<QCheckBox*, 5> chkOptions;
    QComboBox* cmbRotateField;
    QPushButton* cmdLabelProps;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void Unload();
    void PopulateFieldCombos();
    void UpdatePageValues(const std::string& kind, const std::string& fieldName);
    // The label symbol editor; until the host offers one the symbol stays as it is.
    host::ComPtr<IHostSymbol> EditLabelSymbol(const host::ComPtr<IHostSymbol>& symbol);

    bool m_bLoaded = false;
    host::ComPtr<IOruMapSeriesOptions> m_pSeriesOpts;
    host::ComPtr<IOruMapSeriesOptions2> m_pSeriesOpts2;
    host::ComPtr<IOruMapSeriesOptions3> m_pSeriesOpts3;
    bool m_bSelectTile = false;
    host::ComPtr<IHostSymbol> m_pLabelSymbol;
};

} // namespace kolt
