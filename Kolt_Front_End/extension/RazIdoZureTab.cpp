#include "Kolt_Front_End/extension/RazIdoZureTab.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/panel/frmMapSeries.h"
#include "host/framework/Handles.h"

namespace kolt {

namespace {
frmMapSeries& Panel() {
    return *host::com::need(g_frmMapSeries.get());
}
} // namespace

RazIdoZureTab::RazIdoZureTab() {
    m_visible = true;
    Panel().Load();
}

RazIdoZureTab::~RazIdoZureTab() {
    if (g_frmMapSeries)
        g_frmMapSeries->Unload();
    g_frmMapSeries.reset();
}

std::string RazIdoZureTab::name() {
    return "KOLT Map Book";
}

std::int32_t RazIdoZureTab::hWnd() {
    return host::framework::hwndOf(&Panel().tvwMapBook());
}

void RazIdoZureTab::activate(std::int32_t, const host::ComPtr<IHostDocument>&) {
    RemoveContextMenu(hWnd());
}

void RazIdoZureTab::deactivate() {
    RemoveContextMenuSink(hWnd());
}

void RazIdoZureTab::refresh(const host::com::Variant&) {}

host::com::Variant RazIdoZureTab::selectedItem() {
    try {
        return m_selectedItem;
    } catch (...) {
        ShowError("Get IContentsView_SelectedItem - ", 0);
        return {};
    }
}

void RazIdoZureTab::setSelectedItem(const host::com::Variant& item) {
    try {
        m_selectedItem = item;
    } catch (...) {
        ShowError("Let IContentsView_SelectedItem - ", 0);
    }
}

void RazIdoZureTab::addToSelectedItems(const host::com::Variant&) {}

void RazIdoZureTab::removeFromSelectedItems(const host::com::Variant&) {}

host::com::Variant RazIdoZureTab::contextItem() {
    try {
        return m_contextItem;
    } catch (...) {
        ShowError("Get IContentsView_ContextItem - ", 0);
        return {};
    }
}

void RazIdoZureTab::setContextItem(const host::com::Variant& item) {
    try {
        m_contextItem = item;
    } catch (...) {
        ShowError("Let IContentsView_ContextItem - ", 0);
    }
}

bool RazIdoZureTab::showLines() {
    return m_showLines;
}

void RazIdoZureTab::setShowLines(bool value) {
    m_showLines = value;
}

bool RazIdoZureTab::visible() {
    return m_visible;
}

void RazIdoZureTab::setVisible(bool value) {
    m_visible = value;
}

void RazIdoZureTab::setProcessEvents(bool) {}

} // namespace kolt
