// The procedures every part of the extension calls to reach the map book, to view a page
// and to take away what viewing pages put into the document. None lets a failure out: each
// shows its own error box and the caller goes on.
#pragma once

#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "host/framework/Application.h"

#include <cstdint>
#include <string>
#include <string_view>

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
// Page-specific annotation groups live among the sub-layers of the focus data frame's
// default graphics layer, named "<layer>_Anno_Page_<number>"; the text after the last
// marker is the group's page. Page-only elements carry their page in their type text.

// The number a page text starts with (blanks skipped, halves to even, 0 when none); one
// beyond 32 bits throws DISP_E_OVERFLOW.
std::int32_t LeadingPageNumber(std::string_view text);
// The layer's labels in the focus data frame's current extent become the group of the page;
// the layer's own labels are switched off.
void CreatePageSpecificAnnotation(const host::ComPtr<IHostApplication>& app,
                                  const host::ComPtr<IHostLayer>& layer,
                                  const std::string& pageNumber);
// Of the focus data frame's page-specific annotation groups only those of the page show.
void ShowPageSpecificAnnotation(const host::ComPtr<IHostApplication>& app, std::int32_t pageNumber);
// The groups whose page text equals pageNumber exactly go.
void DeletePageSpecificAnnotation(const host::ComPtr<IHostApplication>& app,
                                  const std::string& pageNumber);
// After the page was deleted: groups of higher pages move down by one.
void ReNumberPageSpecificAnnotation(const host::ComPtr<IHostApplication>& app,
                                    const std::string& pageNumber);
// The layout's this-page-only elements of the page go.
void DeletePageSpecificMapElements(const host::ComPtr<IHostApplication>& app,
                                   const std::string& pageNumber);
// After the page was deleted: this-page-only elements of higher pages move down by one.
void ReNumberPageSpecificMapElements(const host::ComPtr<IHostApplication>& app,
                                     const std::string& pageNumber);

} // namespace kolt
