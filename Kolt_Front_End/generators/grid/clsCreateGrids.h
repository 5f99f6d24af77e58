// The map grid generator's settings object: every setting of one grid, and the run that
// writes one page-sized polygon per cell into the destination layer's feature class. Public
// and creatable; reachable by member name through its dispatch table.
#pragma once

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/generators/grid/_clsCreateGrids.h"
#include "host/com/ComObject.h"
#include "host/com/DispatchTable.h"
#include "host/framework/Application.h"
#include "host/framework/FormFrame.h"
#include "host/geodatabase/Geodatabase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kolt {

constexpr CLSID CLSID_clsCreateGrids = makeGuid("{CD3909CB-6CF9-4F3E-998B-DCDD4AAD9918}");

struct GridCounts {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
};

class clsCreateGrids final
    : public host::com::ComObject<FrontEndModule,
                                  host::com::DispatchImpl<clsCreateGrids, _clsCreateGrids, true>> {
public:
    static const host::com::DispatchTable<clsCreateGrids>& dispatchTable();
    ~clsCreateGrids() override;

    // _clsCreateGrids
    HRESULT putref_DestinationFeatureLayer(IFeatureLayer* layer) override;
    HRESULT get_DestinationFeatureLayer(IFeatureLayer** result) override;
    HRESULT put_FrameWidthInPageUnits(double dWidth) override;
    HRESULT get_FrameWidthInPageUnits(double* result) override;
    HRESULT put_FrameHeightInPageUnits(double dHeight) override;
    HRESULT get_FrameHeightInPageUnits(double* result) override;
    HRESULT put_MapScale(double dScale) override;
    HRESULT get_MapScale(double* result) override;
    HRESULT put_IdentifierOrder(LONG mgType) override;
    HRESULT get_IdentifierOrder(LONG* result) override;
    HRESULT put_RowIDType(LONG mgIDStyle) override;
    HRESULT get_RowIDType(LONG* result) override;
    HRESULT put_ColIDType(LONG mgIDStyle) override;
    HRESULT get_ColIDType(LONG* result) override;
    HRESULT put_IDStartPositionType(LONG mgStartPos) override;
    HRESULT get_IDStartPositionType(LONG* result) override;
    HRESULT put_StartingCoordinateLL_X(double value) override;
    HRESULT get_StartingCoordinateLL_X(double* result) override;
    HRESULT put_StartingCoordinateLL_Y(double value) override;
    HRESULT get_StartingCoordinateLL_Y(double* result) override;
    HRESULT put_EndingCoordinateUR_X(double value) override;
    HRESULT get_EndingCoordinateUR_X(double* result) override;
    HRESULT put_EndingCoordinateUR_Y(double value) override;
    HRESULT get_EndingCoordinateUR_Y(double* result) override;
    HRESULT put_FieldNameGridID(BSTR FieldName) override;
    HRESULT put_FieldNameRowNum(BSTR FieldName) override;
    HRESULT put_FieldNameColNum(BSTR FieldName) override;
    HRESULT put_FieldNameScale(BSTR FieldName) override;
    HRESULT put_UseUnderscore(VARIANT_BOOL UseUnderscoreInID) override;
    HRESULT get_UseUnderscore(VARIANT_BOOL* result) override;
    HRESULT put_RemoveCurrentGrids(VARIANT_BOOL RemoveGrids) override;
    HRESULT get_RemoveCurrentGrids(VARIANT_BOOL* result) override;
    HRESULT put_NoEmptyGrids(VARIANT_BOOL NoEmptyGridPolygons) override;
    HRESULT get_NoEmptyGrids(VARIANT_BOOL* result) override;
    HRESULT AddRequiredDataLayer(BSTR sLayerName) override;
    HRESULT get_RequiredDataLayer(LONG LayerNumber, BSTR* result) override;
    HRESULT get_RequiredDataLayerCount(LONG* result) override;
    HRESULT ClearRequiredDataLayers() override;
    HRESULT RunStandardGUI(IHostApplication* pApp) override;
    HRESULT GenerateGrids2(IHostApplication* Application) override;

    // The procedures of a run, reading this object's settings (public for the tests).

    // Whole cells between the corners; raises "Error in CalculateRowColCounts: ..." when a
    // cell does not fit the requested range or the valid extent (null: none).
    static GridCounts CalculateRowColCounts(double llX, double llY, double urX, double urY,
                                            double width, double height,
                                            IHostEnvelope* validExtent);
    // The characters an identifier part needs for count rows or columns in base 26 or 10.
    static std::int16_t GetMinimumStringLength(std::int32_t count, std::int32_t base);
    std::string FormatGridID(std::int32_t row, std::int32_t column, std::int16_t rowChars,
                             std::int16_t columnChars) const;
    // The cell's rectangle, its ring LL, UL, UR, LR, LL.
    static host::ComPtr<IHostPolygon> CreateGridPolygon(const host::ComPtr<IHostPoint>& origin,
                                                        std::int32_t row, std::int32_t column,
                                                        double width, double height);
    bool GridHasRequiredFeatures(const host::ComPtr<IHostPolygon>& cell,
                                 const host::ComPtr<IHostDataFrame>& map) const;
    bool IsRequiredDataLayer(const std::string& name) const;
    double CalculatePageToMapRatio(const host::ComPtr<IHostApplication>& app) const;

    // The frame the progress window is shown in (made on first use).
    host::ComPtr<IHostFormFrame> ProgressFrame();

private:
    void Generate(const host::ComPtr<IHostApplication>& app);

    host::ComPtr<IFeatureLayer> m_pDestinationFeatureLayer;
    double m_dFrameWidth = 0;
    double m_dFrameHeight = 0;
    double m_dMapScale = 0;
    LONG m_IdentifierOrder = Row_Column;
    LONG m_RowIDType = Alphabetical;
    LONG m_ColIDType = Numerical;
    LONG m_IDStartPosition = TopLeft;
    double m_dStartX = 0, m_dStartY = 0, m_dEndX = 0, m_dEndY = 0;
    std::string m_sFieldNameGridID, m_sFieldNameRowNum, m_sFieldNameColNum, m_sFieldNameScale;
    bool m_bUseUnderscore = false;
    bool m_bRemoveCurrentGrids = false;
    bool m_bNoEmptyGrids = false;
    std::vector<std::string> m_RequiredDataLayers;
    host::ComPtr<IHostFormFrame> m_pProgressFrame;
};

} // namespace kolt
