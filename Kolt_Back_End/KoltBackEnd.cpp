// The library's four entry points: class factories for the ten classes, the count that
// says whether the library may be unloaded, and self-registration.
#include "Kolt_Back_End/KoltBackEnd.h"

#include "Kolt_Back_End/IOruMapPageClass.h"
#include "Kolt_Back_End/IOruMapSeriesClass.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2Class.h"
#include "Kolt_Back_End/IOruMapSeriesOptions3Class.h"
#include "Kolt_Back_End/IOruMapSeriesOptionsClass.h"
#include "Kolt_Back_End/IOruMapSeriesPropsClass.h"
#include "Kolt_Back_End/IRazIdoZureClass.h"
#include "Kolt_Back_End/KoltModule.h"
#include "Kolt_Back_End/OruMapPage.h"
#include "Kolt_Back_End/OruMapSeries.h"
#include "Kolt_Back_End/RazIdoZure.h"
#include "host/com/Registration.h"

#include <new>
#include <string>

#define KOLT_EXPORT extern "C" __attribute__((visibility("default")))

KOLT_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
KOLT_EXPORT HRESULT DllCanUnloadNow();
KOLT_EXPORT HRESULT DllRegisterServer();
KOLT_EXPORT HRESULT DllUnregisterServer();

namespace {

struct ClassEntry {
    const CLSID& clsid;
    const char* name; // the programmatic identifier is "Kolt_Back_End." + name
    IClassFactory* (*makeFactory)();
};

template <class T> IClassFactory* factory() {
    return new (std::nothrow) host::com::ClassFactory<KoltModule, T>();
}

const ClassEntry kClasses[] = {
    {CLSID_RazIdoZure, "RazIdoZure", factory<RazIdoZure>},
    {CLSID_OruMapPage, "OruMapPage", factory<OruMapPage>},
    {CLSID_OruMapSeries, "OruMapSeries", factory<OruMapSeries>},
    {CLSID_IRazIdoZure, "IRazIdoZure", factory<IRazIdoZureClass>},
    {CLSID_IOruMapSeries, "IOruMapSeries", factory<IOruMapSeriesClass>},
    {CLSID_IOruMapSeriesProps, "IOruMapSeriesProps", factory<IOruMapSeriesPropsClass>},
    {CLSID_IOruMapSeriesOptions, "IOruMapSeriesOptions", factory<IOruMapSeriesOptionsClass>},
    {CLSID_IOruMapPage, "IOruMapPage", factory<IOruMapPageClass>},
    {CLSID_IOruMapSeriesOptions2, "IOruMapSeriesOptions2", factory<IOruMapSeriesOptions2Class>},
    {CLSID_IOruMapSeriesOptions3, "IOruMapSeriesOptions3", factory<IOruMapSeriesOptions3Class>},
};

std::string progId(const ClassEntry& c) {
    return std::string(Kolt_Back_End_TypeLibName) + "." + c.name;
}

host::com::TypeLibRegistration typeLibRecord(const std::string& path) {
    return {LIBID_Kolt_Back_End, Kolt_Back_End_TypeLibName, Kolt_Back_End_TypeLibVersion,
            Kolt_Back_End_TypeLibLocale, path};
}

} // namespace

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (const ClassEntry& c : kClasses) {
        if (!(c.clsid == rclsid))
            continue;
        IClassFactory* f = c.makeFactory();
        if (!f)
            return E_OUTOFMEMORY;
        HRESULT hr = f->QueryInterface(riid, ppv);
        f->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() {
    return KoltModule::liveCount() == 0 ? S_OK : S_FALSE;
}

HRESULT DllRegisterServer() {
    try {
        std::string path = host::com::modulePath(reinterpret_cast<const void*>(&DllGetClassObject));
        for (const ClassEntry& c : kClasses) {
            host::com::ClassRegistration r;
            r.clsid = c.clsid;
            r.progId = progId(c);
            r.libraryPath = path;
            r.threadingModel = "Apartment";
            r.typeLib = LIBID_Kolt_Back_End;
            r.typeLibVersion = Kolt_Back_End_TypeLibVersion;
            HRESULT hr = host::com::registerClass(r);
            if (FAILED(hr))
                return hr;
        }
        return host::com::registerTypeLib(typeLibRecord(path));
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

// Removes everything it can and reports the first failure.
HRESULT DllUnregisterServer() {
    try {
        HRESULT first = S_OK;
        for (const ClassEntry& c : kClasses) {
            HRESULT hr = host::com::unregisterClass(c.clsid, progId(c));
            if (FAILED(hr) && SUCCEEDED(first))
                first = hr;
        }
        HRESULT hr = host::com::unregisterTypeLib(LIBID_Kolt_Back_End, Kolt_Back_End_TypeLibVersion,
                                                  Kolt_Back_End_TypeLibLocale);
        return SUCCEEDED(first) ? hr : first;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
