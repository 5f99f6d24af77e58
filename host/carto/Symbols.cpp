// Colours, fonts and the simple symbols. Getters and setters of nested objects copy, so a
// symbol handed to the host is never changed by it and a symbol handed out is the caller's.
#include "host/carto/CartoInternal.h"

#include <algorithm>
#include <cmath>

namespace host::carto {
namespace {

using detail::copyOf;
using detail::Object;

// Out-of-range parts are pulled in, not refused: 300 becomes 255 and -5 becomes 0.
int clampByte(int v) {
    return std::clamp(v, 0, 255);
}

// Each way of writing a part keeps it within 0 to 255, so rgb() can pack without masking. The null
// flag is separate from the parts: a null colour keeps its numbers and shows them again when the
// flag is cleared.
class RgbColor final : public Object<IHostRgbColor, IHostCopy> {
public:
    RgbColor(int r, int g, int b) : r_(clampByte(r)), g_(clampByte(g)), b_(clampByte(b)) {}
    // Red sits in the lowest byte: 255, 128, 0 packs to 0x0080FF.
    std::uint32_t rgb() const override { return std::uint32_t(r_ | (g_ << 8) | (b_ << 16)); }
    // The top byte is dropped, and the null flag stays as it was.
    void setRgb(std::uint32_t v) override {
        r_ = int(v & 0xff);
        g_ = int((v >> 8) & 0xff);
        b_ = int((v >> 16) & 0xff);
    }
    bool nullColor() const override { return null_; }
    void setNullColor(bool v) override { null_ = v; }
    int red() const override { return r_; }
    void setRed(int v) override { r_ = clampByte(v); }
    int green() const override { return g_; }
    void setGreen(int v) override { g_ = clampByte(v); }
    int blue() const override { return b_; }
    void setBlue(int v) override { b_ = clampByte(v); }
    ComPtr<IUnknown> copy() const override {
        auto c = makeObject<RgbColor>(r_, g_, b_);
        // The constructor takes only the parts, so the flag has to be carried over by hand.
        c->null_ = null_;
        // The cast settles which base's IUnknown is handed out; the new pointer takes its own
        // reference before c lets go.
        return ComPtr<IUnknown>(static_cast<IHostRgbColor*>(c.get()));
    }

private:
    int r_, g_, b_;
    bool null_ = false;
};

// Holds one level and repeats it in all three bytes, so a caller reading rgb() need not know which
// kind of colour it has.
class GrayColor final : public Object<IHostGrayColor, IHostCopy> {
public:
    explicit GrayColor(int level) : level_(clampByte(level)) {}
    std::uint32_t rgb() const override {
        auto l = std::uint32_t(level_);
        return l | (l << 8) | (l << 16);
    }
    // Whole-number division drops the remainder: 255, 128, 0 sums to 383 and gives level 127. A
    // value that came from rgb() of a grey returns the same level.
    void setRgb(std::uint32_t v) override {
        // The grey of a colour is the mean of its parts.
        level_ = int(((v & 0xff) + ((v >> 8) & 0xff) + ((v >> 16) & 0xff)) / 3);
    }
    bool nullColor() const override { return null_; }
    void setNullColor(bool v) override { null_ = v; }
    int level() const override { return level_; }
    void setLevel(int v) override { level_ = clampByte(v); }
    ComPtr<IUnknown> copy() const override {
        auto c = makeObject<GrayColor>(level_);
        c->null_ = null_;
        return ComPtr<IUnknown>(static_cast<IHostGrayColor*>(c.get()));
    }

private:
    int level_;
    bool null_ = false;
};

// Stores what it is given without checks; the test for a positive text size is in
// TextSymbol::setSize, so a size set directly on a font does not pass through it.
class Font final : public Object<IHostFont, IHostCopy> {
public:
    std::string name() const override { return name_; }
    void setName(const std::string& v) override { name_ = v; }
    double size() const override { return size_; }
    void setSize(double v) override { size_ = v; }
    bool bold() const override { return bold_; }
    void setBold(bool v) override { bold_ = v; }
    bool italic() const override { return italic_; }
    void setItalic(bool v) override { italic_ = v; }
    ComPtr<IUnknown> copy() const override {
        // Fields are copied one by one, so a new field has to be added here too or copies fall
        // back to its default.
        auto c = makeObject<Font>();
        c->name_ = name_;
        c->size_ = size_;
        c->bold_ = bold_;
        c->italic_ = italic_;
        return ComPtr<IUnknown>(static_cast<IHostFont*>(c.get()));
    }

private:
    std::string name_ = "Arial";
    double size_ = 10;
    bool bold_ = false;
    bool italic_ = false;
};

// Makes a new object on each call, so no two symbols share a colour that one of them could change.
ComPtr<IHostColor> black() {
    return HostRgbColor::create(0, 0, 0);
}

// Owns private copies of its font and colour, neither of which is ever null. The text size has no
// field of its own: it lives in the font, so both always agree.
class TextSymbol final : public Object<IHostTextSymbol2, IHostCopy> {
public:
    TextSymbol() : font_(HostFont::create()), color_(black()) {}
    // Changing the returned font does nothing to the symbol until it is passed back through
    // setFont.
    ComPtr<IHostFont> font() const override { return copyOf<IHostFont>(font_); }
    // The new font brings its own size, which replaces one set earlier with setSize. Null is
    // refused here, whereas a null colour falls back to black.
    void setFont(const ComPtr<IHostFont>& f) override {
        if (!f)
            throw host::Error(E_POINTER, "HostTextSymbol", "Object not set");
        font_ = copyOf<IHostFont>(f);
    }
    double size() const override { return font_->size(); }
    void setSize(double v) override {
        // NaN fails v > 0 and so is refused as well; infinity is caught by the second test.
        if (!(v > 0) || !std::isfinite(v))
            throw host::Error(E_INVALIDARG, "HostTextSymbol", "Text size must be positive");
        // Changing the font in place is fine because no caller holds this object, only copies of
        // it.
        font_->setSize(v);
    }
    ComPtr<IHostColor> color() const override { return copyOf<IHostColor>(color_); }
    void setColor(const ComPtr<IHostColor>& c) override {
        color_ = c ? copyOf<IHostColor>(c) : black();
    }
    int horizontalAlignment() const override { return horizontal_; }
    void setHorizontalAlignment(int v) override {
        // Accepts the whole range between the two codes, so a new alignment has to lie within it
        // or the test has to change.
        if (v < alignLeft || v > alignRight)
            throw host::Error(E_INVALIDARG, "HostTextSymbol", "Invalid horizontal alignment");
        horizontal_ = v;
    }
    int verticalAlignment() const override { return vertical_; }
    void setVerticalAlignment(int v) override {
        if (v < alignTop || v > alignBottom)
            throw host::Error(E_INVALIDARG, "HostTextSymbol", "Invalid vertical alignment");
        vertical_ = v;
    }
    double angle() const override { return angle_; }
    void setAngle(double v) override { angle_ = v; }
    double xOffset() const override { return xOffset_; }
    void setXOffset(double v) override { xOffset_ = v; }
    double yOffset() const override { return yOffset_; }
    void setYOffset(double v) override { yOffset_ = v; }
    ComPtr<IUnknown> copy() const override {
        // The constructor's default font and black are replaced just below. The size needs no line
        // of its own, as it travels with the font.
        auto c = makeObject<TextSymbol>();
        c->font_ = copyOf<IHostFont>(font_);
        c->color_ = copyOf<IHostColor>(color_);
        c->horizontal_ = horizontal_;
        c->vertical_ = vertical_;
        c->angle_ = angle_;
        c->xOffset_ = xOffset_;
        c->yOffset_ = yOffset_;
        return ComPtr<IUnknown>(static_cast<IHostTextSymbol2*>(c.get()));
    }

private:
    ComPtr<IHostFont> font_;
    ComPtr<IHostColor> color_;
    int horizontal_ = alignLeft;
    int vertical_ = alignBaseline;
    double angle_ = 0, xOffset_ = 0, yOffset_ = 0;
};

// Size, angle and style are kept as given, without range checks; only the colour gets special
// care.
class MarkerSymbol final : public Object<IHostSimpleMarkerSymbol, IHostCopy> {
public:
    MarkerSymbol() : color_(black()) {}
    ComPtr<IHostColor> color() const override { return copyOf<IHostColor>(color_); }
    void setColor(const ComPtr<IHostColor>& c) override {
        // Null means the default black rather than no colour, so color_ is never null.
        color_ = c ? copyOf<IHostColor>(c) : black();
    }
    double size() const override { return size_; }
    void setSize(double v) override { size_ = v; }
    double angle() const override { return angle_; }
    void setAngle(double v) override { angle_ = v; }
    int style() const override { return style_; }
    void setStyle(int v) override { style_ = v; }
    ComPtr<IUnknown> copy() const override {
        auto c = makeObject<MarkerSymbol>();
        c->color_ = copyOf<IHostColor>(color_);
        c->size_ = size_;
        c->angle_ = angle_;
        c->style_ = style_;
        return ComPtr<IUnknown>(static_cast<IHostSimpleMarkerSymbol*>(c.get()));
    }

private:
    ComPtr<IHostColor> color_;
    double size_ = 8, angle_ = 0;
    int style_ = markerCircle;
};

// Follows the same colour rule as the marker: null gives black. Width and style are stored
// unchecked.
class LineSymbol final : public Object<IHostSimpleLineSymbol, IHostCopy> {
public:
    LineSymbol() : color_(black()) {}
    ComPtr<IHostColor> color() const override { return copyOf<IHostColor>(color_); }
    void setColor(const ComPtr<IHostColor>& c) override {
        color_ = c ? copyOf<IHostColor>(c) : black();
    }
    double width() const override { return width_; }
    void setWidth(double v) override { width_ = v; }
    int style() const override { return style_; }
    void setStyle(int v) override { style_ = v; }
    ComPtr<IUnknown> copy() const override {
        auto c = makeObject<LineSymbol>();
        c->color_ = copyOf<IHostColor>(color_);
        c->width_ = width_;
        c->style_ = style_;
        return ComPtr<IUnknown>(static_cast<IHostSimpleLineSymbol*>(c.get()));
    }

private:
    ComPtr<IHostColor> color_;
    double width_ = 1;
    int style_ = lineSolid;
};

// What both fills share: a colour and an optional outline.
template <class I> class FillBase : public Object<I, IHostCopy> {
public:
    ComPtr<IHostColor> color() const override { return copyOf<IHostColor>(color_); }
    // Unlike markers and lines, a fill given no colour becomes transparent: the colour is flagged
    // null, and rgbaOf turns that into alpha 0. Callers reading color() still get an object and
    // have to ask nullColor().
    void setColor(const ComPtr<IHostColor>& c) override {
        if (c) {
            color_ = copyOf<IHostColor>(c);
        } else {
            color_ = HostRgbColor::create(0, 0, 0);
            color_->setNullColor(true);
        }
    }
    ComPtr<IHostLineSymbol> outline() const override { return copyOf<IHostLineSymbol>(outline_); }
    // Null gets no replacement here, unlike a hatch's line symbol, because a fill may go without
    // an outline.
    void setOutline(const ComPtr<IHostLineSymbol>& s) override {
        outline_ = copyOf<IHostLineSymbol>(s);
    }

protected:
    // Each fill's copy() calls this and then adds its own fields. A field added to this base has
    // to be copied here, or both kinds of fill lose it when copied.
    void copyFillTo(FillBase& c) const {
        c.color_ = copyOf<IHostColor>(color_);
        c.outline_ = copyOf<IHostLineSymbol>(outline_);
    }
    // Has no default here, so the constructor of each derived fill has to set it.
    ComPtr<IHostColor> color_;
    // A new fill starts with the default outline, a solid black line of width 1; leaving it out
    // takes setOutline with null.
    ComPtr<IHostLineSymbol> outline_ = HostSimpleLineSymbol::create();
};

class SimpleFill final : public FillBase<IHostSimpleFillSymbol> {
public:
    // The default is a grey object, so color() hands out a grey copy, and setRgb on that copy
    // keeps only the mean of the parts. To get a hue, pass an RGB colour to setColor.
    SimpleFill() { color_ = HostGrayColor::create(200); }
    int style() const override { return style_; }
    void setStyle(int v) override { style_ = v; }
    ComPtr<IUnknown> copy() const override {
        auto c = makeObject<SimpleFill>();
        copyFillTo(*c);
        c->style_ = style_;
        return ComPtr<IUnknown>(static_cast<IHostSimpleFillSymbol*>(c.get()));
    }

private:
    int style_ = fillSolid;
};

// The inherited colour is separate from the colour of the hatch lines, which belongs to line_.
class LineFill final : public FillBase<IHostLineFillSymbol> {
public:
    // Starts with a null colour, the same state that setColor leaves after a null argument.
    LineFill() {
        color_ = HostRgbColor::create(0, 0, 0);
        color_->setNullColor(true);
    }
    double angle() const override { return angle_; }
    void setAngle(double v) override { angle_ = v; }
    double separation() const override { return separation_; }
    void setSeparation(double v) override {
        // Zero would leave no distance between the lines, so it is refused along with negatives,
        // NaN and infinity.
        if (!(v > 0) || !std::isfinite(v))
            throw host::Error(E_INVALIDARG, "HostHatchFillSymbol",
                              "Hatch separation must be positive");
        separation_ = v;
    }
    double offset() const override { return offset_; }
    void setOffset(double v) override { offset_ = v; }
    ComPtr<IHostLineSymbol> lineSymbol() const override { return copyOf<IHostLineSymbol>(line_); }
    void setLineSymbol(const ComPtr<IHostLineSymbol>& s) override {
        // Null brings back the default line instead of removing it, so line_ is never null.
        line_ = s ? copyOf<IHostLineSymbol>(s) : HostSimpleLineSymbol::create();
    }
    ComPtr<IUnknown> copy() const override {
        auto c = makeObject<LineFill>();
        copyFillTo(*c);
        c->angle_ = angle_;
        c->separation_ = separation_;
        c->offset_ = offset_;
        // The line symbol is copied as an object of its own; sharing the pointer would let a
        // change to one hatch show in the other.
        c->line_ = copyOf<IHostLineSymbol>(line_);
        return ComPtr<IUnknown>(static_cast<IHostLineFillSymbol*>(c.get()));
    }

private:
    double angle_ = 45, separation_ = 5, offset_ = 0;
    ComPtr<IHostLineSymbol> line_ = HostSimpleLineSymbol::create();
};

// Holds one symbol, which is null until setSymbol is called. Because of the copies, editing a
// symbol after setting it has no effect here; it has to be set again.
class SimpleRenderer final : public Object<IHostSimpleRenderer, IHostCopy> {
public:
    ComPtr<IHostSymbol> symbol() const override { return copyOf<IHostSymbol>(symbol_); }
    void setSymbol(const ComPtr<IHostSymbol>& s) override { symbol_ = copyOf<IHostSymbol>(s); }
    ComPtr<IUnknown> copy() const override {
        auto c = makeObject<SimpleRenderer>();
        c->symbol_ = copyOf<IHostSymbol>(symbol_);
        return ComPtr<IUnknown>(static_cast<IHostSimpleRenderer*>(c.get()));
    }

private:
    ComPtr<IHostSymbol> symbol_;
};

} // namespace

// Parts outside 0 to 255 are clamped by the constructor, so create(300, -5, 0) gives 255, 0, 0.
ComPtr<IHostRgbColor> HostRgbColor::create(int red, int green, int blue) {
    return makeObject<RgbColor>(red, green, blue);
}
ComPtr<IHostGrayColor> HostGrayColor::create(int level) {
    return makeObject<GrayColor>(level);
}
ComPtr<IHostFont> HostFont::create() {
    return makeObject<Font>();
}
// Returned under the base interface; the object also answers IHostTextSymbol2 to a caller that
// asks for it.
ComPtr<IHostTextSymbol> HostTextSymbol::create() {
    return makeObject<TextSymbol>();
}
ComPtr<IHostSimpleMarkerSymbol> HostSimpleMarkerSymbol::create() {
    return makeObject<MarkerSymbol>();
}
ComPtr<IHostSimpleLineSymbol> HostSimpleLineSymbol::create() {
    return makeObject<LineSymbol>();
}
ComPtr<IHostSimpleFillSymbol> HostSimpleFillSymbol::create() {
    return makeObject<SimpleFill>();
}
ComPtr<IHostLineFillSymbol> HostHatchFillSymbol::create() {
    return makeObject<LineFill>();
}
ComPtr<IHostSimpleRenderer> HostSimpleRenderer::create() {
    return makeObject<SimpleRenderer>();
}

// Null gives null, so optional parts can be copied without a test. An object without IHostCopy
// throws instead of being shared silently. The result is a plain IUnknown, and the caller has to
// ask it for the interface it wants.
ComPtr<IUnknown> copyObject(IUnknown* object) {
    if (!object)
        return nullptr;
    ComPtr<IHostCopy> c;
    // The returned code is not needed: a failed query leaves c null, which the next test catches.
    object->QueryInterface(IHostCopy::iid, c.putVoid());
    if (!c)
        throw host::Error(E_NOINTERFACE, "carto", "Object cannot be copied");
    return c->copy();
}

// For drawing: parts from 0 to 1 and alpha either 0 or 1, never between. A missing colour and a
// null one both give alpha 0, and 0x0080FF gives about 1.0, 0.502, 0.0 with alpha 1.
Rgba rgbaOf(IHostColor* color) {
    if (!color || color->nullColor())
        return {0, 0, 0, 0};
    auto v = color->rgb();
    return {(v & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, ((v >> 16) & 0xff) / 255.0, 1.0};
}

} // namespace host::carto
