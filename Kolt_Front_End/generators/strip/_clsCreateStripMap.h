// The strip map settings object's own interface. Dual interface; the slot order below is
// the binary contract. Optional arguments are VARIANTs (missing: VT_ERROR with
// DISP_E_PARAMNOTFOUND); let comes before get.
#pragma once

#include "host/carto/Layers.h"
#include "host/com/ComBase.h"
#include "host/geometry/Geometry.h"

struct IHostApplication;
struct IHostDocument;

struct _clsCreateStripMap : IDispatch {
    PV_IID("{FB799CE5-328D-4E65-A869-216AB54BF9A6}");
    using Base = IDispatch;
    // Set refuses a layer whose feature class does not hold polygons.
    virtual HRESULT putref_DestinationFeatureLayer(IFeatureLayer* layer) = 0;
    virtual HRESULT get_DestinationFeatureLayer(IFeatureLayer** result) = 0;
    // The route object itself is held; a run may reverse it in place.
    virtual HRESULT putref_StripMapRoute(IHostPolyline* route) = 0;
    virtual HRESULT get_StripMapRoute(IHostPolyline** result) = 0;
    virtual HRESULT put_FrameWidthInPageUnits(double value) = 0;
    virtual HRESULT get_FrameWidthInPageUnits(double* result) = 0;
    virtual HRESULT put_FrameHeightInPageUnits(double value) = 0;
    virtual HRESULT get_FrameHeightInPageUnits(double* result) = 0;
    virtual HRESULT put_MapScale(double value) = 0;
    virtual HRESULT get_MapScale(double* result) = 0;
    virtual HRESULT put_StripMapName(BSTR value) = 0;
    virtual HRESULT get_StripMapName(BSTR* result) = 0;
    virtual HRESULT put_FieldNameStripMapName(BSTR value) = 0;
    virtual HRESULT get_FieldNameStripMapName(BSTR* result) = 0;
    virtual HRESULT put_FieldNameNumberInSeries(BSTR value) = 0;
    virtual HRESULT get_FieldNameNumberInSeries(BSTR* result) = 0;
    virtual HRESULT put_FieldNameMapAngle(BSTR value) = 0;
    virtual HRESULT get_FieldNameMapAngle(BSTR* result) = 0;
    virtual HRESULT put_FieldNameScale(BSTR value) = 0;
    virtual HRESULT get_FieldNameScale(BSTR* result) = 0;
    virtual HRESULT put_RemoveCurrentGrids(VARIANT_BOOL value) = 0;
    virtual HRESULT get_RemoveCurrentGrids(VARIANT_BOOL* result) = 0;
    virtual HRESULT put_FlipPolyline(VARIANT_BOOL value) = 0;
    virtual HRESULT get_FlipPolyline(VARIANT_BOOL* result) = 0;
    // Shows the one shared strip map wizard modeless; nothing is generated from it.
    virtual HRESULT RunStandardGUI(IHostApplication* pApp) = 0;
    // Reports its own failures; never fails itself.
    virtual HRESULT GenerateStripMap(IHostApplication* Application) = 0;
    virtual HRESULT Perm_DrawPoint(IHostPoint* pPoint, IHostApplication* Application,
                                   VARIANT* sElementName, VARIANT* dRed, VARIANT* dGreen,
                                   VARIANT* dBlue, VARIANT* dSize) = 0;
    virtual HRESULT Perm_DrawLineFromPoints(IHostPoint* pFromPoint, IHostPoint* pToPoint,
                                            IHostApplication* Application, VARIANT* sElementName,
                                            VARIANT* dRed, VARIANT* dGreen, VARIANT* dBlue,
                                            VARIANT* dSize) = 0;
    virtual HRESULT Perm_DrawTextFromPoint(IHostPoint* pPoint, BSTR sText,
                                           IHostApplication* Application, VARIANT* sElementName,
                                           VARIANT* dRed, VARIANT* dGreen, VARIANT* dBlue,
                                           VARIANT* dSize) = 0;
    virtual HRESULT RemoveGraphicsByName(IHostDocument* pKvDoc, VARIANT* sPrefix) = 0;
    virtual HRESULT put_LoadStationsFromTable(VARIANT_BOOL value) = 0;
    virtual HRESULT get_LoadStationsFromTable(VARIANT_BOOL* result) = 0;
    virtual HRESULT put_StationValuesTable(BSTR value) = 0;
    virtual HRESULT get_StationValuesTable(BSTR* result) = 0;
    virtual HRESULT put_StationValuesFROMColumn(BSTR value) = 0;
    virtual HRESULT get_StationValuesFROMColumn(BSTR* result) = 0;
    virtual HRESULT put_StationValuesTOColumn(BSTR value) = 0;
    virtual HRESULT get_StationValuesTOColumn(BSTR* result) = 0;
    // A VARIANT holding a double.
    virtual HRESULT GetHorizontalOffset(IHostPolyline* pPolyline, IHostLine* pStraightLineSegment,
                                        VARIANT* result) = 0;

protected:
    ~_clsCreateStripMap() = default;
};
