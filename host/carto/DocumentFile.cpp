// The .kvd file: one JSON document holding frames, layers with their data sources, the
// layout and its elements, and each extension's stream as base64 of its bytes.
#include "host/carto/CartoInternal.h"
#include "host/geodatabase/Geodatabase.h"

#include <filesystem>

namespace host::carto::detail {
namespace {

namespace fs = std::filesystem;
// readDocument compares this text before it looks at any other key, so changing it makes every
// file already saved count as foreign.
constexpr char formatName[] = "plotvane-map-document";
// readDocument accepts this number and lower ones and refuses higher ones. Raise it when a change
// to the stored keys would mislead a reader built with the present number.
constexpr int formatVersion = 1;
// Besides naming the origin of an error, this text marks errors raised here: readDocument lets
// those through unchanged and wraps errors from other sources.
constexpr char source[] = "IHostDocumentFile";

// Never returns, which lets at() and the lambdas and branches below end in it without a value. It
// throws with this file's source, so readDocument does not put the "damaged" prefix on twice.
[[noreturn]] void damaged(const std::string& what) {
    fail(E_FAIL, source, "The map document is damaged: " + what);
}

// Used for required keys in place of Json's own at(), so that the message names the missing key. A
// value that is not an object finds nothing either and fails the same way. The reference points
// into j and is valid only while j lives.
const Json& at(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end())
        damaged(std::string("missing ") + key);
    return *it;
}

// ---- data sources ------------------------------------------------------------------------

Json storedSource(const std::string& factory, const std::string& path, const std::string& name,
                  const std::string& folder) {
    // The path as given is the fallback, kept when no relative path can be formed, for instance
    // across drives.
    std::string stored = path;
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing. With the document in
    // /maps, /maps/data/roads is stored as data/roads, while /other/roads comes out as
    // ../other/roads and so keeps its full path.
    fs::path rel = fs::relative(fs::path(path), fs::path(folder), ec);
    // Relative when the data sits beside or below the document, so the pair can move.
    if (!ec && !rel.empty() && rel.native().rfind("..", 0) != 0)
        stored = rel.string();
    return {{"factory", factory}, {"path", stored}, {"name", name}};
}

Json sourceOf(IHostDataset* dataset, const std::string& folder) {
    // A dataset without a workspace has no place to reopen it from; the null returned here is read
    // by layerFromJson as a layer without a source.
    auto ws = dataset->workspace();
    if (!ws)
        return nullptr;
    return storedSource(ws->workspaceFactoryProgId(), ws->pathName(), dataset->name(), folder);
}

// The reverse of storedSource: a relative path is taken from the document's present folder, an
// absolute one is used as it is. Normalising is purely textual, so it works for data that does not
// exist.
fs::path resolvedPath(const Json& src, const std::string& folder) {
    fs::path p(at(src, "path").get<std::string>());
    if (p.is_relative())
        p = fs::path(folder) / p;
    return p.lexically_normal();
}

ComPtr<IHostFeatureWorkspace> openWorkspace(const Json& src, const std::string& folder) {
    // Both keys are read outside the try block, so a source lacking one of them is damage, while
    // an unknown factory or data that will not open gives null.
    std::string factoryId = at(src, "factory").get<std::string>();
    fs::path p = resolvedPath(src, folder);
    auto factory = host::geodatabase::factoryByProgId(factoryId);
    if (!factory)
        return nullptr;
    try {
        return factory->openFromFile(p.string(), 0).as<IHostFeatureWorkspace>();
    } catch (const host::Error&) {
        return nullptr; // a missing data source leaves the layer without data
    }
}

// ---- layers --------------------------------------------------------------------------------

Json layerToJson(const ComPtr<IHostLayer>& layer, const std::string& folder) {
    // Nothing is written that could not be read again.
    thread_local int depth = 0;
    // The counter is static per thread, so it carries on through the recursive calls that groups
    // make and is not shared with saves on other threads.
    NestingGuard guard(depth, source, "The layers are nested too deeply to be saved");
    Json j{{"name", layer->name()}, {"visible", layer->visible()}};
    // A layer that is neither a feature layer nor a composite one reaches the fail at the end,
    // which stops the whole save instead of dropping the layer silently.
    if (auto fl = layer.as<IFeatureLayer>()) {
        j["layer"] = "feature";
        // An open class gives its own source; without one, the unresolved source kept since
        // reading is written again. With neither, the key is left out and the layer reads back
        // without data.
        if (auto cls = fl->featureClass()) {
            if (auto ds = cls.as<IHostDataset>())
                j["source"] = sourceOf(ds.get(), folder);
        } else if (auto pending = layer.as<IFeatureLayerSource>()->unresolvedSource();
                   !pending.empty()) {
            Json src = Json::parse(pending);
            // layerFromJson kept the path already joined to the folder it was read from, so it is
            // made relative anew for the folder of this save. Data read as data/roads from /a
            // stays data/roads when saved in /a, but becomes /a/data/roads when saved in /b.
            j["source"] = storedSource(at(src, "factory").get<std::string>(),
                                       at(src, "path").get<std::string>(),
                                       at(src, "name").get<std::string>(), folder);
        }
        // From here on each key is written for every feature layer, with or without data, because
        // layerFromJson requires them all.
        auto display = layer.as<IHostFeatureLayerDisplay>();
        j["renderer"] = symbolToJson(display->renderer().get());
        j["displayLabels"] = display->displayLabels();
        j["labelField"] = display->labelField();
        j["labelSymbol"] = symbolToJson(display->labelSymbol().get());
        auto sel = layer.as<IHostFeatureSelection>();
        j["selectionSymbol"] = symbolToJson(sel->selectionSymbol().get());
        j["useSelectionSymbol"] = sel->useSelectionSymbol();
        return j;
    }
    if (auto group = layer.as<IHostCompositeLayer>()) {
        j["layer"] = "group";
        Json members = Json::array();
        for (int i = 0; i < group->count(); ++i)
            members.push_back(layerToJson(group->layer(i), folder));
        j["layers"] = members;
        return j;
    }
    fail(E_INVALIDARG, source, "The layer " + layer->name() + " cannot be saved");
}

ComPtr<IHostLayer> layerFromJson(const Json& j, const std::string& folder) {
    // A counter of its own, separate from the one for saving. It turns excessive nesting in a file
    // into an error before the recursion can exhaust the stack.
    thread_local int depth = 0;
    NestingGuard guard(depth, source, "The map document is damaged: layers nested too deeply");
    std::string kind = at(j, "layer").get<std::string>();
    ComPtr<IHostLayer> layer;
    if (kind == "feature") {
        auto fl = HostFeatureLayer::create();
        layer = fl.as<IHostLayer>();
        layer->setName(at(j, "name").get<std::string>());
        if (j.contains("source") && !j["source"].is_null()) {
            const Json& src = j["source"];
            // Checked here, found or not: saving an unresolved source writes it again.
            std::string table = at(src, "name").get<std::string>();
            if (auto ws = openWorkspace(src, folder)) {
                // A class that will not open is no reason to refuse the document: the error is
                // dropped and the test below treats it like a workspace that was not found.
                try {
                    fl->setFeatureClass(ws->openFeatureClass(table));
                } catch (const host::Error&) {
                }
            }
            if (!fl->featureClass()) {
                // The three keys only: the rest of a damaged source is not carried along.
                Json pending{{"factory", at(src, "factory").get<std::string>()},
                             {"path", resolvedPath(src, folder).string()},
                             {"name", table}};
                // layerToJson parses this text again on the next save. Replacing invalid UTF-8
                // matters here, since a strict dump would throw on such a path and the document
                // could not be opened.
                layer.as<IFeatureLayerSource>()->setUnresolvedSource(
                    pending.dump(-1, ' ', false, Json::error_handler_t::replace));
            }
        }
        auto display = layer.as<IHostFeatureLayerDisplay>();
        display->setRenderer(symbolFromJson(at(j, "renderer")).template as<IHostFeatureRenderer>());
        display->setDisplayLabels(at(j, "displayLabels").get<bool>());
        display->setLabelField(at(j, "labelField").get<std::string>());
        display->setLabelSymbol(symbolFromJson(at(j, "labelSymbol")).as<IHostTextSymbol>());
        auto sel = layer.as<IHostFeatureSelection>();
        sel->setSelectionSymbol(symbolFromJson(at(j, "selectionSymbol")).as<IHostSymbol>());
        sel->setUseSelectionSymbol(at(j, "useSelectionSymbol").get<bool>());
    } else if (kind == "group") {
        layer = HostGroupLayer::create();
        layer->setName(at(j, "name").get<std::string>());
        auto group = layer.as<IHostGroupLayer>();
        for (const auto& m : at(j, "layers"))
            group->add(layerFromJson(m, folder));
    } else {
        damaged("unknown layer kind " + kind);
    }
    layer->setVisible(at(j, "visible").get<bool>());
    return layer;
}

// Annotation groups store their associated layer as a position in this list. Saving and loading
// must therefore both build it here, with the same arguments, or the numbers would point at other
// layers.
std::vector<ComPtr<IHostLayer>> allLayers(const ComPtr<IHostDataFrame>& frame) {
    std::vector<ComPtr<IHostLayer>> out;
    auto e = frame->layers(nullptr, true);
    while (auto l = e->next())
        out.push_back(l);
    return out;
}

// ---- frames --------------------------------------------------------------------------------

ViewTransform* transformOf(const ComPtr<IHostDataFrame>& frame) {
    // The view is stored through members of ViewTransform, so the frame's display must carry that
    // class. The pointer returned owns nothing and is good only as long as the display keeps its
    // transform.
    auto t = frame.as<IHostActiveView>()->screenDisplay()->displayTransform();
    return dynamic_cast<ViewTransform*>(t.get());
}

// The null stands for the frame index: elements of a data frame are written without one, whereas
// writeDocument passes one for the elements of the layout.
Json containerToJson(const ComPtr<IHostGraphicsContainer>& c) {
    Json out = Json::array();
    for (auto& e : c->elements())
        out.push_back(elementToJson(e, nullptr));
    return out;
}

void containerFromJson(const ComPtr<IHostGraphicsContainer>& c, const Json& items) {
    for (const auto& e : items)
        c->addElement(elementFromJson(e, nullptr), 0);
}

Json frameToJson(const ComPtr<IHostDataFrame>& frame, const std::string& folder) {
    Json j{{"name", frame->name()}};
    Json layers = Json::array();
    for (int i = 0; i < frame->layerCount(); ++i)
        layers.push_back(layerToJson(frame->layer(i), folder));
    j["layers"] = layers;
    // A positive EPSG code is preferred and the WKT text is written only without one. A frame with
    // neither gets no key, and frameFromJson then sets no reference.
    if (auto r = frame->spatialReference()) {
        if (r->epsgCode() > 0)
            j["epsg"] = r->epsgCode();
        else if (!r->wkt().empty())
            j["wkt"] = r->wkt();
    }
    auto* t = transformOf(frame);
    // "set" tells whether the centre and scale mean anything. When it is false, frameFromJson
    // applies the rotation alone and leaves the rest of the new view as it was.
    j["view"] = {{"x", t->centreX()},
                 {"y", t->centreY()},
                 {"worldPerPageMeter", t->worldPerPageMeter()},
                 {"rotation", t->rotation()},
                 {"set", t->hasExtent()}};
    j["clip"] = geometryToJson(frame->clipGeometry().get());
    auto internal = frame.as<IDataFrameInternal>();
    j["frameSize"] = {internal->frameSize().width, internal->frameSize().height};

    auto graphics = frame->defaultGraphicsLayer();
    j["graphics"] = containerToJson(graphics.as<IHostGraphicsContainer>());
    auto layersAll = allLayers(frame);
    Json groups = Json::array();
    auto composite = graphics.as<IHostCompositeLayer>();
    for (int i = 0; i < composite->count(); ++i) {
        auto g = composite->layer(i);
        Json gj{{"name", g->name()},
                {"visible", g->visible()},
                {"elements", containerToJson(g.as<IHostGraphicsContainer>())}};
        // With layers A, B, C in the list, a group tied to B stores 1. No associated layer, or one
        // no longer in the frame, stores -1.
        int associated = -1;
        if (auto a = g.as<IHostAnnotationGroup>()->associatedLayer())
            for (std::size_t k = 0; k < layersAll.size(); ++k)
                if (host::com::sameObject(layersAll[k].get(), a.get()))
                    associated = int(k);
        gj["associatedLayer"] = associated;
        groups.push_back(gj);
    }
    j["annotationGroups"] = groups;

    Json tables = Json::array();
    auto t2 = frame.as<IHostDataFrameTables>();
    for (int i = 0; i < t2->standaloneTableCount(); ++i) {
        auto mt = t2->standaloneTable(i);
        Json tj{{"name", mt->name()}, {"displayField", mt->displayField()}};
        if (auto table = mt->table())
            if (auto ds = table.as<IHostDataset>())
                tj["source"] = sourceOf(ds.get(), folder);
        tables.push_back(tj);
    }
    j["tables"] = tables;
    return j;
}

// Rebuilds a frame in an order that matters: layers come before the annotation groups, which refer
// to them by position, and the stored view is applied after layers, reference and frame size.
ComPtr<IHostDataFrame> frameFromJson(const Json& j, const std::string& folder) {
    auto frame = HostDataFrame::create();
    frame->setName(at(j, "name").get<std::string>());
    const Json& layers = at(j, "layers");
    // Stored top first; addLayer puts each on top, so add from the bottom.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        frame->addLayer(layerFromJson(*it, folder));
    if (j.contains("epsg"))
        frame->setSpatialReference(host::geometry::spatialReferenceFromEpsg(j["epsg"].get<int>()));
    else if (j.contains("wkt"))
        frame->setSpatialReference(
            host::geometry::spatialReferenceFromWkt(j["wkt"].get<std::string>()));
    const Json& size = at(j, "frameSize");
    frame.as<IDataFrameInternal>()->setFrameSize(size.at(0).get<double>(),
                                                 size.at(1).get<double>());
    const Json& view = at(j, "view");
    auto* t = transformOf(frame);
    t->setRotation(at(view, "rotation").get<double>());
    if (at(view, "set").get<bool>())
        t->setCentreAndWorldPerPageMeter(at(view, "x").get<double>(), at(view, "y").get<double>(),
                                         at(view, "worldPerPageMeter").get<double>());
    frame->setClipGeometry(geometryFromJson(at(j, "clip")));

    auto graphics = frame->defaultGraphicsLayer();
    containerFromJson(graphics.as<IHostGraphicsContainer>(), at(j, "graphics"));
    // Taken once all layers are in. Layers whose data is missing were added as well, so the
    // positions match those at the time of saving.
    auto layersAll = allLayers(frame);
    auto groups = graphics.as<IHostAnnotationGroups>();
    for (const auto& gj : at(j, "annotationGroups")) {
        auto g = groups->addGroup(at(gj, "name").get<std::string>());
        g->setVisible(at(gj, "visible").get<bool>());
        containerFromJson(g.as<IHostGraphicsContainer>(), at(gj, "elements"));
        int a = at(gj, "associatedLayer").get<int>();
        // A position outside the list leaves the group without an associated layer; unlike a bad
        // frame index it does not count as damage.
        if (a >= 0 && a < int(layersAll.size()))
            g.as<IHostAnnotationGroup>()->setAssociatedLayer(layersAll[std::size_t(a)]);
    }

    auto tables = frame.as<IHostDataFrameTables>();
    for (const auto& tj : at(j, "tables")) {
        auto mt = HostMapTable::create();
        mt->setName(at(tj, "name").get<std::string>());
        mt->setDisplayField(at(tj, "displayField").get<std::string>());
        if (tj.contains("source")) {
            // Read before the workspace is tried, so a source without a name is damage whether or
            // not its data can be found.
            std::string table = at(tj["source"], "name").get<std::string>();
            if (auto ws = openWorkspace(tj["source"], folder)) {
                try {
                    mt->setTable(ws->openTable(table));
                } catch (const host::Error&) {
                }
            }
        }
        // Reached even when the table could not be opened, so the entry stays in the frame's list
        // with its name and display field.
        tables->addStandaloneTable(mt);
    }
    return frame;
}

} // namespace

// Turns the content into the file's text without touching the disk. The folder is the one the
// document will lie in, since data paths are made relative to it.
std::string writeDocument(const DocumentContent& c, const std::string& folder) {
    Json j{{"format", formatName}, {"version", formatVersion}};
    // Frames shown by frame elements inside groups are stored with the document's own, so
    // every frame element has an index to come back to.
    std::vector<ComPtr<IHostDataFrame>> frames = c.maps;
    // Looks into frames by reference, so it also finds those the walk below appends. It gives -1
    // for a frame not in the list.
    auto indexOf = [&](const ComPtr<IHostDataFrame>& f) {
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (host::com::sameObject(frames[i].get(), f.get()))
                return int(i);
        return -1;
    };
    std::vector<ComPtr<IHostElement>> pending = c.layout.as<IHostGraphicsContainer>()->elements();
    // An explicit stack instead of recursion, so deep groups cost no call stack. Frames found are
    // appended, which keeps the document's own numbers: with maps A and B, a frame C shown only
    // inside a group gets index 2.
    while (!pending.empty()) {
        auto e = pending.back();
        pending.pop_back();
        if (auto f = e.as<IHostDataFrameElement>()) {
            if (indexOf(f->dataFrame()) < 0)
                frames.push_back(f->dataFrame());
        } else if (auto g = e.as<IHostGroupElement>()) {
            for (int i = 0; i < g->elementCount(); ++i)
                pending.push_back(g->element(i));
        }
    }
    Json maps = Json::array();
    // Must follow the walk, which may still have added frames; otherwise an element could store an
    // index with no entry in "maps".
    for (auto& f : frames)
        maps.push_back(frameToJson(f, folder));
    j["maps"] = maps;
    j["focus"] = c.focus ? indexOf(c.focus) : -1;
    // The active view is either a data frame, stored by its index, or the layout, stored as -1.
    auto activeFrame = c.active.as<IHostDataFrame>();
    j["active"] = activeFrame ? indexOf(activeFrame) : -1;

    auto page = c.layout->page();
    FrameIndex index = indexOf;
    Json elements = Json::array();
    for (auto& e : c.layout.as<IHostGraphicsContainer>()->elements())
        elements.push_back(elementToJson(e, &index));
    j["layout"] = {{"units", page->units()},
                   {"width", page->querySize().width},
                   {"height", page->querySize().height},
                   {"pageToPrinterMapping", page->pageToPrinterMapping()},
                   {"elements", elements}};
    Json streams = Json::array();
    // Streams are raw bytes that JSON text cannot hold, hence base64. They keep their order and
    // are not interpreted here.
    for (auto& [id, bytes] : c.streams)
        streams.push_back({{"id", id}, {"data", base64Encode(bytes)}});
    j["streams"] = streams;
    // Texts that are not UTF-8 are written with replacement characters, never refused.
    return j.dump(1, ' ', false, Json::error_handler_t::replace);
}

// Builds entirely new content and returns it only when all of it was read. Any failure leaves as
// an exception, so a caller can keep its present document until this returns.
DocumentContent readDocument(const std::string& text, const std::string& folder) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::exception&) {
        fail(E_FAIL, source, "The file is not a map document or it is damaged");
    }
    // Valid JSON of another kind is turned away here, before a missing key could make it look like
    // a damaged map document. The string test comes before the comparison.
    auto format = j.is_object() ? j.find("format") : j.end();
    if (!j.is_object() || format == j.end() || !format->is_string() || *format != formatName)
        fail(E_FAIL, source, "The file is not a map document");
    // Runs after the object test because operator[] needs an object. A version that is absent
    // becomes null there and is refused, as is any number above 1.
    if (!j["version"].is_number_integer() || j["version"].get<int>() > formatVersion)
        fail(E_FAIL, source, "The map document was written by a newer version");
    try {
        DocumentContent c;
        c.layout = createPageLayout();
        // Frames come before the layout, because its frame elements, the focus and the active view
        // refer to them by index.
        for (const auto& f : at(j, "maps"))
            c.maps.push_back(frameFromJson(f, folder));
        // Used for every stored frame reference. With two maps, 0 and 1 are valid and anything
        // else is damage; callers for which -1 has a meaning test for it first.
        auto frameAt = [&](int i) -> ComPtr<IHostDataFrame> {
            if (i < 0 || i >= int(c.maps.size()))
                damaged("bad frame index");
            return c.maps[std::size_t(i)];
        };
        const Json& layout = at(j, "layout");
        auto page = c.layout->page();
        page->putCustomSize(at(layout, "width").get<double>(), at(layout, "height").get<double>());
        // Units are set without conversion: sizes and geometries were stored in them.
        auto units = at(layout, "units").get<int>();
        if (units != page->units()) {
            page->setUnits(units);
            // The size is given again because the first call was made while the page still had its
            // initial units: a stored 21 by 29.7 would have been taken in those instead of the
            // stored ones.
            page->putCustomSize(at(layout, "width").get<double>(),
                                at(layout, "height").get<double>());
        }
        page->setPageToPrinterMapping(at(layout, "pageToPrinterMapping").get<int>());
        // The counterpart of the FrameIndex used when writing: it gives a frame element back the
        // frame its number stands for.
        FrameLookup lookup = frameAt;
        auto container = c.layout.as<IHostGraphicsContainer>();
        for (const auto& e : at(layout, "elements"))
            container->addElement(elementFromJson(e, &lookup), 0);
        // A stored -1 falls back to the first map, so the focus stays null only in a document
        // without maps.
        int focus = at(j, "focus").get<int>();
        if (focus >= 0)
            c.focus = frameAt(focus);
        else if (!c.maps.empty())
            c.focus = c.maps.front();
        int active = at(j, "active").get<int>();
        c.active =
            active >= 0 ? frameAt(active).as<IHostActiveView>() : c.layout.as<IHostActiveView>();
        for (const auto& s : at(j, "streams"))
            c.streams.emplace_back(at(s, "id").get<std::string>(),
                                   base64Decode(at(s, "data").get<std::string>()));
        return c;
    } catch (const Json::exception& e) {
        // Mostly a value of the wrong type, such as text where get<double>() expects a number.
        // Throwing from a handler leaves the function at once; the handlers after it do not see
        // the new exception.
        damaged(e.what());
    } catch (const host::Error& e) {
        // Errors raised with this file's source already carry a full message and pass as they are.
        // Those from other code, such as a symbol or geometry that cannot be rebuilt, are reported
        // as damage to the document.
        if (e.source() == source)
            throw;
        damaged(e.description());
    } catch (const std::exception& e) {
        damaged(e.what());
    }
}

} // namespace host::carto::detail
