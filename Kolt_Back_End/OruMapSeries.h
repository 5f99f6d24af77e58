// One map series: its pages, where it comes from, how its pages are drawn, and the number
// of the page viewed last. One object answers all five series interfaces.
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/_OruMapSeries.h"
#include "host/carto/Symbols.h"
#include "host/com/ComObject.h"
#include "host/com/DispatchTable.h"
#include "host/com/Persist.h"
#include "host/com/Variant.h"

#include <string>
#include <vector>

// A holder of settings: it stores what the interfaces set and leaves the drawing to OruMapPage,
// which queries the same object for several of these interfaces. _OruMapSeries is the default
// interface, and its dispatch table covers the rows of the others. IOruMapSeriesOptions and
// IOruMapSeriesOptions2 both have a ClipData, told apart in C++ by the argument type.
class OruMapSeries final
    : public host::com::ComObject<
          KoltModule, host::com::DispatchImpl<OruMapSeries, _OruMapSeries, true>,
          host::com::DispatchImpl<OruMapSeries, IOruMapSeriesOptions2>, IPersistVariant,
          host::com::DispatchImpl<OruMapSeries, IOruMapSeries>,
          host::com::DispatchImpl<OruMapSeries, IOruMapSeriesOptions>,
          host::com::DispatchImpl<OruMapSeries, IOruMapSeriesProps>,
          host::com::DispatchImpl<OruMapSeries, IOruMapSeriesOptions3>> {
public:
    // One table for the class, shared by its instances.
    static const host::com::DispatchTable<OruMapSeries>& dispatchTable();

    // _OruMapSeries
    HRESULT put_IOruMapSeries_CurrentPageNumber(LONG value) override;
    HRESULT get_IOruMapSeries_CurrentPageNumber(LONG* result) override;

    // IOruMapSeries
    HRESULT get_PageCount(LONG* result) override;
    // The index is the position in the list, which need not match the page's own number.
    HRESULT get_Page(LONG* Index, IOruMapPage** result) override;
    HRESULT put_EnableSeries(VARIANT_BOOL value) override;
    HRESULT get_EnableSeries(VARIANT_BOOL* result) override;
    HRESULT AddPage(IOruMapPage** Page) override;
    HRESULT RemovePage(LONG* Index) override;
    HRESULT put_CurrentPageNumber(LONG value) override;
    HRESULT get_CurrentPageNumber(LONG* result) override;

    // IOruMapSeriesProps
    HRESULT get_DataFrameName(BSTR* result) override;
    HRESULT put_DataFrameName(BSTR* value) override;
    HRESULT get_IndexLayerName(BSTR* result) override;
    HRESULT put_IndexLayerName(BSTR* value) override;
    HRESULT get_IndexFieldName(BSTR* result) override;
    HRESULT put_IndexFieldName(BSTR* value) override;
    HRESULT put_SuppressLayers(VARIANT_BOOL value) override;
    HRESULT get_SuppressLayers(VARIANT_BOOL* result) override;
    HRESULT get_SuppressLayerCount(LONG* result) override;
    // Answers S_OK with empty text for an index outside the list.
    HRESULT get_SuppressLayer(LONG* Index, BSTR* result) override;
    HRESULT AddLayerToSuppress(BSTR LayerName) override;
    HRESULT RemoveLayerToSuppress(LONG* Index) override;
    HRESULT get_TileSelectionMethod(LONG* result) override;
    HRESULT put_TileSelectionMethod(LONG* value) override;
    HRESULT get_StartNumber(LONG* result) override;
    HRESULT put_StartNumber(LONG* value) override;

    // IOruMapSeriesOptions
    HRESULT get_ExtentType(LONG* result) override;
    HRESULT put_ExtentType(LONG* value) override;
    HRESULT get_Margin(double* result) override;
    HRESULT put_Margin(double* value) override;
    HRESULT get_MarginType(BSTR* result) override;
    HRESULT put_MarginType(BSTR* value) override;
    HRESULT get_FixedScale(double* result) override;
    HRESULT put_FixedScale(double* value) override;
    HRESULT get_DataDrivenField(BSTR* result) override;
    HRESULT put_DataDrivenField(BSTR* value) override;
    HRESULT get_RotateFrame(VARIANT_BOOL* result) override;
    HRESULT put_RotateFrame(VARIANT_BOOL* value) override;
    HRESULT get_RotationField(BSTR* result) override;
    HRESULT put_RotationField(BSTR* value) override;
    HRESULT get_ClipData(VARIANT_BOOL* result) override;
    HRESULT put_ClipData(VARIANT_BOOL* value) override;
    HRESULT get_LabelNeighbors(VARIANT_BOOL* result) override;
    HRESULT put_LabelNeighbors(VARIANT_BOOL* value) override;
    HRESULT get_LabelSymbol(IHostSymbol** result) override;
    HRESULT putref_LabelSymbol(IHostSymbol** value) override;

    // IOruMapSeriesOptions2
    HRESULT get_ClipData(LONG* result) override;
    // Sets the mode that drawing uses. The VARIANT_BOOL overload above sets a separate flag.
    HRESULT put_ClipData(LONG* value) override;

    // IOruMapSeriesOptions3
    HRESULT get_SelectTile(VARIANT_BOOL* result) override;
    HRESULT put_SelectTile(VARIANT_BOOL* value) override;

    // IPersistVariant
    HRESULT get_ID(IHostUid** ppUid) override;
    // Meant for a newly created series. It also reads older layouts, fills in values they lack,
    // and shows a failure to the user instead of returning it.
    HRESULT Load(IHostVariantStream* stream) override;
    // Has to keep the order of values that Load reads.
    HRESULT Save(IHostVariantStream* stream) override;

private:
    // In list order, which is also the stored order. Older layouts without page numbers get them
    // from this order on loading.
    std::vector<host::ComPtr<IOruMapPage>> m_pages;
    VARIANT_BOOL m_bEnabled = VARIANT_FALSE;
    // IOruMapSeriesOptions' flag, apart from the clip mode; never stored.
    VARIANT_BOOL m_bClipData = VARIANT_FALSE;
    // 0 none, 1 clip to the tile, 2 mask outside the tile.
    LONG m_lClipMode = 0;
    std::u16string m_sDataDrivenField;
    // 0 fits the tile with an optional margin, 1 uses m_dFixedScale, 2 uses the scale held by each
    // page.
    LONG m_lExtentType = 0;
    // Used when the extent type is 1.
    double m_dFixedScale = 0.0;
    VARIANT_BOOL m_bLabelNeighbors = VARIANT_FALSE;
    // May be empty until one is set. DrawPage asks for it when neighbour labels are on, and works
    // with a copy.
    host::ComPtr<IHostSymbol> m_pLabelSymbol;
    // Used with extent type 0 and when above 0. m_sMarginType decides whether it is a percentage
    // or a distance.
    double m_dMargin = 0.0;
    // "0" for a percentage, "1" for a distance; with other texts no margin is added.
    std::u16string m_sMarginType;
    // Makes DrawPage turn the data frame by the page's rotation, and is passed on to the neighbour
    // labels.
    VARIANT_BOOL m_bRotateFrame = VARIANT_FALSE;
    std::u16string m_sRotationField;
    std::u16string m_sDataFrameName;
    std::u16string m_sIndexFieldName;
    // Compared exactly, letter case included, when DrawPage looks for the layer.
    std::u16string m_sIndexLayerName;
    std::vector<host::com::Variant> m_suppressLayers; // as added or read, texts in practice
    VARIANT_BOOL m_bSuppressLayers = VARIANT_FALSE;
    LONG m_lTileSelectionMethod = 0;
    // 0 in a new series, but 1 after loading a layout that has no start number.
    LONG m_lStartNumber = 0;
    // Makes DrawPage select the page's tile in the index layer. False after loading a layout that
    // lacks it.
    VARIANT_BOOL m_bSelectTile = VARIANT_FALSE;
    // Never stored, so it is -1 again after loading.
    LONG m_lCurrentPageNumber = -1; // no page viewed yet
};
