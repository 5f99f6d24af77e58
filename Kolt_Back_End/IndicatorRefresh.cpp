// Identifier frames: every "Local Indicator" and "Global Indicator" frame selects the
// page's tile in its "Identifier Layer"; a local frame also zooms to the tiles under the page.
#include "Kolt_Back_End/OruMapPage.h"

#include "Kolt_Back_End/ErrorBox.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/PageLookups.h"
#include "Kolt_Back_End/modSharedConstants.h"
#include "host/carto/Carto.h"
#include "host/framework/UiService.h"
#include "host/geodatabase/Geodatabase.h"

using host::ComPtr;
using host::com::need;
using namespace kolt;

// Works frame by frame: find the identifier layer, replace its selection with the current page's
// tile, zoom if the frame is local, then redraw. An exception from any step ends the loop and is
// shown in a box, not passed on, so frames already handled keep their changes.
void OruMapPage::RefreshIndicators(IHostDocument* pDoc, IOruMapSeriesProps* pSeriesProps,
                                   bool bRefreshFlag) {
    try {
        // Read once before the loop, since the same field and page name select the tile in each
        // indicator frame.
        const std::string fieldName =
            ReadText(pSeriesProps, &IOruMapSeriesProps::get_IndexFieldName);
        const std::string pageName = host::com::toUtf8(m_sPageName);
        auto maps = Need(need(pDoc)->maps());
        for (int i = 0; i < maps->count(); ++i) {
            ComPtr<IHostDataFrame> frame = need(maps->item(i).get());
            const std::string frameName = frame->name();
            // Names are compared exactly, letter case included; frames with other names are left
            // alone.
            const bool global = frameName == modSharedConstants::GLOBAL_INDICATOR;
            if (!global && frameName != modSharedConstants::LOCAL_INDICATOR)
                continue;

            // Top-level layers only.
            ComPtr<IFeatureLayer> identifier;
            // The second condition stops the search at the first layer of that name, so a
            // duplicate further down is ignored.
            for (int j = 0; j < frame->layerCount() && !identifier; ++j) {
                ComPtr<IHostLayer> layer = frame->layer(j);
                if (need(layer.get())->name() == modSharedConstants::IDENTIFIER_LAYER)
                    identifier = Require<IFeatureLayer>(layer);
            }
            if (!identifier) {
                host::ui::messageBox(
                    "Could not find layer called Identifier Layer, can not redraw " + frameName +
                    " frame!!!");
                // Ends the whole refresh, not just this frame: frames later in the list are not
                // visited, while earlier ones have already been redrawn.
                return;
            }

            auto filter = host::geodatabase::createQueryFilter();
            filter->setWhereClause(PageNameWhereClause(fieldName, pageName));
            auto selection = Require<IHostFeatureSelection>(identifier);
            selection->clear();
            selection->selectFeatures(filter, host::carto::selectNew, true);

            auto view = Require<IHostActiveView>(frame);
            if (!global) {
                // The union of the envelopes of the identifier tiles under the page.
                auto cls = Need(identifier->featureClass());
                // A tile that lies only partly under the page counts as well, and its whole
                // envelope goes into the extent.
                auto spatial = host::geodatabase::createSpatialFilter();
                spatial->setGeometry(need(m_pShape.get()));
                spatial->setGeometryField(cls->shapeFieldName());
                spatial->setSpatialRel(host::geodatabase::SpatialRelIntersects);
                auto cursor = Need(identifier->search(spatial, false));
                // Null means that no tile has been found yet. Envelopes of x 0 to 10 and x 10 to
                // 20, for example, unite to x 0 to 20.
                ComPtr<IHostEnvelope> tiles;
                while (auto feature = cursor->nextFeature()) {
                    auto shape = feature->shape();
                    if (!shape || shape->isEmpty())
                        continue; // a tile without a shape has no envelope to add
                    auto envelope = shape->envelope();
                    if (!tiles)
                        tiles = envelope;
                    else
                        tiles->unionWith(envelope);
                }
                // With no tile under the page the frame keeps its extent.
                if (tiles)
                    view->setExtent(tiles);
            }
            // The flag controls only this call; refreshFrame runs either way, after the selection
            // and the extent it is to show have been set.
            if (bRefreshFlag)
                view->refresh();
            Require<IHostDataFrameRefresh>(frame)->refreshFrame();
        }
    } catch (...) {
        kolt::ShowErrorNoStep("RefreshIndicators");
    }
}
