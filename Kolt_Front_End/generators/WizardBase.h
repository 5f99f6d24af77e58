// The mechanics the generators' settings wizards share: steps shown one at a time with Back,
// Next ("Finish" on the last step) and Cancel; number boxes that take only digits and one
// point and count empty as 0; lists kept sorted with their placeholder first; the one
// validation procedure with its phases; loading that may close the wizard again; the close
// box as Cancel; the controls both wizards have (destination layer, scale, frame size) with
// their handlers; the new layer Finish makes; the modeless opening owned by the host's main
// window; and the commands' modal opening.
#pragma once

#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/generators/modGenerators.h"
#include "host/com/Error.h"
#include "host/framework/Application.h"
#include "host/framework/UiService.h"
#include "host/framework/forms/LoadedForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QGridLayout;

namespace kolt {

class WizardBase : public host::forms::LoadedForm {
public:
    explicit WizardBase(const char* caption);

    host::ComPtr<IHostApplication> m_Application;

    // The load steps, so a wizard can be filled before it is shown.
    void Tickle();

    QPushButton* cmdBack;
    QPushButton* cmdNext;
    QPushButton* cmdClose;
    std::int16_t m_CurrentStep = 0;

    // Navigation (the buttons' clicks).
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdClose_Click();

    // Shows step (0 to the last) alone; any other number: "Invalid Step Value."
    void ShowWizardStep(int step);
    // Runs the validation; a failure is shown in a box titled with the phase it reached.
    void SetControlsState();

    // Sorted combo lists: entries after the first `fixed` ones in ascending order ignoring
    // case.
    static void AddSorted(QComboBox* list, const std::string& text, int fixed);
    // A number box: empty is 0; the user's number format, grouping included.
    static double ReadNumber(const QLineEdit* box);
    static double ReadNumber(const QString& text);
    static void SetTextColor(QLineEdit* box, bool ok);
    // The page units of the document's layout as the one entry of list (selected).
    void LoadUnitsComboBox(QComboBox* list);
    // The focus map's scale as "#,###,##0", or "<Scale Unknown>".
    void RefreshCurrentMapScale(QLabel* label);

    // The shared modeless opening: the application, the load steps, the main window as
    // owner, shown. A load that closed the wizard shows nothing.
    void ShowModeless(const host::ComPtr<IHostApplication>& app);

    // Where a new destination layer goes, as the save dialog gave it: 0 a folder (the path
    // is the shapefile's), 1 a feature dataset (its package, dataset and name), 2 elsewhere.
    std::int32_t m_NewLayerType = 0;
    std::string m_NewLayerPath;
    std::string m_NewLayerDataset;
    std::string m_NewLayerName;

    // The controls both wizards have, made with their steps (MakeDestinationChoice,
    // MakeScaleChoice, MakeFrameSizeChoice). The destination: an existing polygon layer or a
    // new one, and whether its features are cleared first.
    std::array<QRadioButton*, 2> optLayerSource{};
    QComboBox* cmbPolygonLayers = nullptr;
    QLineEdit* txtNewGridLayer = nullptr;
    QToolButton* cmdSetNewGridLayer = nullptr;
    QCheckBox* chkRemovePreviousGrids = nullptr;
    QLabel* lblClearExistingGridsPart2 = nullptr;
    // The current map scale and the manual one.
    QLabel* lblCurrentMapScale = nullptr;
    QLineEdit* txtManualMapScale = nullptr;
    // The data frame's size: the current frame's, or given in page units.
    std::array<QRadioButton*, 2> optGridSize{};
    QLabel* lblCurrFrameName = nullptr;
    QLineEdit* txtManualGridWidth = nullptr;
    QLineEdit* txtManualGridHeight = nullptr;
    QComboBox* cmbGridSizeUnits = nullptr;

    // The handlers of those controls that both wizards share.
    virtual void cmbPolygonLayers_Click() = 0;
    virtual void cmdSetNewGridLayer_Click() = 0;
    // "Create a new Layer:" offers the new layer's own field for each role.
    void optLayerSource_Click(int index);
    // "Current Map Scale" (index 0) shows the focus map's scale again.
    void optScaleSource_Click(int index);
    void optGridSize_Click();

    // A shapefile path already in use is refused and the box cleared.
    void CheckNewShapefileName();

protected:
    // The pieces the steps are made of: a label (wrapping unless told), a named label, a
    // bold named one, a named check box, a flat named frame, a named list (editable or not),
    // a group of named options ("name_0", "name_1", ...) with one chosen, the new layer
    // button's picture, and a list's chosen text.
    static QLabel* Text(const char* text, QWidget* parent, bool wrap = true);
    static QLabel* Named(const char* name, const char* text, QWidget* parent);
    static QLabel* Bold(const char* name, QWidget* parent);
    static QCheckBox* CheckBox(const char* name, const char* text, QWidget* parent);
    // A row of a step's grid: the text in the first column, the control in the second.
    static void AddLabelled(QGridLayout* grid, int row, const char* text, QWidget* control);
    static QGroupBox* Frame(const char* name);
    static QComboBox* List(const char* name, QWidget* parent, bool editable = false);
    template <std::size_t N>
    static std::array<QRadioButton*, N>
    Options(const char* name, const std::array<const char*, N>& texts, int chosen, QWidget* parent);
    static QPixmap NewLayerPicture();
    static std::string Selected(const QComboBox* list);
    // The shared controls of the destination, scale and frame-size steps, and their places
    // in a step's grid from a row on. The destination takes five rows: the text of what the
    // layer must be, each option with its list, or its box and button, then the clear check
    // box over two lines. The scale takes the heading row 0 and rows 1 and 2 for the current
    // and the manual scale (its options are the wizard's). The frame size takes the heading
    // row 0 and, from row, the width, height and units rows, then the stretch.
    void MakeDestinationChoice(QWidget* frame, bool editableList);
    void PlaceDestinationChoice(QGridLayout* grid, int row, const char* requirement);
    void MakeScaleChoice(QWidget* frame);
    void PlaceScaleChoice(QGridLayout* grid, QRadioButton* current, QRadioButton* manual);
    void MakeFrameSizeChoice(QWidget* frame, const char* currentFrame, bool editableUnits);
    void PlaceFrameSizeChoice(QGridLayout* grid, int row, QLabel* heightLabel);
    // The field-roles step: its heading, then the required roles' text and rows, then the
    // optional ones', from row 0 on.
    struct Role {
        const char* label;
        QComboBox* list;
    };
    static void PlaceRoles(QGridLayout* grid, const char* required,
                           std::initializer_list<Role> requiredRoles, const char* optional,
                           std::initializer_list<Role> optionalRoles);
    // Connects the shared controls to their handlers; each choice made from code runs its
    // handler too, as the platform's do.
    void ConnectSharedControls();
    template <class Sender, class Signal>
    void On(Sender* sender, Signal signal, const char* name, std::function<void()> f) {
        QObject::connect(sender, signal, this, [this, name, f](auto&&...) { Guard(name, f); });
    }
    // An option's handler runs when it becomes the chosen one.
    void OnChosen(QRadioButton* option, const char* name, std::function<void()> f);
    bool NewLayer() const { return optLayerSource[1]->isChecked(); }
    // A layer chosen in the list, or a new one with its location.
    bool LayerOk() const;
    // The layer chosen in the list, and whether its class belongs to a feature dataset.
    host::ComPtr<IFeatureLayer> ChosenLayer(bool& inDataset);
    // The focus map, and each of its top-level feature layers in order with whether it holds
    // polygons.
    host::ComPtr<IHostDataFrame> FocusMap();
    static void ForEachFeatureLayer(const host::ComPtr<IHostDataFrame>& map,
                                    const std::function<void(IHostLayer*, bool polygon)>& visit);
    // Back and Next for the step shown: Back from step 1 on; Next enabled as told and
    // captioned so unless the caption is null; the last step always offers "Finish"; any
    // other step leaves both disabled.
    void SetStepButtons(bool next, const char* caption);
    // The manual scale box only with "Manual Map Scale", the frame boxes only with a given
    // size, each coloured by its validity while its option is chosen.
    void ShowScaleAndFrameBoxes(bool manual, bool scaleOk, bool specified, bool frameOk);
    // The settings' frame size (the current frame's on the page, or the boxes) and, for an
    // existing layer, their destination, as both settings objects take them.
    template <class Settings> void SetFrameSize(Settings& settings);
    template <class Settings> void SetDestinationLayer(Settings& settings);
    // The new layer that Finish makes: its class where the location says, refused ("Could not
    // create the new output feature class.") when none came, and its layer in the map.
    // Reached, when given, is told the part reached: 0 creating, 1 checking, 2 adding.
    host::ComPtr<IFeatureLayer> CreateNewLayer(const host::ComPtr<IHostDataFrame>& map,
                                               IHostFields* fields,
                                               const std::function<void(int)>& reached = {});
    // The step frames, in order; the wizard adds them with AddStep.
    QWidget* AddStep(QWidget* frame);
    // A box of digits and one point whose every change validates.
    QLineEdit* NumberBox(const char* name);
    // The save dialog for the new layer's location, shown in txtNewGridLayer, then the
    // validation; step tells the caller's failure report how far it got.
    void PickNewLayerLocation(int& step);
    // The new layer's feature class where the location says (null for elsewhere).
    host::ComPtr<IHostFeatureClass> CreateNewLayerClass(const host::ComPtr<IHostDataFrame>& map,
                                                        IHostFields* fields);
    // The named layer's text fields and number fields, each in the class's order.
    void LayerFieldNames(const std::string& layer, std::vector<std::string>& texts,
                         std::vector<std::string>& numbers);
    // A new layer's fields in the given order; every field but the object ID takes nulls, and
    // a field without alias keeps its name.
    struct NewField {
        const char* name;
        const char* alias;
        std::int32_t type;
        std::int32_t length, precision, scale;
    };
    static host::ComPtr<IHostFields> CreateLayerFields(std::initializer_list<NewField> specs);
    // A failed load: the box with the step reached, then the current step shown as far as
    // that still goes.
    void ReportLoadFailure(int step);
    // A map of unknown units can give no scale: said in a box, and the wizard unloads.
    // True when it did.
    bool RefuseUnknownUnits(int mapUnits);
    // The focus map's frame on the page, in page units.
    void FocusFrameSize(double& width, double& height);
    // Runs a handler through the host's wrapper: a failure is reported and the rest of the
    // handler does not run.
    void Guard(const char* name, const std::function<void()>& handler);

    // What each wizard provides.
    virtual void LoadSteps() = 0;               // the load steps, reporting themselves
    virtual void ControlsState(int& phase) = 0; // the validation's phases
    virtual void Finish() = 0;                  // Next on the last step
    virtual void ClearResults() = 0;            // Cancel and unloading
    virtual std::string InvalidStepText(int) const { return "Invalid Step Value."; }
    // The new layer's field for each role list.
    virtual std::vector<std::pair<QComboBox*, const char*>> NewLayerRoles() = 0;
    // A scale option other than the current map scale was chosen.
    virtual void OtherScaleChosen(int) {}
    // The step Next lands on: a new layer's fields are fixed, so no field roles (step 1) on
    // the way forward.
    int SkipForward(int step) const { return step == 1 && NewLayer() ? 2 : step; }

    void Form_Load() override { LoadSteps(); }
    void Form_Unload() override;
    // The window's close box cancels: the wizard unloads and hands back no settings.
    void closeEvent(QCloseEvent* event) override;

    int LastStep() const { return int(m_steps.size()) - 1; }

private:
    std::vector<QWidget*> m_steps;
    QObject* m_keyFilter = nullptr;
    QWidget* m_stepArea;
};

template <std::size_t N>
std::array<QRadioButton*, N> WizardBase::Options(const char* name,
                                                 const std::array<const char*, N>& texts,
                                                 int chosen, QWidget* parent) {
    std::array<QRadioButton*, N> options{};
    auto* group = new QButtonGroup(parent);
    for (std::size_t i = 0; i < N; ++i) {
        options[i] = new QRadioButton(texts[i], parent);
        options[i]->setObjectName(QString("%1_%2").arg(name).arg(i));
        group->addButton(options[i], int(i));
    }
    options[std::size_t(chosen)]->setChecked(true);
    return options;
}

template <class Settings> void WizardBase::SetFrameSize(Settings& settings) {
    auto ok = [](HRESULT hr) { host::com::throwIfFailed(hr); };
    if (optGridSize[0]->isChecked()) {
        double width = 0, height = 0;
        FocusFrameSize(width, height);
        ok(settings.put_FrameWidthInPageUnits(width));
        ok(settings.put_FrameHeightInPageUnits(height));
    } else {
        ok(settings.put_FrameWidthInPageUnits(ReadNumber(txtManualGridWidth)));
        ok(settings.put_FrameHeightInPageUnits(ReadNumber(txtManualGridHeight)));
    }
}

template <class Settings> void WizardBase::SetDestinationLayer(Settings& settings) {
    if (optLayerSource[0]->isChecked()) {
        auto layer = FindFeatureLayerByName(Selected(cmbPolygonLayers), m_Application);
        host::com::throwIfFailed(settings.putref_DestinationFeatureLayer(layer.get()));
    }
}

// The one wizard of a kind that its settings object's modeless opening shows (RunStandardGUI),
// made on first use and kept until released.
template <class Wizard> class SharedModelessWizard {
public:
    static void RunStandardGUI(const host::ComPtr<IHostApplication>& app) {
        if (!Shared())
            Shared() = new Wizard();
        Shared()->ShowModeless(app);
    }
    static Wizard* SharedWizard() { return Shared().data(); }
    static void ReleaseSharedWizard() { delete Shared().data(); }

private:
    static QPointer<Wizard>& Shared() {
        static QPointer<Wizard> wizard;
        return wizard;
    }
};

// The failure half of RunWizardCommand: reads the current error, runs release, and shows
// the box unless the failure was the wizard's own unloading.
void ReportWizardCommandFailure(const char* procedure, int step,
                                const std::function<void()>& release);

// A generator's command: its wizard opened modally, then the run of what the wizard's Finish
// left in result, and the failure box naming procedure and the step. A click while a run
// still lets messages through does nothing; a wizard closed with Cancel runs nothing.
template <class Wizard, class Settings>
void RunWizardCommand(const char* procedure, const host::ComPtr<IHostApplication>& app,
                      host::ComPtr<Settings> Wizard::*result,
                      HRESULT (Settings::*generate)(IHostApplication*)) {
    if (GeneratorRun::Active())
        return;
    int step = 0;
    std::unique_ptr<Wizard> wizard;
    host::ComPtr<Settings> settings;
    try {
        step = 1;
        wizard = std::make_unique<Wizard>();
        wizard->m_Application = app;
        step = 2;
        host::ui::service().execModal(wizard.get());
        step = 3;
        settings = (*wizard).*result;
        if (!settings) {
            step = 4;
            wizard->Unload();
            return;
        }
        step = 5;
        (settings.get()->*generate)(app.get());
        step = 6;
        wizard->Unload();
    } catch (...) {
        ReportWizardCommandFailure(procedure, step, [&] {
            if (wizard)
                wizard->Unload();
            wizard.reset();
            settings = nullptr;
        });
    }
}

} // namespace kolt
