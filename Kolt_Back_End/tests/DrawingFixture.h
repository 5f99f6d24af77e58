// A small map book document made by code, for the tests of page drawing and its steps.
//
// Map (metres): a 3x3 grid of 100 m square tiles from (0, 0), named by column letter and
// row number from the bottom ("A1" ... "C1", "A2" ... "C2", "A3", "B3", "C'3": the
// top-right name holds a quote). The index layer "Tiles" lies two groups deep in the
// detail frame "Detail" ("Reference" > "Grid" > "Tiles"). Fields: "PageName" (text),
// "PageNumber" (long, 1 to 9 in that order), "Extra" (text: "x-" + the name, null for
// "A1").
//
// Layout (letter, inches): the detail frame's element from (1, 3) to (7.5, 9.5); an
// identifier frame "Local Indicator" from (1, 0.5) to (3, 2.5) and one "Global Indicator"
// from (5.5, 0.5) to (7.5, 2.5), each holding a layer "Identifier Layer" over the tiles'
// own feature class. The layout is the active view.
//
// The series (created from the built library) drives "Detail" with the index layer
// "Tiles" and field "PageName", StartNumber 1, one page per tile in tile order (numbers 1
// to 9, PageScale 2000, EnablePage True), a 10 pt label symbol and every option off:
// ExtentType 0, Margin 0, MarginType "0", ClipData 0, RotateFrame, LabelNeighbors and
// SelectTile False.
#pragma once

#include "BackEndLibrary.h"

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/_OruMapPage.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/framework/ScriptedUi.h"

#include <memory>
#include <string>
#include <vector>

namespace kolt::testing {

class DrawingFixture : public BackEndTest {
protected:
    static constexpr const char* kDetailFrame = "Detail";
    static constexpr const char* kIndexLayer = "Tiles";
    static constexpr const char* kIndexField = "PageName";
    static constexpr double kTileSize = 100;
    // Tile names in tile order (row by row from the bottom, columns from the left).
    static const std::vector<std::string>& tileNames();

    void SetUp() override;
    // Releases the model's objects and the document, then checks that nothing of the
    // library is left alive.
    void TearDown() override;

    // Series values (set before drawing).
    host::ComPtr<IOruMapSeriesProps> props() const;
    host::ComPtr<IOruMapSeriesOptions> options() const;
    void setExtentType(LONG type);
    void setMargin(double margin, const std::string& marginType);
    void setFixedScale(double scale);
    void setClipData(LONG mode);
    void setRotateFrame(bool on);
    void setLabelNeighbors(bool on);
    void setSelectTile(bool on);
    void setDataFrameName(const std::string& name);
    void setIndexLayerName(const std::string& name);
    void setIndexFieldName(const std::string& name);

    // The page of a tile name; null when there is none.
    host::ComPtr<IOruMapPage> page(const std::string& name) const;
    // DrawPage of that page with the series, as the front end calls it.
    HRESULT draw(const std::string& name, bool refresh = false);
    HRESULT draw(IOruMapPage* page, bool refresh = false);

    // The tile's rectangle (map units).
    static host::carto::Box tileBox(const std::string& name);
    // A frame's visible extent as a plain box.
    static host::carto::Box visibleBox(IHostDataFrame* frame);
    static double rotationOf(IHostDataFrame* frame);
    // Names ("PageName" values) of the features selected in a layer, in id order.
    static std::vector<std::string> selectedNames(IFeatureLayer* layer);

    // Layout elements whose name is exactly `name`, in container order.
    std::vector<host::ComPtr<IHostElement>> layoutElementsNamed(const std::string& name) const;
    // Elements of the detail frame's own graphics (map units) whose name is `name`.
    std::vector<host::ComPtr<IHostElement>> frameElementsNamed(const std::string& name) const;
    // A text element on the layout with name and type text (a tag), on top.
    host::ComPtr<IHostElement> addLayoutText(const std::string& name, const std::string& text,
                                             double x, double y, const std::string& type = "");

    host::ComPtr<IHostActiveView> layoutView() const;
    // Messages shown so far, in order.
    std::vector<std::string> messages() const { return ui.messages(); }

    host::testing::ScriptedUi ui;
    host::testing::TemporaryFolder folder;
    std::unique_ptr<host::testing::DocumentBuilder> builder;
    host::ComPtr<IHostDocument> doc;
    host::ComPtr<IHostDataFrame> detail;
    host::ComPtr<IHostElement> detailElement; // its frame element on the layout
    host::ComPtr<IHostLayer> outerGroup;      // "Reference", top level of "Detail"
    host::ComPtr<IHostLayer> innerGroup;      // "Grid", inside "Reference"
    host::ComPtr<IFeatureLayer> tiles;        // "Tiles", inside "Grid"
    host::ComPtr<IHostDataFrame> localFrame, globalFrame;
    host::ComPtr<IFeatureLayer> localLayer, globalLayer;
    host::ComPtr<IHostTextSymbol> labelSymbol; // the series' LabelSymbol
    host::ComPtr<IOruMapSeries> series;
    std::vector<host::ComPtr<IOruMapPage>> pages; // tile order
};

} // namespace kolt::testing
