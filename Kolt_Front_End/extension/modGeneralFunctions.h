// The procedures every part of the extension calls to reach the map book, to view a page
// and to take away what viewing pages put into the document. None lets a failure out: each
// shows its own error box and the caller goes on.
#pragma once

#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "host/framework/Application.h"
#include "host/geodatabase/Geodatabase.h"

#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

namespace kolt {

// The name the extension gives itself and is found by.
inline constexpr const char* MapBookExtensionName = "TARVO_KOLT_MapBook";

// The extension's book, or null (the user has been told why).
host::ComPtr<IRazIdoZure> GetMapBookExtension(const host::ComPtr<IHostApplication>& app);
// The book's first series for a dialog over it: null without a book (the user has been told
// why); a book without a series fails. step is 1 while the book is got and 2 for its series.
host::ComPtr<IOruMapSeries> GetFirstSeries(const host::ComPtr<IHostApplication>& app, int& step);
// Draws the page at index into the layout, raises the page-effect flags the series' options
// call for and makes the page the series' current page.
void ViewPage(const host::ComPtr<IHostApplication>& app, IOruMapSeries* series, std::int32_t index);
// The series' detail data frame loses its clip geometry and every mask element; no redraw.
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

// Print and export share these.
// The pages of a series by index; with enabledOnly, those whose EnablePage is True.
std::vector<host::ComPtr<IOruMapPage>> SeriesPages(IOruMapSeries* series, bool enabledOnly);
// Raises the page-effect flags the series' options call for; never lowers one.
void RaisePageEffectFlags(IOruMapSeries* series);
// Today's date, written "mm/dd/yyyy" and read back, into the page's LastOutputted.
void StampLastOutputted(IOruMapPage* page);
// A page name as the part of a file name between before and after (the rest of the path).
// "%", "/", "\" and control characters are written as %XX (so are the dots of a bare "." or
// ".."), so the file stays in its folder and distinct page names get distinct files; other
// names are kept as they are. A part that would make the file's name longer than 255 bytes
// is cut and ends in "%~" and a hash of the whole page name.
std::string FileNamePart(const std::string& pageName, const std::string& before = "",
                         const std::string& after = "");

// Lookups for the generators and the dialogs. Unlike the procedures above, each has its own
// failure rule, noted beside it; their callers rely on it.

// The display text of a host unit code; "Unknown" for any code it does not know.
std::string GetUnitsName(std::int32_t units);
// The focus data frame's name. Failures go to the caller.
std::string GetFocusMapName(const host::ComPtr<IHostApplication>& app);
// The first frame element of the layout whose element name equals name ignoring case, or
// null. Failures are raised again, their description prefixed with the step.
host::ComPtr<IHostElement> GetDataFrameElement(const std::string& name,
                                               const host::ComPtr<IHostApplication>& app);
// The first top-level feature layer of the focus map whose name equals name ignoring case.
// No match is a failure (0x80040000, source "FindFeatureLayerByName"); every failure is
// raised again with the step in front of its description.
host::ComPtr<IFeatureLayer> FindFeatureLayerByName(const std::string& name,
                                                   const host::ComPtr<IHostApplication>& app);
// The first of the document's datasets named exactly name, or null. A failure is shown in
// its own box and gives null.
host::ComPtr<IHostDataset> FindDatasetByName(const std::string& name,
                                             const host::ComPtr<IHostApplication>& app);
// The rectangle the layer's feature class can store coordinates in: its feature dataset's
// domain, or +-1e9 for a standalone class. Raises for a layer without a geographic class.
host::ComPtr<IHostEnvelope> GetValidExtentForLayer(const host::ComPtr<IFeatureLayer>& layer);
// True when the .shp, .dbf or .shx file of the shapefile exists. The base is the text before
// the first ".shp" (case-sensitive), so "grid.SHP" asks about "grid.SHP.shp".
bool ShapefileExists(const std::string& path);
// The text before the last path separator ("\" is accepted too), or "".
std::string GetFolderOfPath(const std::string& path);
bool FileExists(const std::string& path);
// True when the GeoPackage opens and holds the table; never fails.
bool TableExists(const std::string& path, const std::string& name);

// New polygon feature classes for the generators, made from the caller's fields plus
// "SHAPE" (appended to the caller's list). Each reports its own failure and returns null.
host::ComPtr<IHostFeatureClass> NewAccessFile(const std::string& path,
                                              const std::string& datasetName,
                                              const std::string& className, IHostFields* fields);
host::ComPtr<IHostFeatureClass> NewShapeFile(const std::string& path,
                                             const host::ComPtr<IHostDataFrame>& frame,
                                             IHostFields* fields);
// A new layer on the generator's class, named by the class's alias, drawn as black outlines
// (an index layer hides the map under it otherwise), added on top of the map.
host::ComPtr<IFeatureLayer> AddGeneratedLayer(const host::ComPtr<IHostDataFrame>& map,
                                              const host::ComPtr<IHostFeatureClass>& featureClass);

} // namespace kolt
