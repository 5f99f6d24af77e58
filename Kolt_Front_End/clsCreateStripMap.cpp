/*
 * Lays the pages of a strip map along a route. CreateStripMapPolyline joins the selected lines
 * into the route, and WalkPage places a single page's rectangle and gives the point and percentage
 * from which the next page can start. PageStations turns a rectangle back into the measures where
 * the route enters and leaves it. Positions are percentages of the route's length in WalkPage, but
 * vertex measures (M values) in the station functions, and the two must not be mixed. Failures are
 * either raised again with the step reached, or shown and replaced by a fallback result.
 */
#include "Kolt_Front_End/clsCreateStripMap.h"

#include "Kolt_Front_End/ErrorHandling.h"
#include "host/com/Error.h"
#include "host/carto/ActiveView.h"
#include "host/carto/Document.h"
#include "host/carto/Elements.h"
#include "host/carto/Graphics.h"
#include "host/carto/Layers.h"
#include "host/carto/Map.h"
#include "host/carto/Symbols.h"
#include "host/carto/codes.h"
#include "host/com/Variant.h"
#include "host/framework/Application.h"
#include "host/framework/UiService.h"

#include <cmath>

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
    HRESULT number = CurrentErrorNumber();
    std::string from = source;
    if (from.empty()) {
        // The bare throw raises the current exception again just to see its type. One that is not
        // a host::Error leaves the source empty. Outside a catch block this throw would end the
        // program.
        try {
            throw;
        } catch (const host::Error& e) {
            from = e.source();
        } catch (...) {
        }
    }
    throw host::Error(number, from,
                      what + (lineBreak ? CRLF : "") + "Err " + std::to_string(number) + ": " +
                          std::to_string(step) + " - " + CurrentErrorDescription());
}

// Turns a result without the point interface into an error, so callers can use the returned
// collection unchecked.
ComPtr<IHostPointCollection> PointsOf(const ComPtr<IHostGeometry>& g) {
    auto pc = g.as<IHostPointCollection>();
    if (!pc)
        throw host::Error(E_FAIL, "clsCreateStripMap", "The result holds no points");
    return pc;
}

ComPtr<IHostPointCollection> Crossings(const ComPtr<IHostGeometry>& a,
                                       const ComPtr<IHostGeometry>& b) {
    return PointsOf(host::com::need(a.as<IHostGeometryOps>().get())
                        ->intersect(b, hg::intersectPoints));
}

// The polygon's single segment is the closed arc itself, not a chain of chords.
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
    auto polygon = hg::newPolygon();
    auto pc = polygon.as<IHostPointCollection>();
    for (const auto& c : {c1, c2, c3, c4, c1})
        pc->addPoint(c);
    return polygon;
}

} // namespace

// Turns a line's angle, in radians from -pi to pi and counter-clockwise, into clockwise degrees
// from 0 to 360. An angle of pi/2 (straight up) gives 360 - 90 = 270, and -pi/2 gives 90.
double PageAngle(double a) {
    if (a == 0)
        return 0;
    if (a > 0)
        return 360 - (a / kPi * 180);
    return std::fabs(a / kPi * 180);
}

// Pads to four digits, so 7 gives "0007" after the series name and the names sort in page order as
// text up to 9999. Longer numbers are kept whole.
std::string StripPageName(const std::string& seriesName, std::int32_t number) {
    std::string digits = std::to_string(number);
    while (digits.size() < 4)
        digits = "0" + digits;
    return seriesName + " " + digits;
}

ComPtr<IHostPolyline> createPolylineM() {
    int step = 0;
    try {
        step = 1;
        auto line = hg::newPolyline();
        step = 2;
        // Marks the line as one whose points carry measures.
        line.as<IHostMeasureAware>()->setMeasureAware(true);
        return line;
    } catch (...) {
        HandleError(false, "createPolylineM clsCreateStripMap " + ErrorLineText(step),
                    CurrentErrorNumber(), "clsCreateStripMap", CurrentErrorDescription());
        throw; // not reached: an inner level always raises
    }
}

// Builds a rectangle as long as the distance from start to end, with the chord as its middle line.
// The corners run from the right of start to its left, then from the left of end to its right.
// From (0,0) to (10,0) with height 4 the angle is 0 and the corners are (0,-2), (0,2), (10,2) and
// (10,-2). The angle is written before the polygon, so a failure in step 3 has already changed it.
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
        double xs = start->x(), ys = start->y(), xe = end->x(), ye = end->y();
        polygon = Ring(Corner(xs + h * std::sin(a), ys - h * std::cos(a)),
                       Corner(xs - h * std::sin(a), ys + h * std::cos(a)),
                       Corner(xe - std::sin(a) * height / 2, ye + std::cos(a) * height / 2),
                       Corner(xe + std::sin(a) * height / 2, ye - std::cos(a) * height / 2));
    } catch (...) {
        Reraise("Error in CreateAngledGridPolygon.", step, false);
    }
}

// Unlike CreateAngledGridPolygon, this brings the rectangle to the given width whatever the
// chord's length, and shifts it sideways towards the side on which the route bulges further.
void CreateAngledGridPolygon2(const ComPtr<IHostPolyline>& route, const ComPtr<IHostPoint>& p1,
                              const ComPtr<IHostPoint>& p2, double height, double width,
                              ComPtr<IHostPolygon>& polygon, double& angle) {
    int step = 0;
    try {
        step = 1;
        // Two equal points give a chord without direction. The second is moved 10 units along x,
        // which changes the caller's own point, and the user is told.
        if (p1->x() == p2->x() && p1->y() == p2->y()) {
            p2->setX(p2->x() + 10);
            using host::com::formatNumber;
            host::ui::messageBox(std::string("Warning, the From Point and To Point are the same:") +
                                 CRLF + "P1(x,y): " + formatNumber(p1->x()) + ", " +
                                 formatNumber(p1->y()) + CRLF + "P2(x,y): " +
                                 formatNumber(p2->x()) + ", " + formatNumber(p2->y()));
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
        // The false asks for distances rather than shares of the length, and extensionBoth lets
        // the points fall before the start and past the end of the chord.
        auto pa = line->queryPoint(hg::extensionBoth, -e, false);
        auto pb = line->queryPoint(hg::extensionBoth, line->length() + e, false);
        step = 5;
        double offset = GetHorizontalOffset(route, line);
        step = 6;
        // Holding the shift to 95 percent of half the height keeps the chord inside the rectangle.
        // With height 100 the limit is 47.5, so an offset of 60 becomes 47.5 and the sides lie
        // 97.5 to the left and 2.5 to the right.
        double m = height / 2 * 0.95;
        if (offset > m)
            offset = m;
        if (-m > offset)
            offset = -m;
        step = 7;
        // The two distances add up to the height whatever the offset; a positive offset widens the
        // left side.
        double l = height / 2 + offset, r = height / 2 - offset;
        step = 8;
        double s = std::sin(a), c = std::cos(a);
        polygon = Ring(Corner(pa->x() + s * r, pa->y() - c * r),
                       Corner(pa->x() - s * l, pa->y() + c * l),
                       Corner(pb->x() - s * l, pb->y() + c * l),
                       Corner(pb->x() + s * r, pb->y() - c * r));
    } catch (...) {
        Reraise("Error in CreateAngledGridPolygon.", step, false);
    }
}

// Compares how far the route strays to the left and to the right of the chord between its ends.
// The chord's end points must carry the route's measures, rising from start to end; otherwise no
// vertex counts and the result is 0. A route that strays 30 to the left and 10 to the right gives
// 20, and a negative result means the right side.
double GetHorizontalOffset(const ComPtr<IHostPolyline>& route, const ComPtr<IHostLine>& chord) {
    int step = 0;
    try {
        step = 1;
        double mFrom = chord->fromPoint()->m(), mTo = chord->toPoint()->m();
        step = 2;
        double maxLeft = 0, maxRight = 0;
        step = 3;
        auto vertices = host::com::need(route.as<IHostPointCollection>().get())->vertices();
        vertices->reset();
        step = 4;
        while (auto v = vertices->next()) {
            double m = v->point->m();
            // Written as a negated test so that a vertex whose measure is not a number is skipped
            // as well.
            if (!(mFrom < m && m < mTo))
                continue;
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

// Gives the measure of the nearest vertex without interpolating, so the result is only as fine as
// the vertex spacing. With vertices at measures 0, 50 and 100, a point on the route at 60 gives
// 50. After a failure the user sees a message and the caller gets 0, which looks the same as a
// true station 0.
double GetClosestPointStation(const ComPtr<IHostPoint>& p, const ComPtr<IHostGeometry>& route) {
    int step = 0;
    try {
        step = 1;
        const double start = 99999980000001.0;
        auto points = host::com::need(route.as<IHostPointCollection>().get());
        step = 2;
        int best = 0;
        double d2 = start;
        // The search interface is optional. Without it the loop below compares squared distances,
        // which order the vertices as the distances would and need no root.
        if (auto search = route.as<IHostVertexSearch>()) {
            int i = search->nearestVertex(p->x(), p->y(), &d2);
            // When the search finds nothing below the starting bound, the first vertex is taken.
            best = i >= 0 && d2 < start ? i : 0;
        } else {
            double x = p->x(), y = p->y(), bestD2 = start;
            for (int i = 0; i < points->pointCount(); ++i) {
                auto v = points->point(i);
                double d = (v->x() - x) * (v->x() - x) + (v->y() - y) * (v->y() - y);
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

// Finds the vertices whose measures lie closest below and above s, wherever they stand in the
// route, and interpolates between them. With 100 at (0,0) and 200 at (10,0), s = 125 gives r =
// 0.25 and the point (2.5, 0). A failure is shown and gives null.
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
            // A vertex this close is the answer itself, and it keeps its own measure.
            if (std::fabs(m - s) < 0.000001)
                return v->point;
            if (m < s && (!lower || m > lower->m()))
                lower = v->point;
            else if (m > s && (!upper || m < upper->m()))
                upper = v->point;
        }
        step = 3;
        // Beyond the highest or lowest measure the nearest vertex stands in. A route without
        // vertices leaves both null, so null is returned here.
        if (!upper)
            return lower;
        if (!lower)
            return upper;
        // The lower measure is strictly below s and the upper one strictly above it, so the
        // divisor cannot be zero.
        double r = (s - lower->m()) / (upper->m() - lower->m());
        auto p = hg::newPoint(lower->x() + r * (upper->x() - lower->x()),
                              lower->y() + r * (upper->y() - lower->y()), s);
        return p;
    } catch (...) {
        ShowError("Error in GetPointAlongPolyline - ", step);
        return nullptr;
    }
}

// Two conditions must hold: the stretch between the two points has no crossing with the polygon,
// and the route as a whole has at least one. The second keeps a polygon that the route never meets
// from counting as a fit. A failure is shown and counts as not fitting.
bool SegmentFitsInsideGrid(const ComPtr<IHostPolyline>& route, const ComPtr<IHostPolygon>& polygon,
                           const ComPtr<IHostPoint>& from, const ComPtr<IHostPoint>& to) {
    int step = 0;
    try {
        step = 1;
        // Both positions are distances along the route, which is what subcurve expects with its
        // own false.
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

// The true asks for a share of the length, so a point 250 along a route of 1000 gives 25. Without
// extension the result stays within 0 to 100, and WalkPage relies on that for its marks 101 and
// 102.
double ReturnPercentageAlong(const ComPtr<IHostCurve>& curve, const ComPtr<IHostPoint>& p) {
    int step = 0;
    try {
        step = 1;
        auto r = host::com::need(curve.get())->queryPointAndDistance(hg::extensionNone, p, true);
        step = 2;
        return r.along * 100;
    } catch (...) {
        Reraise("Error in ReturnPercentageAlong.", step, true, "ReturnPercentageAlong");
    }
}

ComPtr<IHostPoint> ExtendLineToCircle(const ComPtr<IHostCurve>& curve,
                                      const ComPtr<IHostPolygon>& circle, double pageWidth) {
    // The tangent leaves the end of the curve in the curve's own direction and is a tenth longer
    // than the page width. Starting at the centre of a circle with that radius, it is sure to
    // cross it; a tangent that falls short ends in the error below.
    auto tangent = curve->queryTangent(hg::extensionAtTo, 1.0, true, 1.1 * pageWidth);
    auto line = createPolylineM();
    line->setFromPoint(tangent->fromPoint());
    line->setToPoint(tangent->toPoint());
    auto hits = Crossings(line.as<IHostGeometry>(), circle.as<IHostGeometry>());
    if (hits->pointCount() == 0)
        throw host::Error(E_FAIL, "ExtendLineToCircle",
                          "The tangent at the end of the line does not reach the circle");
    return hits->point(0);
}

// Gives the lower station first. Two crossings mean that the route passes through the page, and
// one means that it begins or ends inside it. For none, or more than two, the page's own start and
// end points decide.
std::pair<double, double> PageStations(const ComPtr<IHostPolygon>& rectangle,
                                       const ComPtr<IHostPolyline>& route,
                                       const ComPtr<IHostPoint>& start,
                                       const ComPtr<IHostPoint>& end) {
    auto routeGeometry = route.as<IHostGeometry>();
    auto ordered = [](double a, double b) { return a < b ? std::pair{a, b} : std::pair{b, a}; };
    auto hits = Crossings(rectangle.as<IHostGeometry>(), routeGeometry);
    if (hits->pointCount() == 2)
        return ordered(GetClosestPointStation(hits->point(0), routeGeometry),
                       GetClosestPointStation(hits->point(1), routeGeometry));
    if (hits->pointCount() == 1) {
        double s = GetClosestPointStation(hits->point(0), routeGeometry);
        auto points = route.as<IHostPointCollection>();
        auto first = points->point(0);
        // An empty intersection means the route's first point lies off the page, so the route ends
        // in it. A crossing at 940 on a route measured 0 to 1000 then gives 940 to 1000; with the
        // first point on the page it would give 0 to 940.
        bool startsOutside = host::com::need(rectangle.as<IHostGeometryOps>().get())
                                 ->intersect(first.as<IHostGeometry>(), hg::intersectPoints)
                                 ->isEmpty();
        if (startsOutside)
            return {s, points->point(points->pointCount() - 1)->m()};
        return {first->m(), s};
    }
    return ordered(GetClosestPointStation(start, routeGeometry),
                   GetClosestPointStation(end, routeGeometry));
}

// Finds the page's end where the route first leaves a circle of one page width around start, and
// lays the rectangle over that chord. If the route also leaves the rectangle in between, the
// circle shrinks by a tenth of the width and the search starts again, which turns the page to
// follow the route more closely. The start lies at prev percent of the route. An empty result
// means that no page could be placed, and the user has been told.
std::optional<StripPage> WalkPage(const ComPtr<IHostPolyline>& route, const ComPtr<IHostPoint>& start,
                                  double prev, double width, double height) {
    auto routeCurve = route.as<IHostCurve>();
    auto routeGeometry = route.as<IHostGeometry>();
    int step = 0;
    try {
        step = 1;
        double radius = width;
        bool shrunk = false;
        bool done = false;
        StripPage page;
        ComPtr<IHostPoint> end;
        while (!done) {
            step = 2;
            auto circle = CirclePolygon(start, radius);
            auto crossings = Crossings(routeGeometry, circle.as<IHostGeometry>());
            if (crossings->pointCount() == 0) {
                host::ui::messageBox("error - no geoms intersected");
                return std::nullopt;
            }
            step = 3;
            // Lies above every real percentage, so the first crossing ahead of the start is taken.
            double best = 102;
            ComPtr<IHostPoint> candidate;
            for (int i = 0; i < crossings->pointCount(); ++i) {
                auto crossing = crossings->point(i);
                double p = ReturnPercentageAlong(routeCurve, crossing);
                // Takes the crossing that the route reaches first after the start. The margin
                // drops crossings at the start itself: with prev at 40 only those beyond 40.04
                // count.
                if (p > prev * 1.001 && p < best) {
                    page.pct = p;
                    best = p;
                    candidate = crossing;
                }
            }
            step = 4;
            if (candidate) {
                end = candidate;
            } else {
                // The route ends inside the circle. A value above 100, which no point on the route
                // can have, marks that, and the end is set on the circle along the route's last
                // direction.
                page.pct = 101;
                end = ExtendLineToCircle(routeCurve, circle, width);
            }
            step = 5;
            // At the first radius the end lies one page width from start, so the chord already has
            // the page's length.
            if (!shrunk) {
                CreateAngledGridPolygon(start, end, height, page.rectangle, page.angle);
            } else {
                // After shrinking, the end lies closer than one page width. It only gives the
                // direction: the chord is extended to the full circle, so the page keeps its whole
                // width.
                auto fullCircle = CirclePolygon(start, width);
                auto chord = createPolylineM();
                chord->setFromPoint(start);
                chord->setToPoint(end);
                auto far = ExtendLineToCircle(chord.as<IHostCurve>(), fullCircle, width);
                CreateAngledGridPolygon(start, far, height, page.rectangle, page.angle);
            }
            step = 6;
            done = true;
            auto hits = Crossings(page.rectangle.as<IHostGeometry>(), routeGeometry);
            std::vector<double> along;
            for (int i = 0; i < hits->pointCount(); ++i)
                along.push_back(ReturnPercentageAlong(routeCurve, hits->point(i)));
            // The route normally crosses the page twice, where it enters and where it leaves. More
            // crossings can mean that it runs out through a long side and comes back.
            if (hits->pointCount() > 2) {
                for (double p : along) {
                    // Crossings at the page's two ends are expected and fall into the margins.
                    // With prev at 40 and the end at 50, only one between 40.04 and 49.95 rejects
                    // the page.
                    if (p > prev * 1.001 && p < page.pct * 0.999) {
                        done = false;
                        page.pct = prev;
                        // A width of 1000 is tried with radius 1000, 900 and so on down to 100. If
                        // the tenth try fails too, the radius is spent and the last rectangle is
                        // kept, so the loop ends after ten passes at most.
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
            // A page made after shrinking reaches further than the crossing that gave its
            // direction. Its end is moved to the last point where the route crosses the rectangle,
            // so that the next page starts there and nothing is covered twice.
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
        page.next = end;
        return page;
    } catch (...) {
        ShowError("Error in GenerateIndexPolygonFeature - ", step);
        return std::nullopt;
    }
}

namespace {

// Drawing and removal both go through the focus map's default graphics layer, so
// RemoveGraphicsByName searches where the Perm_Draw functions add.
ComPtr<IHostGraphicsContainer> FocusGraphics(const ComPtr<IHostDocument>& doc) {
    auto layer = host::com::need(host::com::need(doc.get())->focusMap().get())->defaultGraphicsLayer();
    return host::com::need(layer.as<IHostGraphicsContainer>().get());
}

ComPtr<IHostGraphicsContainer> FocusGraphics(const ComPtr<IHostApplication>& app) {
    return FocusGraphics(host::com::need(app.get())->document());
}

// Fractions are rounded to the nearest whole number, but the range is not limited here.
ComPtr<IHostRgbColor> Colour(double red, double green, double blue) {
    return host::carto::HostRgbColor::create(int(std::nearbyint(red)), int(std::nearbyint(green)),
                                             int(std::nearbyint(blue)));
}

// The name is the only handle on the element later: RemoveGraphicsByName finds it by its
// beginning.
void AddNamed(const ComPtr<IHostGraphicsContainer>& graphics, const ComPtr<IHostElement>& element,
              const std::string& name) {
    element.as<IHostElementProperties>()->setName(name);
    graphics->addElement(element, 0);
}

} // namespace

// Like the other two drawing functions, this adds the element without refreshing the view; the
// caller does that once after its last drawing.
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
    // Only a measure-aware line goes through createPolylineM; a plain one is enough where just the
    // picture counts.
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
    // Centres the text on the point horizontally.
    symbol->setHorizontalAlignment(host::carto::alignCenter);
    auto textElement = element.as<IHostTextElement>();
    textElement->setSymbol(symbol);
    textElement->setText(text);
    AddNamed(graphics, element, name);
}

// Deletes the elements whose name begins with prefix, in the same letter case: "Strip" removes
// both "Strip 0001" and "Strip 0002". Failures are shown here and do not reach the caller.
void RemoveGraphicsByName(const ComPtr<IHostDocument>& doc, const std::string& prefix) {
    int step = 0;
    try {
        step = 1;
        host::com::need(doc.get())->setUpdateBatching(true);
        // Batching goes off on every way out, so the views repaint again after a failure.
        struct Unbatch {
            IHostDocument* doc;
            ~Unbatch() {
                // The destructor may run while another exception is on its way, and a second one
                // leaving it would end the program.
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
        // Switched off by hand because the guard does so only at the end of the block, which would
        // be after the refresh.
        doc->setUpdateBatching(false);
        host::com::need(doc->activeView().get())->refresh();
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::service().message("Error in RemoveGraphicsByName: " + std::to_string(step) +
                                        " - " + CurrentErrorDescription(),
                                    "RemoveGraphicsByName");
    }
}

// Returns an empty text on success and otherwise the message for the user. The result is assigned
// in the last step, so after any failure the caller's route is unchanged.
std::string CreateStripMapPolyline(const ComPtr<IHostApplication>& app,
                                   ComPtr<IHostPolyline>& result) {
    const char* const none = "Requires selected polyline features/s.";
    int step = 0;
    try {
        step = 1;
        auto doc = host::com::need(app.get())->document();
        auto features = host::com::need(doc->focusMap().get())->selectedFeatures();
        // No selection at all and an empty selection both end up as a null feature.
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
            if (!shape || shape->geometryType() != hg::geometryPolyline)
                continue;
            // Simplifying changes the shape in place, so it works on a copy and the feature keeps
            // its own geometry.
            auto copy = feature->shapeCopy();
            copy.as<IHostGeometryOps>()->simplify();
            // Each shape is merged into the route built so far, and the sum is simplified again
            // before the next one joins.
            route = route.as<IHostGeometryOps>()->unionWith(copy).as<IHostPolyline>();
            route.as<IHostGeometryOps>()->simplify();
        }
        step = 5;
        // A selection without any polyline leaves the route without parts and gets the same
        // message as no selection.
        if (route.as<IHostGeometryCollection>()->geometryCount() == 0)
            return none;
        step = 6;
        auto from = route->fromPoint(), to = route->toPoint();
        // Shows the direction of the route, green at the start and red at the end. The shared name
        // lets one call of RemoveGraphicsByName take all four marks away.
        Perm_DrawPoint(from, app, kTemporaryGraphics, 0, 255, 0, 20);
        Perm_DrawTextFromPoint(from, "START", app, kTemporaryGraphics, 50, 50, 50, 20);
        Perm_DrawPoint(to, app, kTemporaryGraphics, 255, 0, 0, 20);
        Perm_DrawTextFromPoint(to, "END", app, kTemporaryGraphics, 50, 50, 50, 20);
        host::com::need(doc->activeView().get())
            ->partialRefresh(host::carto::phaseGraphics, nullptr, nullptr);
        step = 7;
        result = route;
        return {};
    } catch (...) {
        g_bErrorFormatted = false;
        return "Error in CreateStripMapPolyline : " + std::to_string(step) + " - " +
               CurrentErrorDescription();
    }
}

} // namespace kolt::strip
