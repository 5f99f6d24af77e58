// One page of a map series: one tile of the index layer with the values drawing,
// numbering and output need, and its list of page items.
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/_OruMapPage.h"
#include "host/carto/Elements.h"
#include "host/com/ComObject.h"
#include "host/com/DispatchTable.h"
#include "host/com/Persist.h"
#include "host/geometry/Geometry.h"

#include <string>
#include <vector>

struct IHostCompositeLayer;
struct IOruMapSeriesOptions;

class OruMapPage final : public host::com::ComObject<
                             KoltModule, host::com::DispatchImpl<OruMapPage, _OruMapPage, true>,
                             host::com::DispatchImpl<OruMapPage, IOruMapPage>, IPersistVariant> {
public:
    static const host::com::DispatchTable<OruMapPage>& dispatchTable();

    // _OruMapPage
    HRESULT LabelAdjacent(IHostFeature** pLabelFeat, IHostDataFrame** pMap,
                          IHostActiveView** pActive, IHostTextSymbol** pTextSym, BSTR* sText,
                          BSTR* sFrameName) override;
    HRESULT FindDataFrame(IHostDocument** pDoc, BSTR* sFrameName, IHostDataFrame** result) override;

    // IOruMapPage
    HRESULT put_routeLine(IHostPolyline** value) override;
    HRESULT get_PageName(BSTR* result) override;
    HRESULT put_PageName(BSTR* value) override;
    HRESULT get_PageNumber(LONG* result) override;
    HRESULT put_PageNumber(LONG* value) override;
    HRESULT get_PageRotation(double* result) override;
    HRESULT put_PageRotation(double* value) override;
    HRESULT get_PageScale(double* result) override;
    HRESULT put_PageScale(double* value) override;
    HRESULT get_PageShape(IHostPolygon** result) override;
    HRESULT putref_PageShape(IHostPolygon** value) override;
    HRESULT get_LastOutputted(DATE* result) override;
    HRESULT put_LastOutputted(DATE* value) override;
    HRESULT get_EnablePage(VARIANT_BOOL* result) override;
    HRESULT put_EnablePage(VARIANT_BOOL* value) override;
    HRESULT get_PageItemCount(LONG* result) override;
    HRESULT get_PageItem(LONG* Index, IHostElement** result) override;
    HRESULT AddPageItem(IHostElement** PageItem) override;
    HRESULT RemovePageItem(LONG* Index) override;
    HRESULT DrawPage(IHostDocument** pDoc, IOruMapSeries** pOruMapSeries,
                     VARIANT_BOOL* bRefreshFlag) override;
    HRESULT IndexPage(IFeatureLayer** pIndexLayer, BSTR* sFieldName,
                      IAutomationCollection** result) override;
    HRESULT put_FromStation(double* value) override;
    HRESULT get_FromStation(double* result) override;
    HRESULT put_ToStation(double* value) override;
    HRESULT get_ToStation(double* result) override;

    // IPersistVariant
    HRESULT get_ID(IHostUid** ppUid) override;
    HRESULT Load(IHostVariantStream* stream) override;
    HRESULT Save(IHostVariantStream* stream) override;

private:
    // Page drawing: DrawPage's own steps live in PageDrawing.cpp, each further step in a
    // source file named after it. Each catches and shows its own failures.
    void CreateClipElement(IHostDocument* pDoc, IHostDataFrame* pMap, IFeatureLayer* pIndexLayer);
    // Takes the mask out of the frame's graphics: the first one, or every one. Throws.
    void DeleteClipElements(IHostDataFrame* pMap, bool bFirstOnly);
    void RefreshIndicators(IHostDocument* pDoc, IOruMapSeriesProps* pSeriesProps,
                           bool bRefreshFlag);
    void UpdateTaggedElements(IHostDocument* pDoc, const std::string& sPageName,
                              bool bRefreshFlag, IOruMapSeries* pSeries);
    std::string GetExtraItemValue(IHostDocument* pDoc, const std::string& sPageName,
                                  const std::string& sFieldName,
                                  IOruMapSeriesProps* pSeriesProps);
    void LabelNeighbors(IHostDocument* pDoc, IFeatureLayer* pIndexLayer,
                        IHostTextSymbol* pTextSym, long lFieldIndex,
                        const std::string& sFrameName, bool bRotateFrame);
    // dRotation: degrees added to the centre-anchor direction (0: the plain ray).
    host::ComPtr<IHostPolyline> RotatedLine(IHostPoint* pCentre, IHostPoint* pAnchor,
                                            double dRotation);

    // Lookups and the extent step of the drawing (PageDrawing.cpp). Each shows its own
    // failure and answers nothing.
    // The document's data frame of exactly that name.
    host::ComPtr<IHostDataFrame> FindDataFrame(IHostDocument* pDoc, const std::string& sFrameName);
    // Depth first through a group: the first layer of exactly that name, as a feature layer.
    host::ComPtr<IFeatureLayer> CompositeLayer(IHostCompositeLayer* pCompLayer,
                                               const std::string& sName);
    // The first feature layer whose name matches ignoring letter case, groups searched.
    host::ComPtr<IFeatureLayer> FindLayer(const std::string& sName, IHostDataFrame* pMap);
    host::ComPtr<IFeatureLayer> FindLayerInComposite(IHostCompositeLayer* pCompLayer,
                                                     const std::string& sName,
                                                     IHostDataFrame* pMap);
    void SetMapExtent(IOruMapSeriesOptions* pSeriesOpts, IHostDataFrame* pMap);

    std::vector<host::ComPtr<IHostElement>> m_pageItems;
    std::u16string m_sPageName;
    VARIANT_BOOL m_bEnabled = VARIANT_FALSE;
    double m_dRotation = 0.0; // degrees
    double m_dScale = 0.0;
    DATE m_dLastOutput = 0.0; // 30 December 1899 00:00
    host::ComPtr<IHostPolygon> m_pShape;
    LONG m_lPageNumber = 0;
    host::ComPtr<IHostPolyline> m_pRouteLine; // kept, never read, never stored
    // While LabelNeighbors runs: whether the series turns the frame to the page, so the
    // labels' directions take the page's rotation. Never stored.
    bool m_bLabelsRotated = false;
    double m_dFromStation = 0.0;
    double m_dToStation = 0.0;
};
