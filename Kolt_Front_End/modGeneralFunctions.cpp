/*
 * Fetches the map book from its application extension, draws a page of a series, and removes,
 * shows or renumbers the elements and annotation groups that belong to pages. Pages are tied to
 * annotation groups by the text after a marker in the group name, and to layout elements by their
 * type property. When a page is deleted, the two delete functions have to run before their
 * renumbering counterparts, or two pages' items end up under one number. The functions that act on
 * the document catch their exceptions and pass ShowError the last step reached, so a caller gets
 * no failure result.
 */
#include "Kolt_Front_End/modGeneralFunctions.h"

#include "Kolt_Front_End/ErrorHandling.h"
#include "Kolt_Front_End/ModelAccess.h"
#include "Kolt_Front_End/_RazIdoZureExt.h"
#include "Kolt_Front_End/modGlobals.h"
#include "Kolt_Front_End/modSharedConstants.h"
#include "host/carto/AnnotationConverter.h"
#include "host/carto/codes.h"
#include "host/com/Variant.h"
#include "host/framework/UiService.h"

#include <QString>

#include <cmath>
#include <optional>
#include <vector>

namespace kolt {

using host::ComPtr;
using host::com::need;
namespace names = modSharedConstants;

// Null comes back both when the extension is not registered, after a message of its own, and when
// any later step throws, so callers have to test the result.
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
        // The interface arrives through an out-parameter; a failing HRESULT becomes an exception
        // here and so ends in the same catch as the rest.
        host::com::throwIfFailed(own->get_VodEded(book.put()));
        return book;
    } catch (...) {
        ShowError("GetMapBookExtension - ", step);
        return nullptr;
    }
}

// The index selects the page within the series, while the number recorded as current is the
// series' start number plus that index: start 5 and index 2 give page 7.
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
        // DrawPage takes the addresses of its arguments, hence these local pointers. doc keeps the
        // document referenced for the length of the call.
        IHostDocument* docArg = need(doc.get());
        IOruMapSeries* seriesArg = series;
        VARIANT_BOOL refresh = VARIANT_TRUE;
        host::com::throwIfFailed(need(page.get())->DrawPage(&docArg, &seriesArg, &refresh));
        step = 4;
        // The three flags are only raised here, never lowered, and only once DrawPage has
        // succeeded. A failed draw leaves them as they were.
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
        // A sum beyond 32 bits, such as 2147483647 plus 1, raises an error instead of wrapping. By
        // then the page is drawn and the flags are set, but the series keeps its previous current
        // page number.
        if (__builtin_add_overflow(model::StartNumber(series), index, &number))
            throw host::Error(DISP_E_OVERFLOW, "ViewPage", "Overflow");
        model::SetCurrentPageNumber(series, number);
    } catch (...) {
        ShowError("ViewPage - ", step);
    }
}

// Finds the data frame by the name stored in the series and drops its clip geometry. A missing
// frame ends the call silently, and g_bClipApplied is not changed here.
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

// These are the graphics of the page layout, not those inside a data frame; RemoveClipElement
// works on the focus map's container instead.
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

// Indicators are recognised by the name of the data frame inside the element, not by the element's
// own name, so other kinds of element are passed over.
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
                // A frame element may hold no data frame; the check keeps that case from
                // dereferencing null.
                std::string name = frame ? frame->name() : std::string();
                if (name == names::GLOBAL_INDICATOR || name == names::LOCAL_INDICATOR)
                    indicators.push_back(element);
            }
            // Set back so that a failure in fetching the next element is reported as step 2, not
            // as a failure in examining the previous one.
            step = 2;
        }
        step = 4;
        DeleteAll(graphics, indicators);
    } catch (...) {
        ShowError("RemoveIndicators - ", step);
    }
}

// Labels are matched by exact element name over the whole layout, so the labels of all neighbours
// go in one call.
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

// Removes at most one element per call: the first polygon in the focus map whose name matches,
// whatever its letter case. The view's graphics are refreshed even when none was found.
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
            // Only the element's name is raised to upper case, so the constant must itself be
            // upper case to match.
            if (QString::fromStdString(properties->name()).toUpper().toStdString() ==
                names::CLIP_ELEMENT_UPPER) {
                // Deleting during the walk is acceptable only because the loop stops at once;
                // going on would need the collect-then-delete pattern of DeleteAll.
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

std::int32_t LeadingPageNumber(std::string_view text) {
    // The automation conversion rounds halves to even and raises an overflow.
    return host::com::Variant(host::com::leadingNumber(text)).toInt32();
}

namespace {

// The focus data frame of the document's active view.
ComPtr<IHostDataFrame> FocusFrame(const ComPtr<IHostApplication>& app) {
    auto doc = need(app.get())->document();
    ComPtr<IHostDataFrame> frame =
        need(need(need(doc.get())->activeView().get())->focusMap().get());
    return frame;
}

// The page text of a group name: what follows the last marker, or nothing.
std::optional<std::string> PageSuffix(const std::string& name) {
    // The search runs from the end, so a layer name that contains the marker itself still yields
    // the page: with marker M, "aM3M7" gives "7". A name ending in the marker gives an empty text,
    // which is distinct from no result.
    const std::string marker = names::ANNO_PAGE_MARKER;
    auto at = name.rfind(marker);
    if (at == std::string::npos)
        return std::nullopt;
    return name.substr(at + marker.size());
}

} // namespace

// Converts the layer's labels into an annotation group named layer name, marker, page number. The
// show, delete and renumber functions below find groups by that pattern, so it must change in all
// of them together.
void CreatePageSpecificAnnotation(const ComPtr<IHostApplication>& app,
                                  const ComPtr<IHostLayer>& layer, const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto doc = need(app.get())->document();
        auto view = need(need(doc.get())->activeView().get());
        auto frame = view->focusMap();
        step = 2;
        auto tracker = host::carto::HostCancelTracker::create();
        auto converter = host::carto::HostAnnotationConverter::create();
        step = 3;
        // The scope is the current extent, so the view has to stand on the wanted page before the
        // call. The converter is set up first, then given its layer, then run.
        converter->setup(frame, host::carto::annotationStorageDefaultGraphicsLayer,
                         host::carto::annotationScopeCurrentExtent, true, tracker, nullptr);
        step = 4;
        // Any other kind of layer ends here with a warning, before a conversion or a change to its
        // labels.
        auto featureLayer = need(layer.get()) ? layer.as<IFeatureLayer>() : nullptr;
        if (!featureLayer) {
            host::ui::messageBox("Warning, the following layer: '" + layer->name() +
                                 "' is not a feature layer");
            return;
        }
        step = 5;
        converter->addFeatureLayer(featureLayer,
                                   layer->name() + names::ANNO_PAGE_MARKER + pageNumber, nullptr,
                                   nullptr, false, false, false, false, false, "");
        step = 6;
        converter->convertLabels();
        step = 7;
        // Switched off only after the conversion has succeeded; otherwise the live labels would
        // draw along with their annotation copies, and an earlier failure would leave the layer
        // with neither.
        model::Query<IHostFeatureLayerDisplay>(featureLayer.get())->setDisplayLabels(false);
        step = 8;
        view->contentsChanged();
        step = 9;
        app->showDialog(2, host::com::Variant(true));
    } catch (...) {
        ShowError("CreatePageSpecificAnnotation - ", step);
    }
}

// Shows the groups of one page and hides those of the others; groups without the marker keep their
// visibility. For page 3, a suffix "3" is shown and "4" hidden. A suffix that overflows stops the
// loop, leaving the later groups as they were.
void ShowPageSpecificAnnotation(const ComPtr<IHostApplication>& app, std::int32_t pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto frame = FocusFrame(app);
        step = 2;
        auto groups = model::Query<IHostCompositeLayer>(need(frame->defaultGraphicsLayer().get()));
        step = 3;
        for (int i = 0; i < groups->count(); ++i) {
            auto layer = need(groups->layer(i).get());
            if (auto suffix = PageSuffix(layer->name()))
                layer->setVisible(LeadingPageNumber(*suffix) == pageNumber);
        }
    } catch (...) {
        ShowError("ShowPageSpecificAnnotation - ", step);
    }
}

// The suffix is compared as text, unlike in ShowPageSpecificAnnotation, so "07" does not match "7"
// here.
void DeletePageSpecificAnnotation(const ComPtr<IHostApplication>& app,
                                  const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto frame = FocusFrame(app);
        auto graphicsLayer = need(frame->defaultGraphicsLayer().get());
        auto groups = model::Query<IHostCompositeLayer>(graphicsLayer);
        auto deleter = model::Query<IHostAnnotationGroups>(graphicsLayer);
        step = 2;
        // Walks backwards because a deletion shifts the groups after it: removing index 1 of three
        // moves index 2 down to 1, a position already handled.
        for (int i = groups->count() - 1; i >= 0; --i) {
            std::string name = need(groups->layer(i).get())->name();
            auto suffix = PageSuffix(name);
            if (suffix && *suffix == pageNumber)
                deleter->deleteGroup(name);
        }
    } catch (...) {
        ShowError("DeletePageSpecificAnnotation - ", step);
    }
}

// Closes the gap left by a deleted page: after page 4 goes, suffix 5 becomes 4 and 6 becomes 5.
// Lower numbers and the deleted number itself stay untouched.
void ReNumberPageSpecificAnnotation(const ComPtr<IHostApplication>& app,
                                    const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto frame = FocusFrame(app);
        auto groups = model::Query<IHostCompositeLayer>(need(frame->defaultGraphicsLayer().get()));
        step = 2;
        // Converted before the loop, so a page number that overflows stops the call with no group
        // renamed.
        const std::int32_t deleted = LeadingPageNumber(pageNumber);
        step = 3;
        const std::string marker = names::ANNO_PAGE_MARKER;
        for (int i = groups->count() - 1; i >= 0; --i) {
            auto layer = need(groups->layer(i).get());
            std::string name = layer->name();
            auto suffix = PageSuffix(name);
            if (!suffix)
                continue;
            std::int32_t number = LeadingPageNumber(*suffix);
            // The name is cut at its last marker, keeping any earlier one in the layer's own name.
            // Text following the number in the suffix is not carried over.
            if (number > deleted)
                layer->setName(name.substr(0, name.rfind(marker)) + marker +
                               std::to_string(std::int64_t(number) - 1));
        }
    } catch (...) {
        ShowError("ReNumberPageSpecificAnnotation - ", step);
    }
}

// An element goes only if it carries the page-only name and its type equals the page number as
// text.
void DeletePageSpecificMapElements(const ComPtr<IHostApplication>& app,
                                   const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto graphics = LayoutGraphics(need(app.get())->document());
        std::vector<ComPtr<IHostElement>> listed;
        graphics->reset();
        step = 2;
        while (auto element = graphics->next()) {
            auto properties = model::Query<IHostElementProperties>(element.get());
            if (properties->type() == pageNumber &&
                properties->name() == names::THISPAGEONLY_ELEMENT)
                listed.push_back(element);
        }
        step = 3;
        DeleteAll(graphics, listed);
    } catch (...) {
        ShowError("DeletePageSpecificMapElements - ", step);
    }
}

// Applies the same shift to page-only layout elements: with page 3 deleted, types 4 and 5 become 3
// and 4.
void ReNumberPageSpecificMapElements(const ComPtr<IHostApplication>& app,
                                     const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto graphics = LayoutGraphics(need(app.get())->document());
        std::vector<ComPtr<IHostElementProperties>> listed;
        graphics->reset();
        step = 2;
        while (auto element = graphics->next()) {
            auto properties = model::Query<IHostElementProperties>(element.get());
            if (properties->name() != names::THISPAGEONLY_ELEMENT)
                continue;
            if (LeadingPageNumber(pageNumber) < LeadingPageNumber(properties->type()))
                listed.push_back(properties);
        }
        step = 3;
        // Types are written only after the walk has converted each marked element's type once, so
        // an overflow found there leaves all of them unchanged.
        for (const auto& properties : listed)
            properties->setType(
                std::to_string(std::int64_t(LeadingPageNumber(properties->type())) - 1));
    } catch (...) {
        ShowError("ReNumberPageSpecificMapElements - ", step);
    }
}

} // namespace kolt
