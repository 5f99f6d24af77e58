// Host geometry interfaces. The geometry library fills in their members; the identifiers
// of IHostPolygon and IHostPolyline are fixed by the model's binary signatures.
#pragma once

#include "host/com/ComPtr.h"

struct IHostGeometry : IUnknown {
    PV_IID("{9A681913-0114-4B06-9546-A36BBE5CD66E}");
};

struct IHostPolygon : IUnknown {
    PV_IID("{A4C490B8-9441-11D0-82F7-0000F8034032}");
};

struct IHostPolyline : IUnknown {
    PV_IID("{F2485894-4CBD-11D1-834E-0000F8775BE9}");
};
