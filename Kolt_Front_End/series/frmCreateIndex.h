// Writes the series index file: for every distinct value of a text field of another layer
// (street names, say), the pages on which features with that value lie, labelled by page
// name or by number.
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "host/framework/Application.h"

#include <QWidget>

#include <array>
#include <set>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kolt {

class frmCreateIndex : public QWidget {
public:
    frmCreateIndex();
    ~frmCreateIndex() override;

    bool loaded() const { return m_bLoaded; }
    void Load();
    void cmbLayer_Click();
    void cmdBrowse_Click();
    void optIndex_Click(int index);
    void txtPageNumber_KeyUp();
    void cmdOK_Click();
    void cmdCancel_Click();

    host::ComPtr<IHostApplication> m_pApp;
    QLabel* Label1;
    QComboBox* cmbLayer;
    QComboBox* cmbFieldName;
    QLineEdit* txtOutput;
    QPushButton* cmdBrowse;
    std::array<QRadioButton*, 2> optIndex; // 0 page label, 1 page number
    QLineEdit* txtPageNumber;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // One value found on one page. Value and label stay apart until written, so a value
    // holding the separator is written whole; the list is ordered by the joined text
    // value + "-$$$$-" + label, compared character code by character code.
    struct Entry {
        std::string value;
        std::string label;
        bool operator<(const Entry& other) const;
    };

private:
    void Unload();
    void AddPageToMasterCollection(IAutomationCollection* values, const std::string& label);
    void UpdateOKButton();
    void WriteIndex(const std::string& path, bool byNumber);

    bool m_bLoaded = false;
    // Equal entries keep the order they came in.
    std::multiset<Entry> m_master;
};

} // namespace kolt
