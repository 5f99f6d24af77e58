/*
 * Checks the integer handles that stand for windows, bitmaps and cursors, then file lookups,
 * rectangle tracking and the translation of file dialog filters. The handle tests also look at the
 * lists of live handles, which are shared by the process, so they expect other tests to have
 * released theirs. Tables of cases cover the lookups and the filters.
 */
#include "host/framework/Handles.h"
#include "host/com/Error.h"
#include "host/framework/FileSystem.h"
#include "host/framework/QtUiService.h"
#include "host/framework/ShapeTracker.h"
#include "host/framework/codes.h"
#include "host/registry/testing/TemporaryFolder.h"

#include <QCursor>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace host::framework;

namespace {
// Turns a thrown host::Error into its number, and a normal return into S_OK. Other exceptions pass
// through and fail the test.
HRESULT failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const host::Error& e) {
        return e.number();
    }
    return S_OK;
}
} // namespace

TEST(Handles, AWindowKeepsItsIdUntilDestroyedThenTheIdFails) {
    auto* w = new QWidget;
    std::int32_t h = hwndOf(w);
    EXPECT_NE(h, 0);
    EXPECT_EQ(hwndOf(w), h);
    EXPECT_EQ(widget(h), w);
    // Zero and null stand for "no window" in both directions, whereas a lapsed id is an error.
    EXPECT_EQ(widget(0), nullptr);
    EXPECT_EQ(hwndOf(nullptr), 0);
    delete w;
    EXPECT_EQ(failure([&] { widget(h); }), E_HANDLE);
    // A new widget never gets a lapsed id back.
    QWidget other;
    EXPECT_NE(hwndOf(&other), h);
    // The destroyed widget must have left the list as well, so the new one is its only entry.
    EXPECT_EQ(liveWindowHandles(), std::vector<std::int32_t>{hwndOf(&other)});
}

TEST(Handles, BitmapsAndCursorsLiveUntilReleasedAndKindsDoNotMix) {
    QPixmap picture(16, 15);
    picture.fill(Qt::red);
    std::int32_t b = bitmapHandle(picture);
    std::int32_t c = cursorHandle(QCursor(Qt::CrossCursor));
    EXPECT_EQ(bitmap(b).size(), QSize(16, 15));
    EXPECT_EQ(bitmap(b).toImage().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(cursor(c).shape(), Qt::CrossCursor);
    // Handles of different kinds are not interchangeable: a live cursor handle is as invalid for
    // bitmap() as a released one, and so is 0.
    EXPECT_EQ(failure([&] { bitmap(c); }), E_HANDLE);
    EXPECT_EQ(failure([&] { cursor(b); }), E_HANDLE);
    EXPECT_EQ(failure([&] { widget(b); }), E_HANDLE);
    EXPECT_EQ(failure([&] { bitmap(0); }), E_HANDLE);
    releaseBitmap(b);
    releaseCursor(c);
    EXPECT_EQ(failure([&] { bitmap(b); }), E_HANDLE);
    EXPECT_TRUE(liveBitmapHandles().empty());
    EXPECT_TRUE(liveCursorHandles().empty());
}

TEST(FileSystem, FilesAndPathsAreToldApartWithoutThrowing) {
    host::testing::TemporaryFolder folder;
    std::filesystem::path dir = folder.path();
    auto file = dir / "Grid.shp";
    std::ofstream(file) << "x";
    struct Case {
        std::string path;
        bool file, path_;
    } cases[] = {
        {file.string(), true, true},
        {dir.string(), false, true},
        {(dir / "grid.shp").string(), false, false}, // names are case-sensitive
        {(dir / "missing").string(), false, false},
        {"", false, false},
        {std::string("bad\0name", 8), false, false},
    };
    // The last case has a zero byte inside its eight characters; it must give false like any
    // missing name, not throw.
    for (auto& c : cases) {
        EXPECT_EQ(host::fs::fileExists(c.path), c.file) << c.path;
        EXPECT_EQ(host::fs::pathExists(c.path), c.path_) << c.path;
    }
}

TEST(HostShapeTracker, GivesTheDraggedRectangleOrNothing) {
    auto display =
        host::carto::HostDocument::create()->pageLayout().as<IHostActiveView>()->screenDisplay();
    EXPECT_FALSE(HostShapeTracker::trackNew(display, nullptr)); // no view to drag on
    // While it lives, the tracker supplies the drags in the order they were queued.
    ScriptedTracker tracker;
    tracker.answer(host::carto::Box{1, 2, 3, 5});
    tracker.answer(std::nullopt); // Escape
    auto box = HostShapeTracker::trackNew(display, nullptr);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->xMin(), 1);
    EXPECT_EQ(box->yMax(), 5);
    EXPECT_FALSE(HostShapeTracker::trackNew(display, nullptr));
    // The call made before the tracker existed is not counted.
    EXPECT_EQ(tracker.calls(), 2);
    EXPECT_THROW(HostShapeTracker::trackNew(nullptr, nullptr), host::Error);
}

TEST(QtUiService, FiltersBecomeQtNameFilters) {
    // Input alternates label and patterns. A label already showing its pattern is kept, otherwise
    // the pattern is appended; "*.png;*.jpg" becomes "*.png *.jpg", and entries are joined with
    // ";;".
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"PDF (*.pdf)|*.pdf", "PDF (*.pdf)"},
        {"Documents|*.kvd|All files (*.*)|*.*", "Documents (*.kvd);;All files (*.*)"},
        {"Images|*.png;*.jpg", "Images (*.png *.jpg)"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(qtFilters(c.in).toStdString(), c.out) << c.in;
}
