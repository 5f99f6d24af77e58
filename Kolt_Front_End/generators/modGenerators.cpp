/*
 * Holds helpers for the generators: checks on the destination layer, the page to map ratio, number
 * formatting, a marker for active runs, and layer lookup, edit workspace and deletion for a run.
 * The functions stand alone; the one state kept between calls is the run counter behind
 * GeneratorRun. Most errors go to the caller as exceptions, but CalculatePageToMapRatio reports
 * its own and returns 1.
 */
#include "Kolt_Front_End/generators/modGenerators.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/frmProgress.h"
#include "host/com/Variant.h"
#include "host/framework/UiService.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/codes.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <cmath>
#include <cstdio>

namespace kolt {

using host::ComPtr;
using host::com::need;

// Returns the layer it was given, so a caller can check and store it in one expression. Any shape
// type but polygon throws.
ComPtr<IFeatureLayer> CheckDestinationFeatureLayer(IFeatureLayer* layer) {
    auto featureClass = need(layer)->featureClass();
    if (need(featureClass.get())->shapeType() != host::geodatabase::GeometryTypePolygon)
        throw host::Error(PV_E_SYSTEM, "Tessaro_Set_DestinationFeatureLayer",
                          "Not a polygon feature layer");
    return ComPtr<IFeatureLayer>(layer);
}

namespace {

const char* const CRLF = "\r\n";

// The survey foot, as the ratio has always used it for inches and feet.
constexpr double SurveyFoot = 0.304800609601219;

// Floating point division by zero would quietly give infinity or NaN; throwing sends an empty
// extent, frame size or scale to the error path of the ratio.
double Divide(double a, double b) {
    if (b == 0)
        throw host::Error(DISP_E_DIVBYZERO, "CalculatePageToMapRatio", "Division by zero");
    return a / b;
}

// An unlisted unit brings up a warning and is then treated as inches, so the calculation goes on.
// One inch is a twelfth of the survey foot, about 0.0254 m.
double MetresPerPageUnit(int units) {
    switch (units) {
    case host::geometry::unitFeet:
        return SurveyFoot;
    case host::geometry::unitCentimeters:
        return 1.0 / 100;
    case host::geometry::unitMeters:
        return 1;
    case host::geometry::unitInches:
        break;
    default:
        host::ui::service().message(
            std::string("Warning: Only the following Page (Layout) Units are supported by this "
                        "tool:") +
            CRLF + " - Inches, Feet, Centimeters, Meters" + CRLF + CRLF +
            "Calculating as though Page Units are in Inches...");
    }
    return 1.0 / 12 * SurveyFoot;
}

int g_runs = 0;

} // namespace

// Gives page units per map unit. On the first path a map in metres on a page in centimetres yields
// 1 / 0.01 = 100. Otherwise the ratio is estimated from map scale, extent and frame size. Any
// failure shows a message and returns 1.
double CalculatePageToMapRatio(const ComPtr<IHostApplication>& app, const RatioInputs& in) {
    int step = 0;
    try {
        step = 1;
        auto doc = need(app.get())->document();
        ComPtr<IHostDataFrame> map = need(doc.get())->focusMap();
        need(map.get());
        auto reference = map->spatialReference();
        auto projected = reference ? reference.as<IHostProjectedSystem>() : nullptr;
        if (projected || in.unprojected == UnprojectedRatio::OneMetrePerUnit) {
            step = 2;
            double m = projected ? need(projected->linearUnit().get())->metersPerUnit() : 1.0;
            step = 3;
            ComPtr<IHostLayoutPage> page = need(doc->pageLayout().get())->page();
            double p = MetresPerPageUnit(need(page.get())->units());
            step = 4;
            return Divide(m, p);
        }
        step = 5;
        double s = map->mapScale();
        double xMin = in.xMin, yMin = in.yMin, xMax = in.xMax, yMax = in.yMax;
        // The visible extent replaces the one passed in; the frame size still comes from the
        // caller.
        if (in.unprojected == UnprojectedRatio::VisibleExtent) {
            ComPtr<IHostEnvelope> extent = need(doc->activeView().get())->extent();
            need(extent.get());
            xMin = extent->xMin();
            yMin = extent->yMin();
            xMax = extent->xMax();
            yMax = extent->yMax();
        }
        step = 6;
        double a = Divide(xMax - xMin, in.frameWidth);
        double b = Divide(yMax - yMin, in.frameHeight);
        step = 7;
        // The tighter direction decides. With a 10 by 5 frame, a 20 by 20 extent and scale 1000, a
        // is 2 and b is 4, so the height counts: 5 / (20 / 1000) = 250.
        if (b >= a)
            return Divide(in.frameHeight, Divide(yMax - yMin, s));
        return Divide(in.frameWidth, Divide(xMax - xMin, s));
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::messageBox("Error in CalculatePageToMapRatio" + std::string(CRLF) +
                             std::to_string(step) + " - " + CurrentErrorDescription());
        return 1.0;
    }
}

// Rounds to the given decimals and groups by thousands: 1234567.891 with 2 gives 1,234,567.89.
std::string FormatGrouped(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
    std::string digits = buffer;
    auto point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string rest = point == std::string::npos ? std::string() : digits.substr(point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    // The sign is added only if a nonzero digit is left after rounding, so -0.001 with 2 decimals
    // reads 0.00.
    bool negative = value < 0 && (grouped + rest).find_first_not_of("0,.") != std::string::npos;
    return (negative ? "-" : "") + grouped + rest;
}

// Marks a run for the lifetime of the object. Counting, instead of a flag, keeps Active true until
// the outermost of nested runs ends.
GeneratorRun::GeneratorRun() {
    ++g_runs;
}
GeneratorRun::~GeneratorRun() {
    --g_runs;
}
bool GeneratorRun::Active() {
    return g_runs > 0;
}

// Compares names without regard to case and returns the first match in layer order. asLayer is
// optional and stays untouched if nothing is found.
ComPtr<IFeatureLayer> FindRunLayer(IHostDataFrame* map, const std::string& name,
                                   ComPtr<IHostLayer>* asLayer) {
    const QString wanted = QString::fromStdString(name).toUpper();
    for (int i = 0, n = need(map)->layerCount(); i < n; ++i) {
        auto layer = map->layer(i);
        auto feature = layer ? layer.as<IFeatureLayer>() : nullptr;
        if (feature && QString::fromStdString(layer->name()).toUpper() == wanted) {
            if (asLayer)
                *asLayer = layer;
            return feature;
        }
    }
    return nullptr;
}

// A class inside a feature dataset takes the workspace from that dataset, a standalone class from
// itself.
ComPtr<IHostWorkspaceEdit> RunWorkspaceEdit(IHostFeatureClass* target) {
    auto featureDataset = need(target)->featureDataset();
    ComPtr<IHostWorkspace> workspace =
        featureDataset ? model::Query<IHostDataset>(featureDataset.get())->workspace()
                       : model::Query<IHostDataset>(target)->workspace();
    return model::Query<IHostWorkspaceEdit>(need(workspace.get()));
}

// Deletes every feature of the destination layer's search, which has no filter, and shows the
// progress. The cancel button is hidden because the loop has no way to stop.
void DeletePreviousGrids(IFeatureLayer* destination, frmProgress& progress, IHostFormFrame* frame) {
    auto& bar = progress.ProgressBar1;
    auto old = need(destination)->search(nullptr, false);
    bar.SetMin(0);
    bar.SetMax(100);
    bar.SetValue(0);
    std::int32_t count = need(destination->featureClass().get())->featureCount(nullptr);
    // Each feature moves the bar by an equal share, 12.5 for 8 features; the test for 0 avoids a
    // division by zero.
    float stepSize = count == 0 ? 99.0f : float(100.0 / count);
    progress.lblInformation->setText("Deleting previous grids...");
    progress.cmdCancel->hide();
    frame->show(true);
    while (auto feature = old->nextFeature()) {
        feature->deleteRow();
        if (bar.Max() >= bar.Value() + stepSize)
            bar.SetValue(bar.Value() + stepSize);
        else
            progress.lblInformation->setText(QString::fromStdString(
                "Warning: Val > Max (" + host::com::formatNumber(bar.Max()) + ")"));
    }
    frame->show(false);
}

} // namespace kolt
