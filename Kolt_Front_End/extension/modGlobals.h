// Module data shared by the whole extension (the one panel form, the page-effect flags) and
// the lookups by name, the page-range parser and the window helpers the forms use.
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "host/carto/Carto.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace kolt {

class frmMapSeries;

// Destroys the panel, unless the application is already gone (a host that never shut the
// extension down): widgets cannot outlive it.
struct PanelDeleter {
    void operator()(frmMapSeries* panel) const;
};
// The one panel form: made by the extension's start-up, loaded by the contents tab, and
// destroyed (unloaded) when cleared.
extern std::unique_ptr<frmMapSeries, PanelDeleter> g_frmMapSeries;

// A page was drawn with clipping or masking, a turned frame, or neighbour labels, and the
// data view may still show it; the extension undoes each on the way back to the data view.
extern bool g_bClipApplied;
extern bool g_bRotationApplied;
extern bool g_bLabelsApplied;

// The first data frame whose name equals name exactly, or null.
host::ComPtr<IHostDataFrame> FindDataFrame(const host::ComPtr<IHostDocument>& doc,
                                           const std::string& name);
// The first feature layer, depth first through group layers, whose name equals name
// ignoring case; or null. Group layers themselves are never matched.
host::ComPtr<IFeatureLayer> FindLayer(const std::string& name,
                                      const host::ComPtr<IHostDataFrame>& frame);
host::ComPtr<IFeatureLayer> CompositeLayer(const host::ComPtr<IHostCompositeLayer>& group,
                                           const std::string& name);

// The pages a range text such as "1-3, 5" names, in text order (a page named twice comes
// twice). Page n is the page at index n - StartNumber. An item with two or more hyphens is
// passed over and a reversed range names no page. Empty when no page was named or after a
// failure (a part that is no 16-bit number, a number naming no page), which shows its box.
std::vector<host::ComPtr<IOruMapPage>> ParseOutPages(const std::string& pages,
                                                     IOruMapSeries* series, bool enabledOnly);

// Keeps the host's context menu off a window while the contents tab is active.
void RemoveContextMenu(std::int32_t hWnd);
void RemoveContextMenuSink(std::int32_t hWnd);
// Puts a form above the host's windows; a failure goes to the caller.
void SetFormTopmost(QWidget* form);

} // namespace kolt
