// The grid settings object's own interface. Dual interface; the slot order below is the
// binary contract. The three enumerations travel as 32-bit integers: 0 is the first member,
// any other value counts as the second.
#pragma once

#include "host/carto/Layers.h"
#include "host/com/ComBase.h"

struct IHostApplication;

enum mgGridIdentifierOrderType : LONG { Row_Column = 0, Column_Row = 1 };
enum mgGridIdentifierValueType : LONG { Alphabetical = 0, Numerical = 1 };
enum mgGridIdentifierStartPositionType : LONG { TopLeft = 0, LowerLeft = 1 };

struct _clsCreateGrids : IDispatch {
    PV_IID("{296729FF-1444-4F86-8B1E-7B1F85782D27}");
    using Base = IDispatch;
    // Set refuses a layer whose feature class does not hold polygons.
    virtual HRESULT putref_DestinationFeatureLayer(IFeatureLayer* layer) = 0;
    virtual HRESULT get_DestinationFeatureLayer(IFeatureLayer** result) = 0;
    virtual HRESULT put_FrameWidthInPageUnits(double dWidth) = 0;
    virtual HRESULT get_FrameWidthInPageUnits(double* result) = 0;
    virtual HRESULT put_FrameHeightInPageUnits(double dHeight) = 0;
    virtual HRESULT get_FrameHeightInPageUnits(double* result) = 0;
    virtual HRESULT put_MapScale(double dScale) = 0;
    virtual HRESULT get_MapScale(double* result) = 0;
    virtual HRESULT put_IdentifierOrder(LONG mgType) = 0;
    virtual HRESULT get_IdentifierOrder(LONG* result) = 0;
    virtual HRESULT put_RowIDType(LONG mgIDStyle) = 0;
    virtual HRESULT get_RowIDType(LONG* result) = 0;
    virtual HRESULT put_ColIDType(LONG mgIDStyle) = 0;
    virtual HRESULT get_ColIDType(LONG* result) = 0;
    virtual HRESULT put_IDStartPositionType(LONG mgStartPos) = 0;
    virtual HRESULT get_IDStartPositionType(LONG* result) = 0;
    virtual HRESULT put_StartingCoordinateLL_X(double value) = 0;
    virtual HRESULT get_StartingCoordinateLL_X(double* result) = 0;
    virtual HRESULT put_StartingCoordinateLL_Y(double value) = 0;
    virtual HRESULT get_StartingCoordinateLL_Y(double* result) = 0;
    virtual HRESULT put_EndingCoordinateUR_X(double value) = 0;
    virtual HRESULT get_EndingCoordinateUR_X(double* result) = 0;
    virtual HRESULT put_EndingCoordinateUR_Y(double value) = 0;
    virtual HRESULT get_EndingCoordinateUR_Y(double* result) = 0;
    // The four field names are written only.
    virtual HRESULT put_FieldNameGridID(BSTR FieldName) = 0;
    virtual HRESULT put_FieldNameRowNum(BSTR FieldName) = 0;
    virtual HRESULT put_FieldNameColNum(BSTR FieldName) = 0;
    virtual HRESULT put_FieldNameScale(BSTR FieldName) = 0;
    virtual HRESULT put_UseUnderscore(VARIANT_BOOL UseUnderscoreInID) = 0;
    virtual HRESULT get_UseUnderscore(VARIANT_BOOL* result) = 0;
    virtual HRESULT put_RemoveCurrentGrids(VARIANT_BOOL RemoveGrids) = 0;
    virtual HRESULT get_RemoveCurrentGrids(VARIANT_BOOL* result) = 0;
    virtual HRESULT put_NoEmptyGrids(VARIANT_BOOL NoEmptyGridPolygons) = 0;
    virtual HRESULT get_NoEmptyGrids(VARIANT_BOOL* result) = 0;
    virtual HRESULT AddRequiredDataLayer(BSTR sLayerName) = 0;
    virtual HRESULT get_RequiredDataLayer(LONG LayerNumber, BSTR* result) = 0;
    virtual HRESULT get_RequiredDataLayerCount(LONG* result) = 0;
    virtual HRESULT ClearRequiredDataLayers() = 0;
    // Shows the one shared grid wizard modeless; nothing is generated from it.
    virtual HRESULT RunStandardGUI(IHostApplication* pApp) = 0;
    // Reports its own failures; never fails itself.
    virtual HRESULT GenerateGrids2(IHostApplication* Application) = 0;

protected:
    ~_clsCreateGrids() = default;
};
