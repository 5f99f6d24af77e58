// Property pages of the exporters: each kind of exporter has a page class, registered in the
// export property-page category with a programmatic identifier; a page edits the options of
// the exporter it is given through a window (a handle of host/framework's table) that an
// options dialog takes in and destroys.
#pragma once

#include "host/com/ComPtr.h"
#include "host/com/Persist.h"

#include <cstdint>

struct IHostPropertyPage : IUnknown {
    PV_IID("{0B7E3F0C-58E2-4C0B-9F7B-6B33B2E52C11}");
    // Whether the page edits this object.
    virtual bool applies(IUnknown* object) = 0;
    // The object the page edits from now on (null releases it).
    virtual void setObject(IUnknown* object) = 0;
    // The page's window, made on first asking; 0 when it cannot be made.
    virtual std::int32_t hWnd() = 0;
};

// The class an object was made from.
struct IHostClassIdSource : IUnknown {
    PV_IID("{E9E0D3B6-3E5C-4C5D-8C0E-7C1C6E0F4A21}");
    virtual host::ComPtr<IHostUid> classId() const = 0;
};

namespace host::output {
constexpr GUID CATID_HostExportPropertyPages = makeGuid("{AE54680B-8099-4A93-8C29-6D727FBCF11A}");
} // namespace host::output
