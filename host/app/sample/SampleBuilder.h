// A sample map document made from code: a small town (streets, parcels) and a grid of
// map book tiles in a GeoPackage, in UTM zone 33 north, and a page layout with a detail
// frame, a title, a date and a page-number text, so the program has something real to
// open on a machine with nothing downloaded.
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
inline constexpr const char* TitleText = "Riverton Town Atlas";
inline constexpr int TileColumns = 3;
inline constexpr int TileRows = 4;

// Writes town.gpkg and sample.kvd into folder (made when missing; an existing sample there
// is replaced). Returns the document's path; throws host::Error on failure.
std::string buildSample(const std::string& folder);

} // namespace plotvane::sample
