/*
 * Looks up data frames and layers by name, turns page-range text into pages, and puts the
 * context-menu guard on windows and takes it off. FindLayer and CompositeLayer both hand each
 * layer to MatchLayer, which calls CompositeLayer again for a group, so the search goes down
 * through nested groups in drawing-list order. Apart from SetFormTopmost, the public functions
 * catch their own failures, show a box with the step reached and return null or an empty list; a
 * caller therefore can't tell a failure from finding nothing. Keep step up to date when adding
 * code, as it is the only position the box reports.
 */
#include "Kolt_Front_End/extension/modGlobals.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/panel/frmMapSeries.h"
#include "host/com/Variant.h"
#include "host/framework/Handles.h"
#include "host/framework/UiService.h"
#include "host/framework/forms/ContextMenuFilter.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>

namespace kolt {

using host::ComPtr;

// As a global, this may be destroyed during static destruction at process exit, which is when the
// deleter's check matters.
std::unique_ptr<frmMapSeries, PanelDeleter> g_frmMapSeries;

void PanelDeleter::operator()(frmMapSeries* panel) const {
    // Without an application object the panel is deliberately left undeleted, and its memory goes
    // with the process.
    if (QCoreApplication::instance())
        delete panel;
}
bool g_bClipApplied = false;
bool g_bRotationApplied = false;
bool g_bLabelsApplied = false;

namespace {

// Both names are read as UTF-8 and upper-cased by Qt, so accented letters match across case too.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).toUpper() == QString::fromStdString(b).toUpper();
}

// Empty parts are kept: "1-" gives "1" and "", and an empty text gives one empty part.
// ParseOutPages relies on this, since "1-" then counts as a range and fails on its empty end
// instead of passing as page 1.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// A part of a range as the page number it names: a 16-bit integer, fractions rounded half
// to even; an empty part is no number.
int PageNumberOf(const std::string& part) {
    return host::com::Variant(part).toInt16();
}

} // namespace

ComPtr<IHostDataFrame> FindDataFrame(const ComPtr<IHostDocument>& doc, const std::string& name) {
    int step = 0;
    try {
        step = 1;
        auto maps = host::com::need(doc.get())->maps();
        int count = maps->count();
        for (int i = 0; i < count; ++i) {
            step = 2;
            auto frame = maps->item(i);
            // An empty slot is skipped. Case matters here, unlike in the layer searches.
            if (frame && frame->name() == name) {
                step = 3;
                return frame;
            }
        }
        return nullptr;
    } catch (...) {
        ShowError("FindDataFrame - ", step);
        return nullptr;
    }
}

// One layer of a layer search: a group is searched in depth, a feature layer matches its
// name ignoring case. step follows the search for the caller's error box.
template <class Layer>
ComPtr<IFeatureLayer> MatchLayer(const ComPtr<Layer>& layer, const std::string& name, int& step) {
    // A null from the group only ends this branch; the caller's loop goes on to the next sibling.
    // CompositeLayer handles its own failures, so an error inside a nested group shows a box there
    // and the outer search continues.
    if (auto group = layer.template as<IHostCompositeLayer>())
        return CompositeLayer(group, name);
    step = 3;
    if (auto feature = layer.template as<IFeatureLayer>())
        if (SameNameIgnoringCase(layer->name(), name))
            return feature;
    return nullptr;
}

ComPtr<IFeatureLayer> FindLayer(const std::string& name, const ComPtr<IHostDataFrame>& frame) {
    int step = 0;
    try {
        step = 1;
        std::int16_t count = std::int16_t(host::com::need(frame.get())->layerCount());
        for (std::int16_t i = 0; i < count; ++i) {
            step = 2;
            if (auto found = MatchLayer(frame->layer(i), name, step))
                return found;
        }
        return nullptr;
    } catch (...) {
        ShowError("FindLayer - ", step);
        return nullptr;
    }
}

ComPtr<IFeatureLayer> CompositeLayer(const ComPtr<IHostCompositeLayer>& group,
                                     const std::string& name) {
    int step = 0;
    try {
        step = 1;
        std::int32_t count = host::com::need(group.get())->count();
        for (std::int32_t i = 0; i < count; ++i) {
            step = 2;
            if (auto found = MatchLayer(group->layer(i), name, step))
                return found;
        }
        return nullptr;
    } catch (...) {
        ShowError("CompositeLayer - ", step);
        return nullptr;
    }
}

std::vector<ComPtr<IOruMapPage>> ParseOutPages(const std::string& pages, IOruMapSeries* series,
                                               bool enabledOnly) {
    std::vector<ComPtr<IOruMapPage>> result;
    int step = 0;
    try {
        step = 1;
        if (pages.empty())
            return {};
        step = 2;
        std::string text = pages;
        // Blanks go before splitting, so "1 - 3, 5" becomes "1-3,5". Text of blanks alone ends as
        // an empty list without an error box.
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        if (text.empty())
            return {};
        step = 3;
        auto items = Split(text, ',');
        step = 4;
        const int start = model::StartNumber(series);

        // Turns a page number into an index: with a start number of 5, page 7 is index 2. The
        // subtraction is checked because the start number isn't limited to 16 bits.
        auto take = [&](int number) {
            step = 6;
            std::int32_t index = 0;
            if (__builtin_sub_overflow(number, start, &index))
                throw host::Error(DISP_E_OVERFLOW, "ParseOutPages", "Overflow");
            auto page = model::Page(series, index);
            if (!page)
                throw host::Error(PV_E_SYSTEM, "ParseOutPages",
                                  "There is no page numbered " + std::to_string(number));
            // With enabledOnly a disabled page is left out silently, whereas a number naming no
            // page has already failed above.
            if (!enabledOnly || model::EnablePage(page.get()))
                result.push_back(page);
        };
        for (const std::string& item : items) {
            step = 5;
            auto parts = Split(item, '-');
            if (parts.size() == 2) {
                // Both ends fit in 16 bits, so counting one past the last page can't overflow int.
                // A leading hyphen, as in "-3", leaves the first part empty and fails.
                int from = PageNumberOf(parts[0]);
                int to = PageNumberOf(parts[1]);
                // A reversed range names no page.
                for (int n = from; n <= to; ++n)
                    take(n);
            } else if (parts.size() == 1) {
                take(PageNumberOf(parts[0]));
            }
        }
        return result;
    } catch (...) {
        // Pages gathered before the failure are dropped, so callers never get part of a range.
        ShowError("ParseOutPages - ", step);
        return {};
    }
}

void RemoveContextMenu(std::int32_t hWnd) {
    int step = 0;
    try {
        step = 1;
        // Installing on a guarded window changes nothing, so a second activation never
        // stacks the guard on itself.
        host::forms::ContextMenuFilter::instance().install(
            host::com::need(host::framework::widget(hWnd)));
    } catch (...) {
        ShowError("RemoveContextMenu - ", step);
    }
}

void RemoveContextMenuSink(std::int32_t hWnd) {
    int step = 0;
    try {
        step = 1;
        // Undoes RemoveContextMenu, so it needs the handle of the same window.
        host::forms::ContextMenuFilter::instance().remove(
            host::com::need(host::framework::widget(hWnd)));
    } catch (...) {
        ShowError("RemoveContextMenuSink - ", step);
    }
}

void SetFormTopmost(QWidget* form) {
    host::ui::service().setTopmost(host::com::need(form), true);
}

} // namespace kolt
