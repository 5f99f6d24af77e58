// Chooses which pages of the series are enabled for printing and export: all, none, those
// last output before and/or after given dates, or (data-driven series) those whose scale
// compares with a number. OK sets every page's flag and its tree image.
#pragma once

#include "Kolt_Back_End/IOruMapSeries.h"
#include "host/framework/Application.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kolt {

class frmSelectPages : public QWidget {
public:
    frmSelectPages();
    ~frmSelectPages() override;

    bool loaded() const { return m_bLoaded; }
    void Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void optSelection_Click(int index);
    void txtBefore_KeyUp();
    void txtAfter_KeyUp();
    void txtScale_KeyUp();

    host::ComPtr<IHostApplication> m_pApp;
    std::array<QRadioButton*, 4> optSelection;
    QLineEdit* txtBefore;
    QLineEdit* txtAfter;
    QComboBox* cmbScale;
    QLineEdit* txtScale;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void Unload();
    void SelectAllPages(bool flag);
    void SelectByDate();
    void SelectByScale();
    bool IsScaleEntryValid();
    bool AreDateEntriesValid();
    // Sets page i's flag and the image of its tree node.
    void SetPage(std::int32_t index, bool flag, const host::ComPtr<IOruMapPage>& page);

    bool m_bLoaded = false;
    host::ComPtr<IOruMapSeries> m_pSeries;
};

} // namespace kolt
