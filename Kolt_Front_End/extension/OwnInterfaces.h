// The own interfaces of the tab, the toolbar and the commands: dual interfaces without
// members, which the classes answer besides the host's interfaces they implement.
#pragma once

#include "host/com/ComBase.h"

struct _RazIdoZureTab : IDispatch {
    PV_IID("{16A660D0-9C34-4BFF-8F72-A235D17E459B}");
    using Base = IDispatch;

protected:
    ~_RazIdoZureTab() = default;
};

struct _RazIdoZureBar : IDispatch {
    PV_IID("{BB3A067A-9767-48C0-A33F-C9D67FD52F10}");
    using Base = IDispatch;

protected:
    ~_RazIdoZureBar() = default;
};

struct _CreateMapBook : IDispatch {
    PV_IID("{EF4D25CB-52BD-49C4-9138-AFDAF24D4E5B}");
    using Base = IDispatch;

protected:
    ~_CreateMapBook() = default;
};

struct _clsHelpButton : IDispatch {
    PV_IID("{13B6FE19-D367-44BA-A867-CF53EDAF9E0F}");
    using Base = IDispatch;

protected:
    ~_clsHelpButton() = default;
};

struct _clsMapGridButton : IDispatch {
    PV_IID("{4C0B52E1-7D36-4E0B-A4E1-2F7B9A6C3D18}");
    using Base = IDispatch;

protected:
    ~_clsMapGridButton() = default;
};

struct _clsStripMapButton : IDispatch {
    PV_IID("{8E2F61A4-35C9-47D2-B0F3-6A1D9C4E7B25}");
    using Base = IDispatch;

protected:
    ~_clsStripMapButton() = default;
};

namespace kolt {

// IDispatch of an interface without members: no type information, no names.
template <class I> class EmptyDispatch : public I {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
        for (UINT i = 0; ids && i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};

} // namespace kolt
