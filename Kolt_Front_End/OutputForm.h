// What the print and export dialogs share as forms shown in the panel's frame: they unload
// themselves when they close, and a form whose run is still going (it lets window messages
// through) is deleted only once that run has returned.
#pragma once

#include <QWidget>

namespace kolt {

class OutputForm : public QWidget {
public:
    OutputForm();
    ~OutputForm() override;

    bool running() const { return m_running > 0; }
    bool unloaded() const { return m_unloaded; }
    // Deletes a form of the frame that is not running (null and other widgets: nothing
    // but the deletion of ours).
    static void Dispose(QWidget* form);

protected:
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
};

} // namespace kolt
