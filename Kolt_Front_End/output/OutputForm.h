// What the print and export dialogs share as forms shown in the panel's frame: they unload
// themselves when they close, and a form whose run is still going (it lets window messages
// through) is deleted only once that run has returned. While a run lets messages through the
// panel may put another dialog into the frame: the frame is then that dialog's, and the
// replaced form is unloaded when its run is over.
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "host/framework/Application.h"
#include "host/framework/FormFrame.h"
#include "host/output/PageExport.h"

#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

namespace kolt {

class OutputForm : public QWidget {
public:
    OutputForm();
    ~OutputForm() override;

    bool running() const { return m_running > 0; }
    bool unloaded() const { return m_unloaded; }
    // Deletes a form of the frame that is not running, and unloads a running one once its
    // run is over (null and other widgets: nothing).
    static void Dispose(QWidget* form);

    // What the panel hands the form: the host, its frame, and what to output (the book,
    // the series, or one page of the series).
    host::ComPtr<IHostApplication> Application;
    host::ComPtr<IHostFormFrame> ExportFrame;
    host::ComPtr<IRazIdoZure> aRazIdoZure;
    host::ComPtr<IOruMapSeries> aOruMapSeries;
    host::ComPtr<IOruMapPage> aOruMapPage;

    // Hides the frame and unloads, unless a run is going.
    void cmdCancel_Click();
    // Releases what the form holds and schedules its deletion (once).
    virtual void Unload() = 0;

protected:
    // Runs the handler from the event loop when the button is clicked, never inside the
    // button's own click code, so a handler may unload the form.
    template <class Form> void Queued(QPushButton* button, void (Form::*handler)()) {
        auto* form = static_cast<Form*>(this);
        QObject::connect(
            button, &QPushButton::clicked, this, [form, handler] { (form->*handler)(); },
            Qt::QueuedConnection);
    }
    // The end of a run that went through: the targets released, the frame hidden (when it
    // still holds this form), the form unloaded.
    void CloseAfterRun(const host::ComPtr<IHostFormFrame>& frame);
    // Shows or hides the frame while it holds this form; a frame that holds another dialog
    // by now is that dialog's.
    void ShowFrame(const host::ComPtr<IHostFormFrame>& frame, bool visible) const;
    // Releases what the panel handed over.
    void ReleaseHanded();
    // The pages of a run that is not over the book: the one page, or the series' pages
    // (all of them or the typed list). False when the list names none (it has said why).
    static bool PagesToOutput(const host::ComPtr<IOruMapPage>& single,
                              const host::ComPtr<IRazIdoZure>& book, IOruMapSeries* series,
                              bool all, bool list, const std::string& typed, bool enabledOnly,
                              std::vector<host::ComPtr<IOruMapPage>>& pages);
    // Stamps the page once its output is in place; a failed one stops the run.
    static host::output::PageRun::Done StampWhenOut(IOruMapPage* page);

    // Called once by the form's own unload, after it has released its references.
    void ScheduleDelete();
    // Marks a run for as long as it lives.
    class Run {
    public:
        explicit Run(OutputForm& form);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        OutputForm& form_;
    };

private:
    int m_running = 0;
    bool m_unloaded = false;
    bool m_disposed = false; // taken out of the frame while running
};

} // namespace kolt
