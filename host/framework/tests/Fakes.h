// Fake system classes registered by category with in-process factories: an extension with
// a stream and document events, a contents view, a toolbar, a command and a tool. Each
// writes what the host does to it into one shared log.
#pragma once

#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/framework/Framework.h"

#include <QLabel>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace fwtest {

using host::ComPtr;
using host::com::Variant;
template <class... I> using Object = host::com::ComObject<host::com::NoModule, I...>;

// A static inside an inline function is one object for the whole program, so each source file that
// includes this header writes to and reads the same log.
inline std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
}

constexpr CLSID CLSID_FakeExtension = makeGuid("{8D0F3C52-11A4-4E8B-9B1D-6F2C7A0E4B11}");
constexpr CLSID CLSID_FakeView = makeGuid("{8D0F3C52-11A4-4E8B-9B1D-6F2C7A0E4B12}");
constexpr CLSID CLSID_FakeBar = makeGuid("{8D0F3C52-11A4-4E8B-9B1D-6F2C7A0E4B13}");
constexpr CLSID CLSID_FakeCommand = makeGuid("{8D0F3C52-11A4-4E8B-9B1D-6F2C7A0E4B14}");
constexpr CLSID CLSID_FakeTool = makeGuid("{8D0F3C52-11A4-4E8B-9B1D-6F2C7A0E4B15}");
constexpr CLSID CLSID_LooseCommand = makeGuid("{8D0F3C52-11A4-4E8B-9B1D-6F2C7A0E4B16}");

// Takes the document's events on behalf of FakeExtension. activeViewChanged logs nothing, so
// expected sequences need not account for it.
class Sink final : public Object<IHostDocumentEvents> {
public:
    void activeViewChanged() override {}
    void newDocument() override { log().push_back("newDocument"); }
    void openDocument() override { log().push_back("openDocument"); }
    void closeDocument() override { log().push_back("closeDocument"); }
};

// An extension that also persists one value in the document's stream. It subscribes its sink at
// startup and withdraws it at shutdown. The state and the failure switches are static, so a test
// can set them before the host has created the instance.
class FakeExtension final : public Object<IExtension, IPersistVariant> {
public:
    static inline std::string state = "fresh";
    static inline bool failStartup = false;
    static inline bool failSave = false; // tells the user, then fails

    std::string name() override { return "Fake Extension"; }
    void startup(const Variant& data) override {
        // Thrown before anything is stored or subscribed, so a refused extension leaves no sink
        // behind.
        if (failStartup)
            throw host::Error(E_FAIL, "FakeExtension", "Startup refused");
        // The startup data carries the application as an unknown; the document that fires the
        // events is reached through it.
        app_ = data.toUnknown().as<IHostApplication>();
        log().push_back(app_ ? "startup" : "startup without application");
        doc_ = app_->document().as<IHostBaseDocument>();
        doc_->advise(sink_);
    }
    void shutdown() override {
        log().push_back("shutdown");
        // Unsubscribes while the document is still held, then drops both references so that the
        // extension does not keep the application or the document alive.
        doc_->unadvise(sink_);
        doc_ = nullptr;
        app_ = nullptr;
    }
    HRESULT get_ID(IHostUid** out) override {
        // detach gives the reference to the caller, as a COM out parameter requires.
        return host::com::guard("FakeExtension",
                                [&] { *out = host::com::newUid(CLSID_FakeExtension).detach(); });
    }
    HRESULT Load(IHostVariantStream* stream) override {
        return host::com::guard("FakeExtension", [&] {
            // Replaces the static state, so a test can tell from it what the opened document held.
            state = stream->read().toText();
            log().push_back("load " + state);
        });
    }
    HRESULT Save(IHostVariantStream* stream) override {
        return host::com::guard("FakeExtension", [&] {
            // Fails before the write, so the stream gets no value and the log no "save" entry.
            if (failSave) {
                host::ui::messageBox("Fake save failed");
                throw host::Error(E_FAIL, "FakeExtension", "Save refused");
            }
            // Writes exactly one value and Load reads exactly one; the two must change together.
            stream->write(Variant(state));
            log().push_back("save " + state);
        });
    }

private:
    ComPtr<IHostApplication> app_;
    ComPtr<IHostBaseDocument> doc_;
    ComPtr<Sink> sink_ = host::com::makeObject<Sink>();
};

// A contents view with a label as its page. The label is held by a QPointer because a parent
// widget may delete it first; the pointer is then null and the delete in the destructor does
// nothing.
class FakeView final : public Object<IContentsView> {
public:
    FakeView() : page_(new QLabel("fake page")) {}
    ~FakeView() override {
        log().push_back("view released");
        delete page_.data();
    }
    std::string name() override { return "Fake Tab"; }
    // The page crosses the interface as an integer handle made from the widget.
    std::int32_t hWnd() override { return host::framework::hwndOf(page_.data()); }
    void activate(std::int32_t parent, const ComPtr<IHostDocument>& doc) override {
        log().push_back(parent && doc ? "activate" : "activate without parent or document");
    }
    void deactivate() override { log().push_back("deactivate"); }
    void refresh(const Variant&) override {}
    Variant selectedItem() override { return {}; }
    void setSelectedItem(const Variant&) override {}
    void addToSelectedItems(const Variant&) override {}
    void removeFromSelectedItems(const Variant&) override {}
    Variant contextItem() override { return {}; }
    void setContextItem(const Variant&) override {}
    bool showLines() override { return false; }
    void setShowLines(bool) override {}
    bool visible() override { return true; }
    void setVisible(bool) override {}
    void setProcessEvents(bool) override {}

private:
    QPointer<QLabel> page_;
};

// Lists three items, the middle one naming a class that Registered does not provide, so tests can
// see how the host treats an entry it cannot create.
class FakeBar final : public Object<IToolBarDef> {
public:
    int itemCount() override { return 3; }
    void itemInfo(int pos, const ComPtr<IHostItemDef>& def) override {
        static const char* ids[] = {"Fake.Command", "Fake.Missing", "Fake.Tool"};
        // A position outside 0 to 2 leaves the definition untouched.
        if (pos >= 0 && pos < 3)
            def->setId(ids[pos]);
    }
    std::string name() override { return "Fake.Bar"; }
    std::string caption() override { return "Fake Bar"; }
};

// One switch shared by the plain commands and the tool, so turning it off disables all of them at
// once.
inline bool& commandsEnabled() {
    static bool enabled = true;
    return enabled;
}

// Serves as the plain command and, with ITool as the extra interface, as the base of the tool. The
// name starts each log entry and builds the texts: "command" gives "command caption", "command
// tip" and "command onCreate".
template <class... Extra> class Command : public Object<ICommand, Extra...> {
public:
    explicit Command(std::string name) : name_(std::move(name)) {}
    ~Command() override { log().push_back(name_ + " released"); }
    bool enabled() override { return commandsEnabled(); }
    bool checked() override { return false; }
    std::string name() override { return name_; }
    std::string caption() override { return name_ + " caption"; }
    std::string tooltip() override { return name_ + " tip"; }
    std::string message() override { return name_ + " message"; }
    std::string helpFile() override { return ""; }
    std::int32_t helpContextId() override { return 0; }
    std::int32_t bitmap() override { return 0; }
    std::string category() override { return "Fake"; }
    void onCreate(const ComPtr<IUnknown>& hook) override {
        // The hook should be the application; anything else is logged as "onCreate bad", which no
        // expected sequence contains.
        log().push_back(name_ + (hook.as<IHostApplication>() ? " onCreate" : " onCreate bad"));
    }
    void onClick() override { log().push_back(name_ + " click"); }

protected:
    std::string name_;
};

// A tool that logs presses, releases and deactivation, while moves and keys leave no entry. Button
// 1 at 5,7 is logged as "tool down 1 5,7".
class FakeTool final : public Command<ITool> {
public:
    FakeTool() : Command("tool") {}
    static inline bool refuseDeactivate = false;
    std::int32_t cursor() override { return 0; }
    void onMouseDown(int button, int, int x, int y) override {
        log().push_back("tool down " + std::to_string(button) + " " + std::to_string(x) + "," +
                        std::to_string(y));
    }
    void onMouseMove(int, int, int, int) override {}
    void onMouseUp(int, int, int, int) override { log().push_back("tool up"); }
    void onDblClick() override {}
    void onKeyDown(int, int) override {}
    void onKeyUp(int, int) override {}
    bool onContextMenu(int, int) override { return false; }
    void refresh(std::int32_t) override {}
    bool deactivate() override {
        // Logged before the answer is given, so a refused attempt leaves an entry too.
        log().push_back("tool deactivate");
        return !refuseDeactivate;
    }
};

// Registers the fakes in their categories for the life of a test.
struct Registered {
    using F = host::com::ScopedFactory;
    // Each factory builds a new object per call, so an application started later gets fresh
    // instances; only the static state and switches carry over.
    F extension{
        CLSID_FakeExtension,
        "Fake.Extension",
        [] { return ComPtr<IUnknown>(host::com::makeObject<FakeExtension>().as<IUnknown>()); },
        {host::framework::CATID_HostExtensions}};
    F view{CLSID_FakeView,
           "Fake.View",
           [] { return ComPtr<IUnknown>(host::com::makeObject<FakeView>().as<IUnknown>()); },
           {host::framework::CATID_HostContentsViews}};
    F bar{CLSID_FakeBar,
          "Fake.Bar",
          [] { return ComPtr<IUnknown>(host::com::makeObject<FakeBar>().as<IUnknown>()); },
          {host::framework::CATID_HostToolBars}};
    F command{
        CLSID_FakeCommand,
        "Fake.Command",
        [] { return ComPtr<IUnknown>(host::com::makeObject<Command<>>("command").as<IUnknown>()); },
        {host::framework::CATID_HostCommands}};
    F tool{CLSID_FakeTool,
           "Fake.Tool",
           [] { return ComPtr<IUnknown>(host::com::makeObject<FakeTool>().as<IUnknown>()); },
           {host::framework::CATID_HostCommands}};
    // Same class as "command" but under its own class id, and not listed by FakeBar, so the host
    // can learn of it from the category alone.
    F loose{
        CLSID_LooseCommand,
        "Fake.Loose",
        [] { return ComPtr<IUnknown>(host::com::makeObject<Command<>>("loose").as<IUnknown>()); },
        {host::framework::CATID_HostCommands}};
};

} // namespace fwtest
