// The map document: frames, layout, active view, events, and its file.
#include "host/carto/CartoInternal.h"
#include "host/geodatabase/Geodatabase.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace host::carto {
namespace {

using namespace detail;
namespace fs = std::filesystem;

std::function<void(const std::string&)>& sinkFailureHandler() {
    static std::function<void(const std::string&)> handler = [](const std::string& m) {
        std::cerr << "document event sink failed: " << m << "\n";
    };
    return handler;
}

class FrameList final : public Object<IHostDataFrameList> {
public:
    explicit FrameList(std::vector<ComPtr<IHostDataFrame>> items) : items_(std::move(items)) {}
    int count() const override { return int(items_.size()); }
    ComPtr<IHostDataFrame> item(int i) const override {
        if (i < 0 || i >= int(items_.size()))
            fail(E_INVALIDARG, "IHostDataFrameList", "Bad index");
        return items_[std::size_t(i)];
    }

private:
    std::vector<ComPtr<IHostDataFrame>> items_;
};

using TableEnum = VectorEnum<IHostTableEnum, IHostDataset>;

bool contains(const std::vector<ComPtr<IHostDataFrame>>& v, IHostDataFrame* f) {
    return std::any_of(v.begin(), v.end(),
                       [&](auto& x) { return host::com::sameObject(x.get(), f); });
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(E_FAIL, "IHostDocumentFile", "Could not open the map document " + path);
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad())
        fail(E_FAIL, "IHostDocumentFile", "Could not read the map document " + path);
    return s.str();
}

void (*saveStepHook)(const char*) = nullptr;

void saveStep(const char* step) {
    if (saveStepHook)
        saveStepHook(step);
}

bool processAlive(long pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Removes "<document>.tmp<pid>" files that a save killed part way left behind.
void removeStaleTemporaries(const fs::path& target) {
    std::string prefix = target.filename().string() + ".tmp";
    std::error_code ec;
    for (auto& e :
         fs::directory_iterator(target.parent_path().empty() ? "." : target.parent_path(), ec)) {
        std::string name = e.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        if (!processAlive(std::stol(digits)))
            fs::remove(e.path(), ec);
    }
}

void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Written beside the target, flushed to disk and renamed over it, so neither a reader nor a
// power loss ever sees half a file.
void writeFileAtomically(const std::string& path, const std::string& text) {
    fs::path target(path);
    removeStaleTemporaries(target);
    fs::path temp = target;
    temp += ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(E_FAIL, "IHostDocumentFile", "Could not write the map document " + path);
    std::size_t put = 0;
    bool ok = true;
    while (ok && put < text.size()) {
        ssize_t n = ::write(fd, text.data() + put, text.size() - put);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            put += std::size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) {
        saveStep("written");
        fs::rename(temp, target, ec);
    }
    if (!ok || ec) {
        fs::remove(temp, ec);
        fail(E_FAIL, "IHostDocumentFile", "Could not write the map document " + path);
    }
    saveStep("renamed");
    syncFolder(target.parent_path());
}

std::string folderOf(const std::string& path) {
    return fs::absolute(fs::path(path)).parent_path().string();
}

class Document final
    : public Object<IHostDocument, IHostBaseDocument, IHostDocumentTables, IHostDocumentFile> {
public:
    Document() {
        install(emptyContent());
        markUnmodified();
    }
    ~Document() override {
        if (content_.layout)
            content_.layout.as<ILayoutInternal>()->setFrameHooks(nullptr, nullptr);
    }

    // IHostDocument
    ComPtr<IHostPageLayout> pageLayout() const override { return content_.layout; }
    ComPtr<IHostActiveView> activeView() const override { return content_.active; }
    void setActiveView(const ComPtr<IHostActiveView>& view) override {
        auto alive = keepAlive();
        host::com::need(view.get());
        if (host::com::sameObject(view.get(), content_.active.get()))
            return;
        auto frame = view.as<IHostDataFrame>();
        if (!frame && !host::com::sameObject(view.get(), content_.layout.get()))
            fail(E_INVALIDARG, "IHostDocument", "The view is not of this document");
        if (frame && !contains(content_.maps, frame.get()))
            fail(E_INVALIDARG, "IHostDocument", "The data frame is not of this document");
        content_.active = view;
        if (frame)
            focus(frame, true);
        fire(DocumentEvent::activeViewChanged);
    }
    ComPtr<IHostDataFrame> focusMap() const override { return content_.focus; }
    void setFocusMap(const ComPtr<IHostDataFrame>& frame) override {
        auto alive = keepAlive();
        host::com::need(frame.get());
        if (!contains(content_.maps, frame.get()))
            fail(E_INVALIDARG, "IHostDocument", "The data frame is not of this document");
        // The data view shows the focus map, so it follows.
        if (content_.active.as<IHostDataFrame>() &&
            !host::com::sameObject(content_.active.get(), frame.get())) {
            focus(frame, true);
            content_.active = frame.as<IHostActiveView>();
            fire(DocumentEvent::activeViewChanged);
            return;
        }
        focus(frame, true);
    }
    ComPtr<IHostDataFrameList> maps() const override {
        return makeObject<FrameList>(content_.maps);
    }
    void addMap(const ComPtr<IHostDataFrame>& frame) override {
        auto alive = keepAlive();
        host::com::need(frame.get());
        if (contains(content_.maps, frame.get()))
            return;
        content_.maps.push_back(frame);
        if (!content_.focus)
            focus(frame, false);
        fire(DocumentEvent::mapsChanged);
    }
    void deleteMap(const ComPtr<IHostDataFrame>& frame) override {
        auto alive = keepAlive();
        host::com::need(frame.get());
        if (!contains(content_.maps, frame.get()))
            fail(E_INVALIDARG, "IHostDocument", "The data frame is not of this document");
        // Its frame elements leave the layout first; the hook then drops the frame.
        auto container = content_.layout.as<IHostGraphicsContainer>();
        for (auto& e : container->elements())
            if (auto f = e.as<IHostDataFrameElement>())
                if (host::com::sameObject(f->dataFrame().get(), frame.get()))
                    container->deleteElement(e);
        if (contains(content_.maps, frame.get()))
            dropMap(frame);
    }
    ComPtr<IHostFont> defaultTextFont() const override { return HostFont::create(); }
    double defaultTextSize() const override { return 10; }
    ComPtr<IUnknown> currentContentsView() const override {
        if (!services_)
            return nullptr;
        return services_->currentContentsView();
    }
    bool updateBatching() const override { return batching_; }
    void setUpdateBatching(bool v) override {
        bool was = batching_;
        batching_ = v;
        if (was && !v && content_.active)
            content_.active->refresh();
    }

    // IHostBaseDocument
    ComPtr<IUnknown> commandBars() const override {
        if (!services_)
            return nullptr;
        return services_->commandBars();
    }
    void advise(const ComPtr<IHostDocumentEvents>& sink) override {
        host::com::need(sink.get());
        for (auto& s : sinks_)
            if (host::com::sameObject(s.get(), sink.get()))
                return;
        sinks_.push_back(sink);
    }
    void unadvise(const ComPtr<IHostDocumentEvents>& sink) override {
        std::erase_if(sinks_, [&](auto& s) { return host::com::sameObject(s.get(), sink.get()); });
    }

    // IHostDocumentTables
    ComPtr<IHostTableEnum> tables() const override {
        std::vector<ComPtr<IHostDataset>> out;
        for (auto& f : content_.maps) {
            auto t = f.as<IHostDataFrameTables>();
            for (int i = 0; i < t->standaloneTableCount(); ++i)
                if (auto table = t->standaloneTable(i)->table())
                    if (auto ds = table.as<IHostDataset>())
                        out.push_back(ds);
        }
        for (auto& f : content_.maps) {
            auto e = f->layers(nullptr, true);
            while (auto l = e->next())
                if (auto fl = l.as<IFeatureLayer>(); fl && fl->featureClass())
                    if (auto ds = fl->featureClass().as<IHostDataset>())
                        out.push_back(ds);
        }
        return makeObject<TableEnum>(std::move(out));
    }

    // IHostDocumentFile
    std::string filePath() const override { return path_; }
    void newDocument() override {
        auto alive = keepAlive();
        fire(DocumentEvent::closeDocument);
        install(emptyContent());
        path_.clear();
        streams_.clear();
        fire(DocumentEvent::newDocument);
        markUnmodified();
    }
    void close() override {
        auto alive = keepAlive();
        fire(DocumentEvent::closeDocument);
    }
    void open(const std::string& path) override {
        auto alive = keepAlive();
        DocumentContent next = readDocument(readFile(path), folderOf(path));
        removeStaleTemporaries(fs::path(path));
        fire(DocumentEvent::closeDocument);
        auto streams = std::move(next.streams);
        install(std::move(next));
        path_ = fs::absolute(fs::path(path)).string();
        streams_ = std::move(streams);
        loadExtensions();
        fire(DocumentEvent::openDocument);
        markUnmodified();
    }
    void save() override {
        if (path_.empty())
            fail(E_FAIL, "IHostDocumentFile", "The document has no file name yet");
        saveAs(path_);
    }
    void saveAs(const std::string& path) override {
        // Every extension writes first: a failing one aborts before the file is touched.
        DocumentContent snapshot = snapshotToSave();
        std::string text = writeDocument(snapshot, folderOf(path));
        writeFileAtomically(path, text);
        path_ = fs::absolute(fs::path(path)).string();
        streams_ = std::move(snapshot.streams);
        saved_ = std::move(text);
    }
    bool modified() override {
        bool changed = true;
        quietly([&] {
            try {
                changed = !saved_ || textToSave() != *saved_;
            } catch (...) {
                // what cannot be saved is not safe on disk
            }
        });
        return changed;
    }
    void addPersistentExtension(const ComPtr<IPersistVariant>& ext) override {
        host::com::need(ext.get());
        extensions_.push_back(ext);
        // An extension joining brings its own state, not a change.
        markUnmodified();
    }
    void removePersistentExtension(const ComPtr<IPersistVariant>& ext) override {
        std::erase_if(extensions_,
                      [&](auto& x) { return host::com::sameObject(x.get(), ext.get()); });
    }
    std::vector<std::string> streamIds() const override {
        std::vector<std::string> ids;
        for (auto& s : streams_)
            ids.push_back(s.first);
        return ids;
    }
    std::vector<DocumentEvent> eventLog() const override { return log_; }
    void clearEventLog() override { log_.clear(); }

    void setServices(DocumentServices* s) { services_ = s; }

private:
    // A sink may drop the last reference to this document while it is told; whoever fires
    // and goes on holds one of its own.
    ComPtr<IHostDocument> keepAlive() {
        return ComPtr<IHostDocument>(static_cast<IHostDocument*>(this));
    }

    static std::string idOf(const ComPtr<IPersistVariant>& ext) {
        ComPtr<IHostUid> uid;
        host::com::throwIfFailed(ext->get_ID(uid.put()), "IPersistVariant::ID");
        return host::com::need(uid.get())->value();
    }

    // The content with each extension's stream as it saves now; throws host::Error when an
    // extension's save fails.
    DocumentContent snapshotToSave() {
        DocumentContent snapshot = content_;
        snapshot.streams = streams_;
        for (auto& ext : extensions_) {
            std::string id = idOf(ext);
            auto stream = HostVariantStream::create();
            HRESULT hr = ext->Save(stream.get());
            if (FAILED(hr))
                host::com::throwIfFailed(hr, "IPersistVariant::Save");
            auto bytes = stream.as<IHostVariantStreamBuffer>()->bytes();
            std::erase_if(snapshot.streams, [&](auto& s) { return s.first == id; });
            snapshot.streams.emplace_back(id, std::move(bytes));
        }
        return snapshot;
    }
    std::string textToSave() {
        return writeDocument(snapshotToSave(), folderOf(path_.empty() ? "." : path_));
    }

    // What a save would write now becomes the unmodified state (none when it cannot be
    // written: such a document stays modified).
    void markUnmodified() {
        saved_.reset();
        quietly([&] {
            try {
                saved_ = textToSave();
            } catch (...) {
            }
        });
    }
    // A save made only to compare tells the user nothing.
    void quietly(const std::function<void()>& f) {
        if (services_)
            services_->quietly(f);
        else
            f();
    }

    void loadExtensions() {
        for (auto& ext : extensions_) {
            try {
                std::string id = idOf(ext);
                auto it = std::find_if(streams_.begin(), streams_.end(),
                                       [&](auto& s) { return s.first == id; });
                if (it == streams_.end())
                    continue;
                auto stream = HostVariantStream::fromBytes(it->second);
                host::com::throwIfFailed(ext->Load(stream.get()), "IPersistVariant::Load");
            } catch (const std::exception& e) {
                sinkFailureHandler()(e.what());
            }
        }
    }

    void install(DocumentContent c) {
        if (content_.layout)
            content_.layout.as<ILayoutInternal>()->setFrameHooks(nullptr, nullptr);
        content_ = std::move(c);
        content_.streams.clear();
        auto layout = content_.layout.as<ILayoutInternal>();
        layout->setFrameHooks(
            [this](const ComPtr<IHostDataFrame>& f) {
                auto alive = keepAlive();
                if (!contains(content_.maps, f.get())) {
                    content_.maps.push_back(f);
                    if (!content_.focus)
                        focus(f, false);
                    fire(DocumentEvent::mapsChanged);
                }
            },
            [this](const ComPtr<IHostDataFrame>& f) {
                auto alive = keepAlive();
                dropMap(f);
            });
        layout->setFocusedFrame(content_.focus);
        if (!content_.active)
            content_.active = content_.layout.as<IHostActiveView>();
    }

    void dropMap(const ComPtr<IHostDataFrame>& frame) {
        std::erase_if(content_.maps,
                      [&](auto& x) { return host::com::sameObject(x.get(), frame.get()); });
        bool wasActive = host::com::sameObject(content_.active.get(), frame.get());
        if (host::com::sameObject(content_.focus.get(), frame.get()))
            focus(content_.maps.empty() ? nullptr : content_.maps.front(), true);
        if (wasActive) {
            content_.active = content_.layout.as<IHostActiveView>();
            fire(DocumentEvent::activeViewChanged);
        }
        fire(DocumentEvent::mapsChanged);
    }

    void focus(const ComPtr<IHostDataFrame>& frame, bool announce) {
        if (host::com::sameObject(frame.get(), content_.focus.get()))
            return;
        content_.focus = frame;
        content_.layout.as<ILayoutInternal>()->setFocusedFrame(frame);
        if (announce)
            fire(DocumentEvent::focusMapChanged);
    }

    // Every sink hears the event in advise order; one failing sink does not silence the rest.
    void fire(DocumentEvent event) {
        log_.push_back(event);
        auto sinks = sinks_; // a sink may unadvise while it is told
        for (auto& s : sinks) {
            try {
                switch (event) {
                case DocumentEvent::activeViewChanged:
                    s->activeViewChanged();
                    break;
                case DocumentEvent::newDocument:
                    s->newDocument();
                    break;
                case DocumentEvent::openDocument:
                    s->openDocument();
                    break;
                case DocumentEvent::closeDocument:
                    s->closeDocument();
                    break;
                case DocumentEvent::focusMapChanged:
                    s->focusMapChanged();
                    break;
                case DocumentEvent::mapsChanged:
                    s->mapsChanged();
                    break;
                }
            } catch (const std::exception& e) {
                sinkFailureHandler()(std::string(eventName(event)) + ": " + e.what());
            } catch (...) {
                sinkFailureHandler()(std::string(eventName(event)) + ": unknown failure");
            }
        }
    }

    DocumentContent content_;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> streams_;
    std::vector<ComPtr<IHostDocumentEvents>> sinks_;
    std::vector<ComPtr<IPersistVariant>> extensions_;
    std::vector<DocumentEvent> log_;
    std::string path_;
    DocumentServices* services_ = nullptr;
    std::optional<std::string> saved_; // the text last saved, or what open or new left
    bool batching_ = false;
};

} // namespace

namespace detail {
DocumentContent emptyContent() {
    DocumentContent c;
    c.layout = createPageLayout();
    auto frame = HostDataFrame::create();
    auto element = HostDataFrameElement::create(frame);
    element->setGeometry(host::geometry::newEnvelope(0.5, 0.5, 8.0, 10.5));
    c.layout.as<IHostGraphicsContainer>()->addElement(element, 0);
    c.maps.push_back(frame);
    c.focus = frame;
    c.active = c.layout.as<IHostActiveView>();
    return c;
}
} // namespace detail

ComPtr<IHostDocument> HostDocument::create() {
    return ComPtr<IHostDocument>(static_cast<IHostDocument*>(makeObject<Document>().get()));
}

void setDocumentServices(const ComPtr<IHostDocument>& document, DocumentServices* services) {
    auto* d = dynamic_cast<Document*>(host::com::need(document.get()));
    if (!d)
        fail(E_INVALIDARG, "setDocumentServices", "Not a host document");
    d->setServices(services);
}

void setSaveStepHook(void (*hook)(const char* step)) {
    saveStepHook = hook;
}

void setSinkFailureHandler(std::function<void(const std::string&)> handler) {
    sinkFailureHandler() = handler ? std::move(handler) : [](const std::string& m) {
        std::cerr << "document event sink failed: " << m << "\n";
    };
}

} // namespace host::carto
