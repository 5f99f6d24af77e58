// Host map document interfaces. The carto library fills in their members; the identifiers
// are fixed by the model's binary signatures.
#pragma once

#include "host/com/ComPtr.h"

struct IHostSymbol : IUnknown {
    PV_IID("{F3435802-5779-11D0-98BF-00805F7CED21}");
};
struct IHostTextSymbol : IUnknown {
    PV_IID("{A80B5E91-7F9C-11D0-9410-080009EEBECB}");
};
struct IHostElement : IUnknown {
    PV_IID("{9B001319-9ED7-11D0-859E-0800091A2A72}");
};
struct IHostDocument : IUnknown {
    PV_IID("{0522A5F1-487C-11D0-98BD-00805F7CED21}");
};
struct IHostDataFrame : IUnknown {
    PV_IID("{E6BDAA75-4D35-11D0-98BE-00805F7CED21}");
};
struct IHostActiveView : IUnknown {
    PV_IID("{DD94D76B-836D-11D0-87EC-080009EC732A}");
};
struct IFeatureLayer : IUnknown {
    PV_IID("{40A9E885-5533-11D0-98BE-00805F7CED21}");
};
struct IHostVariantStream : IUnknown {
    PV_IID("{67A4D650-69E0-11D2-8500-0000F875B9C6}");
};
