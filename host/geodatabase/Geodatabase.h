// Host data access interfaces. The geodatabase library fills in their members; the
// identifier of IHostFeature is fixed by the model's binary signatures.
#pragma once

#include "host/com/ComPtr.h"

struct IHostFeature : IUnknown {
    PV_IID("{D4803EE9-79F4-11D0-97FC-0080C7F79481}");
};
