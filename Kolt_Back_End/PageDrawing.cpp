// DrawPage: the one operation that turns the open document into a page of the book, and
// the lookups and the extent step it uses.
#include "Kolt_Back_End/OruMapPage.h"

#include "Kolt_Back_End/ErrorBox.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/PageLookups.h"
#include "Kolt_Back_End/modSharedConstants.h"
#include "host/carto/Carto.h"
#include "host/com/Runtime.h"
#include "host/framework/Commands.h"
#include "host/framework/UiService.h"
#include "host/geodatabase/Geodatabase.h"

using host::ComPtr;
using host::com::need;
using namespace kolt;

namespace {

// Serves both as the source in the COM error information and as the start of the message title.
constexpr const char* kDrawPage = "IOruMapPage_DrawPage";
// The system's own failures carry this number.
constexpr HRESULT kSystemError = HRESULT(0x80040000u);
// Program id of a command from another extension. DrawPage looks it up at run time, so that
// extension need not be present.
constexpr const char* kDetailsCommand = "Quillon.CreateDetailsCmd";

// An abandoned page: the box is shown, and the caller hears a failure, so print, export
// and the annotation conversion leave the page out instead of outputting the last one.
HRESULT Abandon(const std::string& message) {
    // The error information is set after the box has closed, directly before returning, so the
    // caller finds this message together with the failure code.
    host::ui::messageBox(message);
    host::com::setErrorInfo(kSystemError, kDrawPage, message);
    return kSystemError;
}

// One layer of a name search: a composite is searched through `inside`, a feature layer
// matches when its upper-cased name is `wanted`.
template <class Inside>
ComPtr<IFeatureLayer> MatchLayer(const ComPtr<IHostLayer>& layer, const std::string& wanted,
                                 Inside&& inside) {
    // Tested before the feature layer case, so a group is searched even when its own name equals
    // the wanted one.
    if (auto group = layer.as<IHostCompositeLayer>())
        return inside(group.get());
    // A layer of another kind is passed over even if its name matches, and the search goes on. The
    // caller has to pass `wanted` in upper case already, since only the layer's name is converted
    // here.
    if (auto featureLayer = layer.as<IFeatureLayer>())
        if (UpperCase(layer->name()) == wanted)
            return featureLayer;
    return nullptr;
}

} // namespace

HRESULT OruMapPage::DrawPage(IHostDocument** pDoc, IOruMapSeries** pOruMapSeries,
                             VARIANT_BOOL* bRefreshFlag) {
    try {
        host::com::clearError();
        IHostDocument* doc = need(pDoc ? *pDoc : nullptr);
        IOruMapSeries* series = need(pOruMapSeries ? *pOruMapSeries : nullptr);
        bool refresh = *need(bRefreshFlag) != VARIANT_FALSE;
        auto props = Require<IOruMapSeriesProps>(series);
        auto options = Require<IOruMapSeriesOptions>(series);
        auto options2 = Require<IOruMapSeriesOptions2>(series);
        auto options3 = Require<IOruMapSeriesOptions3>(series);
        const std::string frameName = ReadText(props.get(), &IOruMapSeriesProps::get_DataFrameName);
        const std::string indexName =
            ReadText(props.get(), &IOruMapSeriesProps::get_IndexLayerName);

        // 1. The detail frame.
        ComPtr<IHostDataFrame> pMap = FindDataFrame(doc, frameName);
        if (!pMap)
            return Abandon("Could not find map in DrawPage routine!!!");

        // 2. The index layer: group layers are searched, their own names not compared.
        ComPtr<IFeatureLayer> pIndexLayer;
        for (int i = 0; i < pMap->layerCount() && !pIndexLayer; ++i) {
            ComPtr<IHostLayer> layer = pMap->layer(i);
            if (auto group = layer.as<IHostCompositeLayer>()) {
                pIndexLayer = CompositeLayer(group.get(), indexName);
            } else if (need(layer.get())->name() == indexName) {
                pIndexLayer = Require<IFeatureLayer>(layer);
            }
        }
        if (!pIndexLayer)
            return Abandon("Could not find index layer in DrawPage routine!!!");

        // 3. Page layout as the active view.
        if (!doc->activeView().as<IHostPageLayout>())
            doc->setActiveView(Require<IHostActiveView>(doc->pageLayout()));
        ComPtr<IHostActiveView> active = need(doc->activeView().get());

        // 4. Old neighbour labels: all gathered before the first is deleted.
        auto graphics = Need(active->graphicsContainer());
        std::vector<ComPtr<IHostElement>> labels;
        graphics->reset();
        while (auto element = graphics->next())
            if (auto properties = element.as<IHostElementProperties>())
                if (properties->name() == modSharedConstants::NEIGHBOUR_LABEL)
                    labels.push_back(element);
        for (auto& label : labels)
            graphics->deleteElement(label);

        // 5. Rotation; left alone when off (the extension turns it back on leaving the layout).
        if (ReadFlag(options.get(), &IOruMapSeriesOptions::get_RotateFrame))
            need(Require<IHostActiveView>(pMap)->screenDisplay().get())
                ->displayTransform()
                ->setRotation(m_dRotation);

        // 6. Extent and scale.
        SetMapExtent(options.get(), pMap.get());

        // 7. Clip or mask. A mask is saved with the document, so one left by an earlier
        // series or page goes, or it would hatch every page of a series that does not mask.
        LONG clip = ReadValue(options2.get(), &IOruMapSeriesOptions2::get_ClipData);
        if (clip == 2) {
            pMap->setClipGeometry(nullptr);
            CreateClipElement(doc, pMap.get(), pIndexLayer.get());
        } else {
            if (clip == 1)
                pMap->setClipGeometry(m_pShape);
            DeleteClipElements(pMap.get(), false);
        }

        // 8, 9. Identifier frames and tagged elements.
        RefreshIndicators(doc, props.get(), refresh);
        UpdateTaggedElements(doc, host::com::toUtf8(m_sPageName), refresh, series);

        // 10. Neighbour labels, all placed with one copy of the series' symbol.
        const std::string fieldName =
            ReadText(props.get(), &IOruMapSeriesProps::get_IndexFieldName);
        if (ReadFlag(options.get(), &IOruMapSeriesOptions::get_LabelNeighbors)) {
            ComPtr<IHostSymbol> stored;
            host::com::throwIfFailed(options->get_LabelSymbol(stored.put()));
            auto symbol = Require<IHostTextSymbol>(Require<IHostCopy>(stored)->copy());
            long field = need(pIndexLayer->featureClass().get())->findField(fieldName);
            if (field >= 0)
                LabelNeighbors(doc, pIndexLayer.get(), symbol.get(), field, frameName,
                               ReadFlag(options.get(), &IOruMapSeriesOptions::get_RotateFrame));
        }

        // 11. The other extension's command, when installed and enabled.
        ComPtr<IHostUid> uid;
        try {
            uid = host::com::create<IHostUid>(CLSID_HostUid);
            uid->setValue(kDetailsCommand);
        } catch (...) {
            uid = nullptr; // not installed
        }
        if (uid) {
            auto bars = Require<IHostBaseDocument>(doc)->commandBars().as<IHostCommandBars>();
            // A document without command bars has no command to run.
            ComPtr<IHostCommandItem> item = bars ? bars->find(uid, false, false) : nullptr;
            if (item) {
                auto command = item.as<ICommand>();
                if (command && command->enabled())
                    item->execute();
            }
        }

        // 12. Tile selection (added to what is selected).
        if (ReadFlag(options3.get(), &IOruMapSeriesOptions3::get_SelectTile)) {
            auto filter = host::geodatabase::createQueryFilter();
            filter->setWhereClause(PageNameWhereClause(fieldName, host::com::toUtf8(m_sPageName)));
            Require<IHostFeatureSelection>(pIndexLayer)
                ->selectFeatures(filter, host::carto::selectNew, true);
        }

        // 13.
        if (refresh)
            active->refresh();
        return S_OK;
    } catch (...) {
        try {
            kolt::ShowError(std::string(kDrawPage) + " - ", 0);
        } catch (...) {
        }
        HRESULT hr = host::com::toHresult(kDrawPage);
        return SUCCEEDED(hr) ? kSystemError : hr;
    }
}

// COM form of the lookup below. The result is cleared first, and a frame that is not found gives
// S_OK with a null result, so callers have to test the result as well as the code.
HRESULT OruMapPage::FindDataFrame(IHostDocument** pDoc, BSTR* sFrameName, IHostDataFrame** result) {
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!pDoc || !sFrameName)
        return E_POINTER;
    try {
        *result = FindDataFrame(*pDoc, host::com::toUtf8(*sFrameName)).detach();
        // detach hands the reference over to the caller, who has to release it.
        return S_OK;
    } catch (...) {
        return host::com::toHresult("FindDataFrame");
    }
}

// Returns the first frame whose name matches with letter case. Nothing found and a failed search
// both answer null; the failed one has shown a box by then.
ComPtr<IHostDataFrame> OruMapPage::FindDataFrame(IHostDocument* pDoc,
                                                 const std::string& sFrameName) {
    try {
        auto maps = Need(need(pDoc)->maps());
        for (int i = 0; i < maps->count(); ++i) {
            auto frame = maps->item(i);
            if (need(frame.get())->name() == sFrameName)
                return frame;
        }
    } catch (...) {
        kolt::ShowErrorNoStep("FindDataFrame");
    }
    return nullptr;
}

// Calls itself for a group inside the group, and each level has its own handler. A failure in a
// nested group is shown there and answers null, so the level above goes on with the next layer.
ComPtr<IFeatureLayer> OruMapPage::CompositeLayer(IHostCompositeLayer* pCompLayer,
                                                 const std::string& sName) {
    try {
        need(pCompLayer);
        for (int i = 0; i < pCompLayer->count(); ++i) {
            ComPtr<IHostLayer> layer = pCompLayer->layer(i);
            if (auto group = layer.as<IHostCompositeLayer>()) {
                // Returns only on a find. An empty answer from one subgroup must not end the
                // search of the others.
                if (auto found = CompositeLayer(group.get(), sName))
                    return found;
            } else if (need(layer.get())->name() == sName) {
                // Matching a layer that is no feature layer fails here, which ends the search of
                // this group with a message.
                return Require<IFeatureLayer>(layer);
            }
        }
    } catch (...) {
        kolt::ShowErrorNoStep("CompositeLayer");
    }
    return nullptr;
}

// The looser search: unlike CompositeLayer it ignores letter case and passes over matches that are
// not feature layers. Top-level layers and groups are taken in index order, and the first match
// wins.
ComPtr<IFeatureLayer> OruMapPage::FindLayer(const std::string& sName, IHostDataFrame* pMap) {
    try {
        const std::string wanted = UpperCase(sName);
        need(pMap);
        for (int i = 0; i < pMap->layerCount(); ++i) {
            // The loop index is 16 bits wide.
            if (i > 32767)
                throw host::Error(DISP_E_OVERFLOW, "FindLayer", "Overflow");
            // The lambda is what MatchLayer runs for a group. It runs during this call, so
            // capturing the locals by reference is enough.
            auto found = MatchLayer(pMap->layer(i), wanted, [&](IHostCompositeLayer* group) {
                return FindLayerInComposite(group, sName, pMap);
            });
            if (found)
                return found;
        }
    } catch (...) {
        kolt::ShowError("FindLayer - ", 0);
    }
    return nullptr;
}

// Searches one group for FindLayer and calls itself for nested groups through the same lambda
// pattern. pMap is just handed down.
ComPtr<IFeatureLayer> OruMapPage::FindLayerInComposite(IHostCompositeLayer* pCompLayer,
                                                       const std::string& sName,
                                                       IHostDataFrame* pMap) {
    try {
        // Each level converts the name again because it receives the original spelling.
        const std::string wanted = UpperCase(sName);
        need(pCompLayer);
        for (int i = 0; i < pCompLayer->count(); ++i) {
            auto found = MatchLayer(pCompLayer->layer(i), wanted, [&](IHostCompositeLayer* group) {
                return FindLayerInComposite(group, sName, pMap);
            });
            if (found)
                return found;
        }
    } catch (...) {
        kolt::ShowError("CompositeLayer - ", 0);
    }
    return nullptr;
}

// Sets the part of the map to show, and for types 1 and 2 also the scale. A failure is shown here
// and not passed on, so DrawPage continues with the extent as it stands.
void OruMapPage::SetMapExtent(IOruMapSeriesOptions* pSeriesOpts, IHostDataFrame* pMap) {
    try {
        LONG type = ReadValue(pSeriesOpts, &IOruMapSeriesOptions::get_ExtentType);
        // An unknown type leaves extent and scale alone, and is sorted out before the page's shape
        // is needed.
        if (type < 0 || type > 2)
            return;
        auto view = Require<IHostActiveView>(pMap);
        // A new envelope each time: the page's shape is never changed.
        ComPtr<IHostEnvelope> extent = need(m_pShape.get())->envelope();
        if (type == 0) {
            double margin = ReadValue(pSeriesOpts, &IOruMapSeriesOptions::get_Margin);
            // With a margin of 0 or less, the extent is the tile's envelope exactly.
            if (margin > 0) {
                std::string marginType =
                    ReadText(pSeriesOpts, &IOruMapSeriesOptions::get_MarginType);
                // A percentage becomes a factor: a margin of 10 gives 10 / 100 + 1 = 1.1 in both
                // directions. The last argument tells expand whether it gets a factor or a
                // distance.
                if (marginType == "0")
                    extent->expand(margin / 100 + 1, margin / 100 + 1, true);
                else if (marginType == "1")
                    extent->expand(margin, margin, false);
            }
            // No scale is set for this type; it follows from fitting the extent into the frame.
            view->setExtent(extent);
        } else {
            // The extent first, then the scale, so the scale is what stays.
            view->setExtent(extent);
            // Type 1 gives the pages one common scale from the series, type 2 takes the scale held
            // by this page. The extent set before still decides where the map is centred.
            pMap->setMapScale(type == 1
                                  ? ReadValue(pSeriesOpts, &IOruMapSeriesOptions::get_FixedScale)
                                  : m_dScale);
        }
    } catch (...) {
        kolt::ShowErrorNoStep("SetMapExtent");
    }
}
