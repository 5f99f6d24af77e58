/*
 * Counts the runs of a print or export dialog and uses the count to decide when the dialog may be
 * deleted. Run raises m_running for its lifetime; while the count is above zero Dispose and
 * ScheduleDelete only set a flag, and the last Run to end acts on it. Unload may therefore be
 * called in the middle of a run: the object stays valid until the handler is back in the event
 * loop.
 */
#include "Kolt_Front_End/output/OutputForm.h"

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"

namespace kolt {

OutputForm::OutputForm() {
    FrontEndModule::formMade();
}

OutputForm::~OutputForm() = default;

void OutputForm::Dispose(QWidget* form) {
    auto* own = dynamic_cast<OutputForm*>(form);
    if (!own)
        return;
    if (own->running())
        own->m_disposed = true;
    else
        delete own;
}

void OutputForm::cmdCancel_Click() {
    if (running())
        return;
    ShowFrame(ExportFrame, false);
    Unload();
}

void OutputForm::CloseAfterRun(const host::ComPtr<IHostFormFrame>& frame) {
    aRazIdoZure = nullptr;
    aOruMapPage = nullptr;
    aOruMapSeries = nullptr;
    ShowFrame(frame, false);
    Unload();
}

void OutputForm::ShowFrame(const host::ComPtr<IHostFormFrame>& frame, bool visible) const {
    if (frame && frame->form() == this)
        frame->show(visible);
}

void OutputForm::ReleaseHanded() {
    Application = nullptr;
    aOruMapPage = nullptr;
    aOruMapSeries = nullptr;
    aRazIdoZure = nullptr;
    ExportFrame = nullptr;
}

bool OutputForm::PagesToOutput(const host::ComPtr<IOruMapPage>& single,
                               const host::ComPtr<IRazIdoZure>& book, IOruMapSeries* series,
                               bool all, bool list, const std::string& typed, bool enabledOnly,
                               std::vector<host::ComPtr<IOruMapPage>>& pages) {
    pages.clear();
    // A single page takes precedence over the series. With a book and no single page the list
    // stays empty and the result is true, so the caller walks the book itself.
    if (single) {
        pages.push_back(single);
    } else if (!book && series) {
        if (all) {
            pages = SeriesPages(series, enabledOnly);
        } else if (list) {
            pages = ParseOutPages(typed, series, enabledOnly);
            if (pages.empty())
                return false;
        }
    }
    return true;
}

host::output::PageRun::Done OutputForm::StampWhenOut(IOruMapPage* page) {
    // The lambda owns a reference, so the page stays alive until its output is reported.
    return [stamped = host::ComPtr<IOruMapPage>(page)](std::exception_ptr error) {
        if (error)
            std::rethrow_exception(error);
        StampLastOutputted(stamped.get());
    };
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
    // With nested runs the count falls from 2 to 1 here and the outer run decides.
    if (--form_.m_running > 0)
        return;
    // Nothing unloads a form that left the frame but this: its buttons are gone.
    if (form_.m_disposed && !form_.m_unloaded)
        form_.Unload(); // schedules the deletion
    else if (form_.m_unloaded)
        form_.deleteLater();
}

} // namespace kolt
