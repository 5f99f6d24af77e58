/*
 * Loads and unloads a form under two flags, and gives the UI service a loader that recognises
 * these forms among plain widgets.
 */
#include "host/framework/forms/LoadedForm.h"

#include "host/framework/UiService.h"

namespace host::forms {

LoadedForm::LoadedForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    host::ui::setFormLoader([](QWidget* w) {
        if (auto* form = dynamic_cast<LoadedForm*>(w))
            return form->Load();
        return true;
    });
}

bool LoadedForm::Load() {
    if (loaded_ || loading_)
        return loaded_ || loading_;
    loading_ = true;
    // Set before Form_Load runs, so an Unload made inside it clears the flag and Load returns
    // false.
    loaded_ = true;
    try {
        Form_Load();
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
    return loaded_;
}

bool LoadedForm::Reload() {
    loaded_ = false;
    return Load();
}

void LoadedForm::Unload() {
    bool was = loaded_;
    loaded_ = false;
    hide();
    if (was)
        Form_Unload();
}

} // namespace host::forms
