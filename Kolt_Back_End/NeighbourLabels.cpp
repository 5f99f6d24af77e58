// Neighbour labels: each tile touching the page's tile is named on the layout, against
// the side of the detail frame that faces it.
#include "Kolt_Back_End/OruMapPage.h"

#include "Kolt_Back_End/ErrorBox.h"
#include "Kolt_Back_End/PageLookups.h"
#include "Kolt_Back_End/modSharedConstants.h"
#include "host/carto/Carto.h"
#include "host/com/Bstr.h"
#include "host/com/Variant.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"

#include <cmath>

using host::ComPtr;
using host::com::need;
namespace geo = host::geometry;

namespace {

// Held, so a new object a call hands out lives as long as it is used; null fails.
template <class T> ComPtr<T> Must(ComPtr<T> p) {
    need(p.get());
    return p;
}

constexpr double kPi = 3.14159265358979;
// The ray runs this many times the centre-anchor distance, so it always leaves the frame.
constexpr double kRayFactor = 100;

// One side of the frame: its map-unit corners (indices into LL, UL, UR, LR), its page
// outline vertices, the label's vertical alignment and turn.
struct FrameSide {
    int from, to;
    int pageFrom, pageTo;
    int verticalAlignment;
    double degrees;
};
constexpr FrameSide kSides[4] = {
    {0, 1, 0, 1, host::carto::alignBottom, 90},  // left
    {1, 2, 1, 2, host::carto::alignBottom, 0},   // top
    {2, 3, 2, 3, host::carto::alignBottom, 270}, // right
    {3, 0, 3, 0, host::carto::alignTop, 0},      // bottom
};

// The frame element on the layout that shows the frame of exactly that name, first in
// element order.
ComPtr<IHostElement> FrameElement(IHostGraphicsContainer* graphics, const std::string& frameName) {
    graphics->reset();
    while (ComPtr<IHostElement> element = graphics->next()) {
        auto frameElement = element.as<IHostDataFrameElement>();
        if (!frameElement)
            continue;
        auto frame = frameElement->dataFrame();
        if (frame && frame->name() == frameName)
            return element;
    }
    return nullptr;
}

} // namespace

void OruMapPage::LabelNeighbors(IHostDocument* pDoc, IFeatureLayer* pIndexLayer,
                                IHostTextSymbol* pTextSym, long lFieldIndex,
                                const std::string& sFrameName, bool bRotateFrame) {
    // The page's rotation turns the labels only while the series turns the frame to it.
    m_bLabelsRotated = bRotateFrame;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_bLabelsRotated};
    try {
        // The direction to a neighbour is taken from the detail frame's centre: the focus
        // frame may be another one (an identifier frame the user clicked, say).
        ComPtr<IHostDataFrame> pMap = Must(FindDataFrame(need(pDoc), sFrameName));
        ComPtr<IHostActiveView> pActive = Must(pDoc->activeView());

        auto featureClass = Must(need(pIndexLayer)->featureClass());
        auto filter = host::geodatabase::createSpatialFilter();
        filter->setGeometry(need(m_pShape.get()));
        filter->setGeometryField(featureClass->shapeFieldName());
        filter->setSpatialRel(host::geodatabase::SpatialRelTouches);

        auto cursor = Must(pIndexLayer->search(filter, false));
        host::com::Bstr frameName(sFrameName);
        while (ComPtr<IHostFeature> feature = cursor->nextFeature()) {
            host::com::Variant value = feature->value(std::int32_t(lFieldIndex));
            if (value.isNull())
                continue;
            host::com::Bstr text(kolt::PageNameOf(value)); // the neighbour's page name
            IHostFeature* f = feature.get();
            IHostDataFrame* m = pMap.get();
            IHostActiveView* a = pActive.get();
            BSTR t = text.get();
            BSTR n = frameName.get();
            LabelAdjacent(&f, &m, &a, &pTextSym, &t, &n);
        }
        kolt::Require<IHostGraphicsSelection>(pDoc->pageLayout())->clearSelection();
    } catch (...) {
        kolt::ShowErrorNoStep("LabelNeighbors");
    }
}

HRESULT OruMapPage::LabelAdjacent(IHostFeature** pLabelFeat, IHostDataFrame** pMap,
                                  IHostActiveView** pActive, IHostTextSymbol** pTextSym,
                                  BSTR* sText, BSTR* sFrameName) {
    try {
        host::com::clearError();
        IHostFeature* feature = need(need(pLabelFeat)[0]);
        IHostDataFrame* map = need(need(pMap)[0]);
        IHostActiveView* active = need(need(pActive)[0]);
        IHostTextSymbol* symbol = need(need(pTextSym)[0]);
        const std::string text = host::com::toUtf8(*need(sText));
        const std::string frameName = host::com::toUtf8(*need(sFrameName));

        // 1. Anchor: the middle of the shared edge, or the shared corner.
        auto shapeOps = kolt::Require<IHostGeometryOps>(need(m_pShape.get()));
        ComPtr<IHostGeometry> neighbour = Must(feature->shape());
        ComPtr<IHostPoint> anchor;
        auto edge = Must(shapeOps->intersect(neighbour, geo::intersectLines));
        if (!edge->isEmpty()) {
            anchor = geo::newPoint();
            anchor->constructAlong(kolt::Require<IHostCurve>(edge), geo::extensionNone, 0.5, true);
        } else {
            auto corners = kolt::Require<IHostPointCollection>(
                shapeOps->intersect(neighbour, geo::intersectPoints));
            anchor = Must(corners->point(0));
        }

        // 2. Centre of the frame's visible extent.
        auto extent = Must(kolt::Require<IHostActiveView>(map)->extent());
        auto centre = geo::newPoint((extent->xMax() - extent->xMin()) / 2 + extent->xMin(),
                                    (extent->yMax() - extent->yMin()) / 2 + extent->yMin());

        // 3. The detail frame's element on the layout; none: no label, quietly.
        auto graphics = Must(active->graphicsContainer());
        ComPtr<IHostElement> frameElement = FrameElement(graphics.get(), frameName);
        if (!frameElement)
            return S_OK;
        auto shown = kolt::Require<IHostDataFrameElement>(frameElement);

        // 4. Map-unit corners LL, UL, UR, LR (paired with page vertices 0-3), the map
        // outline through them, and the page outline.
        auto bounds = Must(shown->mapBounds());
        const ComPtr<IHostPoint> corners[4] = {bounds->lowerLeft(), bounds->upperLeft(),
                                               bounds->upperRight(), bounds->lowerRight()};
        auto outline = geo::newPolyline();
        auto outlinePoints = kolt::Require<IHostPointCollection>(outline);
        for (int i : {0, 3, 2, 1, 0})
            outlinePoints->addPoint(corners[i]);
        auto page = kolt::Require<IHostPointCollection>(frameElement->geometry());

        // 5. The ray towards the neighbour, turned as the frame is.
        ComPtr<IHostPolyline> ray =
            RotatedLine(centre.get(), anchor.get(), m_bLabelsRotated ? m_dRotation : 0);
        if (!ray || ray->isEmpty())
            return S_OK;

        // 6. Where the ray leaves the frame.
        auto crossings = kolt::Require<IHostPointCollection>(
            kolt::Require<IHostGeometryOps>(ray)->intersect(outline, geo::intersectPoints));
        if (crossings->pointCount() == 0)
            return S_OK;
        ComPtr<IHostPoint> crossing = crossings->point(0);

        // 7. The nearest side; on a tie the lower-numbered one.
        auto crossingOps = kolt::Require<IHostGeometryOps>(crossing);
        double best = 999999.0;
        int chosen = -1;
        ComPtr<IHostLine> sideLine;
        for (int k = 0; k < 4; ++k) {
            auto line = geo::newLine(corners[kSides[k].from], corners[kSides[k].to]);
            double distance = crossingOps->distanceTo(line);
            if (distance < best) {
                best = distance;
                chosen = k;
                sideLine = line;
            }
        }
        if (chosen < 0)
            return S_OK;
        const FrameSide& side = kSides[chosen];

        // 8-10. The same ratio along the page segment of that side.
        double ratio = sideLine->queryPointAndDistance(geo::extensionNone, crossing, true).along;
        auto segment = geo::newLine(page->point(side.pageFrom), page->point(side.pageTo));
        symbol->setHorizontalAlignment(host::carto::alignCenter);
        symbol->setVerticalAlignment(side.verticalAlignment);
        auto labelPoint = geo::newPoint();
        labelPoint->constructAlong(segment, geo::extensionNone, ratio, true);

        // 11-13. The label, turned on the left and right sides so it reads along them.
        auto label = host::carto::HostTextElement::create();
        auto labelText = kolt::Require<IHostTextElement>(label);
        labelText->setSymbol(symbol);
        label->setGeometry(labelPoint);
        kolt::Require<IHostElementProperties>(label)->setName(modSharedConstants::NEIGHBOUR_LABEL);
        labelText->setText(text);
        kolt::Require<IHostTransform>(label)->rotate(labelPoint, kPi / 180 * side.degrees);
        graphics->addElement(label, 0);
        return S_OK;
    } catch (...) {
        kolt::ShowErrorNoStep("LabelAdjacent");
        return S_OK;
    }
}

ComPtr<IHostPolyline> OruMapPage::RotatedLine(IHostPoint* pCentre, IHostPoint* pAnchor,
                                              double dRotation) {
    try {
        ComPtr<IHostPoint> centre(need(pCentre)), anchor(need(pAnchor));
        auto line = geo::newLine(centre, anchor);
        const double length = line->length();
        auto end = geo::newPoint();
        auto ray = geo::newPolyline();
        auto points = kolt::Require<IHostPointCollection>(ray);
        if (dRotation != 0) {
            double d = 180 / kPi * line->angle();
            if (d < 0)
                d = 360 - std::fabs(d);
            double e = d + dRotation;
            if (e >= 360)
                e -= 360;
            end->constructAngleDistance(centre, kPi / 180 * e, kRayFactor * length);
            points->addPoint(centre);
            points->addPoint(end);
        } else {
            end->constructAngleDistance(anchor, line->angle(), kRayFactor * length);
            points->addPoint(centre);
            points->addPoint(anchor);
            points->addPoint(end);
        }
        return ray;
    } catch (...) {
        kolt::ShowErrorNoStep("RotatedLine");
        return nullptr;
    }
}
