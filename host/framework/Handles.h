// Handle tables: 32-bit ids that stand for windows, bitmaps and cursors where the system's
// interfaces pass handles. 0 means none; ids are never reused, so a stale one keeps failing
// instead of naming a later object.
#pragma once

#include <cstdint>
#include <vector>

class QWidget;
class QPixmap;
class QCursor;

namespace host::framework {

// A widget's id, made on first asking; it lapses when the widget is destroyed.
std::int32_t hwndOf(QWidget* widget);
// The widget of an id; 0 gives null; an unknown or lapsed id throws host::Error E_HANDLE.
QWidget* widget(std::int32_t hwnd);

// A copy of the picture in the table. The entry lives until releaseBitmap.
std::int32_t bitmapHandle(const QPixmap& picture);
// throws E_HANDLE for an unknown id (0 included).
QPixmap bitmap(std::int32_t handle);
void releaseBitmap(std::int32_t handle);

std::int32_t cursorHandle(const QCursor& cursor);
QCursor cursor(std::int32_t handle); // throws E_HANDLE for an unknown id (0 included)
void releaseCursor(std::int32_t handle);

// Live ids, oldest first (tests assert that forms and commands leave none).
std::vector<std::int32_t> liveWindowHandles();
std::vector<std::int32_t> liveBitmapHandles();
std::vector<std::int32_t> liveCursorHandles();

} // namespace host::framework
