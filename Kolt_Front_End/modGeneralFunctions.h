// The procedures every part of the extension calls to reach the map book, to view a page
// and to take away what viewing pages put into the document. None lets a failure out: each
// shows its own error box and the caller goes on.
#pragma once

#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "host/framework/Application.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kolt {

// The name the extension gives itself and is found by.
inline constexpr const char* MapBookExtensionName = "TARVO_KOLT_MapBook";

// The extension's book, or null (the user has been told why).
host::ComPtr<IRazIdoZure> GetMapBookExtension(const host::ComPtr<IHostApplication>& app);
// Draws the page at index into the layout, raises the page-effect flags the series' options
// call for and makes the page the series' current page.
void ViewPage(const host::ComPtr<IHostApplication>& app, IOruMapSeries* series, std::int32_t index);
// The series' detail data frame loses its clip geometry; no redraw.
void TurnOffClipping(IOruMapSeries* series, const host::ComPtr<IHostApplication>& app);
// The identifier frames leave the layout; no redraw.
void RemoveIndicators(const host::ComPtr<IHostApplication>& app);
// The neighbour labels leave the layout; no redraw.
void RemoveLabels(const host::ComPtr<IHostDocument>& doc);
// The first mask element leaves the focus data frame's graphics; the graphics are redrawn.
void RemoveClipElement(const host::ComPtr<IHostDocument>& doc);
// Of the focus data frame's page-specific annotation groups only those of the page show.
void ShowPageSpecificAnnotation(const host::ComPtr<IHostApplication>& app, std::int32_t pageNumber);

// Print and export share these.
// The pages of a series by index; with enabledOnly, those whose EnablePage is True.
std::vector<host::ComPtr<IOruMapPage>> SeriesPages(IOruMapSeries* series, bool enabledOnly);
// Raises the page-effect flags the series' options call for; never lowers one.
void RaisePageEffectFlags(IOruMapSeries* series);
// Today's date, written "mm/dd/yyyy" and read back, into the page's LastOutputted.
void StampLastOutputted(IOruMapPage* page);
// A page name as a part of a file name: "/", "\" and control characters become "_", and
// so does a bare "." or "..", so a page can never name a file outside the folder.
std::string FileNamePart(const std::string& pageName);

} // namespace kolt
