// Graphic elements. Each keeps its own geometry copy; geometry() and setGeometry() copy,
// move and rotate work on the element in place.
#include "host/carto/CartoInternal.h"
#include "host/carto/TextMetrics.h"
#include "host/geometry/Wkb.h"

#include <cmath>
#include <numbers>

namespace host::carto {
namespace {

using detail::boxOf;
using detail::copyOf;
using detail::envelopeOf;
using detail::fail;
using detail::Object;
namespace geo = host::geometry;

// Map units covered by one point (1/72 inch), the factor that turns symbol sizes into world sizes.
// Without a display, or with a display that has no transform yet, it assumes world units are page
// inches, so a 36 point size measures 36 / 72 = 0.5.
double worldPerPointOf(const ComPtr<IHostDisplay>& display) {
    if (!display)
        return 1.0 / 72.0; // a page in inches
    auto t = display->displayTransform();
    return t ? t->worldPerPoint() : 1.0 / 72.0;
}

// What every element shares: names, type text, custom property.
template <class... I>
class ElementBase
    : public Object<IHostElement, IHostElementProperties, IHostTransform, IHostCopy, I...> {
public:
    std::string name() const override { return name_; }
    void setName(const std::string& v) override { name_ = v; }
    std::string type() const override { return type_; }
    void setType(const std::string& v) override { type_ = v; }
    host::com::Variant customProperty() const override { return custom_; }
    void setCustomProperty(const host::com::Variant& v) override { custom_ = v; }

protected:
    // Copies the raw fields instead of going through name(), because DataFrameElement overrides
    // name() to fall back on its frame's name. An element with no name of its own thus yields a
    // copy that also has none and keeps following the frame.
    template <class E> void copyPropertiesTo(E& e) const {
        e.name_ = name_;
        e.type_ = type_;
        e.custom_ = custom_;
    }
    std::string name_, type_;
    host::com::Variant custom_;
};

// Elements whose whole state is a geometry of one kind and a symbol.
template <class Symbol, class... I> class ShapeElement : public ElementBase<I...> {
public:
    // The subclass fixes the geometry kind for the element's lifetime; accept() tests later
    // geometries against it. The initial geometry and symbol are taken over as they are, not
    // copied.
    ShapeElement(int geometryType, ComPtr<IHostGeometry> geometry, ComPtr<Symbol> symbol)
        : kind_(geometryType), geometry_(std::move(geometry)), symbol_(std::move(symbol)) {}

    ComPtr<IHostGeometry> geometry() const override { return copyOf<IHostGeometry>(geometry_); }
    void setGeometry(const ComPtr<IHostGeometry>& g) override {
        // accept() runs before the assignment, so a geometry of the wrong kind throws and leaves
        // the old one in place.
        geometry_ = accept(g);
        changed();
    }
    ComPtr<IHostEnvelope> queryBounds(const ComPtr<IHostDisplay>& display) const override {
        return envelopeOf(bounds(worldPerPointOf(display)));
    }
    void move(double dx, double dy) override {
        // Acts directly on the private geometry; geometry() only hands out copies, so shapes a
        // caller fetched earlier do not shift with the element.
        geometry_.template as<IHostTransform>()->move(dx, dy);
        changed();
    }
    void rotate(const ComPtr<IHostPoint>& origin, double radians) override {
        geometry_.template as<IHostTransform>()->rotate(origin, radians);
        changed();
    }
    void scale(const ComPtr<IHostPoint>& origin, double sx, double sy) override {
        geometry_.template as<IHostTransform>()->scale(origin, sx, sy);
        changed();
    }

protected:
    // Extent of the bare geometry, which does not depend on scale. Elements drawn at a size in
    // points around an anchor override this and use the factor.
    virtual Box bounds(double /*worldPerPoint*/) const { return boxOf(geometry_.get()); }
    // Hook run after the geometry is set, moved, rotated or scaled, for subclasses that must keep
    // something in step with it. An override of one of those methods that bypasses the base
    // version has to do that work itself.
    virtual void changed() {}

    // Turns a caller's geometry into one the element may own: a rectangle polygon built from an
    // envelope when the element holds polygons, otherwise a copy of a geometry whose kind matches
    // exactly.
    ComPtr<IHostGeometry> accept(const ComPtr<IHostGeometry>& g) const {
        host::com::need(g.get());
        int t = g->geometryType();
        // This test must come before the kind check, which would reject an envelope given to a
        // polygon element.
        if (kind_ == geo::geometryPolygon && t == geo::geometryEnvelope)
            return geo::newRectangle(g.template as<IHostEnvelope>());
        if (t != kind_)
            fail(E_INVALIDARG, "IHostElement", "Geometry of the wrong kind for this element");
        return copyOf<IHostGeometry>(g);
    }
    ComPtr<Symbol> symbolCopy() const { return copyOf<Symbol>(symbol_); }
    // Stores a copy, so later edits to the caller's symbol do not reach the element. To change a
    // symbol, fetch it, edit it and set it again.
    void setSymbolCopy(const ComPtr<Symbol>& s) {
        host::com::need(s.get());
        symbol_ = copyOf<Symbol>(s);
    }
    // Leaves out kind_, which the target's constructor has already set, and does not call
    // changed(). State a subclass adds must be copied by its own copy().
    template <class E> void copyShapeTo(E& e) const {
        this->copyPropertiesTo(e);
        e.geometry_ = copyOf<IHostGeometry>(geometry_);
        e.symbol_ = copyOf<Symbol>(symbol_);
    }
    // copy() for an element whose whole state is the shape.
    template <class E> ComPtr<IUnknown> shapeCopy() const {
        auto e = makeObject<E>();
        copyShapeTo(*e);
        // The cast to IHostElement picks one path to IUnknown. The class inherits IUnknown through
        // several interfaces, so a direct conversion would be ambiguous.
        return ComPtr<IUnknown>(static_cast<IHostElement*>(e.get()));
    }

    int kind_;
    ComPtr<IHostGeometry> geometry_;
    ComPtr<Symbol> symbol_;
};

class TextElement final : public ShapeElement<IHostTextSymbol, IHostTextElement> {
public:
    TextElement() : ShapeElement(geo::geometryPoint, geo::newPoint(), HostTextSymbol::create()) {}
    std::string text() const override { return text_; }
    void setText(const std::string& v) override { text_ = v; }
    ComPtr<IHostTextSymbol> symbol() const override { return symbolCopy(); }
    void setSymbol(const ComPtr<IHostTextSymbol>& s) override { setSymbolCopy(s); }
    double angle() const override { return angle_; }
    void setAngle(double v) override { angle_ = v; }
    // Turning a text turns its anchor about the origin and the text with it.
    void rotate(const ComPtr<IHostPoint>& origin, double radians) override {
        // The base turns only the anchor point, which carries no direction, so the text's own
        // angle has to be advanced separately. Radians come in and degrees are stored: a turn of
        // pi / 2 adds 90. The sum is not wrapped, so 350 plus 20 gives 370.
        ShapeElement::rotate(origin, radians);
        angle_ += radians * 180.0 / std::numbers::pi;
    }
    ComPtr<IUnknown> copy() const override {
        auto e = makeObject<TextElement>();
        copyShapeTo(*e);
        e->text_ = text_;
        e->angle_ = angle_;
        return ComPtr<IUnknown>(static_cast<IHostElement*>(e.get()));
    }

private:
    Box bounds(double worldPerPoint) const override {
        auto p = geometry_.as<IHostPoint>();
        // With no anchor there is nowhere to place the text, so the result is the all-zero box.
        if (!p || p->isEmpty())
            return {};
        auto box = textBox(text_, symbol_.get());
        // The element's angle and the symbol's angle add up: 30 on the element and 15 on the
        // symbol measure the text at 45 degrees about the anchor.
        return turnedTextBounds(box, p->x(), p->y(), angle_ + symbol_->angle(), worldPerPoint);
    }
    std::string text_;
    double angle_ = 0;
};

class MarkerElement final : public ShapeElement<IHostMarkerSymbol, IHostMarkerElement> {
public:
    MarkerElement()
        : ShapeElement(geo::geometryPoint, geo::newPoint(), HostSimpleMarkerSymbol::create()) {}
    ComPtr<IHostMarkerSymbol> symbol() const override { return symbolCopy(); }
    void setSymbol(const ComPtr<IHostMarkerSymbol>& s) override { setSymbolCopy(s); }
    ComPtr<IUnknown> copy() const override { return shapeCopy<MarkerElement>(); }

private:
    Box bounds(double worldPerPoint) const override {
        auto p = geometry_.as<IHostPoint>();
        if (!p || p->isEmpty())
            return {};
        // Half the symbol size on each side of the point. A 36 point marker at (4, 4) on a page in
        // inches gives h = 18 / 72 = 0.25 and a box from 3.75 to 4.25 both ways.
        double h = symbol_->size() / 2 * worldPerPoint;
        return {p->x() - h, p->y() - h, p->x() + h, p->y() + h};
    }
};

class LineElement final : public ShapeElement<IHostLineSymbol, IHostLineElement> {
public:
    LineElement()
        : ShapeElement(geo::geometryPolyline, geo::newPolyline(), HostSimpleLineSymbol::create()) {}
    ComPtr<IHostLineSymbol> symbol() const override { return symbolCopy(); }
    void setSymbol(const ComPtr<IHostLineSymbol>& s) override { setSymbolCopy(s); }
    ComPtr<IUnknown> copy() const override { return shapeCopy<LineElement>(); }
};

// One implementation for polygon and rectangle elements. Kind adds no methods, only the interface
// by which callers tell the two apart.
template <class Kind>
class FillElement final : public ShapeElement<IHostFillSymbol, IHostFillShapeElement, Kind> {
    using Base = ShapeElement<IHostFillSymbol, IHostFillShapeElement, Kind>;

public:
    FillElement() : Base(geo::geometryPolygon, geo::newPolygon(), HostSimpleFillSymbol::create()) {}
    ComPtr<IHostFillSymbol> symbol() const override { return this->symbolCopy(); }
    void setSymbol(const ComPtr<IHostFillSymbol>& s) override { this->setSymbolCopy(s); }
    ComPtr<IUnknown> copy() const override { return this->template shapeCopy<FillElement>(); }
};

// The four corners of a rectangle in the order frames keep: LL, UL, UR, LR, then LL.
ComPtr<IHostGeometry> frameRectangle(const ComPtr<IHostGeometry>& g) {
    // Only the extent survives: a triangle (0,0), (4,0), (2,3) becomes the rectangle from (0,0) to
    // (4,3). The fixed corner order matters because callers pair vertices 0 to 3 with the corners
    // of mapBounds().
    Box b = boxOf(g.get());
    if (detail::isEmptyBox(b))
        return geo::newPolygon();
    return geo::newRectangle(geo::newEnvelope(b.xMin, b.yMin, b.xMax, b.yMax));
}

// Ties a rectangle on the page to a data frame. Whenever the rectangle or the frame changes, the
// rectangle's size is passed on to the frame through pushSize().
class DataFrameElement final
    : public ShapeElement<IHostFillSymbol, IHostFrameElement, IHostDataFrameElement> {
public:
    explicit DataFrameElement(ComPtr<IHostDataFrame> frame)
        : ShapeElement(geo::geometryPolygon, geo::newPolygon(), HostSimpleFillSymbol::create()),
          frame_(std::move(frame)) {
        if (!frame_)
            frame_ = HostDataFrame::create();
        pushSize();
    }
    void setGeometry(const ComPtr<IHostGeometry>& g) override {
        host::com::need(g.get());
        // accept() checks the kind first, then the shape is reduced to its upright rectangle. This
        // override does not go through changed(), hence the explicit pushSize().
        geometry_ = frameRectangle(accept(g));
        pushSize();
    }
    // A turned frame stays an upright rectangle: frames turn their map, not their shape.
    void rotate(const ComPtr<IHostPoint>&, double) override {}
    bool border() const override { return border_; }
    void setBorder(bool v) override { border_ = v; }
    ComPtr<IHostDataFrame> dataFrame() const override { return frame_; }
    void setDataFrame(const ComPtr<IHostDataFrame>& f) override {
        // The data frame is shared, not copied, and has to be told this element's size straight
        // away.
        frame_ = host::com::need(f.get());
        pushSize();
    }
    ComPtr<IHostEnvelope> mapBounds() const override {
        auto view = frame_.as<IHostActiveView>();
        return view->extent();
    }
    std::string name() const override {
        // Follows its frame's name until a name of its own is set.
        return name_.empty() ? frame_->name() : name_;
    }
    ComPtr<IUnknown> copy() const override {
        // The copy shows the same data frame object, so a change to that frame appears in both
        // elements.
        auto e = makeObject<DataFrameElement>(frame_);
        copyShapeTo(*e);
        e->border_ = border_;
        return ComPtr<IUnknown>(static_cast<IHostElement*>(e.get()));
    }

private:
    // Reached after a move or scale by the base class. Rebuilding the rectangle restores the
    // corner order, which a negative scale factor would otherwise flip.
    void changed() override {
        geometry_ = frameRectangle(geometry_);
        pushSize();
    }
    void pushSize() {
        Box b = boxOf(geometry_.get());
        // An element without area, such as a newly created one, leaves the frame's size as it was.
        if (b.width() > 0 && b.height() > 0)
            frame_.as<detail::IDataFrameInternal>()->setFrameSize(b.width(), b.height());
    }
    ComPtr<IHostDataFrame> frame_;
    bool border_ = true;
};

// Plain storage: the automatic flags and the limits are independent, so setting a minimum does not
// switch autoMinimum off.
class GraphAxis final : public Object<IHostDataGraphAxis> {
public:
    bool autoMinimum() const override { return autoMin_; }
    void setAutoMinimum(bool v) override { autoMin_ = v; }
    bool autoMaximum() const override { return autoMax_; }
    void setAutoMaximum(bool v) override { autoMax_ = v; }
    double minimum() const override { return min_; }
    void setMinimum(double v) override { min_ = v; }
    double maximum() const override { return max_; }
    void setMaximum(double v) override { max_ = v; }

private:
    bool autoMin_ = true, autoMax_ = true;
    double min_ = 0, max_ = 100;
};

class DataGraph final : public Object<IHostDataGraph> {
public:
    ComPtr<IHostDataGraphAxis> axis(int i) const override {
        if (i != 1 && i != 2)
            fail(E_INVALIDARG, "IHostDataGraph", "Bad axis index");
        // Indexes are 1-based, so axis 2 is axes_[1]. The live axis is returned, and edits to it
        // change the graph.
        return axes_[i - 1];
    }
    std::string title() const override { return title_; }
    void setTitle(const std::string& v) override { title_ = v; }
    // Only counts the calls; the tracker is not used.
    void update(const ComPtr<IHostTrackCancel>&) override { ++updates_; }
    int updateCount() const override { return updates_; }

private:
    ComPtr<IHostDataGraphAxis> axes_[2] = {makeObject<GraphAxis>(), makeObject<GraphAxis>()};
    std::string title_;
    int updates_ = 0;
};

class DataGraphElement final
    : public ShapeElement<IHostFillSymbol, IHostFrameElement, IHostDataGraphElement> {
public:
    DataGraphElement()
        : ShapeElement(geo::geometryPolygon, geo::newPolygon(), HostSimpleFillSymbol::create()) {}
    bool border() const override { return border_; }
    void setBorder(bool v) override { border_ = v; }
    ComPtr<IHostDataGraph> graph() const override { return graph_; }
    ComPtr<IUnknown> copy() const override {
        auto e = makeObject<DataGraphElement>();
        copyShapeTo(*e);
        e->border_ = border_;
        // The new element already owns a graph with its own axes, so values are written into those
        // and the two graphs stay independent. The update count is not carried over and starts at
        // 0.
        for (int i = 1; i <= 2; ++i) {
            auto a = graph_->axis(i), b = e->graph_->axis(i);
            b->setAutoMinimum(a->autoMinimum());
            b->setAutoMaximum(a->autoMaximum());
            b->setMinimum(a->minimum());
            b->setMaximum(a->maximum());
        }
        e->graph_->setTitle(graph_->title());
        return ComPtr<IUnknown>(static_cast<IHostElement*>(e.get()));
    }

private:
    bool border_ = true;
    ComPtr<IHostDataGraph> graph_ = makeObject<DataGraph>();
};

// Has no geometry of its own: extent and position are worked out from the members on each call,
// and transforms are passed to each member in turn.
class GroupElement final : public ElementBase<IHostGroupElement, detail::IElementMembers> {
public:
    ComPtr<IHostGeometry> geometry() const override {
        // Measured without a display, so text and marker members are sized as on a page in inches.
        Box b = bounds(nullptr);
        return geo::newRectangle(geo::newEnvelope(b.xMin, b.yMin, b.xMax, b.yMax));
    }
    // Moves the members so the group's lower-left corner lands on the new one.
    void setGeometry(const ComPtr<IHostGeometry>& g) override {
        Box now = bounds(nullptr), to = boxOf(host::com::need(g.get()));
        // Only the offset between the lower-left corners counts; the target's size is ignored.
        // From (1, 1) to (3, 2) every member moves by (2, 1).
        move(to.xMin - now.xMin, to.yMin - now.yMin);
    }
    ComPtr<IHostEnvelope> queryBounds(const ComPtr<IHostDisplay>& display) const override {
        return envelopeOf(bounds(display));
    }
    void move(double dx, double dy) override {
        for (auto& e : members_)
            e.as<IHostTransform>()->move(dx, dy);
    }
    void rotate(const ComPtr<IHostPoint>& origin, double radians) override {
        for (auto& e : members_)
            e.as<IHostTransform>()->rotate(origin, radians);
    }
    void scale(const ComPtr<IHostPoint>& origin, double sx, double sy) override {
        for (auto& e : members_)
            e.as<IHostTransform>()->scale(origin, sx, sy);
    }
    int elementCount() const override { return int(members_.size()); }
    ComPtr<IHostElement> element(int i) const override {
        if (i < 0 || i >= int(members_.size()))
            fail(E_INVALIDARG, "IHostGroupElement", "Bad element index");
        return members_[std::size_t(i)];
    }
    void addElement(const ComPtr<IHostElement>& e) override {
        // Holds the caller's object itself, so moving the group moves that object too. An element
        // added twice is held twice and receives each transform twice.
        members_.push_back(host::com::need(e.get()));
    }
    void clearElements() override { members_.clear(); }
    std::vector<ComPtr<IHostElement>> members() const override { return members_; }
    ComPtr<IUnknown> copy() const override {
        auto e = makeObject<GroupElement>();
        copyPropertiesTo(*e);
        // Members are copied as well, so the new group can be changed without touching this one's
        // elements.
        for (auto& m : members_)
            e->members_.push_back(copyOf<IHostElement>(m));
        return ComPtr<IUnknown>(static_cast<IHostElement*>(e.get()));
    }

private:
    Box bounds(const ComPtr<IHostDisplay>& display) const {
        Box b;
        for (auto& m : members_)
            b = detail::unionOf(b, boxOf(m->queryBounds(display).get()));
        return b;
    }
    std::vector<ComPtr<IHostElement>> members_;
};

// Wraps a new object as the interface that the create() functions return.
template <class T> ComPtr<IHostElement> element(ComPtr<T> e) {
    return ComPtr<IHostElement>(static_cast<IHostElement*>(e.get()));
}

} // namespace

ComPtr<IHostElement> HostTextElement::create() {
    return element(makeObject<TextElement>());
}
ComPtr<IHostElement> HostPolygonElement::create() {
    return element(makeObject<FillElement<IHostPolygonElement>>());
}
ComPtr<IHostElement> HostRectangleElement::create() {
    return element(makeObject<FillElement<IHostRectangleElement>>());
}
ComPtr<IHostElement> HostLineElement::create() {
    return element(makeObject<LineElement>());
}
ComPtr<IHostElement> HostMarkerElement::create() {
    return element(makeObject<MarkerElement>());
}
ComPtr<IHostElement> HostGroupElement::create() {
    return element(makeObject<GroupElement>());
}
ComPtr<IHostElement> HostDataFrameElement::create(const ComPtr<IHostDataFrame>& frame) {
    // A null frame is passed through; the constructor then creates a data frame.
    return element(makeObject<DataFrameElement>(frame));
}
ComPtr<IHostElement> HostDataGraphElement::create() {
    return element(makeObject<DataGraphElement>());
}

} // namespace host::carto
