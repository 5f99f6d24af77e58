// A sample map document made from code: a small town (streets, parcels) and a grid of
// map book tiles in a GeoPackage, in UTM zone 33 north, and a page layout with a detail
// frame, a title, a date and a page-number text, and a map book with one series over the
// grid, so the program has something real to open on a machine with nothing downloaded.
#pragma once

#include <string>

namespace plotvane::sample {

// The names the sample uses (tests look for them).
inline constexpr const char* DocumentName = "sample.kvd";
inline constexpr const char* PackageName = "town"; // town.gpkg
inline constexpr const char* DetailFrameName = "Detail Map";
inline constexpr const char* StreetsLayer = "Streets";
inline constexpr const char* ParcelsLayer = "Parcels";
inline constexpr const char* GridLayer = "Map Grid";
// An empty feature dataset of town.gpkg, in the sample's system, its domain around the town.
inline constexpr const char* FeatureDatasetName = "Riverton";
// A measured route across the town (measures are metres along it), for strip maps.
inline constexpr const char* RouteLayer = "Route";
inline constexpr const char* TitleText = "Riverton Town Atlas";
inline constexpr const char* IndexField = "PageName"; // the tiles' names, "A1" top-left
inline constexpr int TileColumns = 3;
inline constexpr int TileRows = 4;
inline constexpr const char* MapBookExtension = "TARVO_KOLT_MapBook";
inline constexpr int StartNumber = 1; // of the series' first page, "A1"

// Writes town.gpkg and sample.kvd into folder (made when missing; an existing sample there
// is replaced), with the map book or, without withBook, only the data and the layout (for
// making the book with the series wizard). Returns the document's path; throws host::Error
// on failure.
// The book is stored by the map book extension itself: the libraries must be registered in
// the settings store ($PLOTVANE_HOME), a QApplication must exist (the extension makes its
// panel) and no other HostApplication may be running.
std::string buildSample(const std::string& folder, bool withBook = true);

} // namespace plotvane::sample
