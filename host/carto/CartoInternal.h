// Shared pieces of the carto implementation; not installed for other folders.
#pragma once

#include "host/carto/Carto.h"
#include "host/com/ComObject.h"
#include "host/com/Error.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace host::carto {
using host::com::makeObject;
}

namespace host::carto::detail {

template <class... I> using Object = host::com::ComObject<host::com::NoModule, I...>;
using Json = nlohmann::json;

[[noreturn]] inline void fail(HRESULT hr, const std::string& source, const std::string& text) {
    throw host::Error(hr, source, text);
}

// Bounds recursion over nested stored data (groups in groups, objects in objects), far
// deeper than any real document, so a crafted file fails clearly instead of overflowing the
// stack. Each kind of nesting keeps its own thread-local depth.
constexpr int maxNesting = 256;
class NestingGuard {
public:
    NestingGuard(int& depth, const char* source, const char* message) : depth_(depth) {
        if (depth_ >= maxNesting)
            fail(E_FAIL, source, message);
        ++depth_;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    ~NestingGuard() { --depth_; }

private:
    int& depth_;
};

// A reset/next enumerator over a snapshot of items.
template <class Enum, class Item> class VectorEnum final : public Object<Enum> {
public:
    explicit VectorEnum(std::vector<ComPtr<Item>> items) : items_(std::move(items)) {}
    void reset() override { at_ = 0; }
    ComPtr<Item> next() override { return at_ < items_.size() ? items_[at_++] : ComPtr<Item>(); }

private:
    std::vector<ComPtr<Item>> items_;
    std::size_t at_ = 0;
};

// Copies through IHostCopy (null stays null).
template <class T, class G> ComPtr<T> copyOf(const ComPtr<G>& object) {
    if (!object)
        return nullptr;
    auto c = object.template as<IHostCopy>();
    if (!c)
        fail(E_NOINTERFACE, "carto", "Object cannot be copied");
    auto r = c->copy().template as<T>();
    if (!r)
        fail(E_NOINTERFACE, "carto", "Copy lacks the interface");
    return r;
}

Box boxOf(IHostGeometry* geometry); // empty geometry: all zero
bool isEmptyBox(const Box& box);
ComPtr<IHostEnvelope> envelopeOf(const Box& box);
Box unionOf(const Box& a, const Box& b); // an all-zero box counts as empty
// The union of the layers' extents.
Box layersBox(const std::vector<ComPtr<IHostLayer>>& layers);
// layers[i]; E_INVALIDARG "Bad layer index" from source when i is out of range.
ComPtr<IHostLayer> layerAt(const std::vector<ComPtr<IHostLayer>>& layers, int i,
                           const char* source);

// JSON forms of host objects (symbols, colours, fonts, renderers, geometries, elements).
// Elements of kinds that point at data frames store the frame's index in `frames`.
Json symbolToJson(IUnknown* object);
ComPtr<IUnknown> symbolFromJson(const Json& json);
Json geometryToJson(IHostGeometry* geometry);
ComPtr<IHostGeometry> geometryFromJson(const Json& json);
std::string base64Encode(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> base64Decode(const std::string& text); // throws on bad text

// Elements that show data frames name them by their index in the document.
using FrameIndex = std::function<int(const ComPtr<IHostDataFrame>&)>;
using FrameLookup = std::function<ComPtr<IHostDataFrame>(int)>;
Json elementToJson(const ComPtr<IHostElement>& element, const FrameIndex* frames);
ComPtr<IHostElement> elementFromJson(const Json& json, const FrameLookup* frames);

// A custom property or other variant in JSON (through the variant stream's framing).
Json variantToJson(const host::com::Variant& value);
host::com::Variant variantFromJson(const Json& json);

// The side of a data frame that its frame elements and the layout talk to.
struct IDataFrameInternal : IUnknown {
    PV_IID("{3F0B6C2E-7D41-4E8A-9B5C-2A6D8E1F4C70}");
    // The frame element's size in page units and the page's units (from the layout).
    virtual void setFrameSize(double width, double height) = 0;
    virtual void setPageUnits(int units) = 0;
    virtual Size frameSize() const = 0; // page units; the default when no element shows it
    virtual int pageUnits() const = 0;
};

// A feature layer whose data could not be opened keeps where it was (JSON of the source,
// absolute path), so saving the document again does not lose it.
struct IFeatureLayerSource : IUnknown {
    PV_IID("{2B9E6F41-0C7D-4A83-B5E2-7F1A9C3D6E58}");
    virtual std::string unresolvedSource() const = 0;
    virtual void setUnresolvedSource(const std::string& json) = 0;
};

// Elements that hold other elements answer this to be walked (groups).
struct IElementMembers : IUnknown {
    PV_IID("{8C7A2D14-5E3B-4F96-A0D1-6B9E2C4F7A31}");
    virtual std::vector<ComPtr<IHostElement>> members() const = 0;
};

} // namespace host::carto::detail

namespace host::carto::detail {

// The elements of one graphics container, in drawing order, with a walk that survives
// deletions. Owners forward IHostGraphicsContainer to it and get told of changes.
class ElementList {
public:
    std::function<void(const ComPtr<IHostElement>&)> onAdd, onDelete, onUpdate;

    void reset() { cursor_ = 0; }
    ComPtr<IHostElement> next() {
        if (cursor_ >= items_.size())
            return nullptr;
        return items_[cursor_++];
    }
    void add(const ComPtr<IHostElement>& e);
    void remove(const ComPtr<IHostElement>& e);
    void update(const ComPtr<IHostElement>& e);
    void clear();
    bool contains(const ComPtr<IHostElement>& e) const;
    const std::vector<ComPtr<IHostElement>>& items() const { return items_; }

private:
    std::vector<ComPtr<IHostElement>> items_;
    std::size_t cursor_ = 0;
};

// Forwards IHostGraphicsContainer to an ElementList member `list_`.
#define PV_CARTO_FORWARD_CONTAINER(list)                                                           \
    void reset() override {                                                                        \
        list.reset();                                                                              \
    }                                                                                              \
    ComPtr<IHostElement> next() override {                                                         \
        return list.next();                                                                        \
    }                                                                                              \
    void addElement(const ComPtr<IHostElement>& e, int) override {                                 \
        list.add(e);                                                                               \
    }                                                                                              \
    void deleteElement(const ComPtr<IHostElement>& e) override {                                   \
        list.remove(e);                                                                            \
    }                                                                                              \
    void updateElement(const ComPtr<IHostElement>& e) override {                                   \
        list.update(e);                                                                            \
    }                                                                                              \
    void deleteAll() override {                                                                    \
        list.clear();                                                                              \
    }                                                                                              \
    std::vector<ComPtr<IHostElement>> elements() const override {                                  \
        return list.items();                                                                       \
    }

} // namespace host::carto::detail

namespace host::carto::detail {

// Refresh counting and forwarding shared by the layout and the data frames.
class RefreshLog {
public:
    void refresh() {
        ++count_;
        if (listener_)
            listener_(RefreshRecord{0, std::nullopt});
    }
    void partial(int phase, const ComPtr<IHostEnvelope>& area) {
        RefreshRecord r{phase, std::nullopt};
        if (area && !area->isEmpty())
            r.area = Box{area->xMin(), area->yMin(), area->xMax(), area->yMax()};
        records_.push_back(r);
        if (listener_)
            listener_(r);
    }
    int count() const { return count_; }
    const std::vector<RefreshRecord>& records() const { return records_; }
    void clear() {
        count_ = 0;
        records_.clear();
    }
    void setListener(std::function<void(const RefreshRecord&)> l) { listener_ = std::move(l); }

private:
    int count_ = 0;
    std::vector<RefreshRecord> records_;
    std::function<void(const RefreshRecord&)> listener_;
};

// A view's transformation between its world and a device: a centre, a scale, a turn.
// Maps keep their scale when the frame is resized; the layout's world is the paper.
class ViewTransform final : public Object<IHostDisplayTransform> {
public:
    explicit ViewTransform(bool paper) : paper_(paper) {}

    ComPtr<IHostEnvelope> visibleBounds() const override;
    void setVisibleBounds(const ComPtr<IHostEnvelope>& extent) override;
    double rotation() const override { return rotation_; }
    void setRotation(double degrees) override;
    double scaleRatio() const override { return worldPerPageMeter_ * metersPerUnit_; }
    void setScaleRatio(double scale) override;
    int units() const override { return units_; }
    DeviceRect deviceFrame() const override;
    double resolution() const override { return dpi_; }
    PagePoint toDevice(double x, double y) const override;
    PagePoint fromDevice(double x, double y) const override;
    double worldPerPoint() const override;

    // The frame's size on paper, metres; the world's units.
    void setFrameMeters(double width, double height);
    // metersPerUnit: the reference's own factor when it has one (a survey foot is not a
    // foot); otherwise the unit's.
    void setUnits(int units, double metersPerUnit = 0) {
        units_ = units;
        metersPerUnit_ = metersPerUnit > 0 ? metersPerUnit : scaleMetersPerUnit(units);
    }
    void setResolution(double dpi) { dpi_ = dpi; }
    Box visibleBox() const;
    bool hasExtent() const { return hasExtent_; }
    void setCentreAndWorldPerPageMeter(double cx, double cy, double wppm);
    double worldPerPageMeter() const { return worldPerPageMeter_; }
    double centreX() const { return cx_; }
    double centreY() const { return cy_; }

private:
    bool sound(double cx, double cy, double wppm) const;
    bool paper_;
    double cx_ = 0, cy_ = 0;
    double worldPerPageMeter_ = 1;
    double rotation_ = 0;
    int units_ = 0;
    double metersPerUnit_ = 1;
    double frameWidth_ = 0.1016, frameHeight_ = 0.0762; // 4 x 3 inches until shown
    double dpi_ = 96;
    bool hasExtent_ = false;
};

class ScreenDisplay final : public Object<IHostDisplay, IHostOutputQuality> {
public:
    explicit ScreenDisplay(ComPtr<ViewTransform> t) : transform_(std::move(t)) {}
    ComPtr<IHostDisplayTransform> displayTransform() override { return transform_; }
    int resampleRatio() const override { return resample_; }
    void setResampleRatio(int v) override { resample_ = v < 1 ? 1 : v; }

private:
    ComPtr<ViewTransform> transform_;
    int resample_ = 1;
};

// Draws a view through the installed renderer (Render.cpp).
void outputView(IHostPageLayout* layout, IHostDataFrame* frame, std::int32_t hdc, double dpi,
                const DeviceRect& rect, const ComPtr<IHostEnvelope>& bounds,
                const ComPtr<IHostTrackCancel>& tracker);

// Annotation groups and the default graphics layer (GraphicsLayer.cpp).
ComPtr<IHostLayer> createGraphicsLayer();

} // namespace host::carto::detail

namespace host::carto::detail {

// The side of the page layout that its document talks to.
struct ILayoutInternal : IUnknown {
    PV_IID("{B4E1F7A9-2C63-4D58-8E0B-91D3A6C5F2E4}");
    // Told when a frame element starts or stops showing a frame.
    virtual void setFrameHooks(std::function<void(const ComPtr<IHostDataFrame>&)> shown,
                               std::function<void(const ComPtr<IHostDataFrame>&)> hidden) = 0;
    virtual void setFocusedFrame(const ComPtr<IHostDataFrame>& frame) = 0;
};

ComPtr<IHostPageLayout> createPageLayout();

} // namespace host::carto::detail

namespace host::carto::detail {

// Everything a document file holds; built aside and swapped in whole, so a failed open
// leaves the open document as it was.
struct DocumentContent {
    ComPtr<IHostPageLayout> layout;
    std::vector<ComPtr<IHostDataFrame>> maps;
    ComPtr<IHostDataFrame> focus;
    ComPtr<IHostActiveView> active;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> streams; // by ID text
};

DocumentContent emptyContent();
// The .kvd text; data sources relative to folder where possible.
std::string writeDocument(const DocumentContent& content, const std::string& folder);
// Throws host::Error for damaged or foreign text.
DocumentContent readDocument(const std::string& text, const std::string& folder);

} // namespace host::carto::detail
