// Asks whether the identifier frame about to be placed is a local or a global one. OK only
// hides it, so the tool can read the choice before it unloads the dialog.
#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kolt {

class frmPageIdentifier : public QWidget {
public:
    frmPageIdentifier();
    ~frmPageIdentifier() override;

    void cmdOK_Click();

    QLabel* Picture1;
    std::array<QRadioButton*, 2> optIdentifier; // 0 "Local", 1 "Global"
    QPushButton* cmdOK;
};

} // namespace kolt
