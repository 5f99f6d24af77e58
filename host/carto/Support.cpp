// Small shared pieces: plain boxes, unit factors, element lists.
#include "host/carto/CartoInternal.h"
#include "host/geometry/Wkb.h"

#include <algorithm>
#include <cmath>

namespace host::carto {

// Always returns a positive number, which callers rely on when they divide by it. Degrees use one
// fixed length whatever the latitude, and a unit without a known length counts as one metre.
double scaleMetersPerUnit(int units) {
    if (units == host::geometry::unitDecimalDegrees)
        return 111319.49;
    if (units == host::geometry::unitUnknown)
        return 1.0;
    double m = host::geometry::metersPerUnit(units);
    return m > 0 ? m : 1.0;
}

const char* eventName(DocumentEvent event) {
    switch (event) {
    case DocumentEvent::activeViewChanged:
        return "activeViewChanged";
    case DocumentEvent::newDocument:
        return "newDocument";
    case DocumentEvent::openDocument:
        return "openDocument";
    case DocumentEvent::closeDocument:
        return "closeDocument";
    case DocumentEvent::focusMapChanged:
        return "focusMapChanged";
    case DocumentEvent::mapsChanged:
        return "mapsChanged";
    }
    // Reached only by a value that is none of the events above.
    return "";
}

} // namespace host::carto

namespace host::carto::detail {

// A null or empty geometry gives the default box, which the helpers below treat as holding
// nothing.
Box boxOf(IHostGeometry* geometry) {
    if (!geometry)
        return {};
    auto b = host::geometry::envelopeOf(geometry);
    if (b.empty)
        return {};
    return {b.xMin, b.yMin, b.xMax, b.yMax};
}

// Four zeros stand for no box, so a single point at (0, 0) also counts as empty, while a point at
// (5, 5) does not.
bool isEmptyBox(const Box& b) {
    return b.xMin == 0 && b.yMin == 0 && b.xMax == 0 && b.yMax == 0;
}

ComPtr<IHostEnvelope> envelopeOf(const Box& b) {
    if (isEmptyBox(b))
        return host::geometry::newEnvelope();
    return host::geometry::newEnvelope(b.xMin, b.yMin, b.xMax, b.yMax);
}

// An empty side is skipped rather than merged. Otherwise its zeros would pull the result to the
// origin: a box from 500 to 600 would grow to 0 to 600.
Box unionOf(const Box& a, const Box& b) {
    if (isEmptyBox(a))
        return b;
    if (isEmptyBox(b))
        return a;
    return {std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax),
            std::max(a.yMax, b.yMax)};
}

// Layers without an extent add nothing; with no layers the result is the empty box.
Box layersBox(const std::vector<ComPtr<IHostLayer>>& layers) {
    Box b;
    for (auto& l : layers)
        b = unionOf(b, boxOf(l->extent().get()));
    return b;
}

// source names the interface that the error is reported under.
ComPtr<IHostLayer> layerAt(const std::vector<ComPtr<IHostLayer>>& layers, int i,
                           const char* source) {
    if (i < 0 || i >= int(layers.size()))
        fail(E_INVALIDARG, source, "Bad layer index");
    return layers[std::size_t(i)];
}

void ElementList::add(const ComPtr<IHostElement>& e) {
    host::com::need(e.get());
    // Stored before the hook runs, so the hook already finds the element in the list.
    items_.push_back(e);
    if (onAdd)
        onAdd(e);
}

bool ElementList::contains(const ComPtr<IHostElement>& e) const {
    return std::any_of(items_.begin(), items_.end(),
                       [&](const auto& x) { return host::com::sameObject(x.get(), e.get()); });
}

void ElementList::remove(const ComPtr<IHostElement>& e) {
    host::com::need(e.get());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (host::com::sameObject(items_[i].get(), e.get())) {
            // Keeps the element alive through the erase and the hook, even when the list held the
            // last reference.
            ComPtr<IHostElement> held = items_[i];
            items_.erase(items_.begin() + std::ptrdiff_t(i));
            // The walk's next element moved down one place.
            if (i < cursor_)
                --cursor_;
            // Called last, when the list no longer holds the element and the cursor is settled, so
            // the hook can search what remains.
            if (onDelete)
                onDelete(held);
            return;
        }
    }
    throw host::Error(E_INVALIDARG, "IHostGraphicsContainer", "Element is not in the container");
}

// Leaves the list as it is and only passes the element on to the hook, after checking that it
// belongs here.
void ElementList::update(const ComPtr<IHostElement>& e) {
    if (!contains(e))
        throw host::Error(E_INVALIDARG, "IHostGraphicsContainer",
                          "Element is not in the container");
    if (onUpdate)
        onUpdate(e);
}

void ElementList::clear() {
    // The items are moved out first, so hooks see an empty container while old keeps each element
    // alive until the loop ends.
    auto old = std::move(items_);
    items_.clear();
    cursor_ = 0;
    if (onDelete)
        for (auto& e : old)
            onDelete(e);
}

} // namespace host::carto::detail
