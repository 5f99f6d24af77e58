// The mechanics the generators' settings wizards share: steps shown one at a time with Back,
// Next ("Finish" on the last step) and Cancel; number boxes that take only digits and one
// point and count empty as 0; lists kept sorted with their placeholder first; the one
// validation procedure with its phases; loading that may close the wizard again; the
// modeless opening owned by the host's main window; and the commands' modal opening.
#pragma once

#include "Kolt_Front_End/modGenerators.h"
#include "host/framework/Application.h"
#include "host/framework/UiService.h"
#include "host/framework/forms/LoadedForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    QLineEdit* txtNewGridLayer = nullptr; // made by the wizard with its destination step

    // A shapefile path already in use is refused and the box cleared.
    void CheckNewShapefileName();

protected:
    // The pieces the steps are made of: a label (wrapping unless told), a flat named frame,
    // and a list's chosen text.
    static QLabel* Text(const char* text, QWidget* parent, bool wrap = true);
    static QGroupBox* Frame(const char* name);
    static std::string Selected(const QComboBox* list);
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
    // The attribute lists of a new layer: each offers "<None>" and its field, that one chosen.
    static void ShowNewLayerFields(std::initializer_list<std::pair<QComboBox*, const char*>> roles);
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
    virtual void LoadSteps() = 0;                     // the load steps, reporting themselves
    virtual void ControlsState(int& phase) = 0;       // the validation's phases
    virtual int SkipForward(int step) { return step; } // the step Next lands on
    virtual void Finish() = 0;                        // Next on the last step
    virtual void ClearResults() = 0;                  // Cancel and unloading
    virtual std::string InvalidStepText(int) const { return "Invalid Step Value."; }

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
