/*
 * Places a new layout frame that shows the index layer's tiles in outline. Picking the tool runs
 * onClick, whose dialog settles the frame's name; the following mouse-down tracks a rectangle,
 * looks up the book, its first series, the series' data frame and the index layer, then builds a
 * layer, a frame and a layout element around them. The name kept in m_sFrameName is what ties the
 * two calls together. Each handler that can fail counts its steps, so the error shown tells how
 * far it came.
 */
#include "Kolt_Front_End/panel/PageIdentifier.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/frmResources.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/modSharedConstants.h"
#include "Kolt_Front_End/panel/frmPageIdentifier.h"
#include "host/framework/Handles.h"
#include "host/framework/ShapeTracker.h"
#include "host/framework/UiService.h"

#include <QCursor>
#include <QRadioButton>

namespace kolt {

using host::ComPtr;
using host::com::need;
namespace names = modSharedConstants;

// The handle made by cursor() belongs to this object and is released here; zero means none was
// made.
PageIdentifier::~PageIdentifier() {
    if (m_cursor)
        host::framework::releaseCursor(m_cursor);
}

std::int32_t PageIdentifier::bitmap() {
    auto& resources = frmResources::Instance();
    return resources.Bitmap(resources.picIdentifier);
}

// A failure is shown and gives 0, and m_cursor stays 0, so the next call tries again.
std::int32_t PageIdentifier::cursor() {
    int step = 0;
    try {
        step = 1;
        // One handle for the tool's life: the host asks on every move.
        if (!m_cursor) {
            auto& icons = frmResources::Instance().imlIcons;
            if (icons.empty())
                throw host::Error(E_INVALIDARG, "imlIcons", "Index out of bounds");
            m_cursor = host::framework::cursorHandle(QCursor(icons.front()));
        }
        return m_cursor;
    } catch (...) {
        ShowError("ITool_Cursor - ", step);
        return 0;
    }
}

void PageIdentifier::onClick() {
    frmPageIdentifier dialog;
    int result = host::ui::service().execModal(&dialog);
    // Closed by its title bar the dialog is gone; asking again loads one that says Local.
    bool local = result == -1 || dialog.optIdentifier[0]->isChecked();
    // The name is the frame's whole record of the choice: onMouseDown gives it to the new data
    // frame, and no other flag is kept.
    m_sFrameName = local ? names::LOCAL_INDICATOR : names::GLOBAL_INDICATOR;
}

void PageIdentifier::onMouseDown(int, int, int, int) {
    int step = 0;
    try {
        // Picked without a click on its button (the host made it current some other way):
        // ask now, so the frame gets a name drawing recognises.
        if (m_sFrameName.empty())
            onClick();
        step = 1;
        auto output = model::Query<IHostApplicationOutput>(need(m_pApp.get()));
        auto doc = m_pApp->document();
        auto graphics =
            model::Query<IHostGraphicsContainer>(need(need(doc.get())->pageLayout().get()));
        step = 2;
        // The drag is tracked inside this call, so the rectangle is complete before any lookup
        // starts and the mouse-up handler has nothing to do.
        auto rectangle = host::framework::HostShapeTracker::trackNew(output->display(), nullptr);
        if (!rectangle)
            return; // the drag was abandoned
        step = 3;
        auto book = GetMapBookExtension(m_pApp);
        if (!book)
            return;
        step = 4;
        if (model::ContentCount(book.get()) == 0) {
            host::ui::messageBox(
                "You need to create a Map Series before adding a Page Identifier!!!");
            return;
        }
        step = 5;
        auto series = model::ContentItem(book.get(), 0);
        need(series.get());
        step = 6;
        auto detail = FindDataFrame(doc, model::DataFrameName(series.get()));
        if (!detail) {
            host::ui::messageBox("Could not find map in PageIdentifier_OnMouseDown routine!!!");
            return;
        }
        step = 7;
        auto indexLayer = FindLayer(model::IndexLayerName(series.get()), detail);
        if (!indexLayer) {
            host::ui::messageBox(
                "Could not find index layer in PageIdentifier_OnMouseDown routine!!!");
            return;
        }
        // A plain click or a straight drag gives a rectangle without area. The return leaves the
        // tool current, so the user can drag again.
        if (rectangle->width() <= 0 || rectangle->height() <= 0) {
            host::ui::messageBox("Drag a rectangle on the page layout to place the identifier "
                                 "frame.");
            return;
        }
        step = 8;
        // From here to addElement the frame, layer and symbols are built apart from the document;
        // a failure in these steps leaves the layout without a half-made frame.
        auto frame = host::carto::HostDataFrame::create();
        frame->setName(m_sFrameName);
        step = 9;
        auto layer = host::carto::HostFeatureLayer::create();
        auto renderer = host::carto::HostSimpleRenderer::create();
        auto black = host::carto::HostRgbColor::create(0, 0, 0);
        auto noColor = host::carto::HostRgbColor::create();
        // The fill has no colour, so an unselected tile shows as its black outline alone.
        noColor->setNullColor(true);
        auto grey = host::carto::HostRgbColor::create(180, 180, 180);
        auto hollow = host::carto::HostSimpleFillSymbol::create();
        auto selected = host::carto::HostSimpleFillSymbol::create();
        auto outline = host::carto::HostSimpleLineSymbol::create();
        step = 10;
        outline->setColor(black);
        outline->setWidth(1.0);
        step = 11;
        hollow->setColor(noColor);
        hollow->setOutline(outline);
        renderer->setSymbol(hollow);
        step = 12;
        // The new layer shares the index layer's feature class but has its own name, renderer and
        // selection, so styling it leaves the index layer in the map as it was.
        layer->setFeatureClass(indexLayer->featureClass());
        model::Query<IHostLayer>(layer.get())->setName(names::IDENTIFIER_LAYER);
        model::Query<IHostFeatureLayerDisplay>(layer.get())->setRenderer(renderer);
        step = 13;
        selected->setColor(grey);
        selected->setOutline(outline);
        step = 14;
        frame->addLayer(model::Query<IHostLayer>(layer.get()));
        step = 15;
        auto selection = model::Query<IHostFeatureSelection>(layer.get());
        // Selected tiles get the grey fill in place of the hollow one; this is how a page's tile
        // stands out once it is selected in this layer.
        selection->setSelectionSymbol(selected);
        selection->setUseSelectionSymbol(true);
        step = 16;
        auto element = host::carto::HostDataFrameElement::create(frame);
        element->setGeometry(rectangle);
        step = 17;
        graphics->addElement(element, 0);
        step = 18;
        model::Query<IHostActiveView>(frame.get())->refresh();
        model::Query<IHostActiveView>(need(doc->focusMap().get()))->refresh();
        if (auto contents = doc->currentContentsView())
            model::Query<IContentsView>(contents.get())->refresh(host::com::Variant(0));
        step = 19;
        // Reached after a frame was placed. The early returns above skip it and keep the tool
        // active for another try.
        m_pApp->setCurrentTool(nullptr);
    } catch (...) {
        ShowError("PageIdentifier_OnMouseDown - ", step);
    }
}

} // namespace kolt
