// Persisted forms of host objects (symbols, colours, fonts, renderers, geometries,
// elements) as JSON, shared by the variant stream and the document file.
#include "host/carto/CartoInternal.h"

#include <stdexcept>

namespace host::carto::detail {
namespace {

// Turns host objects into JSON and back, for single objects as bytes and for elements inside a
// larger document. symbolToJson and symbolFromJson are the central pair: they dispatch on the
// object's interfaces or on the "kind" key, and hand geometries and elements to their own
// functions, which call back for the symbols they hold. Binary parts, such as geometries and
// variant values, travel as base64 text. Unusable input ends in damaged, and each key written here
// must match the one its reader asks for.
constexpr char source[] = "carto";

// Does not return, so callers may use it as the last statement of a function with a result, as
// symbolFromJson does.
[[noreturn]] void damaged(const std::string& what) {
    fail(E_FAIL, source, "Damaged object data: " + what);
}

// Looks up a required key. A value that is not an object has no keys, so it ends as a missing key
// too. The result refers into j and is valid only as long as j is.
const Json& at(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end())
        damaged(std::string("missing ") + key);
    return *it;
}

// A missing colour becomes JSON null, which objectAs turns back into a null pointer.
Json colorJson(const ComPtr<IHostColor>& c) {
    if (!c)
        return nullptr;
    return symbolToJson(c.get());
}

// Reads a nested object and insists on the interface the caller needs. JSON null is a legal
// "none", but an object of another kind is damage: a "font" entry holding a "line" object fails
// here instead of leaving the font unset.
template <class T> ComPtr<T> objectAs(const Json& j) {
    if (j.is_null())
        return nullptr;
    auto o = symbolFromJson(j).template as<T>();
    if (!o)
        damaged("unexpected object kind");
    return o;
}

} // namespace

// ---- base64 ----------------------------------------------------------------------------

std::string base64Encode(const std::vector<std::uint8_t>& in) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes. The loop leaves zero, one or two bytes for the branches below.
    for (; i + 2 < in.size(); i += 3) {
        std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One byte left: its 8 bits fill two characters, the second padded with zero bits. The byte 77
    // gives 77 >> 2 = 19, 'T', then its low two bits shifted up, 16, 'Q', so "TQ==".
    if (i + 1 == in.size()) {
        std::uint32_t v = in[i] << 16;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        // Two bytes left: 16 bits fill three characters. The bytes 77 and 97 give 19, 22 and 4, so
        // "TWE=".
        std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Strict inverse of base64Encode: line breaks, spaces and missing padding are refused as damage.
// Empty text gives an empty vector.
std::vector<std::uint8_t> base64Decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        // Also the answer for '=', so padding in a wrong place is refused like any foreign
        // character.
        return -1;
    };
    if (text.size() % 4)
        damaged("bad base64 length");
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + std::size_t(k)];
            // Padding counts only as the third or fourth character of the last group. It stands
            // for zero bits, so the group can still be joined into one 24-bit number.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad || (v[k] = value(c)) < 0) {
                damaged("bad base64 text");
            }
        }
        // "TQ==" gives 19 << 18 | 16 << 12 = 77 << 16. With two pads only the top byte, 77, is
        // kept; with one pad the top two are.
        std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) |
                          (std::uint32_t(v[2]) << 6) | std::uint32_t(v[3]);
        out.push_back(std::uint8_t(n >> 16));
        if (pad < 2)
            out.push_back(std::uint8_t((n >> 8) & 0xff));
        if (pad < 1)
            out.push_back(std::uint8_t(n & 0xff));
    }
    return out;
}

// ---- geometry and variants --------------------------------------------------------------

Json geometryToJson(IHostGeometry* g) {
    if (!g)
        return nullptr;
    // The "kind" key lets symbolFromJson recognise a geometry that was saved as an object of its
    // own.
    return Json{{"kind", "geometry"}, {"data", base64Encode(host::geometry::saveGeometry(g))}};
}

// Reads only "data" and does not check "kind"; null gives back a null pointer, the counterpart of
// geometryToJson.
ComPtr<IHostGeometry> geometryFromJson(const Json& j) {
    if (j.is_null())
        return nullptr;
    auto bytes = base64Decode(at(j, "data").get<std::string>());
    return host::geometry::loadGeometry(bytes.data(), bytes.size());
}

// The value is written to a variant stream, and the stream's bytes become one JSON string, not an
// object with a "kind". That is why variantFromJson accepts nothing but a string.
Json variantToJson(const host::com::Variant& value) {
    auto stream = HostVariantStream::create();
    stream->write(value);
    return base64Encode(stream.as<IHostVariantStreamBuffer>()->bytes());
}

host::com::Variant variantFromJson(const Json& j) {
    if (!j.is_string())
        damaged("bad value");
    return HostVariantStream::fromBytes(base64Decode(j.get<std::string>()))->read();
}

// ---- symbols ------------------------------------------------------------------------------

Json symbolToJson(IUnknown* object) {
    if (!object)
        return nullptr;
    ComPtr<IUnknown> o(object);
    if (auto c = o.as<IHostRgbColor>())
        return {{"kind", "rgb"}, {"rgb", c->rgb()}, {"null", c->nullColor()}};
    if (auto c = o.as<IHostGrayColor>())
        return {{"kind", "gray"}, {"level", c->level()}, {"null", c->nullColor()}};
    if (auto f = o.as<IHostFont>())
        return {{"kind", "font"},
                {"name", f->name()},
                {"size", f->size()},
                {"bold", f->bold()},
                {"italic", f->italic()}};
    if (auto t = o.as<IHostTextSymbol>()) {
        Json j{{"kind", "text"},
               {"font", symbolToJson(t->font().get())},
               {"color", colorJson(t->color())},
               {"horizontal", t->horizontalAlignment()},
               {"vertical", t->verticalAlignment()},
               {"angle", t->angle()}};
        if (auto t2 = o.as<IHostTextSymbol2>()) {
            j["xOffset"] = t2->xOffset();
            j["yOffset"] = t2->yOffset();
        }
        return j;
    }
    // Asked before IHostSimpleFillSymbol, so an object answering both keeps its line symbol,
    // angle, separation and offset instead of being cut down to a plain fill.
    if (auto h = o.as<IHostLineFillSymbol>())
        return {{"kind", "hatch"},
                {"color", colorJson(h->color())},
                {"outline", symbolToJson(h->outline().get())},
                {"angle", h->angle()},
                {"separation", h->separation()},
                {"offset", h->offset()},
                {"line", symbolToJson(h->lineSymbol().get())}};
    if (auto f = o.as<IHostSimpleFillSymbol>())
        return {{"kind", "fill"},
                {"color", colorJson(f->color())},
                {"outline", symbolToJson(f->outline().get())},
                {"style", f->style()}};
    if (auto l = o.as<IHostSimpleLineSymbol>())
        return {{"kind", "line"},
                {"color", colorJson(l->color())},
                {"width", l->width()},
                {"style", l->style()}};
    if (auto m = o.as<IHostSimpleMarkerSymbol>())
        return {{"kind", "marker"},
                {"color", colorJson(m->color())},
                {"size", m->size()},
                {"angle", m->angle()},
                {"style", m->style()}};
    if (auto r = o.as<IHostSimpleRenderer>())
        return {{"kind", "renderer"}, {"symbol", symbolToJson(r->symbol().get())}};
    if (auto g = o.as<IHostGeometry>())
        return geometryToJson(g.get());
    // No frame index is at hand here, so a data frame element saved this way carries only the name
    // of its frame.
    if (auto e = o.as<IHostElement>())
        return elementToJson(e, nullptr);
    fail(E_INVALIDARG, source, "The object cannot be persisted");
}

// Builds a fresh object for the given "kind" and sets each property from its key. Keys read with
// at are required. An unknown kind is damage, so a new kind must be added here as well as in
// symbolToJson.
ComPtr<IUnknown> symbolFromJson(const Json& j) {
    if (j.is_null())
        return nullptr;
    // Symbols hold symbols (outlines, lines, fonts); only a damaged file holds them deeply.
    thread_local int depth = 0;
    NestingGuard guard(depth, source, "Damaged object data: symbols nested too deeply");
    if (!j.is_object())
        damaged("object expected");
    std::string kind = at(j, "kind").get<std::string>();
    if (kind == "rgb") {
        auto c = HostRgbColor::create();
        c->setRgb(at(j, "rgb").get<std::uint32_t>());
        c->setNullColor(at(j, "null").get<bool>());
        return c;
    }
    if (kind == "gray") {
        auto c = HostGrayColor::create(at(j, "level").get<int>());
        c->setNullColor(at(j, "null").get<bool>());
        return c;
    }
    if (kind == "font") {
        auto f = HostFont::create();
        f->setName(at(j, "name").get<std::string>());
        f->setSize(at(j, "size").get<double>());
        f->setBold(at(j, "bold").get<bool>());
        f->setItalic(at(j, "italic").get<bool>());
        return f;
    }
    if (kind == "text") {
        auto t = HostTextSymbol::create();
        t->setFont(objectAs<IHostFont>(at(j, "font")));
        t->setColor(objectAs<IHostColor>(at(j, "color")));
        t->setHorizontalAlignment(at(j, "horizontal").get<int>());
        t->setVerticalAlignment(at(j, "vertical").get<int>());
        t->setAngle(at(j, "angle").get<double>());
        auto t2 = t.as<IHostTextSymbol2>();
        // The writer adds the offsets only for objects answering IHostTextSymbol2, so a missing
        // key is no damage here and means 0.
        t2->setXOffset(j.value("xOffset", 0.0));
        t2->setYOffset(j.value("yOffset", 0.0));
        return t;
    }
    if (kind == "hatch") {
        auto h = HostHatchFillSymbol::create();
        h->setColor(objectAs<IHostColor>(at(j, "color")));
        h->setOutline(objectAs<IHostLineSymbol>(at(j, "outline")));
        h->setAngle(at(j, "angle").get<double>());
        h->setSeparation(at(j, "separation").get<double>());
        h->setOffset(at(j, "offset").get<double>());
        h->setLineSymbol(objectAs<IHostLineSymbol>(at(j, "line")));
        return h;
    }
    if (kind == "fill") {
        auto f = HostSimpleFillSymbol::create();
        f->setColor(objectAs<IHostColor>(at(j, "color")));
        f->setOutline(objectAs<IHostLineSymbol>(at(j, "outline")));
        f->setStyle(at(j, "style").get<int>());
        return f;
    }
    if (kind == "line") {
        auto l = HostSimpleLineSymbol::create();
        l->setColor(objectAs<IHostColor>(at(j, "color")));
        l->setWidth(at(j, "width").get<double>());
        l->setStyle(at(j, "style").get<int>());
        return l;
    }
    if (kind == "marker") {
        auto m = HostSimpleMarkerSymbol::create();
        m->setColor(objectAs<IHostColor>(at(j, "color")));
        m->setSize(at(j, "size").get<double>());
        m->setAngle(at(j, "angle").get<double>());
        m->setStyle(at(j, "style").get<int>());
        return m;
    }
    if (kind == "renderer") {
        auto r = HostSimpleRenderer::create();
        r->setSymbol(objectAs<IHostSymbol>(at(j, "symbol")));
        return r;
    }
    if (kind == "geometry")
        return geometryFromJson(j);
    if (kind == "element")
        return elementFromJson(j, nullptr);
    damaged("unknown object kind " + kind);
}

// ---- elements -------------------------------------------------------------------------

Json elementToJson(const ComPtr<IHostElement>& e, const FrameIndex* frames) {
    // Nothing is written that could not be read again.
    thread_local int depth = 0;
    NestingGuard guard(depth, source, "The elements are nested too deeply to be saved");
    auto p = e.as<IHostElementProperties>();
    if (!p)
        fail(E_INVALIDARG, source, "The element cannot be persisted");
    Json j{{"kind", "element"},
           {"name", p->name()},
           {"type", p->type()},
           {"custom", variantToJson(p->customProperty())}};
    if (auto t = e.as<IHostTextElement>()) {
        j["element"] = "text";
        j["text"] = t->text();
        j["angle"] = t->angle();
        j["symbol"] = symbolToJson(t->symbol().get());
    } else if (auto f = e.as<IHostDataFrameElement>()) {
        j["element"] = "frame";
        j["border"] = e.as<IHostFrameElement>()->border();
        auto frame = f->dataFrame();
        // The number is left out without an index. "frameName" is written in either case, so the
        // reader can still name a replacement frame.
        if (frames)
            j["frame"] = (*frames)(frame);
        j["frameName"] = frame->name();
        // A name equal to the frame's follows the frame again after reading.
        if (p->name() == frame->name())
            j["name"] = "";
    } else if (auto g = e.as<IHostDataGraphElement>()) {
        j["element"] = "graph";
        j["border"] = e.as<IHostFrameElement>()->border();
        auto graph = g->graph();
        j["title"] = graph->title();
        Json axes = Json::array();
        // Axes count from 1, array entries from 0: axis 1 is saved as entry 0 and axis 2 as entry
        // 1.
        for (int i = 1; i <= 2; ++i) {
            auto a = graph->axis(i);
            axes.push_back({{"autoMinimum", a->autoMinimum()},
                            {"autoMaximum", a->autoMaximum()},
                            {"minimum", a->minimum()},
                            {"maximum", a->maximum()}});
        }
        j["axes"] = axes;
    } else if (auto g = e.as<IHostGroupElement>()) {
        j["element"] = "group";
        Json members = Json::array();
        for (int i = 0; i < g->elementCount(); ++i)
            members.push_back(elementToJson(g->element(i), frames));
        j["members"] = members;
        // Leaves early because a group is saved without a geometry; elementFromJson does not ask
        // for one when the kind is "group".
        return j;
    } else if (e.as<IHostLineElement>()) {
        j["element"] = "line";
        j["symbol"] = symbolToJson(e.as<IHostLineElement>()->symbol().get());
    } else if (e.as<IHostMarkerElement>()) {
        j["element"] = "marker";
        j["symbol"] = symbolToJson(e.as<IHostMarkerElement>()->symbol().get());
    } else if (e.as<IHostRectangleElement>()) {
        j["element"] = "rectangle";
    } else if (e.as<IHostPolygonElement>()) {
        j["element"] = "polygon";
    } else {
        fail(E_INVALIDARG, source, "The element cannot be persisted");
    }
    // Serves every element type with a fill. The rectangle and polygon branches above therefore
    // write no symbol themselves.
    if (auto fill = e.as<IHostFillShapeElement>())
        j["symbol"] = symbolToJson(fill->symbol().get());
    j["geometry"] = geometryToJson(e->geometry().get());
    return j;
}

// Creates the element named by the "element" key, sets its own properties, then those common to
// all kinds. frames may be null. The steps mirror elementToJson, so a key added there as required
// must be read here.
ComPtr<IHostElement> elementFromJson(const Json& j, const FrameLookup* frames) {
    thread_local int depth = 0;
    NestingGuard guard(depth, source, "Damaged object data: elements nested too deeply");
    std::string kind = at(j, "element").get<std::string>();
    ComPtr<IHostElement> e;
    if (kind == "text") {
        e = HostTextElement::create();
        auto t = e.as<IHostTextElement>();
        t->setText(at(j, "text").get<std::string>());
        t->setAngle(at(j, "angle").get<double>());
        t->setSymbol(objectAs<IHostTextSymbol>(at(j, "symbol")));
    } else if (kind == "frame") {
        ComPtr<IHostDataFrame> frame;
        // Both a lookup and a saved number are needed to join the element to an existing frame. If
        // either is missing, or the lookup returns null, a new frame with the saved name takes its
        // place, so loading goes on.
        if (frames && j.contains("frame"))
            frame = (*frames)(at(j, "frame").get<int>());
        if (!frame) {
            frame = HostDataFrame::create();
            frame->setName(j.value("frameName", std::string("Layers")));
        }
        e = HostDataFrameElement::create(frame);
        e.as<IHostFrameElement>()->setBorder(at(j, "border").get<bool>());
    } else if (kind == "graph") {
        e = HostDataGraphElement::create();
        e.as<IHostFrameElement>()->setBorder(at(j, "border").get<bool>());
        auto graph = e.as<IHostDataGraphElement>()->graph();
        graph->setTitle(at(j, "title").get<std::string>());
        const Json& axes = at(j, "axes");
        // Checked before indexing, because the loop below reads entries 0 and 1 directly.
        if (!axes.is_array() || axes.size() != 2)
            damaged("graph axes");
        for (int i = 1; i <= 2; ++i) {
            const Json& a = axes[std::size_t(i - 1)];
            auto axis = graph->axis(i);
            axis->setAutoMinimum(at(a, "autoMinimum").get<bool>());
            axis->setAutoMaximum(at(a, "autoMaximum").get<bool>());
            axis->setMinimum(at(a, "minimum").get<double>());
            axis->setMaximum(at(a, "maximum").get<double>());
        }
    } else if (kind == "group") {
        e = HostGroupElement::create();
        auto g = e.as<IHostGroupElement>();
        // Members are added in saved order. Each one passes through the depth guard again, so deep
        // nesting ends in an error.
        for (const auto& m : at(j, "members"))
            g->addElement(elementFromJson(m, frames));
    } else if (kind == "line") {
        e = HostLineElement::create();
        e.as<IHostLineElement>()->setSymbol(objectAs<IHostLineSymbol>(at(j, "symbol")));
    } else if (kind == "marker") {
        e = HostMarkerElement::create();
        e.as<IHostMarkerElement>()->setSymbol(objectAs<IHostMarkerSymbol>(at(j, "symbol")));
    } else if (kind == "rectangle") {
        e = HostRectangleElement::create();
    } else if (kind == "polygon") {
        e = HostPolygonElement::create();
    } else {
        damaged("unknown element kind " + kind);
    }
    // Counterpart of the shared fill step in elementToJson: any new element answering this
    // interface must have a "symbol" key, though its value may be null.
    if (auto fill = e.as<IHostFillShapeElement>())
        fill->setSymbol(objectAs<IHostFillSymbol>(at(j, "symbol")));
    // The key must be there for everything but groups, yet a null geometry is allowed and leaves
    // the new element's geometry as it was created.
    if (kind != "group")
        if (auto g = geometryFromJson(at(j, "geometry")))
            e->setGeometry(g);
    auto p = e.as<IHostElementProperties>();
    // An empty name is not set, so the element keeps what its creation gave it. elementToJson
    // relies on this for data frame elements named like their frame.
    if (!at(j, "name").get<std::string>().empty())
        p->setName(at(j, "name").get<std::string>());
    p->setType(at(j, "type").get<std::string>());
    p->setCustomProperty(variantFromJson(at(j, "custom")));
    return e;
}

} // namespace host::carto::detail

namespace host::carto {

// Writes compact JSON text as bytes. The replace handler puts a substitute character where a
// string is not valid UTF-8; with the default handler one such name would make the whole save
// throw.
std::vector<std::uint8_t> saveHostObject(IUnknown* object) {
    std::string text = detail::symbolToJson(host::com::need(object))
                           .dump(-1, ' ', false, detail::Json::error_handler_t::replace);
    return {text.begin(), text.end()};
}

// Parsing and building are guarded apart. Any failure to parse is reported as unreadable data,
// while the second step translates only the JSON library's own exceptions, such as a number where
// text is expected. Errors of other types pass through unchanged. The JSON text null yields a null
// pointer.
ComPtr<IUnknown> loadHostObject(const std::vector<std::uint8_t>& bytes) {
    detail::Json j;
    try {
        j = detail::Json::parse(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        detail::damaged("not readable");
    }
    try {
        return detail::symbolFromJson(j);
    } catch (const detail::Json::exception& e) {
        detail::damaged(e.what());
    }
}

} // namespace host::carto
