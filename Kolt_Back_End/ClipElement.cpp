// The mask: a hatched polygon over the index layer's extent with the page's tile cut out,
// kept in the detail frame's own graphics so it moves, scales and turns with the map.
#include "Kolt_Back_End/OruMapPage.h"

#include "Kolt_Back_End/ErrorBox.h"
#include "Kolt_Back_End/PageLookups.h"
#include "Kolt_Back_End/modSharedConstants.h"
#include "host/carto/Carto.h"
#include "host/geometry/Geometry.h"

using host::ComPtr;
using host::com::need;
using namespace kolt;

void OruMapPage::DeleteClipElements(IHostDataFrame* pMap, bool bFirstOnly) {
    // Polygon elements of the mask's name in any letter case; other kinds of that name stay.
    auto graphics = Require<IHostGraphicsContainer>(pMap);
    const std::string maskName = UpperCase(modSharedConstants::CLIP_ELEMENT);
    graphics->reset();
    while (auto element = graphics->next()) {
        if (!element.as<IHostPolygonElement>())
            continue;
        auto properties = element.as<IHostElementProperties>();
        if (properties && UpperCase(properties->name()) == maskName) {
            graphics->deleteElement(element);
            if (bFirstOnly)
                break;
        }
    }
}

void OruMapPage::CreateClipElement(IHostDocument*, IHostDataFrame* pMap,
                                   IFeatureLayer* pIndexLayer) {
    try {
        // 1. The previous mask.
        DeleteClipElements(pMap, true);
        auto graphics = Require<IHostGraphicsContainer>(pMap);

        // 2. The index layer's full extent as a rectangle LL, UL, UR, LR.
        ComPtr<IHostEnvelope> extent = Require<IHostLayer>(pIndexLayer)->extent();
        if (!extent || extent->isEmpty())
            throw host::Error(E_FAIL, "CreateClipElement", "The index layer has no extent");
        auto outer = host::geometry::newPolygon();
        auto corners = Require<IHostPointCollection>(outer);
        corners->addPoint(extent->lowerLeft());
        corners->addPoint(extent->upperLeft());
        corners->addPoint(extent->upperRight());
        corners->addPoint(extent->lowerRight());
        outer->close();

        // 3. Grey hatch: the line symbol serves as outline and hatch line.
        auto grey = host::carto::HostGrayColor::create(150);
        auto line = host::carto::HostSimpleLineSymbol::create();
        line->setColor(grey);
        auto hatch = host::carto::HostHatchFillSymbol::create();
        hatch->setAngle(45.0);
        hatch->setColor(grey);
        hatch->setOutline(line);
        hatch->setLineSymbol(line);
        hatch->setSeparation(5.0);

        // 4, 5. The extent minus the tile.
        auto element = host::carto::HostPolygonElement::create();
        auto mask = Require<IHostGeometryOps>(outer)->difference(need(m_pShape.get()));
        element->setGeometry(Require<IHostPolygon>(mask));
        Require<IHostFillShapeElement>(element)->setSymbol(hatch);
        Require<IHostElementProperties>(element)->setName(modSharedConstants::CLIP_ELEMENT);

        // 6.
        graphics->addElement(element, 0);
    } catch (...) {
        kolt::ShowError("CreateClipElement - ", 0);
    }
}
