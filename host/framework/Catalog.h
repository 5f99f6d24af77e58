// The catalog the host's save dialog browses: its objects (folders, GeoPackages, their
// feature datasets and anything else by category text), the datasets behind them, and the
// filter a caller hands the dialog to decide what is shown and where a new object may go.
#pragma once

#include "host/com/ComPtr.h"

#include <cstdint>
#include <string>

struct IHostName;
struct IHostDataset;

// Category texts of catalog objects, compared by callers in upper case.
namespace host::framework::catalog {
inline constexpr const char* Folder = "Folder";
inline constexpr const char* FolderConnection = "Folder Connection";
inline constexpr const char* PersonalGeodatabase = "Personal Geodatabase";
inline constexpr const char* PersonalGeodatabaseFeatureDataset =
    "Personal Geodatabase Feature Dataset";
inline constexpr const char* FileGeodatabase = "File Geodatabase";
inline constexpr const char* SpatialDatabaseConnection = "Spatial Database Connection";
inline constexpr const char* Coverage = "Coverage";
} // namespace host::framework::catalog

struct IHostCatalogObject : IUnknown {
    PV_IID("{2B7C9A44-1E58-4C8B-9F6E-3A1D0C5B7E92}");
    virtual std::string category() const = 0;
    // A feature dataset's full name is its package's path, the separator and its name.
    virtual std::string fullName() const = 0;
    virtual std::string name() const = 0;
    // The workspace behind the object (folder or package), or null.
    virtual host::ComPtr<IHostName> internalObjectName() const = 0;
};

// Answered by catalog objects that stand for a dataset (feature datasets).
struct IHostCatalogDataset : IUnknown {
    PV_IID("{6E0F2D8B-93A4-4C17-B5D2-8F1E4A7C3B06}");
    virtual host::ComPtr<IHostDataset> dataset() const = 0; // opened on demand
};

// What a caller decides for the save dialog; implemented by the system.
struct IJqObjectFilter : IUnknown {
    PV_IID("{9C4E1B7A-5D2F-4A86-8E3B-0F6A2D9C1E54}");
    struct SaveAnswer {
        bool allowed = false;
        bool exists = false; // an object of that name is already there
    };
    virtual std::string name() const = 0;
    virtual std::string description() const = 0;
    virtual bool canDisplayObject(IHostCatalogObject* object) = 0;
    virtual bool canChooseObject(IHostCatalogObject* object) = 0;
    virtual SaveAnswer canSaveObject(IHostCatalogObject* location, const std::string& name) = 0;
};

// The catalog save dialog: the user picks a location and types a name.
struct IHostCatalogDialog : IUnknown {
    PV_IID("{D3A85F19-7B6E-4E02-A9C4-51B8E2F0D67A}");
    virtual void setObjectFilter(const host::ComPtr<IJqObjectFilter>& filter) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Modal; True when the user confirmed a location and name the filter accepted.
    virtual bool doModalSave(std::int32_t ownerHwnd) = 0;
    virtual host::ComPtr<IHostCatalogObject> finalLocation() const = 0;
    virtual std::string name() const = 0;
};
