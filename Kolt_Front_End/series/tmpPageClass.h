// Plain storage for one tile's page values: a new record holds an empty name, 0 in every
// number and no shape.
#pragma once

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/series/_tmpPageClass.h"
#include "host/com/ComObject.h"
#include "host/com/DispatchTable.h"
#include "host/geometry/Geometry.h"

#include <string>

namespace kolt {

// The identity under which COM clients ask for this class; a changed value would no longer match
// what they request.
constexpr CLSID CLSID_tmpPageClass = makeGuid("{A47DD26C-2EFE-4D2A-BB3A-D30E9BF0A352}");

// Combines the reference-counted COM base, tied to FrontEndModule, with a dispatch layer that
// takes its members from dispatchTable. A property added to the interface needs its accessors here
// and a row in that table to be reachable by name.
class tmpPageClass final
    : public host::com::ComObject<FrontEndModule,
                                  host::com::DispatchImpl<tmpPageClass, _tmpPageClass, true>> {
public:
    static const host::com::DispatchTable<tmpPageClass>& dispatchTable();

    HRESULT get_PageName(BSTR* result) override;
    HRESULT put_PageName(BSTR* value) override;
    HRESULT get_PageRotation(double* result) override;
    HRESULT put_PageRotation(double* value) override;
    HRESULT get_PageScale(double* result) override;
    HRESULT put_PageScale(double* value) override;
    HRESULT get_PageShape(IHostPolygon** result) override;
    HRESULT putref_PageShape(IHostPolygon** value) override;
    HRESULT put_FromStation(double* value) override;
    HRESULT get_FromStation(double* result) override;
    HRESULT put_ToStation(double* value) override;
    HRESULT get_ToStation(double* result) override;

private:
    // UTF-16, the same character width as the BSTR that carries the name across the interface.
    std::u16string m_sPageName;
    double m_dPageRotation = 0;
    double m_dPageScale = 0;
    // Holds a counted reference, which is given up when the record is destroyed.
    host::ComPtr<IHostPolygon> m_pPageShape;
    double m_dFromStation = 0;
    double m_dToStation = 0;
};

} // namespace kolt
