// Library-private helpers around GDAL/OGR: start-up, error texts, paths and names.
#pragma once

#include "host/com/Error.h"

#include <memory>
#include <string>

class GDALDataset;
class OGRFeature;
class OGRGeometry;

namespace host::geodatabase::detail {

// Registers the drivers once and silences GDAL's own error printing: its messages only
// reach callers as host::Error texts.
void ensureGdal();

// The last GDAL error message since clearGdalError(), or "" when none.
std::string gdalError();
void clearGdalError();

[[noreturn]] void fail(HRESULT number, const std::string& source, const std::string& text);
// "<text>: <gdal's message>" when GDAL said something.
[[noreturn]] void failGdal(const std::string& source, const std::string& text);

// Absolute, normalised, symlinks resolved where the path exists.
std::string canonicalPath(const std::string& path);

// Accepts both separators in typed paths.
std::string normalisedSeparators(const std::string& path);

bool equalsIgnoringCase(const std::string& a, const std::string& b);
bool endsWithIgnoringCase(const std::string& s, const std::string& suffix);
std::string upper(const std::string& s);

struct GdalDatasetCloser {
    void operator()(GDALDataset* ds) const;
};
using DatasetPtr = std::unique_ptr<GDALDataset, GdalDatasetCloser>;

struct OgrFeatureDeleter {
    void operator()(OGRFeature* f) const;
};
using FeaturePtr = std::unique_ptr<OGRFeature, OgrFeatureDeleter>;

struct OgrGeometryDeleter {
    void operator()(OGRGeometry* g) const;
};
using GeometryPtr = std::unique_ptr<OGRGeometry, OgrGeometryDeleter>;

} // namespace host::geodatabase::detail
