// The workspace factories (GeoPackage, folder, and the two kinds not offered here), the
// workspace name object, and their registration with the component runtime.
#include "host/com/Runtime.h"
#include "host/geodatabase/Workspace.h"

#include <ogrsf_frmts.h>

#include <filesystem>
#include <fstream>

namespace host::geodatabase {

namespace {

namespace fs = std::filesystem;
using detail::WorkspaceImpl;
using detail::WorkspaceKind;
using host::com::ComObject;
using host::com::NoModule;

// Gives the value of the first entry whose key matches DATABASE in any letter case, so "database"
// works too. The value is returned as stored, with no check that the path exists. Without such a
// key the error carries source, which lets both factories share this helper and still be named in
// their own errors.
std::string pathFrom(const ConnectionProperties& p, const char* source) {
    for (auto& [k, v] : p)
        if (detail::equalsIgnoringCase(k, "DATABASE"))
            return v;
    detail::fail(E_INVALIDARG, source, "The connection properties name no DATABASE");
}

// Keeps no state of its own: each open ends in WorkspaceImpl::open, which hands back the workspace
// already open for a path if there is one, so separate factory objects can share workspaces.
class GeoPackageFactory final : public ComObject<NoModule, IHostWorkspaceFactory> {
public:
    ComPtr<IHostWorkspace> openFromFile(const std::string& path, std::int32_t) override {
        // The temporary returned by open lives until the end of this statement, so the object
        // stays held while the interface pointer is built from its raw pointer.
        return ComPtr<IHostWorkspace>(WorkspaceImpl::open(WorkspaceKind::GeoPackage, path).get());
    }
    ComPtr<IHostWorkspace> open(const ConnectionProperties& p, std::int32_t hwnd) override {
        return openFromFile(pathFrom(p, "HostPersonalGeodatabaseFactory"), hwnd);
    }
    // Checks the name and folder first, then creates an empty file, closes it and opens it again
    // through the normal route, so a new workspace is set up exactly like an existing one.
    ComPtr<IHostWorkspace> createWorkspace(const std::string& folder,
                                           const std::string& name) override {
        detail::ensureGdal();
        std::string file = name;
        // "roads" becomes "roads.gpkg", while "Roads.GPKG" is kept as it is. The length test must
        // come first: for a shorter name size() - 5 would wrap round to a huge offset and substr
        // would throw.
        if (file.size() < 5 || !detail::equalsIgnoringCase(file.substr(file.size() - 5), ".gpkg"))
            file += ".gpkg";
        // The name is joined to the folder below, so "a/b" would otherwise land in a subfolder,
        // and a rooted name would replace the folder altogether.
        if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos)
            detail::fail(E_INVALIDARG, "HostPersonalGeodatabaseFactory",
                         "Invalid geodatabase name '" + name +
                             "': a name cannot hold a path separator");
        fs::path path = fs::path(detail::normalisedSeparators(folder)) / file;
        std::error_code ec;
        // With an error_code the test answers false instead of throwing, so a folder that cannot
        // be examined ends in this same error.
        if (!fs::is_directory(path.parent_path(), ec))
            detail::fail(E_FAIL, "HostPersonalGeodatabaseFactory",
                         "Could not create " + path.string() + ": the folder does not exist");
        if (fs::exists(path, ec))
            detail::fail(E_FAIL, "HostPersonalGeodatabaseFactory",
                         "Could not create " + path.string() + ": it already exists");
        auto* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
        // Drops any error left by earlier GDAL work, so that a failure reported below belongs to
        // this Create.
        detail::clearGdalError();
        // Zero width, height and bands with an unknown data type ask GDAL for a vector container
        // without a raster; the file starts with no layers of ours.
        detail::DatasetPtr ds(driver->Create(path.string().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!ds)
            detail::failGdal("HostPersonalGeodatabaseFactory", "Could not create " + path.string());
        // Closes the file, which writes it out, before WorkspaceImpl opens the same path with a
        // dataset of its own. Left open, this handle would overlap with that one.
        ds.reset();
        return openFromFile(path.string(), 0);
    }
    // Judges by content, not by extension: true means a regular file that starts with the SQLite
    // header.
    bool isWorkspace(const std::string& path) override {
        std::error_code ec;
        std::string p = detail::normalisedSeparators(path);
        if (!fs::is_regular_file(p, ec))
            return false;
        std::ifstream in(p, std::ios::binary);
        // Zero-filled, so a file shorter than the header leaves zeros behind and fails the
        // comparison. The header text is 15 characters plus a closing zero byte, which the
        // comparison leaves out.
        char head[16] = {};
        in.read(head, 16);
        return std::string(head, 15) == "SQLite format 3";
    }
    std::string progId() const override { return kPersonalGeodatabaseFactoryProgId; }
};

class FolderFactory final : public ComObject<NoModule, IHostWorkspaceFactory> {
public:
    ComPtr<IHostWorkspace> openFromFile(const std::string& path, std::int32_t) override {
        return ComPtr<IHostWorkspace>(WorkspaceImpl::open(WorkspaceKind::Folder, path).get());
    }
    ComPtr<IHostWorkspace> open(const ConnectionProperties& p, std::int32_t hwnd) override {
        return openFromFile(pathFrom(p, "HostFolderWorkspaceFactory"), hwnd);
    }
    ComPtr<IHostWorkspace> createWorkspace(const std::string& folder,
                                           const std::string& name) override {
        // An empty name would join to the parent folder itself, so it is refused here along with
        // separators.
        if (name.empty() || name.find('/') != std::string::npos ||
            name.find('\\') != std::string::npos)
            detail::fail(E_INVALIDARG, "HostFolderWorkspaceFactory",
                         "Invalid folder name '" + name + "'");
        fs::path path = fs::path(detail::normalisedSeparators(folder)) / name;
        std::error_code ec;
        if (fs::exists(path, ec))
            detail::fail(E_FAIL, "HostFolderWorkspaceFactory",
                         "Could not create " + path.string() + ": it already exists");
        // Makes one level only: creating "new" under a missing parent fails here, with the
        // system's reason in the message.
        if (!fs::create_directory(path, ec))
            detail::fail(E_FAIL, "HostFolderWorkspaceFactory",
                         "Could not create " + path.string() + ": " + ec.message());
        return openFromFile(path.string(), 0);
    }
    // Any existing directory counts, even one holding no shapefiles or dBASE files.
    bool isWorkspace(const std::string& path) override {
        std::error_code ec;
        return fs::is_directory(detail::normalisedSeparators(path), ec);
    }
    std::string progId() const override { return kFolderWorkspaceFactoryProgId; }
};

// Kinds the system may name but this host does not offer: every open fails clearly.
class UnavailableFactory final : public ComObject<NoModule, IHostWorkspaceFactory> {
public:
    // The first argument serves twice, as the source of the errors and as the kind named in their
    // text.
    UnavailableFactory(std::string what, std::string progId)
        : what_(std::move(what)), progId_(std::move(progId)) {}
    ComPtr<IHostWorkspace> openFromFile(const std::string& path, std::int32_t) override {
        detail::fail(E_FAIL, what_,
                     "Could not open " + path + ": " + what_ + " workspaces are not available");
    }
    ComPtr<IHostWorkspace> open(const ConnectionProperties&, std::int32_t) override {
        detail::fail(E_FAIL, what_,
                     "Could not connect: " + what_ + " workspaces are not available");
    }
    ComPtr<IHostWorkspace> createWorkspace(const std::string&, const std::string& name) override {
        detail::fail(E_FAIL, what_,
                     "Could not create " + name + ": " + what_ + " workspaces are not available");
    }
    // Claims no path, so code that asks factories in turn passes over this one.
    bool isWorkspace(const std::string&) override { return false; }
    std::string progId() const override { return progId_; }

private:
    std::string what_;
    std::string progId_;
};

// Holds a path and a factory's program ID without opening or checking anything; mistakes in either
// surface only when workspace() or open() is called.
class WorkspaceName final : public ComObject<NoModule, IHostWorkspaceName, IHostName> {
public:
    std::string pathName() const override { return path_; }
    void setPathName(const std::string& p) override { path_ = p; }
    std::string workspaceFactoryProgId() const override { return progId_; }
    void setWorkspaceFactoryProgId(const std::string& p) override { progId_ = p; }
    ComPtr<IHostWorkspace> workspace() override {
        // The factories of this library are tried first; a null answer means an ID it does not
        // know, which then goes to the component runtime.
        auto factory = factoryByProgId(progId_);
        if (!factory)
            factory = host::com::createByProgId<IHostWorkspaceFactory>(progId_);
        return factory->openFromFile(path_, 0);
    }
    ComPtr<IUnknown> open() override { return workspace().as<IUnknown>(); }

private:
    std::string path_;
    std::string progId_;
};

// Gives the registration lambdas below one common return type, whatever interface each creator
// returns.
template <class T> ComPtr<IUnknown> asUnknown(const ComPtr<T>& p) {
    return p.template as<IUnknown>();
}

} // namespace

ComPtr<IHostWorkspaceFactory> createPersonalGeodatabaseFactory() {
    auto f = host::com::makeObject<GeoPackageFactory>();
    return ComPtr<IHostWorkspaceFactory>(f.get());
}

ComPtr<IHostWorkspaceFactory> createFolderWorkspaceFactory() {
    auto f = host::com::makeObject<FolderFactory>();
    return ComPtr<IHostWorkspaceFactory>(f.get());
}

// An open of "x" fails with "Could not open x: HostFileGeodatabaseFactory workspaces are not
// available".
ComPtr<IHostWorkspaceFactory> createFileGeodatabaseFactory() {
    auto f = host::com::makeObject<UnavailableFactory>("HostFileGeodatabaseFactory",
                                                       kFileGeodatabaseFactoryProgId);
    return ComPtr<IHostWorkspaceFactory>(f.get());
}

ComPtr<IHostWorkspaceFactory> createSpatialDatabaseFactory() {
    auto f = host::com::makeObject<UnavailableFactory>("HostSpatialDatabaseFactory",
                                                       kSpatialDatabaseFactoryProgId);
    return ComPtr<IHostWorkspaceFactory>(f.get());
}

// The match is exact, including letter case. The unavailable kinds still get a factory, one whose
// opens fail with a clear message, so null means only that the ID is unknown;
// WorkspaceName::workspace relies on that.
ComPtr<IHostWorkspaceFactory> factoryByProgId(const std::string& progId) {
    if (progId == kPersonalGeodatabaseFactoryProgId)
        return createPersonalGeodatabaseFactory();
    if (progId == kFolderWorkspaceFactoryProgId)
        return createFolderWorkspaceFactory();
    if (progId == kFileGeodatabaseFactoryProgId)
        return createFileGeodatabaseFactory();
    if (progId == kSpatialDatabaseFactoryProgId)
        return createSpatialDatabaseFactory();
    return nullptr;
}

// The new name is blank: set its path and program ID before asking it for a workspace.
ComPtr<IHostWorkspaceName> createWorkspaceName() {
    auto n = host::com::makeObject<WorkspaceName>();
    return ComPtr<IHostWorkspaceName>(n.get());
}

// Must run before anything creates these classes through the runtime. Each entry ties a class ID
// and a program ID to a lambda that makes a new object on every call. The factory entries use the
// same ID constants as progId() and factoryByProgId, so keep the three in step when adding a kind.
void registerFactories() {
    using host::com::registerFactory;
    registerFactory(CLSID_HostPersonalGeodatabaseFactory, kPersonalGeodatabaseFactoryProgId,
                    [] { return asUnknown(createPersonalGeodatabaseFactory()); });
    registerFactory(CLSID_HostFolderWorkspaceFactory, kFolderWorkspaceFactoryProgId,
                    [] { return asUnknown(createFolderWorkspaceFactory()); });
    registerFactory(CLSID_HostFileGeodatabaseFactory, kFileGeodatabaseFactoryProgId,
                    [] { return asUnknown(createFileGeodatabaseFactory()); });
    registerFactory(CLSID_HostSpatialDatabaseFactory, kSpatialDatabaseFactoryProgId,
                    [] { return asUnknown(createSpatialDatabaseFactory()); });
    registerFactory(CLSID_HostWorkspaceName, "Plotvane.HostWorkspaceName",
                    [] { return asUnknown(createWorkspaceName()); });
    registerFactory(CLSID_HostFields, "Plotvane.HostFields",
                    [] { return asUnknown(createFields()); });
    registerFactory(CLSID_HostField, "Plotvane.HostField", [] { return asUnknown(createField()); });
    registerFactory(CLSID_HostGeometryDef, "Plotvane.HostGeometryDef",
                    [] { return asUnknown(createGeometryDef()); });
    registerFactory(CLSID_HostFieldValidator, "Plotvane.HostFieldValidator",
                    [] { return asUnknown(createFieldValidator()); });
    registerFactory(CLSID_HostQueryFilter, "Plotvane.HostQueryFilter",
                    [] { return asUnknown(createQueryFilter()); });
    registerFactory(CLSID_HostSpatialFilter, "Plotvane.HostSpatialFilter",
                    [] { return asUnknown(createSpatialFilter()); });
}

} // namespace host::geodatabase
