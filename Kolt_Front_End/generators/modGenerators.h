// What the two index-layer generators share: the polygon check of their destination layers,
// the page-to-map ratio, the number patterns of their wizards and the guard that keeps a
// second run from starting while one lets window messages through.
#pragma once

#include "host/carto/Carto.h"
#include "host/com/Bstr.h"
#include "host/framework/Application.h"
#include "host/framework/FormFrame.h"
#include "host/geodatabase/Geodatabase.h"

#include <string>

namespace kolt {

// Refuses (0x80040000, "Tessaro_Set_DestinationFeatureLayer", "Not a polygon feature
// layer") a layer whose feature class does not hold polygons; a null layer, or one without
// a class, fails with the object error. Returns the layer to keep.
host::ComPtr<IFeatureLayer> CheckDestinationFeatureLayer(IFeatureLayer* layer);

// Where the extent of an unprojected map comes from in the page-to-map ratio.
enum class UnprojectedRatio {
    RequestedRectangle, // the grid's corners against the frame size
    VisibleExtent,      // the active view's visible extent against the frame size
    OneMetrePerUnit,    // the map counts as one metre per unit; no extent is read
};

struct RatioInputs {
    double frameWidth = 0; // page units
    double frameHeight = 0;
    UnprojectedRatio unprojected = UnprojectedRatio::RequestedRectangle;
    // The requested rectangle, for RequestedRectangle.
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Page units per map unit. Page units other than inches, feet, centimetres and metres are
// taken as inches after a warning. A failure (a division by zero included) is reported in a
// box and gives 1.0; nothing is raised.
double CalculatePageToMapRatio(const host::ComPtr<IHostApplication>& app,
                               const RatioInputs& inputs);

// A number with "," grouping in threes, "." and the given number of decimals, and a leading
// minus sign: the patterns "#,###,##0.00" (2) and "#,###,##0" (0).
std::string FormatGrouped(double value, int decimals);

// Held by a generator run for as long as it may let window messages through; the
// generators' commands do nothing while one is alive.
class GeneratorRun {
public:
    GeneratorRun();
    ~GeneratorRun();
    GeneratorRun(const GeneratorRun&) = delete;
    GeneratorRun& operator=(const GeneratorRun&) = delete;
    static bool Active();
};

// The values of the settings objects' automation members.
inline std::string Text(BSTR b) {
    return host::com::toUtf8(b);
}
inline VARIANT_BOOL Bool(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}
inline HRESULT TextOut(const std::string& text, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = host::com::allocBstr(text);
    return S_OK;
}
template <class T> HRESULT ValueOut(T value, T* out) {
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

class frmProgress;

// What a generator run does before it writes: the destination found again in the focus map
// by name (ignoring case; the first feature layer of that name, or null), the editing of the
// workspace that holds its class (its feature dataset's, else its own), and the deletion of
// the layer's previous features with the bar advancing in the progress frame.
host::ComPtr<IFeatureLayer> FindRunLayer(IHostDataFrame* map, const std::string& name,
                                         host::ComPtr<IHostLayer>* asLayer);
host::ComPtr<IHostWorkspaceEdit> RunWorkspaceEdit(IHostFeatureClass* target);
void DeletePreviousGrids(IFeatureLayer* destination, frmProgress& progress, IHostFormFrame* frame);

} // namespace kolt
