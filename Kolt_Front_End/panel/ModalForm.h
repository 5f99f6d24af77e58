// How the panel opens a series dialog: the dialog gets the application, loads and is shown
// modally; it is unloaded (destroyed) once it has closed.
#pragma once

#include "host/framework/Application.h"
#include "host/framework/UiService.h"

namespace kolt {

template <class Form> void ShowModalForm(const host::ComPtr<IHostApplication>& app) {
    Form form;
    form.m_pApp = app;
    form.Load();
    if (form.loaded())
        host::ui::service().execModal(&form);
}

} // namespace kolt
