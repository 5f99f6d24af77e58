// The dialog in which the user picks the index-layer field that tagged text elements show.
// The opener fills it, shows it modally and reads m_bCancel and the chosen entry; OK and
// Cancel only hide it, so the opener unloads it when done.
#pragma once

#include "host/geodatabase/Geodatabase.h"

#include <QWidget>

#include <string>

class QListWidget;
class QPushButton;

namespace kolt {

class frmTagIndexField : public QWidget {
public:
    frmTagIndexField();
    ~frmTagIndexField() override;

    // One entry per field but geometry and blob fields: "<name> - <alias>"; the first chosen.
    void InitializeList(IHostFields* pFields);
    // The field name of an entry, kept apart from its text (a name may hold " - ").
    std::string FieldName(int index) const;

    void cmdOK_Click();
    void cmdCancel_Click();

    // True from the load until OK.
    bool m_bCancel = true;
    QListWidget* lstFields;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

} // namespace kolt
