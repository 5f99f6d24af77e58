// clsCreateStripMap: the strip map generator's settings object and its run, which cuts the
// route into turned page-sized polygons, walking it or following a station table. Public and
// creatable; reachable by member name through its dispatch table. The run's geometry (page
// rectangles and angles, the sideways offset, stations, one page of the walk) and the
// temporary graphics are procedures of their own in kolt::strip.
#pragma once

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/generators/strip/_clsCreateStripMap.h"
#include "host/com/ComObject.h"
#include "host/com/ComPtr.h"
#include "host/com/DispatchTable.h"
#include "host/framework/FormFrame.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"

struct IHostApplication;
struct IHostDocument;

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kolt::strip {

// The run's own value of π, which the stored page angles depend on.
constexpr double kPi = 3.14159265358979;

// Degrees clockwise from east, 0 to below 360, of a line angle in radians (counter-clockwise).
double PageAngle(double radians);

// The page name: the series name, a blank and the number padded with "0" to four digits.
std::string StripPageName(const std::string& seriesName, std::int32_t number);

// A new empty measure-aware polyline; failures go up through the call-stack report.
host::ComPtr<IHostPolyline> createPolylineM();

// A rectangle of `height` centred on the chord from start to end, as long as the chord;
// the ring runs C1, C2, C3, C4, C1 (clockwise for a chord towards the east).
void CreateAngledGridPolygon(const host::ComPtr<IHostPoint>& start,
                             const host::ComPtr<IHostPoint>& end, double height,
                             host::ComPtr<IHostPolygon>& polygon, double& angle);

// The stationing page: the chord from `from` to `to` stretched or shrunk symmetrically to
// `width` (in whole map units) and shifted sideways towards the route's larger bulge. Equal
// points move `to` 10 map units east after a warning box.
void CreateAngledGridPolygon2(const host::ComPtr<IHostPolyline>& route,
                              const host::ComPtr<IHostPoint>& from,
                              const host::ComPtr<IHostPoint>& to, double height, double width,
                              host::ComPtr<IHostPolygon>& polygon, double& angle);

// The route's farthest reach left of the chord less its farthest reach right, over the
// vertices whose measures lie strictly between the chord's end measures.
double GetHorizontalOffset(const host::ComPtr<IHostPolyline>& route,
                           const host::ComPtr<IHostLine>& chord);

// The measure of the route vertex nearest p (the earlier of equal ones; vertex 0 when none
// lies within 9,999,999 map units). A failure shows its box and gives 0.
double GetClosestPointStation(const host::ComPtr<IHostPoint>& p,
                              const host::ComPtr<IHostGeometry>& route);

// The point of the route at a station: a vertex within 1e-6 of it, else interpolated between
// the vertices with the nearest measures below and above; clamped to the measures' range.
// A failure shows its box and gives null.
host::ComPtr<IHostPoint> GetPointAlongPolyline(const host::ComPtr<IHostPolyline>& route,
                                               double station);

// True when the route between the two points stays inside the page while the route as a
// whole crosses its outline. A failure shows its box and gives false.
bool SegmentFitsInsideGrid(const host::ComPtr<IHostPolyline>& route,
                           const host::ComPtr<IHostPolygon>& polygon,
                           const host::ComPtr<IHostPoint>& from,
                           const host::ComPtr<IHostPoint>& to);

// The position of the curve point nearest p, in percent of the curve's length.
double ReturnPercentageAlong(const host::ComPtr<IHostCurve>& curve,
                             const host::ComPtr<IHostPoint>& p);

// Where the tangent at the curve's end, 1.1 page widths long, leaves the circle.
host::ComPtr<IHostPoint> ExtendLineToCircle(const host::ComPtr<IHostCurve>& curve,
                                            const host::ComPtr<IHostPolygon>& circle,
                                            double pageWidth);

// The stations where the route enters and leaves the page, smaller first, when it crosses
// the rectangle's outline once or twice; otherwise those of the vertices nearest the page's
// start and end points.
std::pair<double, double> PageStations(const host::ComPtr<IHostPolygon>& rectangle,
                                       const host::ComPtr<IHostPolyline>& route,
                                       const host::ComPtr<IHostPoint>& start,
                                       const host::ComPtr<IHostPoint>& end);

// One page of the walk along the route.
struct StripPage {
    host::ComPtr<IHostPolygon> rectangle;
    double angle = 0;
    double pct = 0;                // where the page ends, in percent of the route
    host::ComPtr<IHostPoint> next; // where the next page starts
};

// The page that starts at `start` after the previous page ended at `prev` percent (-1 before
// the first), `width` long along the route and `height` across it. Nothing when no page
// could be built: its box has been shown.
std::optional<StripPage> WalkPage(const host::ComPtr<IHostPolyline>& route,
                                  const host::ComPtr<IHostPoint>& start, double prev, double width,
                                  double height);

// The name of the temporary graphics that mark the route's ends.
inline const char* const kTemporaryGraphics = "DEMO_TEMPORARY";

// Temporary graphics in the focus map's graphics layer, named so they can be found again.
// Colour parts (0 to 255) are rounded half to even. The line is built on a measure-aware
// polyline for the generator's copy and on a plain one for the wizard's.
void Perm_DrawPoint(const host::ComPtr<IHostPoint>& point,
                    const host::ComPtr<IHostApplication>& app,
                    const std::string& name = kTemporaryGraphics, double red = 255,
                    double green = 0, double blue = 0, double size = 6);
void Perm_DrawLineFromPoints(const host::ComPtr<IHostPoint>& from,
                             const host::ComPtr<IHostPoint>& to,
                             const host::ComPtr<IHostApplication>& app,
                             const std::string& name = kTemporaryGraphics, double red = 0,
                             double green = 0, double blue = 255, double size = 1,
                             bool measureAware = true);
void Perm_DrawTextFromPoint(const host::ComPtr<IHostPoint>& point, const std::string& text,
                            const host::ComPtr<IHostApplication>& app,
                            const std::string& name = kTemporaryGraphics, double red = 50,
                            double green = 50, double blue = 50, double size = 10);
// Deletes every graphic of the focus map whose name starts with the prefix (case counts),
// batching the document's updates meanwhile; a failure shows its box.
void RemoveGraphicsByName(const host::ComPtr<IHostDocument>& doc,
                          const std::string& prefix = kTemporaryGraphics);

// The route from the polylines selected in the focus map, unioned and simplified, with its
// START and END marks drawn. Empty on success; otherwise the text to show the user.
std::string CreateStripMapPolyline(const host::ComPtr<IHostApplication>& app,
                                   host::ComPtr<IHostPolyline>& route);

} // namespace kolt::strip

namespace kolt {

class frmProgress;

constexpr CLSID CLSID_clsCreateStripMap = makeGuid("{1352F5B9-EBEE-4875-B601-321EE9A98CFE}");

class clsCreateStripMap final
    : public host::com::ComObject<
          FrontEndModule, host::com::DispatchImpl<clsCreateStripMap, _clsCreateStripMap, true>> {
public:
    static const host::com::DispatchTable<clsCreateStripMap>& dispatchTable();
    clsCreateStripMap();
    ~clsCreateStripMap() override;

    // _clsCreateStripMap
    HRESULT putref_DestinationFeatureLayer(IFeatureLayer* layer) override;
    HRESULT get_DestinationFeatureLayer(IFeatureLayer** result) override;
    HRESULT putref_StripMapRoute(IHostPolyline* route) override;
    HRESULT get_StripMapRoute(IHostPolyline** result) override;
    HRESULT put_FrameWidthInPageUnits(double value) override;
    HRESULT get_FrameWidthInPageUnits(double* result) override;
    HRESULT put_FrameHeightInPageUnits(double value) override;
    HRESULT get_FrameHeightInPageUnits(double* result) override;
    HRESULT put_MapScale(double value) override;
    HRESULT get_MapScale(double* result) override;
    HRESULT put_StripMapName(BSTR value) override;
    HRESULT get_StripMapName(BSTR* result) override;
    HRESULT put_FieldNameStripMapName(BSTR value) override;
    HRESULT get_FieldNameStripMapName(BSTR* result) override;
    HRESULT put_FieldNameNumberInSeries(BSTR value) override;
    HRESULT get_FieldNameNumberInSeries(BSTR* result) override;
    HRESULT put_FieldNameMapAngle(BSTR value) override;
    HRESULT get_FieldNameMapAngle(BSTR* result) override;
    HRESULT put_FieldNameScale(BSTR value) override;
    HRESULT get_FieldNameScale(BSTR* result) override;
    HRESULT put_RemoveCurrentGrids(VARIANT_BOOL value) override;
    HRESULT get_RemoveCurrentGrids(VARIANT_BOOL* result) override;
    HRESULT put_FlipPolyline(VARIANT_BOOL value) override;
    HRESULT get_FlipPolyline(VARIANT_BOOL* result) override;
    HRESULT RunStandardGUI(IHostApplication* pApp) override;
    HRESULT GenerateStripMap(IHostApplication* Application) override;
    HRESULT Perm_DrawPoint(IHostPoint* pPoint, IHostApplication* Application, VARIANT* sElementName,
                           VARIANT* dRed, VARIANT* dGreen, VARIANT* dBlue, VARIANT* dSize) override;
    HRESULT Perm_DrawLineFromPoints(IHostPoint* pFromPoint, IHostPoint* pToPoint,
                                    IHostApplication* Application, VARIANT* sElementName,
                                    VARIANT* dRed, VARIANT* dGreen, VARIANT* dBlue,
                                    VARIANT* dSize) override;
    HRESULT Perm_DrawTextFromPoint(IHostPoint* pPoint, BSTR sText, IHostApplication* Application,
                                   VARIANT* sElementName, VARIANT* dRed, VARIANT* dGreen,
                                   VARIANT* dBlue, VARIANT* dSize) override;
    HRESULT RemoveGraphicsByName(IHostDocument* pKvDoc, VARIANT* sPrefix) override;
    HRESULT put_LoadStationsFromTable(VARIANT_BOOL value) override;
    HRESULT get_LoadStationsFromTable(VARIANT_BOOL* result) override;
    HRESULT put_StationValuesTable(BSTR value) override;
    HRESULT get_StationValuesTable(BSTR* result) override;
    HRESULT put_StationValuesFROMColumn(BSTR value) override;
    HRESULT get_StationValuesFROMColumn(BSTR* result) override;
    HRESULT put_StationValuesTOColumn(BSTR value) override;
    HRESULT get_StationValuesTOColumn(BSTR* result) override;
    HRESULT GetHorizontalOffset(IHostPolyline* pPolyline, IHostLine* pStraightLineSegment,
                                VARIANT* result) override;

    // The procedures of a run, reading this object's settings (public for the tests).
    double CalculatePageToMapRatio(const host::ComPtr<IHostApplication>& app) const;
    // The ground size of one page, set by each run before it cuts pages.
    double FrameWidthInMapUnits() const { return m_dFrameWidthInMapUnits; }
    double FrameHeightInMapUnits() const { return m_dFrameHeightInMapUnits; }
    void SetFrameSizeInMapUnits(double width, double height) {
        m_dFrameWidthInMapUnits = width;
        m_dFrameHeightInMapUnits = height;
    }
    // The walk along the route; ends the run's editing itself.
    void GenerateStripMapHelper(IHostFeatureClass* featureClass, frmProgress& progress,
                                IHostWorkspaceEdit* edit);
    // One page per row of the station table; ends the run's editing itself.
    void GenerateStripMapHelper2_GenerateFromStationing(IHostFeatureClass* featureClass,
                                                        frmProgress& progress,
                                                        IHostWorkspaceEdit* edit,
                                                        const host::ComPtr<IHostApplication>& app);
    // Fills the buffer for the page between two stations; reports its own failure. False
    // when the page's shape and named fields were not all set, so the buffer is no page.
    bool GenerateIndexPolygonFeature2_GenerateFromStationing(IHostFeatureClass* featureClass,
                                                             double fromStation, double toStation,
                                                             IHostFeatureBuffer* buffer,
                                                             std::int32_t number);
    // "FROM_STAT" and "TO_STAT" of a page of the walk; reports its own failure.
    void GetStationEndPosints(IHostFeatureBuffer* buffer,
                              const host::ComPtr<IHostPolygon>& rectangle,
                              const host::ComPtr<IHostPoint>& start,
                              const host::ComPtr<IHostPoint>& end);
    // The frame the progress window is shown in (made with the object).
    host::ComPtr<IHostFormFrame> ProgressFrame();

private:
    void Generate(const host::ComPtr<IHostApplication>& app);
    // Shape, name, number, angle and scale of one page into the buffer.
    void WritePage(IHostFeatureClass* featureClass, IHostFeatureBuffer* buffer,
                   const host::ComPtr<IHostPolygon>& rectangle, double angle, std::int32_t number);

    host::ComPtr<IFeatureLayer> m_pDestinationFeatureLayer;
    host::ComPtr<IHostPolyline> m_pStripMapRoute;
    double m_dFrameWidthInPageUnits = 0;
    double m_dFrameHeightInPageUnits = 0;
    double m_dMapScale = 0;
    std::string m_sStripMapName;
    std::string m_sFieldNameStripMapName;
    std::string m_sFieldNameNumberInSeries;
    std::string m_sFieldNameMapAngle;
    std::string m_sFieldNameScale;
    bool m_bRemoveCurrentGrids = false;
    bool m_bFlipPolyline = false;
    bool m_bLoadStationsFromTable = false;
    std::string m_sStationValuesTable;
    std::string m_sStationValuesFROMColumn;
    std::string m_sStationValuesTOColumn;
    double m_dFrameWidthInMapUnits = 0;
    double m_dFrameHeightInMapUnits = 0;
    host::ComPtr<IHostFormFrame> m_pProgressFrame;
    // The form the last run put into the frame (a run holds its own while it goes).
    std::shared_ptr<frmProgress> m_pProgress;
};

} // namespace kolt
