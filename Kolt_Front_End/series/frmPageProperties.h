// Every page of the series in a grid, one row a page (number, name, scale, rotation, last
// output); the user changes one value of one page at a time and Update writes it into the
// page at once.
#pragma once

#include "host/framework/Application.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kolt {

class frmPageProperties : public QWidget {
public:
    frmPageProperties();
    ~frmPageProperties() override;

    bool loaded() const { return m_bLoaded; }
    void Load();
    void grdPages_EnterCell();
    void txtUpdate_KeyUp();
    void cmdUpdate_Click();
    void cmdOK_Click();

    // The grid's current cell as the form counts it: row 0 is the header row, row r the page
    // at index r - 1.
    int Row() const;
    int Col() const;

    host::ComPtr<IHostApplication> m_pApp;
    QTableWidget* grdPages;
    QLabel* lblTile;
    QLabel* lblType;
    QLineEdit* txtUpdate;
    QPushButton* cmdUpdate;
    QPushButton* cmdOK;

private:
    // True when another page than the current row's is named exactly name.
    bool NameTaken(const std::string& name);

    bool m_bLoaded = false;
    bool m_bLoading = false;
};

} // namespace kolt
