// The tagged layout elements: each drawn page writes its own date, title, page number,
// index-layer value and data-graph range into them, and shows page-only elements only on
// the pages they belong to.
#include "Kolt_Back_End/OruMapPage.h"

#include "Kolt_Back_End/ErrorBox.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/PageLookups.h"
#include "Kolt_Back_End/modSharedConstants.h"
#include "host/carto/Carto.h"
#include "host/com/TextFormat.h"
#include "host/com/Variant.h"
#include "host/framework/UiService.h"
#include "host/geodatabase/Geodatabase.h"

#include <optional>

using host::ComPtr;
using host::com::need;

namespace {

// Held, so a new object a call hands out lives as long as it is used; null fails.
template <class T> ComPtr<T> Must(ComPtr<T> p) {
    // Throws on null, so callers can use the returned pointer without a test of their own.
    need(p.get());
    return p;
}

// Page-only elements are hidden by moving them this far off the page, and back.
constexpr double kOffPage = 9999999;

// The date comes from the UI service, not from the system clock directly.
std::string Today() {
    host::ui::Date d = host::ui::service().today();
    return host::com::formatDate(host::com::makeDate(d.year, d.month, d.day), "mmm dd, yyyy");
}

// Bounds before and after a change, joined, so the repaint covers both the old and new
// extent of the element.
class ChangedArea {
public:
    // Must be constructed before the element is changed: the old bounds are taken here, and
    // finish() can no longer get them.
    ChangedArea(IHostElement* element, const ComPtr<IHostDisplay>& display)
        : element_(element), display_(display), area_(element->queryBounds(display)) {}

    // Call once, after the change. The container is told of the update first, then the new bounds
    // are joined to the old ones. Without the refresh flag the element is still updated, but no
    // repaint is requested.
    void finish(IHostGraphicsContainer* graphics, IHostActiveView* view, bool refresh) {
        graphics->updateElement(element_);
        need(area_.get())->unionWith(element_->queryBounds(display_));
        if (refresh)
            view->partialRefresh(host::carto::phaseGraphics, nullptr, area_);
    }

private:
    ComPtr<IHostElement> element_;
    ComPtr<IHostDisplay> display_;
    ComPtr<IHostEnvelope> area_;
};

} // namespace

// Walks the elements of the layout once and treats each by its name; names that match no tag are
// left alone. The page number and the station range come from this page object, the title from
// sPageName.
void OruMapPage::UpdateTaggedElements(IHostDocument* pDoc, const std::string& sPageName,
                                      bool bRefreshFlag, IOruMapSeries* pSeries) {
    namespace names = modSharedConstants;
    // One handler covers the whole walk: a failure at one element ends it, and the elements
    // already changed keep their new state.
    try {
        auto layout = need(pDoc)->pageLayout();
        auto graphics = kolt::Require<IHostGraphicsContainer>(layout);
        auto view = kolt::Require<IHostActiveView>(layout);
        auto display = view->screenDisplay();
        const std::string pageNumber = std::to_string(m_lPageNumber);

        // next() continues from wherever the container's enumeration stands, so it is rewound
        // before the loop.
        graphics->reset();
        while (ComPtr<IHostElement> element = graphics->next()) {
            auto properties = kolt::Require<IHostElementProperties>(element);
            const std::string name = properties->name();

            if (auto text = element.as<IHostTextElement>()) {
                std::optional<std::string> value;
                // For an EXTRAITEM element the type text names the field to read. The series is
                // asked for its properties interface only in that branch, so a layout without such
                // an element draws without needing it.
                if (name == names::DATE_ELEMENT)
                    value = Today();
                else if (name == names::TITLE_ELEMENT)
                    value = sPageName;
                else if (name == names::PAGENUMBER_ELEMENT)
                    value = pageNumber;
                else if (name == names::EXTRAITEM_ELEMENT)
                    value = GetExtraItemValue(pDoc, sPageName, properties->type(),
                                              kolt::Require<IOruMapSeriesProps>(pSeries).get());
                // An unset value means the text element has no tag of this group. An empty string
                // is a set value and does overwrite the text, as happens when GetExtraItemValue
                // fails with an exception.
                if (value) {
                    ChangedArea area(element.get(), display);
                    text->setText(*value);
                    area.finish(graphics.get(), view.get(), bRefreshFlag);
                }
            }

            // Fits the graph to the stretch this page covers. Automatic limits are switched off
            // first so that the page's from and to stations stand as the axis range. An element
            // with this name that is no data graph is passed over.
            if (name == names::DATAGRAPH_ELEMENT) {
                if (auto graphElement = element.as<IHostDataGraphElement>()) {
                    auto graph = Must(graphElement->graph());
                    auto axis = Must(graph->axis(2));
                    axis->setAutoMaximum(false);
                    axis->setAutoMinimum(false);
                    axis->setMinimum(m_dFromStation);
                    axis->setMaximum(m_dToStation);
                    graph->update(host::carto::HostCancelTracker::create());
                }
            }

            const bool thisPageOnly = name == names::THISPAGEONLY_ELEMENT;
            if (thisPageOnly || name == names::ALLPAGESBUTTHIS_ELEMENT) {
                auto geometry = Must(element->geometry());
                auto movable = kolt::Require<IHostTransform>(geometry);
                // Never set reads as not moved.
                const bool moved = properties->customProperty().toBool();
                // Compared as text with the plain decimal number: on page 7 a type of "7" matches,
                // while "07" or "7 " does not.
                const bool samePage = properties->type() == pageNumber;
                const bool belongs = thisPageOnly ? samePage : !samePage;
                // Acts only when the present place is wrong, so drawing the same page twice does
                // not shift twice. Take a THISPAGEONLY element of page 3: drawing page 4 gives
                // belongs false and moved false, so it shifts by -9999999 and is flagged as moved.
                // Drawing page 3 then gives true and true, so it shifts by +9999999 and the flag
                // is cleared. Drawing page 3 again gives true and false, and nothing happens.
                if (belongs == moved) {
                    const double shift = belongs ? kOffPage : -kOffPage;
                    movable->move(shift, shift);
                    ChangedArea area(element.get(), display);
                    element->setGeometry(geometry);
                    // Recorded only once the element really is where the flag says.
                    properties->setCustomProperty(host::com::Variant(!belongs));
                    area.finish(graphics.get(), view.get(), bRefreshFlag);
                }
            }
        }
    } catch (...) {
        kolt::ShowError("UpdateTaggedElements - ", 0);
    }
}

// Looks up one field of the index-layer feature whose tile name equals the page name. A failed
// lookup step shows a message and gives "missing", which then appears on the page; an exception
// gives an empty text instead.
std::string OruMapPage::GetExtraItemValue(IHostDocument* pDoc, const std::string& sPageName,
                                          const std::string& sFieldName,
                                          IOruMapSeriesProps* pSeriesProps) {
    constexpr const char* kMissing = "missing";
    try {
        const std::string frameName =
            kolt::ReadText(pSeriesProps, &IOruMapSeriesProps::get_DataFrameName);
        const std::string layerName =
            kolt::ReadText(pSeriesProps, &IOruMapSeriesProps::get_IndexLayerName);
        const std::string indexField =
            kolt::ReadText(pSeriesProps, &IOruMapSeriesProps::get_IndexFieldName);

        ComPtr<IHostDataFrame> pMap = FindDataFrame(pDoc, frameName);
        if (!pMap) {
            host::ui::messageBox("Could not find map in GetExtraItem routine!!!");
            return kMissing;
        }
        ComPtr<IFeatureLayer> pIndexLayer = FindLayer(layerName, pMap.get());
        if (!pIndexLayer) {
            host::ui::messageBox("Could not find index layer (" + layerName +
                                 ") in GetExtraItemValue routine!!!");
            return kMissing;
        }
        auto featureClass = Must(pIndexLayer->featureClass());
        const std::int32_t valueIndex = featureClass->findField(sFieldName);
        if (valueIndex < 0) {
            host::ui::messageBox("Could not find the field (" + sFieldName +
                                 ") you tagged the item with in the index layer!!!");
            return kMissing;
        }
        // Checked before the search because this name goes into the where clause below.
        if (featureClass->findField(indexField) < 0) {
            host::ui::messageBox("Could not find tile name field (" + indexField +
                                 ") in the index layer!!!");
            return kMissing;
        }

        auto filter = host::geodatabase::createQueryFilter();
        // With the field TILE and the page O'Neil the clause reads "TILE" = 'O''Neil'.
        filter->setWhereClause(kolt::PageNameWhereClause(indexField, sPageName));
        auto cursor = Must(pIndexLayer->search(filter, false));
        // Takes the first match; if several tiles share the name, the others are not looked at.
        ComPtr<IHostFeature> tile = cursor->nextFeature();
        if (!tile) {
            host::ui::messageBox(
                "Could not select the tile from the index layer to tag with Extra Item!!!");
            return kMissing;
        }
        host::com::Variant value = tile->value(valueIndex);
        // A null field becomes a single blank, which keeps it apart from both "missing" and the
        // empty text of a failure.
        return value.isNull() ? " " : value.toText();
    } catch (...) {
        kolt::ShowError("GetExtraItemValue - ", 0);
        return "";
    }
}
