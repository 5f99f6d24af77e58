// The library's table of classes: class factories for the ten, registered under the
// programmatic identifiers "Kolt_Back_End." + name with the type library.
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
#include "host/com/ServerModule.h"

#include <string>

namespace {

using host::com::makeUnknown;

// RazIdoZure becomes "Kolt_Back_End.RazIdoZure". The prefix is the type library's name, so
// renaming the library renames the identifier of each class, and clients that create objects by
// name have to follow.
std::string progId(const char* name) {
    return std::string(Kolt_Back_End_TypeLibName) + "." + name;
}

// Ties each class identifier to its programmatic name and to the function that makes the object.
// The static local is built on the first call, so nothing here depends on the order in which
// globals of different source files are initialised.
const host::com::ServerModule<KoltModule>& serverModule() {
    // The rows are paired by hand: CLSID_IOruMapPage goes with IOruMapPageClass, whose members do
    // nothing, and CLSID_OruMapPage with the working OruMapPage. A swapped pair would still
    // compile, since all rows have the same types.
    static const host::com::ServerModule<KoltModule> module{
        {
            {CLSID_RazIdoZure, progId("RazIdoZure"), makeUnknown<RazIdoZure>},
            {CLSID_OruMapPage, progId("OruMapPage"), makeUnknown<OruMapPage>},
            {CLSID_OruMapSeries, progId("OruMapSeries"), makeUnknown<OruMapSeries>},
            {CLSID_IRazIdoZure, progId("IRazIdoZure"), makeUnknown<IRazIdoZureClass>},
            {CLSID_IOruMapSeries, progId("IOruMapSeries"), makeUnknown<IOruMapSeriesClass>},
            {CLSID_IOruMapSeriesProps, progId("IOruMapSeriesProps"),
             makeUnknown<IOruMapSeriesPropsClass>},
            {CLSID_IOruMapSeriesOptions, progId("IOruMapSeriesOptions"),
             makeUnknown<IOruMapSeriesOptionsClass>},
            {CLSID_IOruMapPage, progId("IOruMapPage"), makeUnknown<IOruMapPageClass>},
            {CLSID_IOruMapSeriesOptions2, progId("IOruMapSeriesOptions2"),
             makeUnknown<IOruMapSeriesOptions2Class>},
            {CLSID_IOruMapSeriesOptions3, progId("IOruMapSeriesOptions3"),
             makeUnknown<IOruMapSeriesOptions3Class>},
        },
        host::com::ServerTypeLib{LIBID_Kolt_Back_End, Kolt_Back_End_TypeLibName,
                                 Kolt_Back_End_TypeLibVersion, Kolt_Back_End_TypeLibLocale},
    };
    return module;
}

} // namespace

// The module is passed as a call, so the macro's code reaches the one table through serverModule.
PV_SERVER_ENTRY_POINTS(serverModule())
