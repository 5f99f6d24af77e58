// Writing and removing class and type library registrations in the settings store's classes
// hive. Layout (paths under HKEY_CLASSES_ROOT):
//   CLSID\{clsid}                    default = programmatic identifier
//   CLSID\{clsid}\InprocServer32     default = the server library's absolute path,
//                                    "ThreadingModel" = the threading model
//   CLSID\{clsid}\ProgID             default = programmatic identifier
//   CLSID\{clsid}\TypeLib, \Version  default = type library identifier, its version
//   CLSID\{clsid}\Implemented Categories\{catid}
//   <ProgID>, <ProgID>\CLSID         default = programmatic identifier, "{clsid}"
//   TypeLib\{libid}\<version>        default = name
//   TypeLib\{libid}\<version>\<lcid> default = the library's path (lcid in hex)
//   Component Categories\{catid}\{clsid}, one key per class in registration order
#pragma once

#include "host/com/Guid.h"

#include <string>
#include <vector>

namespace host::com {

struct ClassRegistration {
    CLSID clsid;
    std::string progId;
    std::string libraryPath;
    std::string threadingModel = "Apartment";
    GUID typeLib = GUID_NULL;
    std::string typeLibVersion;
    std::vector<GUID> categories;
};

HRESULT registerClass(const ClassRegistration& reg) noexcept;
// Removes the class, its programmatic identifier (when it names this class) and its place in
// every category. Removing what is not registered succeeds.
HRESULT unregisterClass(REFCLSID clsid, const std::string& progId) noexcept;

struct TypeLibRegistration {
    GUID libid;
    std::string name;
    std::string version; // "11.0"
    LCID lcid = 0;
    std::string libraryPath;
};

HRESULT registerTypeLib(const TypeLibRegistration& reg) noexcept;
HRESULT unregisterTypeLib(REFGUID libid, const std::string& version, LCID lcid) noexcept;

// The absolute path of the library (or program) holding the given address, so a server
// library can register itself wherever it was loaded from.
std::string modulePath(const void* anyAddressInTheModule);

} // namespace host::com
