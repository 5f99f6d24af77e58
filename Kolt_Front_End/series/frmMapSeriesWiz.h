// The series wizard: three pages that choose the detail data frame, the index layer and
// its page-name field; the tiles to keep and the first page number; the page extent and the
// drawing options. Finish builds the book's one map series (CreateSeries) and shows it in
// the panel's tree.
//
// Qt wiring: lists are filled under a signal blocker and a handler the system's design runs
// for "choose the first entry" is called once by hand; combo boxes react to the user's
// choice (activated); options and boxes run their Click rule whenever their value changes,
// from code too; the number boxes react to typed keys only.
#pragma once

#include "host/carto/Carto.h"
#include "host/framework/Application.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kolt {

class frmMapSeriesWiz : public QWidget {
public:
    frmMapSeriesWiz();
    ~frmMapSeriesWiz() override;

    // The one default instance: made on first use, destroyed by DestroyDefault (the opener
    // does so once the modal wizard has closed).
    static frmMapSeriesWiz& Default();
    static bool HasDefault();
    static void DestroyDefault();

    // Set by the opener before the wizard shows; the unload clears it.
    host::ComPtr<IHostApplication> m_pApp;

    // Controls, named and captioned as the design has them.
    QFrame* fraPage1;
    QFrame* fraPage2;
    QFrame* fraPage3;
    std::array<QLabel*, 4> Label1{};      // explanations 0-2 and the numbering caption 3
    std::array<QLabel*, 5> lblMapSheet{}; // 0, 3 and 4 used
    QComboBox* cmbDetailFrame;
    QGroupBox* fraIndexLayer;
    QComboBox* cmbIndexLayer;
    QComboBox* cmbIndexField;
    QGroupBox* fraChooseTiles;
    std::array<QRadioButton*, 3> optTiles{};
    QGroupBox* fraSuppressTiles;
    QCheckBox* chkSuppress;
    QLabel* Label2;
    QListWidget* lstSuppressTiles; // an entry is selected while its box is ticked
    QLineEdit* txtNumbering;
    QGroupBox* fraExtent;
    std::array<QRadioButton*, 3> optExtent{};
    std::array<QLabel*, 3> Label4{};
    QLineEdit* txtMargin;
    QComboBox* cmbMargin;
    QLineEdit* txtFixed;
    QComboBox* cmbDataDriven;
    QGroupBox* fraOptions;
    std::array<QCheckBox*, 5> chkOptions{};
    QComboBox* cmbRotateField;
    QPushButton* cmdLabelProps;
    QPushButton* cmdBack;
    QPushButton* cmdNext;
    QPushButton* cmdCancel;

    // Events.
    void Form_Load();
    void Form_Unload();
    bool loaded() const { return m_bLoaded; }
    void cmbDetailFrame_Click();
    void cmbIndexLayer_Click();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
    void cmdLabelProps_Click();
    void chkSuppress_Click();
    void chkOptions_Click(int index);
    void optExtent_Click(int index);
    void txtMargin_KeyUp();
    void txtFixed_KeyUp();
    void txtNumbering_KeyUp();

    // State a test may look at.
    int CurrentPage() const { return m_iCurrentPage; }
    QFrame* PageShowing() const { return m_pCurrentFrame; }
    host::ComPtr<IHostTextSymbol2> LabelSymbol() const { return m_pTextSym; }

    // Choosing an entry from code: the same handling as the user's choice.
    void ChooseDetailFrame(int index);
    void ChooseIndexLayer(int index);

private:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void MakeControls();

    void PositionFrame(QFrame* frame);
    void CompositeLayer(const host::ComPtr<IHostCompositeLayer>& group);
    void LayerCheck(const host::ComPtr<IHostLayer>& layer);
    void AddNameFieldsIfValuesAreUnique(const std::string& fieldName,
                                        const host::ComPtr<IFeatureLayer>& layer);
    void CheckForSelected();
    void CreateSeries();
    bool FeaturesInTile(const host::ComPtr<IHostFeature>& tile,
                        const host::ComPtr<IHostDataFrame>& frame);

    bool m_bLoaded = false;
    std::int16_t m_iCurrentPage = 0;
    QFrame* m_pCurrentFrame = nullptr;
    host::ComPtr<IHostDataFrame> m_pDetailFrame;
    host::ComPtr<IFeatureLayer> m_pIndexLayer;
    host::ComPtr<IHostTextSymbol2> m_pTextSym;
};

} // namespace kolt
