// A folder's file sets: the shapefiles and dBASE tables it holds, each opened on first use
// (a journal a dead process left restored first) and closed for journals and saves, with the
// state of its files as this process last left them.
#include "host/geodatabase/Workspace.h"

#include <ogrsf_frmts.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace host::geodatabase::detail {

namespace fs = std::filesystem;

namespace {

const char* const kSource = kWorkspaceSource;

// base + ext as the folder spells it (lower case first), "" when neither is a file.
std::string spelled(const std::string& base, const char* lower, const char* upperCase) {
    std::error_code ec;
    for (const char* ext : {lower, upperCase})
        if (fs::is_regular_file(base + ext, ec))
            return base + ext;
    return "";
}

} // namespace

std::vector<std::string> WorkspaceImpl::folderNames(bool wantShapes) {
    std::vector<std::string> shapes, tables;
    std::error_code ec;
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(path_, ec))
        if (e.is_regular_file(ec))
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        if (f.empty() || f[0] == '.')
            continue;
        if (endsWithIgnoringCase(f, ".shp"))
            shapes.push_back(f.substr(0, f.size() - 4));
    }
    for (auto& f : files) {
        if (f.empty() || f[0] == '.' || !endsWithIgnoringCase(f, ".dbf"))
            continue;
        std::string base = f.substr(0, f.size() - 4);
        bool hasShape = std::any_of(shapes.begin(), shapes.end(),
                                    [&](const std::string& s) { return s == base; });
        if (!hasShape)
            tables.push_back(base);
    }
    return wantShapes ? shapes : tables;
}

WorkspaceImpl::FileSet& WorkspaceImpl::fileSet(const std::string& storedName) {
    std::string key = upper(storedName);
    auto it = fileSets_.find(key);
    if (it == fileSets_.end()) {
        FileSet fs_;
        fs_.stored = storedName;
        fs_.base = (fs::path(path_) / storedName).string();
        it = fileSets_.emplace(key, std::move(fs_)).first;
    }
    FileSet& set = it->second;
    if (!set.ds) {
        // A journal left behind by a process that died holds the last saved state.
        if (!inOperation_ || !opJournaled_.count(key))
            ShapefileJournal(set.base, "operation").recoverIfOrphaned();
        if (!editing_ || !journaled_.count(key))
            ShapefileJournal(set.base, "session").recoverIfOrphaned();
        std::string file = spelled(set.base, ".shp", ".SHP");
        set.shape = !file.empty();
        if (!set.shape)
            file = spelled(set.base, ".dbf", ".DBF");
        if (file.empty())
            fail(E_FAIL, kSource, "Could not open " + set.base + ": no such shapefile or table");
        const char* drivers[] = {"ESRI Shapefile", nullptr};
        clearGdalError();
        GDALDataset* ds = GDALDataset::FromHandle(
            GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr));
        set.writable = ds != nullptr;
        if (!ds)
            ds = GDALDataset::FromHandle(GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                                    drivers, nullptr, nullptr));
        if (!ds || ds->GetLayerCount() < 1) {
            std::string why = gdalError();
            clearGdalError();
            if (ds)
                GDALClose(ds);
            fail(E_FAIL, kSource,
                 "Could not open " + file + ": the file is damaged or not a shapefile" +
                     (why.empty() ? std::string() : " (" + why + ")"));
        }
        set.ds.reset(ds);
        set.files.clear();
        std::vector<std::pair<const char*, const char*>> parts = {{".dbf", ".DBF"}};
        if (set.shape)
            parts.insert(parts.begin(), {{".shp", ".SHP"}, {".shx", ".SHX"}});
        for (auto [lower, upperCase] : parts) {
            std::string f = spelled(set.base, lower, upperCase);
            set.files.push_back(f.empty() ? set.base + lower : f);
        }
        set.stamp = set.stampNow();
        set.written = false;
    }
    return set;
}

void WorkspaceImpl::closeFileSet(FileSet& set) {
    finishOpenSearches();
    changed(true);
    set.ds.reset();
}

// Identity, size, modification and change times of each file (all zero for a missing one).
std::vector<std::int64_t> WorkspaceImpl::FileSet::stampNow() const {
    std::vector<std::int64_t> out;
    out.reserve(files.size() * 6);
    for (const std::string& f : files) {
        struct stat st {};
        if (::stat(f.c_str(), &st) != 0)
            st = {};
        out.insert(out.end(), {std::int64_t(st.st_ino), std::int64_t(st.st_size),
                               std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec),
                               std::int64_t(st.st_ctim.tv_sec), std::int64_t(st.st_ctim.tv_nsec)});
    }
    return out;
}

} // namespace host::geodatabase::detail
