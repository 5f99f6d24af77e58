// Self-registration into the test's own settings store, and creation through the runtime
// by class identifier afterwards, as the front end creates the model.
#include "BackEndLibrary.h"

#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/_OruMapSeries.h"
#include "host/com/Guid.h"
#include "host/com/Runtime.h"
#include "host/registry/Registry.h"

#include <string>

using host::registry::Key;
using KoltRegistration = kolt::testing::BackEndTest;

namespace {

struct Registered {
    const CLSID* clsid;
    const char* progId;
};

// Each row pairs a class identifier with the programmatic identifier expected for it, so one table
// drives the lookups in both directions after registering and the absence check after
// unregistering.
const Registered kClasses[] = {
    {&CLSID_RazIdoZure, "Kolt_Back_End.RazIdoZure"},
    {&CLSID_OruMapSeries, "Kolt_Back_End.OruMapSeries"},
    {&CLSID_OruMapPage, "Kolt_Back_End.OruMapPage"},
    {&CLSID_IRazIdoZure, "Kolt_Back_End.IRazIdoZure"},
    {&CLSID_IOruMapSeries, "Kolt_Back_End.IOruMapSeries"},
    {&CLSID_IOruMapSeriesProps, "Kolt_Back_End.IOruMapSeriesProps"},
    {&CLSID_IOruMapSeriesOptions, "Kolt_Back_End.IOruMapSeriesOptions"},
    {&CLSID_IOruMapSeriesOptions2, "Kolt_Back_End.IOruMapSeriesOptions2"},
    {&CLSID_IOruMapSeriesOptions3, "Kolt_Back_End.IOruMapSeriesOptions3"},
    {&CLSID_IOruMapPage, "Kolt_Back_End.IOruMapPage"},
};

// The path is relative to HKEY_CLASSES_ROOT, which the caller passes to Key::open separately.
std::string classKey(REFCLSID clsid) {
    return "CLSID\\" + host::com::guidToString(clsid);
}

// The version is a key level of its own below the library identifier; the test also opens the
// language subkey "0" beneath it.
const std::string kTypeLibKey =
    "TypeLib\\" + host::com::guidToString(LIBID_Kolt_Back_End) + "\\11.0";

} // namespace

TEST_F(KoltRegistration, RegistersTheTenClassesAndTheTypeLibrary) {
    ASSERT_EQ(lib.registerServer(), S_OK);
    for (const Registered& c : kClasses) {
        SCOPED_TRACE(c.progId);
        EXPECT_EQ(host::com::clsidFromProgId(c.progId), *c.clsid);
        EXPECT_EQ(host::com::progIdFromClsid(*c.clsid), c.progId);
        auto server = Key::open(HKEY_CLASSES_ROOT, classKey(*c.clsid) + "\\InprocServer32");
        // An assertion rather than an expectation, because the next lines dereference the key.
        ASSERT_TRUE(server);
        std::string path = server->text().value_or("");
        EXPECT_EQ(path.front(), '/');
        // Only the leading slash and the file name are fixed, so the library may be built in any
        // directory.
        EXPECT_TRUE(path.ends_with("/libKolt_Back_End.so")) << path;
        EXPECT_EQ(server->text("ThreadingModel"), "Apartment");
    }
    auto typeLib = Key::open(HKEY_CLASSES_ROOT, kTypeLibKey);
    ASSERT_TRUE(typeLib);
    EXPECT_EQ(typeLib->text(), "Kolt_Back_End");
    EXPECT_TRUE(Key::open(HKEY_CLASSES_ROOT, kTypeLibKey + "\\0"));

    // The front end's way: the class identifier and the default interface, then converted.
    {
        // The inner block drops both references before unregisterServer runs, so no model object
        // outlives its registration here.
        auto created = host::com::create<_OruMapSeries>(CLSID_OruMapSeries);
        auto series = created.as<IOruMapSeries>();
        ASSERT_TRUE(series);
        // Starts at 0 so that the expected -1 can only come from the getter having written it.
        LONG current = 0;
        EXPECT_EQ(series->get_CurrentPageNumber(&current), S_OK);
        EXPECT_EQ(current, -1);
    }

    ASSERT_EQ(lib.unregisterServer(), S_OK);
    // The same programmatic identifiers that resolved above must no longer resolve, which shows
    // that unregistering removes every row of the table.
    for (const Registered& c : kClasses)
        EXPECT_FALSE(host::com::clsidFromProgId(c.progId)) << c.progId;
    EXPECT_FALSE(Key::open(HKEY_CLASSES_ROOT, kTypeLibKey));
}
