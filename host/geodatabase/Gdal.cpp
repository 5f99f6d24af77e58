#include "host/geodatabase/Gdal.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

namespace host::geodatabase::detail {

void ensureGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Only the two formats workspaces open: registering every driver costs a few
        // milliseconds and some 7 MiB in every process.
        RegisterOGRGeoPackage();
        RegisterOGRShape();
        // Quiet for every thread: GDAL's worker threads must not print either.
        CPLSetErrorHandler(CPLQuietErrorHandler);
        // A page cache large enough for a session's R-tree (MB), unless the user set one.
        if (!CPLGetConfigOption("OGR_SQLITE_CACHE", nullptr))
            CPLSetConfigOption("OGR_SQLITE_CACHE", "256");
    });
}

std::string gdalError() {
    if (CPLGetLastErrorType() == CE_None)
        return "";
    return CPLGetLastErrorMsg();
}

void clearGdalError() {
    CPLErrorReset();
}

void fail(HRESULT number, const std::string& source, const std::string& text) {
    throw host::Error(number, source, text);
}

void failGdal(const std::string& source, const std::string& text) {
    // The message is copied before the reset, which wipes GDAL's own buffer; resetting also keeps
    // this error out of a later failure's text.
    std::string detail = gdalError();
    clearGdalError();
    fail(E_FAIL, source, detail.empty() ? text : text + ": " + detail);
}

std::string normalisedSeparators(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string canonicalPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(normalisedSeparators(path)), ec);
    // Without an absolute path there is nothing to resolve, so the input comes back with only its
    // separators changed.
    if (ec)
        return normalisedSeparators(path);
    fs::path c = fs::weakly_canonical(p, ec);
    // If links cannot be resolved, "." and ".." are still folded by text alone.
    std::string s = (ec ? p.lexically_normal() : c).string();
    // "/data/x/" and "/data/x" must give one key; the size test keeps the root "/" intact.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters because toupper is undefined for negative char values, which
               // bytes above 127 can be.
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool endsWithIgnoringCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           equalsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string upper(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

void GdalDatasetCloser::operator()(GDALDataset* ds) const {
    if (ds)
        GDALClose(ds);
}

void OgrFeatureDeleter::operator()(OGRFeature* f) const {
    OGRFeature::DestroyFeature(f);
}

void OgrGeometryDeleter::operator()(OGRGeometry* g) const {
    OGRGeometryFactory::destroyGeometry(g);
}

} // namespace host::geodatabase::detail
