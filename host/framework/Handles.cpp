/*
 * Maps widgets, pixmaps and cursors to 32-bit ids and back. Windows are tracked, not owned: a
 * widget keeps one id for life, and its destroyed signal removes the entry. Pixmaps and cursors
 * are stored as copies, get a new id on each add and stay until released. The counters only go up,
 * so an id is not handed out twice.
 */
#include "host/framework/Handles.h"

#include "host/com/Error.h"
#include "host/framework/codes.h"

#include <QCursor>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>

namespace host::framework {
namespace {

// Separate ranges, so a bitmap handle passed as a window fails instead of naming a window.
constexpr std::int32_t FirstWindow = 0x00010000;
// Window ids start at 65536 and bitmap ids at 16777216, which leaves room for 16711680 windows
// before the ranges would meet.
constexpr std::int32_t FirstBitmap = 0x01000000;
constexpr std::int32_t FirstCursor = 0x02000000;

[[noreturn]] void badHandle(const char* kind, std::int32_t h) {
    throw host::Error(E_HANDLE, "host::framework",
                      std::string("Invalid ") + kind + " handle " + std::to_string(h));
}

struct Windows {
    std::int32_t next = FirstWindow;
    std::map<std::int32_t, QPointer<QWidget>> byId;
    QHash<QWidget*, std::int32_t> byWidget;
};
Windows& windows() {
    // Never destroyed: widgets and pixmaps must not outlive the application object.
    static auto* w = new Windows;
    return *w;
}

template <class T> struct Table {
    std::int32_t next;
    std::map<std::int32_t, T> byId;
    std::int32_t add(const T& v) {
        std::int32_t id = next++;
        byId.emplace(id, v);
        return id;
    }
    // The map is sorted by id and ids rise with each add, so the result runs from oldest to
    // newest.
    std::vector<std::int32_t> live() const {
        std::vector<std::int32_t> out;
        for (auto& [id, v] : byId)
            out.push_back(id);
        return out;
    }
};
Table<QPixmap>& bitmaps() {
    static auto* t = new Table<QPixmap>{FirstBitmap, {}};
    return *t;
}
Table<QCursor>& cursors() {
    static auto* t = new Table<QCursor>{FirstCursor, {}};
    return *t;
}

} // namespace

std::int32_t hwndOf(QWidget* w) {
    if (!w)
        return 0;
    auto& t = windows();
    if (auto it = t.byWidget.find(w); it != t.byWidget.end())
        return it.value();
    std::int32_t id = t.next++;
    t.byId.emplace(id, QPointer<QWidget>(w));
    t.byWidget.insert(w, id);
    // Only the address of w is used here, as a key, because the widget is already being torn down.
    // The byWidget entry must go too: a later widget at the same address would otherwise get the
    // old id.
    QObject::connect(w, &QObject::destroyed, [id, w] {
        auto& tt = windows();
        tt.byId.erase(id);
        tt.byWidget.remove(w);
    });
    return id;
}

QWidget* widget(std::int32_t h) {
    if (h == 0)
        return nullptr;
    auto& t = windows();
    auto it = t.byId.find(h);
    // A null QPointer counts as lapsed, which covers a widget whose destruction has begun but
    // whose entry is still there.
    if (it == t.byId.end() || !it->second)
        badHandle("window", h);
    return it->second.data();
}

std::int32_t bitmapHandle(const QPixmap& picture) {
    return bitmaps().add(picture);
}

QPixmap bitmap(std::int32_t h) {
    auto& t = bitmaps();
    auto it = t.byId.find(h);
    if (it == t.byId.end())
        badHandle("bitmap", h);
    // Returned by value, so the picture stays usable after releaseBitmap.
    return it->second;
}

void releaseBitmap(std::int32_t h) {
    // Erasing an unknown id does nothing, so a second release does no harm.
    bitmaps().byId.erase(h);
}

std::int32_t cursorHandle(const QCursor& c) {
    return cursors().add(c);
}

QCursor cursor(std::int32_t h) {
    auto& t = cursors();
    auto it = t.byId.find(h);
    if (it == t.byId.end())
        badHandle("cursor", h);
    return it->second;
}

void releaseCursor(std::int32_t h) {
    cursors().byId.erase(h);
}

std::vector<std::int32_t> liveWindowHandles() {
    std::vector<std::int32_t> out;
    for (auto& [id, w] : windows().byId)
        if (w)
            out.push_back(id);
    return out;
}
std::vector<std::int32_t> liveBitmapHandles() {
    return bitmaps().live();
}
std::vector<std::int32_t> liveCursorHandles() {
    return cursors().live();
}

} // namespace host::framework
