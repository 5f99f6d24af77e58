#include "Kolt_Front_End/modGeneralFunctions.h"

#include "Kolt_Front_End/ErrorHandling.h"
#include "Kolt_Front_End/ModelAccess.h"
#include "Kolt_Front_End/_RazIdoZureExt.h"
#include "Kolt_Front_End/modGlobals.h"
#include "Kolt_Front_End/modSharedConstants.h"
#include "host/carto/codes.h"
#include "host/com/Variant.h"
#include "host/framework/UiService.h"

#include <QString>

#include <cmath>
#include <vector>

namespace kolt {

using host::ComPtr;
using host::com::need;
namespace names = modSharedConstants;

ComPtr<IRazIdoZure> GetMapBookExtension(const ComPtr<IHostApplication>& app) {
    int step = 0;
    try {
        step = 1;
        auto extension = need(app.get())->findExtensionByName(MapBookExtensionName);
        if (!extension) {
            step = 2;
            host::ui::service().message("The TARVO KOLT Map Book Extension is not installed "
                                        "properly.  Please re-install TARVO KOLT Map Book.",
                                        "TARVO KOLT Map Book Extension Not Found!!!");
            return nullptr;
        }
        auto own = model::Query<_RazIdoZureExt>(extension.get());
        step = 3;
        ComPtr<IRazIdoZure> book;
        host::com::throwIfFailed(own->get_VodEded(book.put()));
        return book;
    } catch (...) {
        ShowError("GetMapBookExtension - ", step);
        return nullptr;
    }
}

void ViewPage(const ComPtr<IHostApplication>& app, IOruMapSeries* series, std::int32_t index) {
    int step = 0;
    try {
        step = 1;
        need(series);
        auto options = model::Query<IOruMapSeriesOptions>(series);
        auto options2 = model::Query<IOruMapSeriesOptions2>(series);
        auto props = model::Query<IOruMapSeriesProps>(series);
        step = 2;
        auto page = model::Page(series, index);
        step = 3;
        ComPtr<IHostDocument> doc = need(app.get())->document();
        IHostDocument* docArg = need(doc.get());
        IOruMapSeries* seriesArg = series;
        VARIANT_BOOL refresh = VARIANT_TRUE;
        // The drawing shows its own failures. What it did before failing stays in the
        // document, so the flags go up all the same: the data view undoes it.
        if (FAILED(need(page.get())->DrawPage(&docArg, &seriesArg, &refresh)))
            host::com::clearError();
        step = 4;
        if (model::ClipMode(series) > 0)
            g_bClipApplied = true;
        step = 5;
        if (model::RotateFrame(series))
            g_bRotationApplied = true;
        step = 6;
        if (model::LabelNeighbors(series))
            g_bLabelsApplied = true;
        step = 7;
        std::int32_t number = 0;
        if (__builtin_add_overflow(model::StartNumber(series), index, &number))
            throw host::Error(DISP_E_OVERFLOW, "ViewPage", "Overflow");
        model::SetCurrentPageNumber(series, number);
    } catch (...) {
        ShowError("ViewPage - ", step);
    }
}

void TurnOffClipping(IOruMapSeries* series, const ComPtr<IHostApplication>& app) {
    int step = 0;
    try {
        step = 1;
        auto doc = need(app.get())->document();
        step = 2;
        auto frame = FindDataFrame(doc, model::DataFrameName(series));
        if (!frame)
            return;
        step = 3;
        frame->setClipGeometry(nullptr);
    } catch (...) {
        ShowError("TurnOffClipping - ", step);
    }
}

namespace {

ComPtr<IHostGraphicsContainer> LayoutGraphics(const ComPtr<IHostDocument>& doc) {
    return model::Query<IHostGraphicsContainer>(need(doc.get())->pageLayout().get());
}

// Deleted only after the walk, so the walk sees every element once.
void DeleteAll(const ComPtr<IHostGraphicsContainer>& graphics,
               const std::vector<ComPtr<IHostElement>>& elements) {
    for (const auto& element : elements)
        graphics->deleteElement(element);
}

} // namespace

void RemoveIndicators(const ComPtr<IHostApplication>& app) {
    int step = 0;
    try {
        step = 1;
        auto graphics = LayoutGraphics(need(app.get())->document());
        std::vector<ComPtr<IHostElement>> indicators;
        step = 2;
        graphics->reset();
        while (auto element = graphics->next()) {
            step = 3;
            if (auto frameElement = element.as<IHostDataFrameElement>()) {
                auto frame = frameElement->dataFrame();
                std::string name = frame ? frame->name() : std::string();
                if (name == names::GLOBAL_INDICATOR || name == names::LOCAL_INDICATOR)
                    indicators.push_back(element);
            }
            step = 2;
        }
        step = 4;
        DeleteAll(graphics, indicators);
    } catch (...) {
        ShowError("RemoveIndicators - ", step);
    }
}

void RemoveLabels(const ComPtr<IHostDocument>& doc) {
    int step = 0;
    try {
        step = 1;
        auto graphics = LayoutGraphics(doc);
        graphics->reset();
        std::vector<ComPtr<IHostElement>> labels;
        step = 2;
        while (auto element = graphics->next()) {
            auto properties = model::Query<IHostElementProperties>(element.get());
            if (properties->name() == names::NEIGHBOUR_LABEL)
                labels.push_back(element);
        }
        step = 3;
        DeleteAll(graphics, labels);
    } catch (...) {
        ShowError("RemoveLabels - ", step);
    }
}

void RemoveClipElement(const ComPtr<IHostDocument>& doc) {
    int step = 0;
    try {
        step = 1;
        auto graphics =
            model::Query<IHostGraphicsContainer>(need(need(doc.get())->focusMap().get()));
        graphics->reset();
        step = 2;
        while (auto element = graphics->next()) {
            if (!element.as<IHostPolygonElement>())
                continue;
            auto properties = model::Query<IHostElementProperties>(element.get());
            if (QString::fromStdString(properties->name()).toUpper().toStdString() ==
                names::CLIP_ELEMENT_UPPER) {
                graphics->deleteElement(element);
                break;
            }
        }
        step = 3;
        need(doc->activeView().get())->partialRefresh(host::carto::phaseGraphics, nullptr, nullptr);
    } catch (...) {
        ShowError("RemoveClipElement - ", step);
    }
}

void ShowPageSpecificAnnotation(const ComPtr<IHostApplication>& app, std::int32_t pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto doc = need(app.get())->document();
        auto frame = need(need(need(doc.get())->activeView().get())->focusMap().get());
        step = 2;
        auto groups = model::Query<IHostCompositeLayer>(need(frame->defaultGraphicsLayer().get()));
        step = 3;
        const std::string marker = names::ANNO_PAGE_MARKER;
        for (int i = 0; i < groups->count(); ++i) {
            auto layer = need(groups->layer(i).get());
            std::string name = layer->name();
            auto at = name.rfind(marker);
            if (at == std::string::npos)
                continue;
            double number =
                std::nearbyint(host::com::leadingNumber(name.substr(at + marker.size())));
            layer->setVisible(number == double(pageNumber));
        }
    } catch (...) {
        ShowError("ShowPageSpecificAnnotation - ", step);
    }
}

} // namespace kolt

namespace kolt {

std::vector<ComPtr<IOruMapPage>> SeriesPages(IOruMapSeries* series, bool enabledOnly) {
    std::vector<ComPtr<IOruMapPage>> pages;
    std::int32_t count = model::PageCount(need(series));
    for (std::int32_t i = 0; i < count; ++i) {
        auto page = model::Page(series, i);
        if (!enabledOnly || model::EnablePage(need(page.get())))
            pages.push_back(page);
    }
    return pages;
}

void RaisePageEffectFlags(IOruMapSeries* series) {
    if (model::ClipMode(series) > 0)
        g_bClipApplied = true;
    if (model::RotateFrame(series))
        g_bRotationApplied = true;
    if (model::LabelNeighbors(series))
        g_bLabelsApplied = true;
}

void StampLastOutputted(IOruMapPage* page) {
    host::ui::Date today = host::ui::service().today();
    std::string text = host::com::formatDate(
        host::com::makeDate(today.year, today.month, today.day), "mm/dd/yyyy");
    DATE stamp = host::com::parseDate(text);
    host::com::throwIfFailed(need(page)->put_LastOutputted(&stamp));
}

std::string FileNamePart(const std::string& pageName) {
    if (pageName == "." || pageName == "..")
        return std::string(pageName.size(), '_');
    std::string part = pageName;
    for (char& c : part)
        if (c == '/' || c == '\\' || (unsigned char)c < 0x20 || c == 0x7f)
            c = '_';
    return part;
}

} // namespace kolt
