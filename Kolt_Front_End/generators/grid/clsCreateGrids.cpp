/*
 * Keeps the settings of a map grid and turns them into polygon features in a destination layer.
 * The property setters mostly just store values; the work starts at GenerateGrids2, which hands
 * over to Generate. Generate finds the target layer and its fields, opens an edit session, derives
 * the cell size from frame size, map scale and page-to-map ratio, and has CalculateRowColCounts
 * fit whole cells into the requested extent. A cell then goes through CreateGridPolygon, the
 * optional GridHasRequiredFeatures test and FormatGridID before it is inserted. Destination, ID
 * field, frame size, scale and extent must therefore be set before the run.
 */
#include "Kolt_Front_End/generators/grid/clsCreateGrids.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/frmProgress.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/generators/grid/frmGridSettings.h"
#include "Kolt_Front_End/generators/modGenerators.h"
#include "host/carto/Carto.h"
#include "host/com/Bstr.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"
#include "host/geometry/Geometry.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <cmath>
#include <limits>
#include <memory>

namespace kolt {

using host::ComPtr;
using host::com::need;
namespace gdb = host::geodatabase;

namespace {

const char* const CRLF = "\r\n";

std::string Number(double d) {
    return host::com::formatNumber(d);
}

host::Error Overflow(const char* source) {
    return host::Error(DISP_E_OVERFLOW, source, "Overflow");
}

// A double rounded half to even into 32 bits, as the automation conversion does; outside
// the range, infinite or not a number is an overflow.
std::int32_t RoundToInt32(double value, const char* source) {
    // This test has to come first: comparisons with a NaN are false, so a NaN would slip through
    // the range test below and reach the cast.
    if (!std::isfinite(value))
        throw Overflow(source);
    double rounded = std::nearbyint(value); // the default mode rounds halves to even
    // The range is tested on the rounded value: 2147483647.4 becomes 2147483647 and fits, while
    // 2147483647.5 goes to the even 2147483648 and overflows.
    if (rounded < double(std::numeric_limits<std::int32_t>::min()) ||
        rounded > double(std::numeric_limits<std::int32_t>::max()))
        throw Overflow(source);
    return std::int32_t(rounded);
}

// The factor that makes a cell size at least 10 in whole units: 1, 10, 100 ...; a size of
// 0, below 0 or not a number never gets there and overflows.
std::int32_t ScaleFactor(double size) {
    // A NaN is not below 10, so without this test the loop would be skipped and the factor would
    // come out as 1.
    if (std::isnan(size))
        throw Overflow("CalculateRowColCounts");
    std::int32_t factor = 1;
    double w = size;
    // 0.25 becomes 2.5, then 25, which gives a factor of 100; a size of 12 keeps the factor 1. A
    // size of 0 stays 0 until the factor itself no longer fits 32 bits.
    while (w < 10) {
        w *= 10;
        if (__builtin_mul_overflow(factor, 10, &factor))
            throw Overflow("CalculateRowColCounts");
    }
    return factor;
}

host::Error CountFailure(const std::string& text) {
    return host::Error(PV_E_SYSTEM, "CalculateRowColCounts", text);
}

// Both names are upper-cased as Unicode text, so accented letters match across case as well as
// plain ones.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).toUpper() == QString::fromStdString(b).toUpper();
}

std::string LayerName(IFeatureLayer* layer) {
    return model::Query<IHostLayer>(need(layer))->name();
}

// One identifier part: zero-padded numbers from 1, or letters from "A" for 0.
std::string IdentifierPart(std::int32_t index, std::int16_t chars, bool numerical) {
    if (numerical) {
        std::string digits = std::to_string(std::int64_t(index) + 1);
        return digits.size() < std::size_t(chars) ? std::string(chars - digits.size(), '0') + digits
                                                  : digits;
    }
    // Letters are base 26 digits with A as zero, the last digit found first and so inserted at the
    // front: 25 is "Z", 26 is "BA", 27 is "BB".
    std::string letters;
    std::int64_t rest = index;
    do {
        letters.insert(letters.begin(), char('A' + rest % 26));
        rest /= 26;
    } while (rest > 0);
    // A is the zero digit, so padding with it leaves the value unchanged and two different indexes
    // never give the same text.
    return letters.size() < std::size_t(chars) ? std::string(chars - letters.size(), 'A') + letters
                                               : letters;
}

} // namespace

// Maps the names and numeric ids that automation callers use to the interface's methods. A row
// holds the name, its id, the read or call entry, the put entry, the putref entry and the
// interface id. Ids are part of the contract with late-bound callers, so a new member needs a new
// id and existing ones must stay.
const host::com::DispatchTable<clsCreateGrids>& clsCreateGrids::dispatchTable() {
    using D = host::com::Dispatch<clsCreateGrids>;
    using I = _clsCreateGrids;
    // The field names have no read entry, which makes them write-only here too. RequiredDataLayer
    // takes an index, so it is entered as a call and not as a plain property read.
    static const host::com::DispatchMember<clsCreateGrids> rows[] = {
        {"DestinationFeatureLayer", 1, D::get<&I::get_DestinationFeatureLayer, VT_UNKNOWN>, nullptr,
         D::putRef<&I::putref_DestinationFeatureLayer>, &I::iid},
        {"FrameWidthInPageUnits", 2, D::get<&I::get_FrameWidthInPageUnits, VT_R8>,
         D::put<&I::put_FrameWidthInPageUnits, VT_R8>, nullptr, &I::iid},
        {"FrameHeightInPageUnits", 3, D::get<&I::get_FrameHeightInPageUnits, VT_R8>,
         D::put<&I::put_FrameHeightInPageUnits, VT_R8>, nullptr, &I::iid},
        {"MapScale", 4, D::get<&I::get_MapScale, VT_R8>, D::put<&I::put_MapScale, VT_R8>, nullptr,
         &I::iid},
        {"IdentifierOrder", 5, D::get<&I::get_IdentifierOrder, VT_I4>,
         D::put<&I::put_IdentifierOrder, VT_I4>, nullptr, &I::iid},
        {"RowIDType", 6, D::get<&I::get_RowIDType, VT_I4>, D::put<&I::put_RowIDType, VT_I4>,
         nullptr, &I::iid},
        {"ColIDType", 7, D::get<&I::get_ColIDType, VT_I4>, D::put<&I::put_ColIDType, VT_I4>,
         nullptr, &I::iid},
        {"IDStartPositionType", 8, D::get<&I::get_IDStartPositionType, VT_I4>,
         D::put<&I::put_IDStartPositionType, VT_I4>, nullptr, &I::iid},
        {"StartingCoordinateLL_X", 9, D::get<&I::get_StartingCoordinateLL_X, VT_R8>,
         D::put<&I::put_StartingCoordinateLL_X, VT_R8>, nullptr, &I::iid},
        {"StartingCoordinateLL_Y", 10, D::get<&I::get_StartingCoordinateLL_Y, VT_R8>,
         D::put<&I::put_StartingCoordinateLL_Y, VT_R8>, nullptr, &I::iid},
        {"EndingCoordinateUR_X", 11, D::get<&I::get_EndingCoordinateUR_X, VT_R8>,
         D::put<&I::put_EndingCoordinateUR_X, VT_R8>, nullptr, &I::iid},
        {"EndingCoordinateUR_Y", 12, D::get<&I::get_EndingCoordinateUR_Y, VT_R8>,
         D::put<&I::put_EndingCoordinateUR_Y, VT_R8>, nullptr, &I::iid},
        {"FieldNameGridID", 13, nullptr, D::put<&I::put_FieldNameGridID, VT_BSTR>, nullptr,
         &I::iid},
        {"FieldNameRowNum", 14, nullptr, D::put<&I::put_FieldNameRowNum, VT_BSTR>, nullptr,
         &I::iid},
        {"FieldNameColNum", 15, nullptr, D::put<&I::put_FieldNameColNum, VT_BSTR>, nullptr,
         &I::iid},
        {"FieldNameScale", 16, nullptr, D::put<&I::put_FieldNameScale, VT_BSTR>, nullptr, &I::iid},
        {"UseUnderscore", 17, D::get<&I::get_UseUnderscore, VT_BOOL>,
         D::put<&I::put_UseUnderscore, VT_BOOL>, nullptr, &I::iid},
        {"RemoveCurrentGrids", 18, D::get<&I::get_RemoveCurrentGrids, VT_BOOL>,
         D::put<&I::put_RemoveCurrentGrids, VT_BOOL>, nullptr, &I::iid},
        {"NoEmptyGrids", 19, D::get<&I::get_NoEmptyGrids, VT_BOOL>,
         D::put<&I::put_NoEmptyGrids, VT_BOOL>, nullptr, &I::iid},
        {"AddRequiredDataLayer", 20, D::call<&I::AddRequiredDataLayer, VT_EMPTY, VT_BSTR>, nullptr,
         nullptr, &I::iid},
        {"RequiredDataLayer", 21, D::call<&I::get_RequiredDataLayer, VT_BSTR, VT_I4>, nullptr,
         nullptr, &I::iid},
        {"RequiredDataLayerCount", 22, D::get<&I::get_RequiredDataLayerCount, VT_I4>, nullptr,
         nullptr, &I::iid},
        {"ClearRequiredDataLayers", 23, D::call<&I::ClearRequiredDataLayers, VT_EMPTY>, nullptr,
         nullptr, &I::iid},
        {"RunStandardGUI", 24, D::call<&I::RunStandardGUI, VT_EMPTY, VT_UNKNOWN>, nullptr, nullptr,
         &I::iid},
        {"GenerateGrids2", 25, D::call<&I::GenerateGrids2, VT_EMPTY, VT_UNKNOWN>, nullptr, nullptr,
         &I::iid},
    };
    static const host::com::DispatchTable<clsCreateGrids> table{rows};
    return table;
}

clsCreateGrids::~clsCreateGrids() = default;

// The check runs before the assignment, so a refused layer leaves the previous destination in
// place; the guard turns the exception into the returned HRESULT.
HRESULT clsCreateGrids::putref_DestinationFeatureLayer(IFeatureLayer* layer) {
    return host::com::guard("DestinationFeatureLayer", [&] {
        m_pDestinationFeatureLayer = CheckDestinationFeatureLayer(layer);
    });
}
// The temporary pointer takes its own reference and detach hands it over, so the caller must
// release the result. Before a layer is set the result is null.
HRESULT clsCreateGrids::get_DestinationFeatureLayer(IFeatureLayer** result) {
    if (!result)
        return E_POINTER;
    *result = ComPtr<IFeatureLayer>(m_pDestinationFeatureLayer).detach();
    return S_OK;
}
// Like the other numeric setters, this stores the value without a check. A zero or negative size
// shows up only when Generate works out the cells.
HRESULT clsCreateGrids::put_FrameWidthInPageUnits(double v) {
    return m_dFrameWidth = v, S_OK;
}
HRESULT clsCreateGrids::get_FrameWidthInPageUnits(double* r) {
    return ValueOut(m_dFrameWidth, r);
}
HRESULT clsCreateGrids::put_FrameHeightInPageUnits(double v) {
    return m_dFrameHeight = v, S_OK;
}
HRESULT clsCreateGrids::get_FrameHeightInPageUnits(double* r) {
    return ValueOut(m_dFrameHeight, r);
}
HRESULT clsCreateGrids::put_MapScale(double v) {
    return m_dMapScale = v, S_OK;
}
HRESULT clsCreateGrids::get_MapScale(double* r) {
    return ValueOut(m_dMapScale, r);
}
// The number is kept as given. FormatGridID compares it with Row_Column alone, so a 7 puts the
// column first just as 1 does.
HRESULT clsCreateGrids::put_IdentifierOrder(LONG v) {
    return m_IdentifierOrder = v, S_OK;
}
HRESULT clsCreateGrids::get_IdentifierOrder(LONG* r) {
    return ValueOut(m_IdentifierOrder, r);
}
HRESULT clsCreateGrids::put_RowIDType(LONG v) {
    return m_RowIDType = v, S_OK;
}
HRESULT clsCreateGrids::get_RowIDType(LONG* r) {
    return ValueOut(m_RowIDType, r);
}
HRESULT clsCreateGrids::put_ColIDType(LONG v) {
    return m_ColIDType = v, S_OK;
}
HRESULT clsCreateGrids::get_ColIDType(LONG* r) {
    return ValueOut(m_ColIDType, r);
}
HRESULT clsCreateGrids::put_IDStartPositionType(LONG v) {
    return m_IDStartPosition = v, S_OK;
}
HRESULT clsCreateGrids::get_IDStartPositionType(LONG* r) {
    return ValueOut(m_IDStartPosition, r);
}
// The start is the lower left corner in map units and becomes the origin of cell (0, 0). That the
// end lies far enough beyond it is tested only in CalculateRowColCounts.
HRESULT clsCreateGrids::put_StartingCoordinateLL_X(double v) {
    return m_dStartX = v, S_OK;
}
HRESULT clsCreateGrids::get_StartingCoordinateLL_X(double* r) {
    return ValueOut(m_dStartX, r);
}
HRESULT clsCreateGrids::put_StartingCoordinateLL_Y(double v) {
    return m_dStartY = v, S_OK;
}
HRESULT clsCreateGrids::get_StartingCoordinateLL_Y(double* r) {
    return ValueOut(m_dStartY, r);
}
HRESULT clsCreateGrids::put_EndingCoordinateUR_X(double v) {
    return m_dEndX = v, S_OK;
}
HRESULT clsCreateGrids::get_EndingCoordinateUR_X(double* r) {
    return ValueOut(m_dEndX, r);
}
HRESULT clsCreateGrids::put_EndingCoordinateUR_Y(double v) {
    return m_dEndY = v, S_OK;
}
HRESULT clsCreateGrids::get_EndingCoordinateUR_Y(double* r) {
    return ValueOut(m_dEndY, r);
}
// The grid ID field is mandatory: Generate looks it up even when the name is empty. The row,
// column and scale names may stay empty, and those values are then not written.
HRESULT clsCreateGrids::put_FieldNameGridID(BSTR v) {
    return m_sFieldNameGridID = Text(v), S_OK;
}
HRESULT clsCreateGrids::put_FieldNameRowNum(BSTR v) {
    return m_sFieldNameRowNum = Text(v), S_OK;
}
HRESULT clsCreateGrids::put_FieldNameColNum(BSTR v) {
    return m_sFieldNameColNum = Text(v), S_OK;
}
HRESULT clsCreateGrids::put_FieldNameScale(BSTR v) {
    return m_sFieldNameScale = Text(v), S_OK;
}
// Any nonzero value counts as true, as with the two other flags below.
HRESULT clsCreateGrids::put_UseUnderscore(VARIANT_BOOL v) {
    return m_bUseUnderscore = v, S_OK;
}
HRESULT clsCreateGrids::get_UseUnderscore(VARIANT_BOOL* r) {
    return ValueOut(Bool(m_bUseUnderscore), r);
}
HRESULT clsCreateGrids::put_RemoveCurrentGrids(VARIANT_BOOL v) {
    return m_bRemoveCurrentGrids = v, S_OK;
}
HRESULT clsCreateGrids::get_RemoveCurrentGrids(VARIANT_BOOL* r) {
    return ValueOut(Bool(m_bRemoveCurrentGrids), r);
}
HRESULT clsCreateGrids::put_NoEmptyGrids(VARIANT_BOOL v) {
    return m_bNoEmptyGrids = v, S_OK;
}
HRESULT clsCreateGrids::get_NoEmptyGrids(VARIANT_BOOL* r) {
    return ValueOut(Bool(m_bNoEmptyGrids), r);
}

// Names are neither matched against the map nor checked for duplicates. A name that fits no layer
// simply has no effect in GridHasRequiredFeatures.
HRESULT clsCreateGrids::AddRequiredDataLayer(BSTR sLayerName) {
    m_RequiredDataLayers.push_back(Text(sLayerName));
    return S_OK;
}

// A number past the end succeeds and returns a sentence in place of a name: with three layers, 3
// gives "Invalid layer number.  Valid range: 0 - 2". Callers should stay below
// RequiredDataLayerCount rather than rely on the HRESULT.
HRESULT clsCreateGrids::get_RequiredDataLayer(LONG LayerNumber, BSTR* result) {
    LONG count = LONG(m_RequiredDataLayers.size());
    if (LayerNumber > count - 1) {
        if (count == 0)
            return TextOut("There are no Required Data Layers.", result);
        return TextOut("Invalid layer number.  Valid range: 0 - " + std::to_string(count - 1),
                       result);
    }
    // Negative numbers do fail. With an empty list, -1 also ends here, because it is not above
    // count - 1, which is then -1 itself.
    if (LayerNumber < 0) {
        host::com::setErrorInfo(E_INVALIDARG, "RequiredDataLayer", "Invalid procedure call");
        return E_INVALIDARG;
    }
    return TextOut(m_RequiredDataLayers[std::size_t(LayerNumber)], result);
}

HRESULT clsCreateGrids::get_RequiredDataLayerCount(LONG* result) {
    return ValueOut(LONG(m_RequiredDataLayers.size()), result);
}

HRESULT clsCreateGrids::ClearRequiredDataLayers() {
    m_RequiredDataLayers = {};
    return S_OK;
}

HRESULT clsCreateGrids::RunStandardGUI(IHostApplication* pApp) {
    return host::com::guard(
        "RunStandardGUI", [&] { frmGridSettings::RunStandardGUI(ComPtr<IHostApplication>(pApp)); });
}

// The frame is created on first use and kept in the object, so later runs get the same one.
ComPtr<IHostFormFrame> clsCreateGrids::ProgressFrame() {
    if (!m_pProgressFrame)
        m_pProgressFrame = host::framework::HostFormFrame::create();
    return m_pProgressFrame;
}

// Returns how many whole cells fit into the extent; what is left over at the right and top stays
// uncovered. A non-null valid envelope adds the limits of the layer's own extent, and X is checked
// completely before Y. A failure is thrown on with the step it reached.
GridCounts clsCreateGrids::CalculateRowColCounts(double llX, double llY, double urX, double urY,
                                                 double width, double height,
                                                 IHostEnvelope* valid) {
    int step = 0;
    try {
        step = 1;
        // Each direction gets its own factor, so a small height doesn't force a large multiplier,
        // and an earlier overflow, on the width.
        std::int32_t mX = ScaleFactor(width);
        std::int32_t mY = ScaleFactor(height);
        step = 2;
        double dx = urX - llX;
        double dy = urY - llY;
        // Sums are stored before they are compared, so no extended precision decides.
        volatile double endX = llX + width;
        volatile double endY = llY + height;
        GridCounts counts;
        if (valid) {
            step = 3;
            if (llX < valid->xMin())
                throw CountFailure("Starting X (" + Number(llX) +
                                   ") is outside the valid layer extent (" + Number(valid->xMin()) +
                                   ")");
            if (urX > valid->xMax())
                throw CountFailure("Ending X (" + Number(urX) +
                                   ") is outside the valid layer extent (" + Number(valid->xMax()) +
                                   ")");
            if (endX > valid->xMax())
                throw CountFailure("Adding a single Grid (width " + Number(width) +
                                   ") would exceed valid X range for layer (" +
                                   Number(valid->xMax()) + ")");
        }
        step = 4;
        if (width > dx)
            throw CountFailure("Grid width " + Number(width) + " exceeds range specified (" +
                               Number(llX) + " - " + Number(urX) + ")");
        // In exact arithmetic the test above would be enough. Here llX + width is rounded on its
        // own and can land just past urX although width is not greater than dx.
        if (endX > urX)
            throw CountFailure("Adding a single Grid (width " + Number(width) +
                               ") would exceed specified X range (" + Number(urX) + ")");
        step = 5;
        // Both lengths are scaled and rounded before an integer division, so a tiny floating-point
        // error cannot lose a column. With width 2.5 and dx 11 the factor is 10, and 110 / 25
        // gives 4. The divisor is at least 10, never zero. A NaN coordinate passes the comparisons
        // above but overflows in the rounding here.
        counts.columns = RoundToInt32(mX * dx, "CalculateRowColCounts") /
                         RoundToInt32(mX * width, "CalculateRowColCounts");
        if (valid) {
            step = 6;
            if (llY < valid->yMin())
                throw CountFailure("Starting Y (" + Number(llY) +
                                   ") is outside the valid layer extent (" + Number(valid->yMin()) +
                                   ")");
            if (urY > valid->yMax())
                throw CountFailure("Ending Y (" + Number(urY) +
                                   ") is outside the valid layer extent (" + Number(valid->yMax()) +
                                   ")");
            if (endY > valid->yMax())
                throw CountFailure("Adding a single Grid (height " + Number(height) +
                                   ") would exceed valid Y range for layer (" +
                                   Number(valid->yMax()) + ")");
        }
        step = 7;
        if (height > dy)
            throw CountFailure("Grid height " + Number(height) + " exceeds range specified (" +
                               Number(llY) + " - " + Number(urY) + ")");
        if (endY > urY)
            throw CountFailure("Adding a single Grid (height " + Number(height) +
                               ") would exceed specified Y range (" + Number(urY) + ")");
        step = 8;
        // The same sum for rows: height 0.5 has the factor 100, so a dy of 1.75 gives 175 / 50,
        // which is 3 rows.
        counts.rows = RoundToInt32(mY * dy, "CalculateRowColCounts") /
                      RoundToInt32(mY * height, "CalculateRowColCounts");
        return counts;
    } catch (...) {
        RaiseAgain("Error in CalculateRowColCounts: " + std::to_string(step) + " - ");
    }
}

// Finds the number of characters a part gets for count rows or columns, by raising the power of
// base until power - 1 reaches count. In base 10, 9 needs one digit and 10 needs two; in base 26,
// 25 gives one letter and 26 gives two.
std::int16_t clsCreateGrids::GetMinimumStringLength(std::int32_t count, std::int32_t base) {
    int step = 0;
    try {
        step = 1;
        std::int16_t digits = 1;
        std::int32_t power = base;
        step = 2;
        while (power - 1 < count) {
            // The next power may not fit 32 bits: in base 10 that happens once count is above
            // 999,999,999.
            if (__builtin_mul_overflow(power, base, &power))
                throw Overflow("GetMinimumStringLength");
            ++digits;
        }
        return digits;
    } catch (...) {
        throw host::Error(CurrentErrorNumber(), "GetMinimumStringLength",
                          "Error in GetMinimumStringLength: " + std::to_string(step) + " - " +
                              CurrentErrorDescription());
    }
}

// Row and column are indexes from 0. For row 2 and column 4, with letters for rows, numbers for
// columns, widths 1 and 2 and the underscore on, the result is "C_05", or "05_C" with the column
// first.
std::string clsCreateGrids::FormatGridID(std::int32_t row, std::int32_t column,
                                         std::int16_t rowChars, std::int16_t columnChars) const {
    std::string rowPart = IdentifierPart(row, rowChars, m_RowIDType != Alphabetical);
    std::string columnPart = IdentifierPart(column, columnChars, m_ColIDType != Alphabetical);
    std::string separator = m_bUseUnderscore ? "_" : "";
    if (m_IdentifierOrder == Row_Column)
        return rowPart + separator + columnPart;
    return columnPart + separator + rowPart;
}

// Row 0 lies at the origin and rows go up, columns to the right. The corners run clockwise from
// the lower left, and the first one is repeated to close the ring.
ComPtr<IHostPolygon> clsCreateGrids::CreateGridPolygon(const ComPtr<IHostPoint>& origin,
                                                       std::int32_t row, std::int32_t column,
                                                       double width, double height) {
    double x0 = column * width + origin->x();
    // The far edge is computed with the same formula as the next cell's near edge, so neighbours
    // share identical coordinates without gaps or slivers. Adding 1.0 makes the sum a double, so
    // it cannot overflow as an integer.
    double x1 = (column + 1.0) * width + origin->x();
    double y0 = row * height + origin->y();
    double y1 = (row + 1.0) * height + origin->y();
    auto polygon = host::geometry::newPolygon();
    auto points = model::Query<IHostPointCollection>(polygon.get());
    for (auto [x, y] : {std::pair{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}})
        points->addPoint(host::geometry::newPoint(x, y));
    return polygon;
}

bool clsCreateGrids::IsRequiredDataLayer(const std::string& name) const {
    for (const auto& required : m_RequiredDataLayers)
        if (SameIgnoringCase(required, name))
            return true;
    return false;
}

// Tells whether a listed layer has at least one feature that intersects the cell. It stops at the
// first hit. With an empty list no layer qualifies and the answer is false for every cell.
bool clsCreateGrids::GridHasRequiredFeatures(const ComPtr<IHostPolygon>& cell,
                                             const ComPtr<IHostDataFrame>& map) const {
    // One filter serves all the layers; the cell and the relation stay the same, and only the
    // geometry field name changes from layer to layer.
    auto filter = host::geodatabase::createSpatialFilter();
    filter->setGeometry(model::Query<IHostGeometry>(cell.get()).get());
    filter->setSpatialRel(gdb::SpatialRelIntersects);
    std::string destination = LayerName(m_pDestinationFeatureLayer.get());
    int count = need(map.get())->layerCount();
    for (int i = 0; i < count; ++i) {
        auto layer = map->layer(i);
        // Layers that are not feature layers give null here and are skipped.
        auto feature = layer ? layer.as<IFeatureLayer>() : nullptr;
        if (!feature)
            continue;
        std::string name = layer->name();
        // The destination is left out by its exact name; the list compares ignoring case.
        if (name == destination || !IsRequiredDataLayer(name))
            continue;
        // Feature classes may name their shape field differently, so it is set again before each
        // search.
        filter->setGeometryField(need(feature->featureClass().get())->shapeFieldName());
        if (feature->search(filter.as<IHostQueryFilter>(), false)->nextFeature())
            return true;
    }
    return false;
}

// Passes this object's frame size and extent on to the shared calculation, so both must be set by
// now. The rectangle goes along with the choice of how an unprojected map is treated.
double clsCreateGrids::CalculatePageToMapRatio(const ComPtr<IHostApplication>& app) const {
    RatioInputs in;
    in.frameWidth = m_dFrameWidth;
    in.frameHeight = m_dFrameHeight;
    in.unprojected = UnprojectedRatio::RequestedRectangle;
    in.xMin = m_dStartX;
    in.yMin = m_dStartY;
    in.xMax = m_dEndX;
    in.yMax = m_dEndY;
    // The namespace is needed: the member of the same name hides the free function.
    return kolt::CalculatePageToMapRatio(app, in);
}

// S_OK says only that the call came back, not that grids were made; a caller who must know has to
// look at the layer.
HRESULT clsCreateGrids::GenerateGrids2(IHostApplication* Application) {
    // Every failure is reported inside; nothing reaches the caller.
    try {
        Generate(ComPtr<IHostApplication>(Application));
    } catch (...) {
    }
    return S_OK;
}

// The whole run: look up and check, start editing, remove old grids if asked, work out the cells,
// insert them, and save. The order matters, because all the checks on layer and fields come before
// editing starts and so have nothing to undo.
void clsCreateGrids::Generate(const ComPtr<IHostApplication>& app) {
    // The run lets window messages through: it holds what it uses, this object included,
    // and the generator commands wait for it.
    GeneratorRun run;
    ComPtr<clsCreateGrids> self(this);
    ComPtr<IFeatureLayer> destination = m_pDestinationFeatureLayer;
    auto& ui = host::ui::service();
    using host::framework::ScreenArrowHourglass;
    using host::framework::ScreenDefault;

    // The failure box shows the last number set here, so it has to be set before the work it
    // stands for.
    int step = 0;
    // These are declared outside the try block because the catch block needs them to close the
    // progress frame and the edit session.
    ComPtr<IHostWorkspaceEdit> edit;
    bool startedEditing = false;
    bool startedOperation = false;
    ComPtr<IHostFormFrame> frame;
    std::unique_ptr<frmProgress> progress;
    ComPtr<IHostDocument> doc;
    try {
        step = 1;
        ui.setScreenPointer(ScreenArrowHourglass);
        step = 2;
        doc = need(app.get())->document();
        std::string destinationName = LayerName(destination.get());
        ComPtr<IHostLayer> foundLayer;
        // Features go to the layer found in the focus map under the destination's name, so a layer
        // set earlier but since removed from the map ends the run with a plain message.
        ComPtr<IFeatureLayer> found =
            FindRunLayer(need(doc.get())->focusMap().get(), destinationName, &foundLayer);
        step = 3;
        if (!found) {
            ui.message("No match in the Map for layer '" + destinationName + "'.");
            ui.setScreenPointer(ScreenDefault);
            return;
        }
        step = 4;
        ComPtr<IHostFeatureClass> target = found->featureClass();
        need(target.get());
        // An empty optional name counts as found, since that value will not be written; an empty
        // grid ID name is still looked up in the class.
        auto lookUp = [&](const std::string& name, bool optional) {
            return optional && name.empty() ? true : target->findField(name) >= 0;
        };
        if (!lookUp(m_sFieldNameGridID, false) || !lookUp(m_sFieldNameRowNum, true) ||
            !lookUp(m_sFieldNameColNum, true) || !lookUp(m_sFieldNameScale, true))
            throw host::Error(PV_E_SYSTEM, "GenerateGrids",
                              "Could not find all the given field names in " + foundLayer->name() +
                                  "." + CRLF + " - " + m_sFieldNameGridID + ", " +
                                  m_sFieldNameRowNum + ", " + m_sFieldNameColNum + ", " +
                                  m_sFieldNameScale);
        step = 5;
        auto typeOf = [&](const std::string& name) {
            return target->fields()->field(target->findField(name))->type();
        };
        // Must come after the lookup above: typeOf uses the result of findField as an index, which
        // only works for a field that exists. The numeric types are taken as one range of
        // consecutive enumeration values.
        auto numeric = [&](const std::string& name) {
            if (name.empty())
                return true;
            auto type = typeOf(name);
            return type >= gdb::FieldTypeSmallInteger && type <= gdb::FieldTypeDouble;
        };
        if (typeOf(m_sFieldNameGridID) != gdb::FieldTypeString || !numeric(m_sFieldNameRowNum) ||
            !numeric(m_sFieldNameColNum) || !numeric(m_sFieldNameScale))
            throw host::Error(PV_E_SYSTEM, "GenerateGrids",
                              std::string("Given field names are not of the correct type.") + CRLF +
                                  "Grid ID field must be a Text field, all others must be "
                                  "numeric fields.");
        step = 6;
        auto featureDataset = target->featureDataset();
        edit = RunWorkspaceEdit(target.get());
        step = 7;
        // Editing the run did not start is never ended by it.
        if (edit->isBeingEdited())
            throw host::Error(PV_E_SYSTEM, "GenerateGrids",
                              "The data of '" + foundLayer->name() +
                                  "' is already being edited.  Stop editing and try again.");
        edit->startEditing(false);
        // Each flag is set only after its call succeeded, so the catch block ends just what this
        // run really began.
        startedEditing = true;
        edit->startEditOperation();
        startedOperation = true;
        step = 8;
        progress = std::make_unique<frmProgress>();
        frame = ProgressFrame();
        frame->create(progress.get());
        auto& bar = progress->ProgressBar1;
        // The old grids are deleted inside the same edit operation as the new ones are inserted,
        // so deletion and insertion are saved or dropped together.
        if (m_bRemoveCurrentGrids) {
            step = 9;
            DeletePreviousGrids(destination.get(), *progress, frame.get());
        }
        step = 10;
        double ratio = CalculatePageToMapRatio(app);
        step = 11;
        // Frame size times scale, divided by page units per map unit, gives map units: a frame 10
        // wide at scale 1000 with a ratio of 100 makes cells 100 wide.
        double cellWidth = m_dFrameWidth * m_dMapScale / ratio;
        double cellHeight = m_dFrameHeight * m_dMapScale / ratio;
        step = 12;
        // Stays null for a class outside a feature dataset, and CalculateRowColCounts then leaves
        // out the tests against the layer's extent.
        ComPtr<IHostEnvelope> valid;
        if (featureDataset)
            valid = GetValidExtentForLayer(destination);
        step = 13;
        GridCounts counts = CalculateRowColCounts(m_dStartX, m_dStartY, m_dEndX, m_dEndY, cellWidth,
                                                  cellHeight, valid.get());
        if (counts.columns == 0 || counts.rows == 0)
            throw host::Error(PV_E_SYSTEM, "GenerateGrids",
                              "CalculateRowColCounts returned zero row/columns");
        const std::int32_t rows = counts.rows, columns = counts.columns;
        step = 14;
        // The width depends on the total count and is fixed for the run, so the parts of all IDs
        // come out equally long.
        std::int16_t columnChars =
            GetMinimumStringLength(columns, m_ColIDType == Alphabetical ? 26 : 10);
        std::int16_t rowChars = GetMinimumStringLength(rows, m_RowIDType == Alphabetical ? 26 : 10);
        step = 15;
        // Changes only when empty grids are to be left out; otherwise every cell is kept without a
        // search.
        bool kept = true;
        step = 16;
        // The product is checked once here, since the progress step divides by it. Both counts are
        // above zero at this point, so it cannot be zero either.
        std::int32_t cells = 0;
        if (__builtin_mul_overflow(rows, columns, &cells))
            throw Overflow("GenerateGrids");
        bar.SetMin(0);
        bar.SetMax(100);
        bar.SetValue(0);
        progress->lblInformation->setText("Creating new Grid features...");
        progress->cmdCancel->show();
        frame->show(true);
        // The steps add up to 99.9 rather than 100, which leaves room for rounding before the
        // maximum is reached: 4 cells advance the bar by 24.975 each.
        float cellStep = float(99.9 / cells);
        step = 17;
        auto cursor = target->insert(true);
        // One buffer is reused for all cells, so each value in use has to be written again for
        // every kept cell or the previous one would be inserted.
        auto buffer = target->createFeatureBuffer();
        auto origin = host::geometry::newPoint(m_dStartX, m_dStartY);
        bool topLeft = m_IDStartPosition == TopLeft;
        step = 18;
        for (std::int32_t r = 0; r < rows; ++r) {
            for (std::int32_t c = 0; c < columns; ++c) {
                auto cell = CreateGridPolygon(origin, r, c, cellWidth, cellHeight);
                if (m_bNoEmptyGrids)
                    kept = GridHasRequiredFeatures(cell, doc->focusMap());
                if (kept) {
                    buffer->setShape(model::Query<IHostGeometry>(cell.get()).get());
                    // Cells are built from the bottom row up, and TopLeft turns round only the
                    // labels, not the shapes. With 5 rows, the bottom row r = 0 gets index 4 and
                    // the top row index 0.
                    buffer->setValue(target->findField(m_sFieldNameGridID),
                                     host::com::Variant(FormatGridID(topLeft ? rows - 1 - r : r, c,
                                                                     rowChars, columnChars)));
                    // The row field counts from 1 and matches the ID: with TopLeft and 5 rows, r =
                    // 0 stores 5 and r = 4 stores 1. Columns count from the left in either case.
                    if (!m_sFieldNameRowNum.empty())
                        buffer->setValue(target->findField(m_sFieldNameRowNum),
                                         host::com::Variant(topLeft ? rows - r : r + 1));
                    if (!m_sFieldNameColNum.empty())
                        buffer->setValue(target->findField(m_sFieldNameColNum),
                                         host::com::Variant(c + 1));
                    if (!m_sFieldNameScale.empty())
                        buffer->setValue(target->findField(m_sFieldNameScale),
                                         host::com::Variant(m_dMapScale));
                    cursor->insertFeature(buffer.get());
                }
                if (bar.Max() > bar.Value())
                    bar.SetValue(bar.Value() + cellStep);
                else
                    progress->lblInformation->setText(
                        QString::fromStdString("Warning: Val > Max (" + Number(bar.Max()) + ")"));
                // r and c are below rows and columns, whose product fits.
                if ((std::int64_t(r) * columns + c) % 20 == 0) {
                    // Runs at cells 0, 20, 40 and so on, counted across rows and including cells
                    // left out as empty. This is where a click on Cancel gets through, and where
                    // the inserts so far are written.
                    ui.processEvents();
                    cursor->flush();
                }
                progress->repaint();
                if (progress->Cancelled) {
                    // Cleared before asking, so that a user who chooses to continue is not asked
                    // again at the next cell.
                    progress->Cancelled = false;
                    auto answer = ui.message(std::string("Operation cancelled.") +
                                                 "  Save the edits made thus far?" + CRLF + CRLF +
                                                 "(Click Cancel to continue processing)",
                                             "Generate Grids", host::ui::Buttons::YesNoCancel);
                    // Cancel means carry on: the current cell is already inserted and counted, so
                    // the loop goes straight to the next one.
                    if (answer == host::ui::Answer::Cancel)
                        continue;
                    frame->show(false);
                    // Yes keeps the cells made so far together with any deletion of old grids; No
                    // drops both.
                    bool save = answer == host::ui::Answer::Yes;
                    if (save)
                        cursor->flush();
                    edit->stopEditOperation();
                    // The flags are cleared one call at a time, so if a later call throws, the
                    // catch block does not stop the same operation twice.
                    startedOperation = false;
                    edit->stopEditing(save);
                    startedEditing = false;
                    ui.setScreenPointer(ScreenDefault);
                    need(doc->activeView().get())->refresh();
                    return;
                }
            }
        }
        step = 19;
        // Writes the cells inserted since the last flush in the loop, before the operation is
        // closed and saved.
        cursor->flush();
        cursor = nullptr;
        frame->show(false);
        edit->stopEditOperation();
        startedOperation = false;
        edit->stopEditing(true);
        startedEditing = false;
        ui.setScreenPointer(ScreenDefault);
        need(doc->activeView().get())->refresh();
    } catch (...) {
        // The description is taken before the clean-up, whose own failures are swallowed, so the
        // box names the error that ended the run.
        std::string description = CurrentErrorDescription();
        try {
            if (frame)
                frame->show(false);
            ui.setScreenPointer(ScreenDefault);
            // The session is stopped only if this run started it and it is still open; stopping
            // without saving drops the partial grid.
            if (edit && startedEditing && edit->isBeingEdited()) {
                if (startedOperation)
                    edit->stopEditOperation();
                edit->stopEditing(false);
            }
        } catch (...) {
        }
        g_bErrorFormatted = false;
        // A nested failure carries its own step behind this one: 13 here points to counting the
        // cells, 18 to the insert loop.
        ui.message("GenerateGrids - " + std::to_string(step) + " - " + description);
    }
}

} // namespace kolt
