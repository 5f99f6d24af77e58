/*
 * Counts the runs going on in a form and puts off its deletion: whichever comes last, the unload
 * or the end of the outermost run, hands the form to deleteLater.
 */
#include "Kolt_Front_End/OutputForm.h"

#include "Kolt_Front_End/FrontEndModule.h"

namespace kolt {

OutputForm::OutputForm() {
    FrontEndModule::formMade();
}

OutputForm::~OutputForm() = default;

void OutputForm::Dispose(QWidget* form) {
    auto* own = dynamic_cast<OutputForm*>(form);
    if (own && !own->running())
        delete own;
}

void OutputForm::ScheduleDelete() {
    m_unloaded = true;
    if (!running())
        deleteLater();
}

OutputForm::Run::Run(OutputForm& form) : form_(form) {
    ++form_.m_running;
}

OutputForm::Run::~Run() {
    if (--form_.m_running == 0 && form_.m_unloaded)
        form_.deleteLater();
}

} // namespace kolt
