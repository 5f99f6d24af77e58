// The library's creatable classes: identifiers, programmatic identifiers and the host
// categories they are registered in.
#pragma once

#include "host/com/ComPtr.h"

#include <functional>
#include <string>
#include <vector>

namespace kolt {

inline constexpr const char* LibraryName = "Kolt_Front_End";

struct FrontEndClass {
    CLSID clsid;
    std::string name; // the programmatic identifier is "Kolt_Front_End." + name
    std::vector<GUID> categories;
    // A new object; throws host::Error when it cannot be made.
    std::function<host::ComPtr<IUnknown>()> make;

    std::string progId() const { return std::string(LibraryName) + "." + name; }
};

const std::vector<FrontEndClass>& FrontEndClasses();

} // namespace kolt
