// A form with the load and unload steps of the platform's forms: the load runs once, before
// the form is first shown modally (or when asked), and may unload the form again; an
// unloaded form is hidden and never shown by a modal show.
#pragma once

#include <QWidget>

namespace host::forms {

class LoadedForm : public QWidget {
public:
    explicit LoadedForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Runs Form_Load unless it ran; false when the form is unloaded afterwards.
    bool Load();
    // Runs Form_Load again, loaded or not; false when it unloaded the form.
    bool Reload();
    // Runs Form_Unload and hides the form; loading again starts afresh.
    void Unload();
    bool loaded() const { return loaded_; }

protected:
    virtual void Form_Load() {}
    virtual void Form_Unload() {}

private:
    bool loaded_ = false;
    bool loading_ = false;
};

} // namespace host::forms
