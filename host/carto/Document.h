// The map document: its data frames, page layout, active view, events and file.
#pragma once

#include "host/carto/Map.h"

#include <functional>
#include <string>
#include <vector>

// Implemented by the system to hear the document. Each event goes to every sink in the
// order they were advised; an exception a sink lets out is reported (see
// setSinkFailureHandler) and the next sink still hears the event.
struct IHostDocumentEvents : IUnknown {
    PV_IID("{5E3E11D8-0854-4ECE-BBC7-6C47CBF67DC4}");
    virtual void activeViewChanged() = 0;
    virtual void newDocument() = 0;
    virtual void openDocument() {}
    virtual void closeDocument() = 0;
    virtual void focusMapChanged() {}
    virtual void mapsChanged() {}
};

struct IHostTableEnum : IUnknown {
    PV_IID("{C62BF296-1A24-4185-BA0F-D5379A08ED68}");
    virtual void reset() = 0;
    virtual host::ComPtr<IHostDataset> next() = 0;
};

// Standalone tables of all frames, then the layers' datasets.
struct IHostDocumentTables : IUnknown {
    PV_IID("{E29E5DDC-89C5-4E19-8C05-757BD7A9FBFC}");
    virtual host::ComPtr<IHostTableEnum> tables() const = 0;
};

struct IHostDocument : IUnknown {
    PV_IID("{0522A5F1-487C-11D0-98BD-00805F7CED21}");
    virtual host::ComPtr<IHostPageLayout> pageLayout() const = 0;
    virtual host::ComPtr<IHostActiveView> activeView() const = 0;
    // A different view fires activeViewChanged synchronously; the same one nothing.
    // A data frame's view also makes it the focus map.
    virtual void setActiveView(const host::ComPtr<IHostActiveView>& view) = 0;
    // The data view's frame = the layout's focused frame.
    virtual host::ComPtr<IHostDataFrame> focusMap() const = 0;
    virtual void setFocusMap(const host::ComPtr<IHostDataFrame>& frame) = 0;
    // Document order; frames placed by layout frame elements included.
    virtual host::ComPtr<IHostDataFrameList> maps() const = 0;
    // Ours: a frame joins the document (last) / leaves it, with its frame elements.
    virtual void addMap(const host::ComPtr<IHostDataFrame>& frame) = 0;
    virtual void deleteMap(const host::ComPtr<IHostDataFrame>& frame) = 0;
    virtual host::ComPtr<IHostFont> defaultTextFont() const = 0;
    virtual double defaultTextSize() const = 0;
    // The framework's contents view (QI IContentsView), or null.
    virtual host::ComPtr<IUnknown> currentContentsView() const = 0;
    virtual bool updateBatching() const = 0;
    // Turning batching off repaints the active view once.
    virtual void setUpdateBatching(bool value) = 0;
};

struct IHostBaseDocument : IUnknown {
    PV_IID("{C25B4711-3563-4356-BA90-C5EA536F4C83}");
    // The framework's command bars: QI IHostCommandBars (null when none are lent).
    virtual host::ComPtr<IUnknown> commandBars() const = 0;
    // Holds the sink until unadvise; a sink advised twice hears each event once.
    virtual void advise(const host::ComPtr<IHostDocumentEvents>& sink) = 0;
    virtual void unadvise(const host::ComPtr<IHostDocumentEvents>& sink) = 0;
};

// One event as the document delivered it (document event log for tests).
namespace host::carto {
enum class DocumentEvent {
    activeViewChanged,
    newDocument,
    openDocument,
    closeDocument,
    focusMapChanged,
    mapsChanged
};
const char* eventName(DocumentEvent event);
} // namespace host::carto

// The document file (.kvd) and the streams of the extensions (ours).
struct IHostDocumentFile : IUnknown {
    PV_IID("{4D62F30B-2C76-4317-A09B-66BC9FE1696D}");
    // "" when untitled.
    virtual std::string filePath() const = 0;
    // closeDocument, then an empty document (one frame "Layers" on a letter page),
    // then newDocument.
    virtual void newDocument() = 0;
    // closeDocument alone, for the program's exit: the content stays until release.
    virtual void close() = 0;
    // Reads the whole file first: a missing, damaged or foreign file throws host::Error
    // and leaves this document untouched. Then closeDocument, the new content, each
    // extension's load of its stream, openDocument.
    virtual void open(const std::string& path) = 0;
    // Written to a temporary file beside the target, then renamed over it; a failing
    // extension save throws host::Error and leaves the old file as it was.
    virtual void save() = 0;
    virtual void saveAs(const std::string& path) = 0;
    // Whether a save now would write anything else than the last save, open or new left
    // (an extension's stream included: it saves into a scratch stream to compare). A
    // document that cannot be saved counts as modified.
    virtual bool modified() = 0;
    // Extensions whose streams the document saves and loads, keyed by their ID text.
    virtual void addPersistentExtension(const host::ComPtr<IPersistVariant>& extension) = 0;
    virtual void removePersistentExtension(const host::ComPtr<IPersistVariant>& extension) = 0;
    // Streams of the last open kept for extensions not present (saved again as read).
    virtual std::vector<std::string> streamIds() const = 0;
    // Seam: every event delivered since creation or clearEventLog, in order.
    virtual std::vector<host::carto::DocumentEvent> eventLog() const = 0;
    virtual void clearEventLog() = 0;
};

namespace host::carto {

// What the application framework lends the document (command bars, contents views).
struct DocumentServices {
    virtual ~DocumentServices() = default;
    // Objects answering IHostCommandBars and IContentsView.
    virtual ComPtr<IUnknown> commandBars() = 0;
    virtual ComPtr<IUnknown> currentContentsView() = 0;
    // Runs f with message boxes held back: saves made only to compare tell nothing.
    virtual void quietly(const std::function<void()>& f) { f(); }
};

struct HostDocument {
    // A new empty document: one data frame "Layers", focused and shown by a frame
    // element on a letter page in inches; the layout is the active view.
    static ComPtr<IHostDocument> create();
};

// Installs the framework's services for a document (null removes them); the document
// does not own them.
void setDocumentServices(const ComPtr<IHostDocument>& document, DocumentServices* services);

// Where exceptions escaping an event sink go (the framework shows them as messages);
// by default they are written to standard error.
void setSinkFailureHandler(std::function<void(const std::string& message)> handler);

// Test seam: called at the steps of a document save ("written" once the temporary file is
// on disk, "renamed" once it has replaced the document), so a kill test can end the process
// between them. Null (the default) does nothing.
void setSaveStepHook(void (*hook)(const char* step));

} // namespace host::carto
