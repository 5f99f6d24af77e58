/*
 * Lays map pages along a route and stores them as polygon features with a name, a number, an
 * angle, an optional scale and stations. Generate checks the destination layer, opens an edit,
 * works out the page size in map units and hands over to one of two modes. GenerateStripMapHelper
 * walks the route with WalkPage, the end of one page being the start of the next; the other mode
 * builds a page per row of a table of from and to measures. The strip functions take their
 * geometry as arguments, while the settings object holds the names and sizes the modes read.
 * Whichever mode runs must end the edit that Generate began, on success, cancel and failure alike.
 */
#include "Kolt_Front_End/generators/strip/clsCreateStripMap.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/frmProgress.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/generators/modGenerators.h"
#include "Kolt_Front_End/generators/strip/frmSMapSettings.h"
#include "host/carto/ActiveView.h"
#include "host/carto/Document.h"
#include "host/carto/Elements.h"
#include "host/carto/Graphics.h"
#include "host/carto/Layers.h"
#include "host/carto/Map.h"
#include "host/carto/Symbols.h"
#include "host/carto/codes.h"
#include "host/com/Bstr.h"
#include "host/com/Error.h"
#include "host/com/Variant.h"
#include "host/framework/Application.h"
#include "host/framework/Extension.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <cmath>
#include <memory>

namespace kolt::strip {

using host::ComPtr;
namespace hg = host::geometry;

namespace {

const char* const CRLF = "\r\n";

// Inside a catch block: the failure raised again with its number and source, described as
// "<what>" followed by "Err <number>: <step> - <description>" (a line break between the two
// where asked).
[[noreturn]] void Reraise(const std::string& what, int step, bool lineBreak,
                          const std::string& source = {}) {
    // Works on the exception now being handled, so it may be called only inside a catch block: the
    // bare throw below ends the program when no exception is active.
    HRESULT number = CurrentErrorNumber();
    std::string from = source;
    if (from.empty()) {
        try {
            throw;
        } catch (const host::Error& e) {
            // An exception of another kind carries no source, so the text stays empty for it.
            from = e.source();
        } catch (...) {
        }
    }
    // The old description goes in at the end, so each level that raises again wraps the one below.
    // E_FAIL at step 3 of GetHorizontalOffset reads "Error in GetHorizontalOffset.Err -2147467259:
    // 3 - " and then the original text; the number is printed as a signed decimal.
    throw host::Error(number, from,
                      what + (lineBreak ? CRLF : "") + "Err " + std::to_string(number) + ": " +
                          std::to_string(step) + " - " + CurrentErrorDescription());
}

// Turns an intersection result into a list of points, raising E_FAIL where the geometry offers no
// such list, so callers can count points without a null check. An empty list is not a failure.
ComPtr<IHostPointCollection> PointsOf(const ComPtr<IHostGeometry>& g) {
    auto pc = g.as<IHostPointCollection>();
    if (!pc)
        throw host::Error(E_FAIL, "clsCreateStripMap", "The result holds no points");
    return pc;
}

// Asks for the intersection in points, the places where a line and an outline meet. WalkPage,
// PageStations and SegmentFitsInsideGrid all decide by the number and position of these points.
ComPtr<IHostPointCollection> Crossings(const ComPtr<IHostGeometry>& a,
                                       const ComPtr<IHostGeometry>& b) {
    return PointsOf(
        host::com::need(a.as<IHostGeometryOps>().get())->intersect(b, hg::intersectPoints));
}

// The outline is one true arc and not a string of short chords, so a point where the route meets
// it lies a full radius from the centre.
ComPtr<IHostPolygon> CirclePolygon(const ComPtr<IHostPoint>& centre, double radius) {
    auto arc = hg::newCircularArc();
    arc->constructCircle(centre, radius, false);
    auto circle = hg::newPolygon();
    circle.as<IHostSegmentCollection>()->addSegment(arc.as<IHostSegment>());
    return circle;
}

ComPtr<IHostPoint> Corner(double x, double y) {
    auto p = hg::newPoint();
    p->putCoords(x, y);
    return p;
}

// Adds the four corners and the first again, as the page ring is stored.
ComPtr<IHostPolygon> Ring(const ComPtr<IHostPoint>& c1, const ComPtr<IHostPoint>& c2,
                          const ComPtr<IHostPoint>& c3, const ComPtr<IHostPoint>& c4) {
    // The corners must come in order round the page, as the points are joined in the order given;
    // swapping two neighbours would make the outline cross itself.
    auto polygon = hg::newPolygon();
    auto pc = polygon.as<IHostPointCollection>();
    for (const auto& c : {c1, c2, c3, c4, c1})
        pc->addPoint(c);
    return polygon;
}

} // namespace

// Turns a line's angle in radians, counted anticlockwise from the x axis, into degrees counted the
// other way. For angles between -pi and pi the result lies between 0 and 360: pi/2 gives 360 - 90
// = 270, -pi/2 gives 90, and 0 is kept apart so that it gives 0 and not 360.
double PageAngle(double a) {
    if (a == 0)
        return 0;
    if (a > 0)
        return 360 - (a / kPi * 180);
    return std::fabs(a / kPi * 180);
}

// Pads the number to four digits so that names sort in page order as text: series "Route" and
// number 7 give "Route 0007". From 10000 on the number is written as it is, and the names no
// longer line up. An empty series name leaves the leading blank.
std::string StripPageName(const std::string& seriesName, std::int32_t number) {
    std::string digits = std::to_string(number);
    while (digits.size() < 4)
        digits = "0" + digits;
    return seriesName + " " + digits;
}

// Makes an empty polyline that keeps measures on its points. WalkPage and ExtendLineToCircle build
// their helper lines with it.
ComPtr<IHostPolyline> createPolylineM() {
    // Here and in the functions below, step holds the last stage begun, and the catch block puts
    // it into the message to show where the failure arose. Keep it in step with the code when
    // stages are added or moved.
    int step = 0;
    try {
        step = 1;
        auto line = hg::newPolyline();
        step = 2;
        line.as<IHostMeasureAware>()->setMeasureAware(true);
        return line;
    } catch (...) {
        HandleError(false, "createPolylineM clsCreateStripMap " + ErrorLineText(step),
                    CurrentErrorNumber(), "clsCreateStripMap", CurrentErrorDescription());
        throw; // not reached: an inner level always raises
    }
}

// Builds the page whose two short sides have start and end as their middle points, so the page is
// as long as the distance between them and height across. Both results come back through the last
// two arguments; the angle is set before the corners, so a failure in between leaves it changed.
void CreateAngledGridPolygon(const ComPtr<IHostPoint>& start, const ComPtr<IHostPoint>& end,
                             double height, ComPtr<IHostPolygon>& polygon, double& angle) {
    int step = 0;
    try {
        step = 1;
        auto line = hg::newLine();
        line->setFromPoint(start);
        line->setToPoint(end);
        step = 2;
        double a = line->angle();
        angle = PageAngle(a);
        step = 3;
        double h = height / 2;
        // The corners run right of start, left of start, left of end, right of end, seen in the
        // direction of travel. Start (0,0), end (10,0) and height 4 give the angle 0 and the
        // corners (0,-2), (0,2), (10,2), (10,-2).
        double xs = start->x(), ys = start->y(), xe = end->x(), ye = end->y();
        polygon = Ring(Corner(xs + h * std::sin(a), ys - h * std::cos(a)),
                       Corner(xs - h * std::sin(a), ys + h * std::cos(a)),
                       Corner(xe - std::sin(a) * height / 2, ye + std::cos(a) * height / 2),
                       Corner(xe + std::sin(a) * height / 2, ye - std::cos(a) * height / 2));
    } catch (...) {
        Reraise("Error in CreateAngledGridPolygon.", step, false);
    }
}

// The page for a pair of stations. Unlike CreateAngledGridPolygon it does not take its length from
// the two points: the chord between them is lengthened or shortened at both ends towards the given
// width, and the page is then moved sideways to the side on which the route bulges more.
void CreateAngledGridPolygon2(const ComPtr<IHostPolyline>& route, const ComPtr<IHostPoint>& p1,
                              const ComPtr<IHostPoint>& p2, double height, double width,
                              ComPtr<IHostPolygon>& polygon, double& angle) {
    int step = 0;
    try {
        step = 1;
        // Two equal points give a chord without direction or length, so the second is moved 10 map
        // units along x to get one. The point object itself is changed, and the caller goes on
        // with the moved point.
        if (p1->x() == p2->x() && p1->y() == p2->y()) {
            p2->setX(p2->x() + 10);
            using host::com::formatNumber;
            host::ui::messageBox(
                std::string("Warning, the From Point and To Point are the same:") + CRLF +
                "P1(x,y): " + formatNumber(p1->x()) + ", " + formatNumber(p1->y()) + CRLF +
                "P2(x,y): " + formatNumber(p2->x()) + ", " + formatNumber(p2->y()));
        }
        step = 2;
        auto line = hg::newLine(p1, p2);
        double a = line->angle();
        angle = PageAngle(a);
        step = 3;
        double length = line->length();
        // Whole map units: the difference rounded half to even, then halved towards zero.
        double e = std::trunc(std::nearbyint(width - length) / 2);
        step = 4;
        // Width 1000 and length 900 give e = 50: the page begins 50 before the first point and
        // ends 50 after the second. A length of 901 gives 49.5, cut to 49, and a page of 999. If
        // the chord is longer than the width, e is negative and both ends move inwards. Extension
        // on both sides is needed because these distances may lie off the chord.
        auto pa = line->queryPoint(hg::extensionBoth, -e, false);
        auto pb = line->queryPoint(hg::extensionBoth, line->length() + e, false);
        step = 5;
        // Positive when the route strays further to the left of the chord than to the right,
        // negative the other way round.
        double offset = GetHorizontalOffset(route, line);
        step = 6;
        // The shift stops at 95 percent of half the height, so the chord stays inside the page
        // with a twentieth of the half height to spare.
        double m = height / 2 * 0.95;
        if (offset > m)
            offset = m;
        if (-m > offset)
            offset = -m;
        step = 7;
        // The two parts add up to the height whatever the offset is. Height 200 allows at most 95:
        // an offset of 120 is cut to 95, which leaves 195 to the left of the chord and 5 to the
        // right.
        double l = height / 2 + offset, r = height / 2 - offset;
        step = 8;
        // The right-hand corners use r and the left-hand ones l, in the same order round the page
        // as in CreateAngledGridPolygon. Exchanging l and r would shift the page away from the
        // bulge.
        double s = std::sin(a), c = std::cos(a);
        polygon = Ring(
            Corner(pa->x() + s * r, pa->y() - c * r), Corner(pa->x() - s * l, pa->y() + c * l),
            Corner(pb->x() - s * l, pb->y() + c * l), Corner(pb->x() + s * r, pb->y() - c * r));
    } catch (...) {
        Reraise("Error in CreateAngledGridPolygon.", step, false);
    }
}

// Finds how far the route's vertices stray from the chord on either side and returns the largest
// left distance minus the largest right one: 30 to the left and 10 to the right give 20. With no
// vertex between the chord's ends the result is 0, and the page stays centred on the chord.
double GetHorizontalOffset(const ComPtr<IHostPolyline>& route, const ComPtr<IHostLine>& chord) {
    int step = 0;
    try {
        step = 1;
        // The stretch of route to look at is picked by measure, so both ends of the chord need
        // their measures set.
        double mFrom = chord->fromPoint()->m(), mTo = chord->toPoint()->m();
        step = 2;
        double maxLeft = 0, maxRight = 0;
        step = 3;
        auto vertices = host::com::need(route.as<IHostPointCollection>().get())->vertices();
        vertices->reset();
        step = 4;
        while (auto v = vertices->next()) {
            double m = v->point->m();
            // Both bounds are strict, so the end points themselves are left out. The test is
            // written as a negation so that a vertex without a measure (not a number) is skipped
            // too; a chord that runs against rising measures lets no vertex through.
            if (!(mFrom < m && m < mTo))
                continue;
            // Without extension the distance is taken to the chord itself and not to the endless
            // line through it.
            auto r = chord->queryPointAndDistance(hg::extensionNone, v->point, true);
            if (r.rightSide) {
                if (r.from > maxRight)
                    maxRight = r.from;
            } else if (r.from > maxLeft) {
                maxLeft = r.from;
            }
        }
        step = 5;
        return maxLeft - maxRight;
    } catch (...) {
        Reraise("Error in GetHorizontalOffset.", step, false);
    }
}

// Gives the measure of the route vertex nearest to p; nothing is interpolated between vertices.
// With vertices measured 0, 100 and 200 on a straight line, a point at 140 gives 100, so the
// stations are as fine as the route's vertices. A failure is shown and gives 0.
double GetClosestPointStation(const ComPtr<IHostPoint>& p, const ComPtr<IHostGeometry>& route) {
    int step = 0;
    try {
        step = 1;
        // A vertex counts only if its squared distance is below this value, which is 9,999,999
        // squared. If none is that near, vertex 0 is taken.
        const double start = 99999980000001.0;
        auto points = host::com::need(route.as<IHostPointCollection>().get());
        step = 2;
        int best = 0;
        double d2 = start;
        // Geometries that offer a vertex search are asked directly; the others are scanned below.
        // An index below 0, or a distance that did not drop under the starting value, falls back
        // to vertex 0.
        if (auto search = route.as<IHostVertexSearch>()) {
            int i = search->nearestVertex(p->x(), p->y(), &d2);
            best = i >= 0 && d2 < start ? i : 0;
        } else {
            double x = p->x(), y = p->y(), bestD2 = start;
            for (int i = 0; i < points->pointCount(); ++i) {
                auto v = points->point(i);
                double d = (v->x() - x) * (v->x() - x) + (v->y() - y) * (v->y() - y);
                // The comparison is strict, so of two equally near vertices the earlier one wins.
                // Squared distances are enough for comparing and save the root.
                if (d < bestD2) {
                    bestD2 = d;
                    best = i;
                }
            }
        }
        step = 3;
        return points->point(best)->m();
    } catch (...) {
        ShowError("GetClosestPointStation - ", step);
        return 0;
    }
}

// Finds the point of the route at measure s. It looks through all vertices for the highest measure
// below s and the lowest above it, so it does not rely on the measures rising along the route. It
// returns null on a failure, which is shown, and also when no vertex has a usable measure.
ComPtr<IHostPoint> GetPointAlongPolyline(const ComPtr<IHostPolyline>& route, double s) {
    int step = 0;
    try {
        step = 1;
        auto vertices = host::com::need(route.as<IHostPointCollection>().get())->vertices();
        vertices->setAt(0, 0);
        step = 2;
        ComPtr<IHostPoint> lower, upper;
        while (auto v = vertices->next()) {
            double m = v->point->m();
            // A vertex that matches within a millionth is returned as it is, with its own measure,
            // and the search ends there.
            if (std::fabs(m - s) < 0.000001)
                return v->point;
            if (m < s && (!lower || m > lower->m()))
                lower = v->point;
            else if (m > s && (!upper || m < upper->m()))
                upper = v->point;
        }
        step = 3;
        // A station beyond the measured range gives the nearest measured vertex: with measures
        // from 0 to 1000, s = 1200 returns the vertex at 1000. Callers that need the true station
        // must read it from the point.
        if (!upper)
            return lower;
        if (!lower)
            return upper;
        // The measures lie strictly on either side of s, so the divisor cannot be 0. Lower 100 at
        // x = 0, upper 200 at x = 50 and s = 130 give r = 0.3 and x = 15.
        double r = (s - lower->m()) / (upper->m() - lower->m());
        auto p = hg::newPoint(lower->x() + r * (upper->x() - lower->x()),
                              lower->y() + r * (upper->y() - lower->y()), s);
        return p;
    } catch (...) {
        ShowError("Error in GetPointAlongPolyline - ", step);
        return nullptr;
    }
}

// Tells whether the route between the two points stays within the page, which ends up as Y or N in
// IN_GRID. Two things must hold: that stretch meets the page's outline nowhere, and the route as a
// whole meets it somewhere. A failure is shown and counts as not inside.
bool SegmentFitsInsideGrid(const ComPtr<IHostPolyline>& route, const ComPtr<IHostPolygon>& polygon,
                           const ComPtr<IHostPoint>& from, const ComPtr<IHostPoint>& to) {
    int step = 0;
    try {
        step = 1;
        // The positions are read as distances and not as shares of the length (the last argument
        // is false), and subcurve below is told the same. The flags have to be changed together.
        double d1 = route->queryPointAndDistance(hg::extensionNone, from, false).along;
        double d2 = route->queryPointAndDistance(hg::extensionNone, to, false).along;
        step = 2;
        auto stretch = route->subcurve(d1, d2, false);
        step = 3;
        if (Crossings(stretch.as<IHostGeometry>(), polygon.as<IHostGeometry>())->pointCount() > 0)
            return false;
        step = 4;
        return Crossings(route.as<IHostGeometry>(), polygon.as<IHostGeometry>())->pointCount() > 0;
    } catch (...) {
        ShowError("Error in SegmentFitsInsideGrid - ", step);
        return false;
    }
}

// Projects p onto the curve and gives its position as a share of the length, from 0 at the start
// to 100 at the end. WalkPage relies on this range: its values 101 and 102 lie above anything
// returned here.
double ReturnPercentageAlong(const ComPtr<IHostCurve>& curve, const ComPtr<IHostPoint>& p) {
    int step = 0;
    try {
        step = 1;
        auto r = host::com::need(curve.get())->queryPointAndDistance(hg::extensionNone, p, true);
        step = 2;
        return r.along * 100;
    } catch (...) {
        // The source is given explicitly here, so the original one is not looked up and does not
        // survive.
        Reraise("Error in ReturnPercentageAlong.", step, true, "ReturnPercentageAlong");
    }
}

// Carries the curve on in a straight line from its end, in the direction it has there, and returns
// where that line meets the circle. The line is 1.1 page widths long, enough to pass the edge of a
// circle one page width in radius when it runs outwards from the centre.
ComPtr<IHostPoint> ExtendLineToCircle(const ComPtr<IHostCurve>& curve,
                                      const ComPtr<IHostPolygon>& circle, double pageWidth) {
    auto tangent = curve->queryTangent(hg::extensionAtTo, 1.0, true, 1.1 * pageWidth);
    auto line = createPolylineM();
    line->setFromPoint(tangent->fromPoint());
    line->setToPoint(tangent->toPoint());
    auto hits = Crossings(line.as<IHostGeometry>(), circle.as<IHostGeometry>());
    // If the tangent falls short of the circle there is no end point for the page. The exception
    // reaches WalkPage, which shows it and returns no page.
    if (hits->pointCount() == 0)
        throw host::Error(E_FAIL, "ExtendLineToCircle",
                          "The tangent at the end of the line does not reach the circle");
    return hits->point(0);
}

// Finds the measures at which the route enters and leaves a page. How many times the route meets
// the outline decides which case applies; the values are vertex measures from
// GetClosestPointStation.
std::pair<double, double> PageStations(const ComPtr<IHostPolygon>& rectangle,
                                       const ComPtr<IHostPolyline>& route,
                                       const ComPtr<IHostPoint>& start,
                                       const ComPtr<IHostPoint>& end) {
    auto routeGeometry = route.as<IHostGeometry>();
    // A pair with a value that is not a number is merely swapped, so that value survives and is
    // later written as Null by Station.
    auto ordered = [](double a, double b) { return a < b ? std::pair{a, b} : std::pair{b, a}; };
    auto hits = Crossings(rectangle.as<IHostGeometry>(), routeGeometry);
    if (hits->pointCount() == 2)
        return ordered(GetClosestPointStation(hits->point(0), routeGeometry),
                       GetClosestPointStation(hits->point(1), routeGeometry));
    // One crossing means that an end of the route lies within the page. If the route's first point
    // is outside, the page holds the last stretch, from the crossing to the final vertex;
    // otherwise it holds the first one. This pair is not put in order and follows the route's own
    // direction.
    if (hits->pointCount() == 1) {
        double s = GetClosestPointStation(hits->point(0), routeGeometry);
        auto points = route.as<IHostPointCollection>();
        auto first = points->point(0);
        // An empty intersection of the page with the route's first point is the test for that
        // point lying outside.
        bool startsOutside = host::com::need(rectangle.as<IHostGeometryOps>().get())
                                 ->intersect(first.as<IHostGeometry>(), hg::intersectPoints)
                                 ->isEmpty();
        if (startsOutside)
            return {s, points->point(points->pointCount() - 1)->m()};
        return {first->m(), s};
    }
    // With no crossing, or more than two, the outline does not name one way in and one way out, so
    // the page's own start and end points are used.
    return ordered(GetClosestPointStation(start, routeGeometry),
                   GetClosestPointStation(end, routeGeometry));
}

// Builds the next page of the walk. A circle one page wide round start shows where the route gets
// a full page away; the page is laid from start to that crossing. If the route leaves the page and
// comes back on the way, the circle is made smaller and the page tried again in the new direction.
// prev is the position reached so far, in percent of the route. No value comes back when the
// circle meets nothing or something fails; both are shown.
std::optional<StripPage> WalkPage(const ComPtr<IHostPolyline>& route,
                                  const ComPtr<IHostPoint>& start, double prev, double width,
                                  double height) {
    auto routeCurve = route.as<IHostCurve>();
    auto routeGeometry = route.as<IHostGeometry>();
    int step = 0;
    try {
        step = 1;
        double radius = width;
        bool shrunk = false;
        bool done = false;
        // A crossing is ahead of the previous page's end, or before this page's end, by more
        // than a thousandth of a page: a margin in map units, so that it stays the same however
        // far the walk has come along the route.
        double length = host::com::need(routeCurve.get())->length();
        // With a width of 1000 and a route of 50000 the margin is 0.002 percent, which is 1 map
        // unit. It keeps the crossing at start, where the previous page ended, from being taken
        // for a new one through rounding.
        double margin = length > 0 ? 0.001 * width / length * 100 : 0;
        StripPage page;
        ComPtr<IHostPoint> end;
        while (!done) {
            step = 2;
            auto circle = CirclePolygon(start, radius);
            auto crossings = Crossings(routeGeometry, circle.as<IHostGeometry>());
            // A route that lies wholly within the circle meets it nowhere, and the walk gets no
            // page from here.
            if (crossings->pointCount() == 0) {
                host::ui::messageBox("error - no geoms intersected");
                return std::nullopt;
            }
            step = 3;
            // Starts above 100, so the first crossing ahead of prev is accepted and then gives way
            // to nearer ones. With prev at 20 and crossings at 12, 20 and 31, the first two are
            // passed over and 31 is taken.
            double best = 102;
            ComPtr<IHostPoint> candidate;
            for (int i = 0; i < crossings->pointCount(); ++i) {
                auto crossing = crossings->point(i);
                double p = ReturnPercentageAlong(routeCurve, crossing);
                if (p > prev + margin && p < best) {
                    page.pct = p;
                    best = p;
                    candidate = crossing;
                }
            }
            step = 4;
            if (candidate) {
                end = candidate;
            } else {
                // No crossing lies ahead, so the route ends within this circle. 101 marks the page
                // as the last one, and its far side is placed on the tangent beyond the route's
                // end so that it still has full width.
                page.pct = 101;
                end = ExtendLineToCircle(routeCurve, circle, width);
            }
            step = 5;
            if (!shrunk) {
                CreateAngledGridPolygon(start, end, height, page.rectangle, page.angle);
            } else {
                // After shrinking, the end found lies nearer than a page width. It sets the
                // direction only: the chord is carried on to the full circle, so the page keeps
                // its size.
                auto fullCircle = CirclePolygon(start, width);
                auto chord = createPolylineM();
                chord->setFromPoint(start);
                chord->setToPoint(end);
                auto far = ExtendLineToCircle(chord.as<IHostCurve>(), fullCircle, width);
                CreateAngledGridPolygon(start, far, height, page.rectangle, page.angle);
            }
            step = 6;
            done = true;
            // A route that runs straight through meets the outline twice, on entering and on
            // leaving. The positions are kept beside the points, index by index, as step 7 needs
            // them again.
            auto hits = Crossings(page.rectangle.as<IHostGeometry>(), routeGeometry);
            std::vector<double> along;
            for (int i = 0; i < hits->pointCount(); ++i)
                along.push_back(ReturnPercentageAlong(routeCurve, hits->point(i)));
            if (hits->pointCount() > 2) {
                for (double p : along) {
                    // More than two crossings matter only if one lies between the page's start and
                    // its end, as the route then leaves the page on the way. Crossings on
                    // stretches already covered, or further on, are let pass.
                    if (p > prev + margin && p < page.pct - margin) {
                        done = false;
                        page.pct = prev;
                        // Each further try takes a tenth of the width off: 1000, 900 and so on
                        // down to 100. After the try at 100 the radius is spent and the page just
                        // built is accepted, so the loop ends after ten tries at most.
                        radius -= width * 0.1;
                        shrunk = true;
                        // Ten tenths rarely sum to the width exactly: a crumb counts as spent.
                        if (radius < 1e-9 * width)
                            done = true;
                        break;
                    }
                }
            }
            step = 7;
            // The page was stretched beyond the crossing that gave its direction, so its real end
            // is the crossing of the outline that lies furthest along the route. Without a
            // crossing the position stays -1, which is not ahead of prev, and the caller ends its
            // walk.
            if (done && shrunk) {
                double last = -1.0;
                for (int i = 0; i < hits->pointCount(); ++i) {
                    if (along[size_t(i)] > last) {
                        last = along[size_t(i)];
                        end = hits->point(i);
                    }
                }
                page.pct = last;
            }
        }
        // This point becomes the centre of the next page's circle, so neighbouring pages join
        // without a gap.
        page.next = end;
        return page;
    } catch (...) {
        ShowError("Error in GenerateIndexPolygonFeature - ", step);
        return std::nullopt;
    }
}

namespace {

// Raises when the document, its focus map or the graphics layer is missing, so the drawing
// functions need no checks of their own.
ComPtr<IHostGraphicsContainer> FocusGraphics(const ComPtr<IHostDocument>& doc) {
    auto layer =
        host::com::need(host::com::need(doc.get())->focusMap().get())->defaultGraphicsLayer();
    return host::com::need(layer.as<IHostGraphicsContainer>().get());
}

ComPtr<IHostGraphicsContainer> FocusGraphics(const ComPtr<IHostApplication>& app) {
    return FocusGraphics(host::com::need(app.get())->document());
}

// The parts are rounded half to even (126.5 gives 126, 127.5 gives 128). The range is not checked
// here.
ComPtr<IHostRgbColor> Colour(double red, double green, double blue) {
    return host::carto::HostRgbColor::create(int(std::nearbyint(red)), int(std::nearbyint(green)),
                                             int(std::nearbyint(blue)));
}

// The name has to be set, as it is what RemoveGraphicsByName later finds the element by.
void AddNamed(const ComPtr<IHostGraphicsContainer>& graphics, const ComPtr<IHostElement>& element,
              const std::string& name) {
    element.as<IHostElementProperties>()->setName(name);
    graphics->addElement(element, 0);
}

} // namespace

// Adds a marker but does not repaint; the caller refreshes the view when its drawing is complete,
// as CreateStripMapPolyline does. Failures are passed on to the caller. The line and text
// functions below work the same way.
void Perm_DrawPoint(const ComPtr<IHostPoint>& point, const ComPtr<IHostApplication>& app,
                    const std::string& name, double red, double green, double blue, double size) {
    auto graphics = FocusGraphics(app);
    auto element = host::carto::HostMarkerElement::create();
    element->setGeometry(point.as<IHostGeometry>());
    auto symbol = host::carto::HostSimpleMarkerSymbol::create();
    symbol->setColor(Colour(red, green, blue));
    symbol->setSize(size);
    element.as<IHostMarkerElement>()->setSymbol(symbol.as<IHostMarkerSymbol>());
    AddNamed(graphics, element, name);
}

void Perm_DrawLineFromPoints(const ComPtr<IHostPoint>& from, const ComPtr<IHostPoint>& to,
                             const ComPtr<IHostApplication>& app, const std::string& name,
                             double red, double green, double blue, double size,
                             bool measureAware) {
    auto graphics = FocusGraphics(app);
    auto element = host::carto::HostLineElement::create();
    auto symbol = host::carto::HostSimpleLineSymbol::create();
    symbol->setColor(Colour(red, green, blue));
    symbol->setWidth(size);
    auto segment = hg::newLine();
    segment->putCoords(from, to);
    // A measure-aware line can carry measures on its points. The automation member asks for one;
    // other callers may choose a plain line.
    auto line = measureAware ? createPolylineM() : hg::newPolyline();
    line.as<IHostSegmentCollection>()->addSegment(segment.as<IHostSegment>());
    element->setGeometry(line.as<IHostGeometry>());
    element.as<IHostLineElement>()->setSymbol(symbol.as<IHostLineSymbol>());
    AddNamed(graphics, element, name);
}

void Perm_DrawTextFromPoint(const ComPtr<IHostPoint>& point, const std::string& text,
                            const ComPtr<IHostApplication>& app, const std::string& name,
                            double red, double green, double blue, double size) {
    auto graphics = FocusGraphics(app);
    auto element = host::carto::HostTextElement::create();
    element->setGeometry(point.as<IHostGeometry>());
    auto symbol = host::carto::HostTextSymbol::create();
    symbol->setColor(Colour(red, green, blue));
    symbol->setSize(size);
    // Centres the text on the point it is anchored to, so that it sits over a marker drawn at the
    // same place.
    symbol->setHorizontalAlignment(host::carto::alignCenter);
    auto textElement = element.as<IHostTextElement>();
    textElement->setSymbol(symbol);
    textElement->setText(text);
    AddNamed(graphics, element, name);
}

// Deletes the elements of the focus map's graphics layer whose names begin with the prefix. Case
// counts, and an empty prefix matches every element that has a name property. Failures are shown
// in a box and not raised.
void RemoveGraphicsByName(const ComPtr<IHostDocument>& doc, const std::string& prefix) {
    int step = 0;
    try {
        step = 1;
        host::com::need(doc.get())->setUpdateBatching(true);
        // Batching goes off on every way out, so the views repaint again after a failure.
        struct Unbatch {
            // A plain pointer is enough, as the caller's reference outlives this block. The
            // destructor swallows exceptions because one leaving it, perhaps while another is on
            // its way, would end the program.
            IHostDocument* doc;
            ~Unbatch() {
                try {
                    doc->setUpdateBatching(false);
                } catch (...) {
                }
            }
        } unbatch{doc.get()};
        step = 2;
        auto graphics = FocusGraphics(doc);
        graphics->reset();
        step = 3;
        while (auto element = graphics->next()) {
            auto properties = element.as<IHostElementProperties>();
            if (!properties)
                continue;
            std::string name = properties->name();
            if (name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
                graphics->deleteElement(element);
        }
        step = 4;
        // Switched off by hand before the refresh so that the views are free to repaint, and so
        // that a failure in it is reported. The destructor repeats the call.
        doc->setUpdateBatching(false);
        host::com::need(doc->activeView().get())->refresh();
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::service().message("Error in RemoveGraphicsByName: " + std::to_string(step) +
                                        " - " + CurrentErrorDescription(),
                                    "RemoveGraphicsByName");
    }
}

// Joins the selected polyline features into one route and marks its two ends on the map. An empty
// text means success; otherwise the text is the message for the user, and result is left as it
// was.
std::string CreateStripMapPolyline(const ComPtr<IHostApplication>& app,
                                   ComPtr<IHostPolyline>& result) {
    const char* const none = "Requires selected polyline features/s.";
    int step = 0;
    try {
        step = 1;
        auto doc = host::com::need(app.get())->document();
        auto features = host::com::need(doc->focusMap().get())->selectedFeatures();
        auto feature = features ? features->next() : nullptr;
        step = 2;
        if (!feature)
            return none;
        step = 3;
        auto route = hg::newPolyline();
        route.as<IHostMeasureAware>()->setMeasureAware(true);
        step = 4;
        for (; feature; feature = features->next()) {
            auto shape = feature->shape();
            // Other shapes in the selection are passed over without a message. If nothing is left,
            // the route has no parts, and the check after the loop returns the same text as for an
            // empty selection.
            if (!shape || shape->geometryType() != hg::geometryPolyline)
                continue;
            // Simplifying changes a geometry in place, so it is done on a copy and the feature's
            // own shape stays as it is.
            auto copy = feature->shapeCopy();
            copy.as<IHostGeometryOps>()->simplify();
            route = route.as<IHostGeometryOps>()->unionWith(copy).as<IHostPolyline>();
            route.as<IHostGeometryOps>()->simplify();
        }
        step = 5;
        if (route.as<IHostGeometryCollection>()->geometryCount() == 0)
            return none;
        step = 6;
        // Green marks the start and red the end, which shows the user the way the pages will run.
        // The elements carry the temporary name, so RemoveGraphicsByName can clear them together.
        auto from = route->fromPoint(), to = route->toPoint();
        Perm_DrawPoint(from, app, kTemporaryGraphics, 0, 255, 0, 20);
        Perm_DrawTextFromPoint(from, "START", app, kTemporaryGraphics, 50, 50, 50, 20);
        Perm_DrawPoint(to, app, kTemporaryGraphics, 255, 0, 0, 20);
        Perm_DrawTextFromPoint(to, "END", app, kTemporaryGraphics, 50, 50, 50, 20);
        host::com::need(doc->activeView().get())
            ->partialRefresh(host::carto::phaseGraphics, nullptr, nullptr);
        step = 7;
        // Handed over last, so a failure while drawing does not leave the caller with a route next
        // to an error text.
        result = route;
        return {};
    } catch (...) {
        g_bErrorFormatted = false;
        return "Error in CreateStripMapPolyline : " + std::to_string(step) + " - " +
               CurrentErrorDescription();
    }
}

} // namespace kolt::strip

// ---- the settings object ------------------------------------------------------------------

namespace kolt {

using host::ComPtr;
using host::com::need;
namespace hg = host::geometry;
namespace gdb = host::geodatabase;

namespace {

const char* const kCRLF = "\r\n";

// Gives the caller a reference of its own: the copy adds one and detach passes it on, so the
// member keeps its hold and the caller must release what it got. An object that is not set comes
// out as null with S_OK.
template <class T> HRESULT ObjectOut(const ComPtr<T>& object, T** out) {
    if (!out)
        return E_POINTER;
    *out = ComPtr<T>(object).detach();
    return S_OK;
}

// An optional argument: its value, or the default when it was left out.
host::com::Variant Optional(const VARIANT* v) {
    if (!v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND))
        return {};
    return host::com::Variant(*v);
}
// An argument passed as VT_EMPTY takes the fallback just as a missing one does; any other value is
// converted to text. OptionalNumber follows the same rule.
std::string OptionalText(const VARIANT* v, const std::string& fallback) {
    auto value = Optional(v);
    return value.vt() == VT_EMPTY ? fallback : value.toText();
}
double OptionalNumber(const VARIANT* v, double fallback) {
    auto value = Optional(v);
    return value.vt() == VT_EMPTY ? fallback : value.toDouble();
}

// One error number for the refusals a run raises itself; the description tells them apart.
host::Error RunError(const std::string& source, const std::string& description) {
    return host::Error(PV_E_SYSTEM, source, description);
}

// After a run's failure: the editing it started goes without its pages, nothing else is
// touched, and a failure on the way is not reported over the one that ended the run.
void DiscardEditing(IHostWorkspaceEdit* edit) {
    try {
        // Asks first whether an edit is open, so that nothing is stopped when there is none. The
        // operation is closed before the session, and false drops the changes.
        if (edit && edit->isBeingEdited()) {
            edit->stopEditOperation();
            edit->stopEditing(false);
        }
    } catch (...) {
    }
}

// A station that is not a number (a route without measures has none) is written as Null, which
// every store keeps as no value; a dBASE file would hold the text "nan".
host::com::Variant Station(double measure) {
    return std::isnan(measure) ? host::com::Variant::null() : host::com::Variant(measure);
}

} // namespace

// Maps the automation names to the interface methods for callers that bind at run time. In a row
// come the name, its id, the getter or the method, the value setter, the object setter and the
// interface. Callers may store the ids, so a new member needs a new number and the existing ones
// must stay.
const host::com::DispatchTable<clsCreateStripMap>& clsCreateStripMap::dispatchTable() {
    using D = host::com::Dispatch<clsCreateStripMap>;
    using I = _clsCreateStripMap;
    static const host::com::DispatchMember<clsCreateStripMap> rows[] = {
        {"DestinationFeatureLayer", 1, D::get<&I::get_DestinationFeatureLayer, VT_UNKNOWN>, nullptr,
         D::putRef<&I::putref_DestinationFeatureLayer>, &I::iid},
        {"StripMapRoute", 2, D::get<&I::get_StripMapRoute, VT_UNKNOWN>, nullptr,
         D::putRef<&I::putref_StripMapRoute>, &I::iid},
        {"FrameWidthInPageUnits", 3, D::get<&I::get_FrameWidthInPageUnits, VT_R8>,
         D::put<&I::put_FrameWidthInPageUnits, VT_R8>, nullptr, &I::iid},
        {"FrameHeightInPageUnits", 4, D::get<&I::get_FrameHeightInPageUnits, VT_R8>,
         D::put<&I::put_FrameHeightInPageUnits, VT_R8>, nullptr, &I::iid},
        {"MapScale", 5, D::get<&I::get_MapScale, VT_R8>, D::put<&I::put_MapScale, VT_R8>, nullptr,
         &I::iid},
        {"StripMapName", 6, D::get<&I::get_StripMapName, VT_BSTR>,
         D::put<&I::put_StripMapName, VT_BSTR>, nullptr, &I::iid},
        {"FieldNameStripMapName", 7, D::get<&I::get_FieldNameStripMapName, VT_BSTR>,
         D::put<&I::put_FieldNameStripMapName, VT_BSTR>, nullptr, &I::iid},
        {"FieldNameNumberInSeries", 8, D::get<&I::get_FieldNameNumberInSeries, VT_BSTR>,
         D::put<&I::put_FieldNameNumberInSeries, VT_BSTR>, nullptr, &I::iid},
        {"FieldNameMapAngle", 9, D::get<&I::get_FieldNameMapAngle, VT_BSTR>,
         D::put<&I::put_FieldNameMapAngle, VT_BSTR>, nullptr, &I::iid},
        {"FieldNameScale", 10, D::get<&I::get_FieldNameScale, VT_BSTR>,
         D::put<&I::put_FieldNameScale, VT_BSTR>, nullptr, &I::iid},
        {"RemoveCurrentGrids", 11, D::get<&I::get_RemoveCurrentGrids, VT_BOOL>,
         D::put<&I::put_RemoveCurrentGrids, VT_BOOL>, nullptr, &I::iid},
        {"FlipPolyline", 12, D::get<&I::get_FlipPolyline, VT_BOOL>,
         D::put<&I::put_FlipPolyline, VT_BOOL>, nullptr, &I::iid},
        {"RunStandardGUI", 13, D::call<&I::RunStandardGUI, VT_EMPTY, VT_UNKNOWN>, nullptr, nullptr,
         &I::iid},
        {"GenerateStripMap", 14, D::call<&I::GenerateStripMap, VT_EMPTY, VT_UNKNOWN>, nullptr,
         nullptr, &I::iid},
        {"Perm_DrawPoint", 15,
         D::call<&I::Perm_DrawPoint, VT_EMPTY, VT_UNKNOWN, VT_UNKNOWN, VT_VARIANT, VT_VARIANT,
                 VT_VARIANT, VT_VARIANT, VT_VARIANT>,
         nullptr, nullptr, &I::iid},
        {"Perm_DrawLineFromPoints", 16,
         D::call<&I::Perm_DrawLineFromPoints, VT_EMPTY, VT_UNKNOWN, VT_UNKNOWN, VT_UNKNOWN,
                 VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT>,
         nullptr, nullptr, &I::iid},
        {"Perm_DrawTextFromPoint", 17,
         D::call<&I::Perm_DrawTextFromPoint, VT_EMPTY, VT_UNKNOWN, VT_BSTR, VT_UNKNOWN, VT_VARIANT,
                 VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT>,
         nullptr, nullptr, &I::iid},
        {"RemoveGraphicsByName", 18,
         D::call<&I::RemoveGraphicsByName, VT_EMPTY, VT_UNKNOWN, VT_VARIANT>, nullptr, nullptr,
         &I::iid},
        {"LoadStationsFromTable", 19, D::get<&I::get_LoadStationsFromTable, VT_BOOL>,
         D::put<&I::put_LoadStationsFromTable, VT_BOOL>, nullptr, &I::iid},
        {"StationValuesTable", 20, D::get<&I::get_StationValuesTable, VT_BSTR>,
         D::put<&I::put_StationValuesTable, VT_BSTR>, nullptr, &I::iid},
        {"StationValuesFROMColumn", 21, D::get<&I::get_StationValuesFROMColumn, VT_BSTR>,
         D::put<&I::put_StationValuesFROMColumn, VT_BSTR>, nullptr, &I::iid},
        {"StationValuesTOColumn", 22, D::get<&I::get_StationValuesTOColumn, VT_BSTR>,
         D::put<&I::put_StationValuesTOColumn, VT_BSTR>, nullptr, &I::iid},
        {"GetHorizontalOffset", 23,
         D::call<&I::GetHorizontalOffset, VT_VARIANT, VT_UNKNOWN, VT_UNKNOWN>, nullptr, nullptr,
         &I::iid},
    };
    // Both statics are set up once, at the first call. The rows are static as well, so they last
    // as long as the table built over them.
    static const host::com::DispatchTable<clsCreateStripMap> table{rows};
    return table;
}

clsCreateStripMap::clsCreateStripMap()
    : m_pProgressFrame(host::framework::HostFormFrame::create()) {}

clsCreateStripMap::~clsCreateStripMap() = default;

// The member is assigned only after the check has returned, so a refused layer leaves the earlier
// one in place.
HRESULT clsCreateStripMap::putref_DestinationFeatureLayer(IFeatureLayer* layer) {
    return host::com::guard("DestinationFeatureLayer", [&] {
        m_pDestinationFeatureLayer = CheckDestinationFeatureLayer(layer);
    });
}
HRESULT clsCreateStripMap::get_DestinationFeatureLayer(IFeatureLayer** r) {
    return ObjectOut(m_pDestinationFeatureLayer, r);
}
// Null is accepted here; it is Generate that insists on a route.
HRESULT clsCreateStripMap::putref_StripMapRoute(IHostPolyline* route) {
    m_pStripMapRoute = ComPtr<IHostPolyline>(route);
    return S_OK;
}
HRESULT clsCreateStripMap::get_StripMapRoute(IHostPolyline** r) {
    return ObjectOut(m_pStripMapRoute, r);
}

// Each plain property's let and get, over the member that holds it: a number, a text or a
// flag.
#define STRIP_NUMBER_PROPERTY(Name, member)                                                        \
    HRESULT clsCreateStripMap::put_##Name(double v) {                                              \
        return member = v, S_OK;                                                                   \
    }                                                                                              \
    HRESULT clsCreateStripMap::get_##Name(double* r) {                                             \
        return ValueOut(member, r);                                                                \
    }
// The text is kept as UTF-8, and the getter allocates a new BSTR, which the caller has to free.
#define STRIP_TEXT_PROPERTY(Name, member)                                                          \
    HRESULT clsCreateStripMap::put_##Name(BSTR v) {                                                \
        return member = Text(v), S_OK;                                                             \
    }                                                                                              \
    HRESULT clsCreateStripMap::get_##Name(BSTR* r) {                                               \
        return TextOut(member, r);                                                                 \
    }
// Any value other than 0 counts as true and is read back as VARIANT_TRUE: 1 goes in and -1 comes
// out.
#define STRIP_FLAG_PROPERTY(Name, member)                                                          \
    HRESULT clsCreateStripMap::put_##Name(VARIANT_BOOL v) {                                        \
        return member = v != VARIANT_FALSE, S_OK;                                                  \
    }                                                                                              \
    HRESULT clsCreateStripMap::get_##Name(VARIANT_BOOL* r) {                                       \
        return ValueOut(Bool(member), r);                                                          \
    }

// Each line makes a pair of methods, such as put_MapScale and get_MapScale over m_dMapScale. The
// setters take values unchecked; Generate looks at field names, field types and the page size when
// a run starts.
STRIP_NUMBER_PROPERTY(FrameWidthInPageUnits, m_dFrameWidthInPageUnits)
STRIP_NUMBER_PROPERTY(FrameHeightInPageUnits, m_dFrameHeightInPageUnits)
STRIP_NUMBER_PROPERTY(MapScale, m_dMapScale)
STRIP_TEXT_PROPERTY(StripMapName, m_sStripMapName)
STRIP_TEXT_PROPERTY(FieldNameStripMapName, m_sFieldNameStripMapName)
STRIP_TEXT_PROPERTY(FieldNameNumberInSeries, m_sFieldNameNumberInSeries)
STRIP_TEXT_PROPERTY(FieldNameMapAngle, m_sFieldNameMapAngle)
STRIP_TEXT_PROPERTY(FieldNameScale, m_sFieldNameScale)
STRIP_FLAG_PROPERTY(RemoveCurrentGrids, m_bRemoveCurrentGrids)
STRIP_FLAG_PROPERTY(FlipPolyline, m_bFlipPolyline)
STRIP_FLAG_PROPERTY(LoadStationsFromTable, m_bLoadStationsFromTable)
STRIP_TEXT_PROPERTY(StationValuesTable, m_sStationValuesTable)
STRIP_TEXT_PROPERTY(StationValuesFROMColumn, m_sStationValuesFROMColumn)
STRIP_TEXT_PROPERTY(StationValuesTOColumn, m_sStationValuesTOColumn)

#undef STRIP_NUMBER_PROPERTY
#undef STRIP_TEXT_PROPERTY
#undef STRIP_FLAG_PROPERTY

HRESULT clsCreateStripMap::RunStandardGUI(IHostApplication* pApp) {
    return host::com::guard("RunStandardGUI",
                            [&] { frmSMapSettings::RunStandardGUI(ComPtr<IHostApplication>(pApp)); });
}

// Arguments left out give a red marker of size 6 under the temporary name, the same name that
// RemoveGraphicsByName takes when it gets no prefix.
HRESULT clsCreateStripMap::Perm_DrawPoint(IHostPoint* pPoint, IHostApplication* Application,
                                          VARIANT* name, VARIANT* red, VARIANT* green,
                                          VARIANT* blue, VARIANT* size) {
    return host::com::guard("Perm_DrawPoint", [&] {
        strip::Perm_DrawPoint(ComPtr<IHostPoint>(pPoint), ComPtr<IHostApplication>(Application),
                              OptionalText(name, strip::kTemporaryGraphics),
                              OptionalNumber(red, 255), OptionalNumber(green, 0),
                              OptionalNumber(blue, 0), OptionalNumber(size, 6));
    });
}

// Arguments left out give a blue line of width 1. The line made through this member is
// measure-aware.
HRESULT clsCreateStripMap::Perm_DrawLineFromPoints(IHostPoint* pFromPoint, IHostPoint* pToPoint,
                                                   IHostApplication* Application, VARIANT* name,
                                                   VARIANT* red, VARIANT* green, VARIANT* blue,
                                                   VARIANT* size) {
    return host::com::guard("Perm_DrawLineFromPoints", [&] {
        strip::Perm_DrawLineFromPoints(ComPtr<IHostPoint>(pFromPoint), ComPtr<IHostPoint>(pToPoint),
                                       ComPtr<IHostApplication>(Application),
                                       OptionalText(name, strip::kTemporaryGraphics),
                                       OptionalNumber(red, 0), OptionalNumber(green, 0),
                                       OptionalNumber(blue, 255), OptionalNumber(size, 1), true);
    });
}

// Arguments left out give dark grey text of size 10.
HRESULT clsCreateStripMap::Perm_DrawTextFromPoint(IHostPoint* pPoint, BSTR sText,
                                                  IHostApplication* Application, VARIANT* name,
                                                  VARIANT* red, VARIANT* green, VARIANT* blue,
                                                  VARIANT* size) {
    return host::com::guard("Perm_DrawTextFromPoint", [&] {
        strip::Perm_DrawTextFromPoint(
            ComPtr<IHostPoint>(pPoint), Text(sText), ComPtr<IHostApplication>(Application),
            OptionalText(name, strip::kTemporaryGraphics), OptionalNumber(red, 50),
            OptionalNumber(green, 50), OptionalNumber(blue, 50), OptionalNumber(size, 10));
    });
}

HRESULT clsCreateStripMap::RemoveGraphicsByName(IHostDocument* pKvDoc, VARIANT* sPrefix) {
    return host::com::guard("RemoveGraphicsByName", [&] {
        strip::RemoveGraphicsByName(ComPtr<IHostDocument>(pKvDoc),
                                    OptionalText(sPrefix, strip::kTemporaryGraphics));
    });
}

HRESULT clsCreateStripMap::GetHorizontalOffset(IHostPolyline* pPolyline,
                                               IHostLine* pStraightLineSegment, VARIANT* result) {
    if (!result)
        return E_POINTER;
    return host::com::guard("GetHorizontalOffset", [&] {
        // Computed before the result is touched, so a failure leaves the caller's VARIANT as it
        // was.
        double offset = strip::GetHorizontalOffset(ComPtr<IHostPolyline>(pPolyline),
                                                   ComPtr<IHostLine>(pStraightLineSegment));
        // VariantInit overwrites without releasing, so the caller must pass a VARIANT that owns
        // nothing.
        VariantInit(result);
        result->vt = VT_R8;
        result->dblVal = offset;
    });
}

ComPtr<IHostFormFrame> clsCreateStripMap::ProgressFrame() {
    return m_pProgressFrame;
}

// A strip map has no requested rectangle, so for an unprojected map the ratio is taken from the
// visible extent, and the corner values of the inputs stay 0 unused.
double clsCreateStripMap::CalculatePageToMapRatio(const ComPtr<IHostApplication>& app) const {
    RatioInputs inputs;
    inputs.frameWidth = m_dFrameWidthInPageUnits;
    inputs.frameHeight = m_dFrameHeightInPageUnits;
    inputs.unprojected = UnprojectedRatio::VisibleExtent;
    return kolt::CalculatePageToMapRatio(app, inputs);
}

HRESULT clsCreateStripMap::GenerateStripMap(IHostApplication* Application) {
    // Every failure is reported inside; nothing reaches the caller.
    try {
        Generate(ComPtr<IHostApplication>(Application));
    } catch (...) {
    }
    return S_OK;
}

// Fills the buffer with the page's shape and attributes but does not insert it. Both modes use it,
// and both reuse one buffer for the whole run. The field lookups are not checked, as Generate has
// already made sure that the named fields exist in this class.
void clsCreateStripMap::WritePage(IHostFeatureClass* fc, IHostFeatureBuffer* buffer,
                                  const ComPtr<IHostPolygon>& rectangle, double angle,
                                  std::int32_t number) {
    buffer->setShape(rectangle.as<IHostGeometry>().get());
    buffer->setValue(fc->findField(m_sFieldNameStripMapName),
                     host::com::Variant(strip::StripPageName(m_sStripMapName, number)));
    buffer->setValue(fc->findField(m_sFieldNameNumberInSeries), host::com::Variant(number));
    buffer->setValue(fc->findField(m_sFieldNameMapAngle), host::com::Variant(angle));
    // The scale field is optional: an empty name means that the scale is not stored.
    if (!m_sFieldNameScale.empty())
        buffer->setValue(fc->findField(m_sFieldNameScale), host::com::Variant(m_dMapScale));
}

// Writes the stations into the fixed fields FROM_STAT and TO_STAT. A failure is shown and goes no
// further, so the page is inserted all the same.
void clsCreateStripMap::GetStationEndPosints(IHostFeatureBuffer* buffer,
                                             const ComPtr<IHostPolygon>& rectangle,
                                             const ComPtr<IHostPoint>& start,
                                             const ComPtr<IHostPoint>& end) {
    int step = 0;
    try {
        step = 1;
        auto stations = strip::PageStations(rectangle, m_pStripMapRoute, start, end);
        step = 2;
        auto fields = need(buffer)->fields();
        buffer->setValue(fields->findField("FROM_STAT"), Station(stations.first));
        buffer->setValue(fields->findField("TO_STAT"), Station(stations.second));
    } catch (...) {
        ShowError("GetStationEndPosints - ", step);
    }
}

// Walks the route from its start until a page reaches the end, inserting pages as it goes.
// Generate has opened the edit and no longer looks after it, so each way out of here must close
// it: saved at the normal end, as the user chooses after a cancel, dropped after an exception.
void clsCreateStripMap::GenerateStripMapHelper(IHostFeatureClass* fc, frmProgress& progress,
                                               IHostWorkspaceEdit* edit) {
    auto& ui = host::ui::service();
    auto& bar = progress.ProgressBar1;
    const double width = m_dFrameWidthInMapUnits, height = m_dFrameHeightInMapUnits;
    // Tells the catch block whether the edit is still this function's to discard. It is cleared
    // before the stop calls, so a failure inside them does not lead to a second stop.
    bool editing = true;
    int step = 0;
    try {
        step = 1;
        ComPtr<IHostPoint> start = need(m_pStripMapRoute.get())->fromPoint();
        // Below 0 percent, so that a first page ending anywhere on the route counts as progress.
        double prev = -1.0;
        std::int32_t i = 1;
        step = 2;
        auto cursor = need(fc)->insert(true);
        auto buffer = fc->createFeatureBuffer();
        step = 3;
        m_pProgressFrame->show(true);
        for (;;) {
            step = 4;
            auto page = strip::WalkPage(m_pStripMapRoute, start, prev, width, height);
            // A page that was not built, or that does not get on along the route, ends the
            // walk as its last page would.
            if (!page || !(page->pct > prev))
                break;
            try {
                WritePage(fc, buffer.get(), page->rectangle, page->angle, i);
            } catch (...) {
                // The 8 follows on from steps 1 to 7 of WalkPage, whose messages carry the same
                // name. The pages before this one are kept, as the loop ends normally.
                ShowError("Error in GenerateIndexPolygonFeature - ", 8);
                break;
            }
            GetStationEndPosints(buffer.get(), page->rectangle, start, page->next);
            // The end of this page becomes the start of the next, and its position the mark that
            // the next one must pass.
            prev = page->pct;
            start = page->next;
            step = 5;
            cursor->insertFeature(buffer.get());
            step = 6;
            // Generate sets the bar's maximum to 101, so the last page's position of 101 still
            // fits. A value above the maximum is reported on the form and shown as a full bar.
            if (bar.Max() >= float(page->pct)) {
                bar.SetValue(float(page->pct));
            } else {
                progress.lblInformation->setText(QString::fromStdString(
                    "Warning: Val > Max (" + host::com::formatNumber(bar.Max()) + ")"));
                bar.SetValue(bar.Max());
            }
            step = 7;
            // At pages 20, 40 and so on, window messages are let through, which gives a click on
            // Cancel its chance to arrive, and the features gathered so far are written out.
            if (i % 20 == 0) {
                ui.processEvents();
                cursor->flush();
            }
            step = 8;
            progress.repaint();
            if (progress.Cancelled) {
                // Cleared before asking, so that a user who chooses to go on is not asked again at
                // the next page.
                progress.Cancelled = false;
                auto answer = ui.message(std::string("Operation cancelled.") +
                                             "  Save the edits made thus far?" + kCRLF + kCRLF +
                                             "(Click Cancel to continue processing)",
                                         "Generate Strip Map", host::ui::Buttons::YesNoCancel);
                // Yes saves the pages made so far, No drops everything done in this edit, and
                // Cancel returns to the walk. The flush must come before the edit is stopped, or
                // pages still held by the cursor could miss the save.
                if (answer != host::ui::Answer::Cancel) {
                    m_pProgressFrame->show(false);
                    bool save = answer == host::ui::Answer::Yes;
                    if (save)
                        cursor->flush();
                    editing = false;
                    edit->stopEditOperation();
                    edit->stopEditing(save);
                    return;
                }
            }
            // Reached both by a page that ends exactly at the route's end and by the value 101.
            if (prev >= 100)
                break;
            // The page number is a 32-bit integer. Past 2147483647 the run fails and its edit is
            // dropped, so no page gets a wrapped number.
            if (__builtin_add_overflow(i, 1, &i))
                throw host::Error(DISP_E_OVERFLOW, "GenerateStripMapHelper", "Overflow");
        }
        // Also reached when the walk stopped early because a page could not be built: what was
        // made until then is saved.
        step = 9;
        cursor->flush();
        m_pProgressFrame->show(false);
        editing = false;
        edit->stopEditOperation();
        edit->stopEditing(true);
    } catch (...) {
        // Read first, before the clean-up runs code that may raise and handle exceptions of its
        // own.
        std::string description = CurrentErrorDescription();
        try {
            m_pProgressFrame->show(false);
            if (editing)
                DiscardEditing(edit);
        } catch (...) {
        }
        g_bErrorFormatted = false;
        ui.message("Error in GenerateStripMapHelper - " + std::to_string(step) + " - " +
                   description);
    }
}

// Builds the page for one pair of stations in the buffer. It returns true once the buffer holds
// the shape and the named fields; what goes wrong after that is shown but still leaves a page to
// insert. False means that the buffer must not be inserted.
bool clsCreateStripMap::GenerateIndexPolygonFeature2_GenerateFromStationing(
    IHostFeatureClass* fc, double fromStation, double toStation, IHostFeatureBuffer* buffer,
    std::int32_t number) {
    int step = 0;
    bool built = false;
    try {
        step = 1;
        auto from = strip::GetPointAlongPolyline(m_pStripMapRoute, fromStation);
        auto to = strip::GetPointAlongPolyline(m_pStripMapRoute, toStation);
        step = 2;
        // These are the measures of the points found and not the ones asked for: on a route
        // measured up to 1000, a station of 1200 is stored as 1000. A point that could not be
        // found is null and ends the attempt here.
        double fromMeasure = need(from.get())->m(), toMeasure = need(to.get())->m();
        step = 3;
        ComPtr<IHostPolygon> polygon;
        double angle = 0;
        strip::CreateAngledGridPolygon2(m_pStripMapRoute, from, to, m_dFrameHeightInMapUnits,
                                        m_dFrameWidthInMapUnits, polygon, angle);
        step = 4;
        bool inside = strip::SegmentFitsInsideGrid(m_pStripMapRoute, polygon, from, to);
        step = 5;
        WritePage(fc, buffer, polygon, angle, number);
        // A class without the fixed station fields still gets its pages.
        built = true;
        step = 6;
        auto write = [&](const char* field, const host::com::Variant& value) {
            std::int32_t index = fc->findField(field);
            // Checked by hand so that the message can name the field. The first field missing ends
            // the sequence, and the ones after it are not written.
            if (index < 0)
                throw host::Error(E_INVALIDARG,
                                  "GenerateIndexPolygonFeature2_GenerateFromStationing",
                                  std::string("The field ") + field + " was not found");
            buffer->setValue(index, value);
        };
        write("FROM_STAT", Station(fromMeasure));
        write("TO_STAT", Station(toMeasure));
        write("IN_GRID", host::com::Variant(std::string(inside ? "Y" : "N")));
    } catch (...) {
        ShowError("Error in GenerateIndexPolygonFeature2_GenerateFromStationing - ", step);
    }
    return built;
}

// Makes one page per row of the stationing table, with no cancel and no movement of the bar, which
// is why the form goes unused. As in the other mode, the edit must be closed here on each way out.
void clsCreateStripMap::GenerateStripMapHelper2_GenerateFromStationing(
    IHostFeatureClass* fc, frmProgress&, IHostWorkspaceEdit* edit,
    const ComPtr<IHostApplication>& app) {
    const std::string source = "GenerateStripMapHelper2_GenerateFromStationing";
    bool editing = true;
    int step = 0;
    try {
        step = 1;
        if (m_sStationValuesTable.empty() || m_sStationValuesFROMColumn.empty() ||
            m_sStationValuesTOColumn.empty())
            throw RunError(source, std::string("One or more of the following names were not set:") +
                                       kCRLF + "Station Table: " + m_sStationValuesTable +
                                       "   FROM Column: " + m_sStationValuesFROMColumn +
                                       "   TO Column: " + m_sStationValuesTOColumn);
        step = 2;
        // A dataset that was found but is not a table gives null as well and ends in the same
        // message.
        auto dataset = FindDatasetByName(m_sStationValuesTable, app);
        auto table = dataset ? dataset.as<IHostTable>() : nullptr;
        if (!table)
            throw RunError(source, std::string("The stationing table was not found in the map:") +
                                       kCRLF + "Station Table: " + m_sStationValuesTable);
        step = 3;
        // Both columns are checked before the first row, so the loop can look them up without
        // testing the index.
        if (table->findField(m_sStationValuesFROMColumn) < 0)
            throw RunError(source,
                           std::string("The FROM Column was not found in the Stationing Dataset.") +
                               kCRLF + "FROM Column: " + m_sStationValuesFROMColumn);
        if (table->findField(m_sStationValuesTOColumn) < 0)
            throw RunError(source,
                           std::string("The TO Column was not found in the Stationing Dataset.") +
                               kCRLF + "TO Column: " + m_sStationValuesTOColumn);
        step = 4;
        auto cursor = need(fc)->insert(true);
        auto buffer = fc->createFeatureBuffer();
        step = 5;
        std::int32_t number = 1;
        step = 6;
        // A null filter takes in the whole table; the pages are numbered in the order in which the
        // rows arrive.
        auto rows = table->search(nullptr, false);
        auto row = rows->nextRow();
        step = 7;
        while (row) {
            auto fields = row->fields();
            // An exception raised here, unlike a failed page, ends the run and drops the pages
            // already made.
            double from = row->value(fields->findField(m_sStationValuesFROMColumn)).toDouble();
            double to = row->value(fields->findField(m_sStationValuesTOColumn)).toDouble();
            // A row whose page failed inserts nothing: the buffer holds no page of its own.
            if (GenerateIndexPolygonFeature2_GenerateFromStationing(fc, from, to, buffer.get(),
                                                                    number))
                cursor->insertFeature(buffer.get());
            row = rows->nextRow();
            // Counts rows and not pages inserted: if the third row fails, the pages are numbered
            // 1, 2, 4, and a number still leads back to its row.
            if (__builtin_add_overflow(number, 1, &number))
                throw host::Error(DISP_E_OVERFLOW, source, "Overflow");
        }
        step = 8;
        cursor->flush();
        editing = false;
        edit->stopEditOperation();
        edit->stopEditing(true);
    } catch (...) {
        std::string description = CurrentErrorDescription();
        if (editing)
            DiscardEditing(edit);
        g_bErrorFormatted = false;
        host::ui::messageBox("Error in " + source + " - " + std::to_string(step) + " - " +
                             description);
    }
}

// Runs one generation from checks to refresh. The layer, its fields and the state of its workspace
// are checked before the first change; the page size and the route are checked later, with the
// edit already open, so a refusal there drops the edit. Failures end in a message box here or in
// the modes.
void clsCreateStripMap::Generate(const ComPtr<IHostApplication>& app) {
    // The run lets window messages through: it holds what it uses, this object included,
    // and the generator commands wait for it.
    GeneratorRun run;
    ComPtr<clsCreateStripMap> self(this);
    ComPtr<IFeatureLayer> destination = m_pDestinationFeatureLayer;
    ComPtr<IHostPolyline> route = m_pStripMapRoute;
    auto& ui = host::ui::service();
    using host::framework::ScreenArrowHourglass;
    using host::framework::ScreenDefault;

    int step = 0;
    ComPtr<IHostWorkspaceEdit> edit;
    bool editing = false;
    std::shared_ptr<frmProgress> progress;
    try {
        step = 1;
        ui.setScreenPointer(ScreenArrowHourglass);
        step = 2;
        auto doc = need(app.get())->document();
        step = 3;
        // The layer held may belong to an earlier state of the map, so its name is used to look it
        // up again in the focus map, and the pages go into the class of the layer found.
        std::string destinationName = model::Query<IHostLayer>(need(destination.get()))->name();
        ComPtr<IHostLayer> foundLayer;
        ComPtr<IFeatureLayer> found =
            FindRunLayer(need(doc.get())->focusMap().get(), destinationName, &foundLayer);
        step = 4;
        if (!found) {
            // A missing layer ends the run with a message and no exception, so the pointer has to
            // be set back here.
            ui.message("No match in the Map for layer '" + destinationName + "'.");
            ui.setScreenPointer(ScreenDefault);
            return;
        }
        step = 5;
        ComPtr<IHostFeatureClass> target = found->featureClass();
        need(target.get());
        step = 6;
        auto missing = [&](const std::string& name) { return target->findField(name) < 0; };
        if (missing(m_sFieldNameStripMapName) || missing(m_sFieldNameNumberInSeries) ||
            missing(m_sFieldNameMapAngle) ||
            (!m_sFieldNameScale.empty() && missing(m_sFieldNameScale)))
            throw RunError("GenerateStripMap", "Could not find all the given field names in " +
                                                   foundLayer->name() + "." + kCRLF + " - " +
                                                   m_sFieldNameStripMapName + ", " +
                                                   m_sFieldNameNumberInSeries + ", " +
                                                   m_sFieldNameMapAngle + ", " + m_sFieldNameScale);
        step = 7;
        // Relies on the check above: each name passed in has a valid index by now.
        auto typeOf = [&](const std::string& name) {
            return target->fields()->field(target->findField(name))->type();
        };
        auto numeric = [&](const std::string& name) {
            // Counts on the numeric types standing side by side in the enumeration, from small
            // integer to double.
            auto type = typeOf(name);
            return type >= gdb::FieldTypeSmallInteger && type <= gdb::FieldTypeDouble;
        };
        if (typeOf(m_sFieldNameStripMapName) != gdb::FieldTypeString ||
            !numeric(m_sFieldNameNumberInSeries) || !numeric(m_sFieldNameMapAngle) ||
            (!m_sFieldNameScale.empty() && !numeric(m_sFieldNameScale)))
            throw RunError("GenerateStripMap",
                           std::string("Given field names are not of the correct type.") + kCRLF +
                               "Strip Map Name field must be a Text field, all others must be "
                               "numeric fields.");
        step = 8;
        edit = RunWorkspaceEdit(target.get());
        step = 9;
        // Editing the run did not start is never ended by it.
        if (edit->isBeingEdited())
            throw RunError("GenerateStripMap",
                           "The data of '" + foundLayer->name() +
                               "' is already being edited.  Stop editing and try again.");
        edit->startEditing(false);
        // Set between the two start calls, so that the catch block closes the session even if the
        // operation could not be started.
        editing = true;
        edit->startEditOperation();
        step = 10;
        // The frame keeps the form of the last run; the one before goes once it is out.
        progress = std::make_shared<frmProgress>();
        m_pProgressFrame->create(progress.get());
        m_pProgress = progress;
        auto& bar = progress->ProgressBar1;
        bar.SetMin(0);
        bar.SetMax(100);
        bar.SetValue(0);
        // Done inside the edit that was just opened and before the new pages are made, so the
        // deletion does not touch them.
        if (m_bRemoveCurrentGrids) {
            step = 11;
            DeletePreviousGrids(destination.get(), *progress, m_pProgressFrame.get());
        }
        step = 12;
        // Reverses the caller's own route object, and it stays reversed after the run, even one
        // that fails. Two runs over the same object with the flag set go in opposite directions.
        if (m_bFlipPolyline)
            need(route.get())->reverseOrientation();
        step = 13;
        bar.SetMin(0);
        // 101 and not 100, because the last page of a walk may report 101.
        bar.SetMax(101);
        bar.SetValue(0);
        progress->lblInformation->setText("Creating strip map...");
        progress->cmdCancel->show();
        step = 14;
        // The ratio is page units per map unit. A frame 10 inches wide at scale 24000 on a map in
        // metres has a ratio of about 39.37, so the width is 10 * 24000 / 39.37, about 6096
        // metres.
        double ratio = CalculatePageToMapRatio(app);
        double width = m_dFrameWidthInPageUnits * m_dMapScale / ratio;
        double height = m_dFrameHeightInPageUnits * m_dMapScale / ratio;
        // A scale or frame of 0 would make the walk circle on one point.
        if (!std::isfinite(width) || !(width > 0) || !std::isfinite(height) || !(height > 0))
            throw RunError("GenerateStripMap",
                           "The page size in map units must be a positive number (width " +
                               host::com::formatNumber(width) + ", height " +
                               host::com::formatNumber(height) + ")");
        // Stored only once they are known to be usable; the modes read the page size from these
        // members.
        m_dFrameWidthInMapUnits = width;
        m_dFrameHeightInMapUnits = height;
        step = 15;
        need(route.get());
        editing = false; // the mode ends the editing itself
        if (m_bLoadStationsFromTable)
            GenerateStripMapHelper2_GenerateFromStationing(target.get(), *progress, edit.get(),
                                                           app);
        else
            GenerateStripMapHelper(target.get(), *progress, edit.get());
        // The modes report their failures themselves and return normally, so the views are
        // refreshed after a cancelled or failed walk too.
        step = 16;
        if (auto view = doc->currentContentsView().as<IContentsView>())
            view->refresh(host::com::Variant());
        step = 17;
        need(doc->activeView().get())->refresh();
        step = 18;
        ui.setScreenPointer(ScreenDefault);
    } catch (...) {
        std::string description = CurrentErrorDescription();
        try {
            m_pProgressFrame->show(false);
            ui.setScreenPointer(ScreenDefault);
            // True only between opening the edit and handing it to a mode, so an edit that the
            // mode has already closed, or one that this run did not start, is left alone.
            if (editing)
                DiscardEditing(edit.get());
        } catch (...) {
        }
        g_bErrorFormatted = false;
        ui.message("Error in GenerateStripMap - " + std::to_string(step) + " - " + description);
    }
}

} // namespace kolt
