/*
 * Runs the class runtime against a real server library, from registration through object creation
 * to unloading. The Runtime fixture registers the server through a separate process before each of
 * its tests, and the tests then look classes up in the registry, create objects from them and call
 * the server through its interfaces. The registry store and the set of open libraries outlive a
 * single test, so setup registers again and teardown closes what is no longer in use. One test
 * bypasses the runtime and drives the library's exported entry points directly.
 */
#include "TestServer.h"

#include "host/com/ComObject.h"
#include "host/com/Registration.h"
#include "host/com/Runtime.h"
#include "host/com/Variant.h"
#include "host/registry/Registry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>

using namespace host::com;
using host::registry::Key;

namespace {

// The canonical path is absolute with links resolved, and the registry checks compare the stored
// path with this exact text. A missing library throws here, during static initialisation, before a
// test can run.
const std::string kServer = std::filesystem::canonical(PV_TEST_SERVER).string();

// The result is the status from std::system, which is not the plain exit code on every platform,
// so callers compare it only with 0.
int runRegsvr(const std::string& args) {
    return std::system((std::string(PV_REGSVR) + " " + args + " >/dev/null 2>&1").c_str());
}

// Whether the dynamic loader still has the library open.
bool loaded(const std::string& path) {
    // RTLD_NOLOAD returns a handle only if the library is already open, but that handle counts as
    // one more reference. Without the dlclose below, this probe would itself keep the library
    // open.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        ::dlclose(h);
    return h != nullptr;
}

// A missing key and a missing value both give "<missing>", so a failed comparison prints something
// readable instead of dereferencing an empty result.
std::string text(const std::string& path, const std::string& name = "") {
    auto key = Key::open(HKEY_CLASSES_ROOT, path);
    return key && key->text(name) ? *key->text(name) : "<missing>";
}

class Runtime : public ::testing::Test {
protected:
    // Registering before each test restores the server's entries after a test that withdrew or
    // moved them. A failed ASSERT here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(runRegsvr(kServer), 0); }
    // Runs after the test body's locals have released their objects, so the server can agree to
    // close. LibraryClosesOnlyWhenItSaysItCan relies on starting with the library closed.
    void TearDown() override { CoFreeUnusedLibraries(); }
};

// An in-process object for the factory fakes.
struct Fake : ComObject<NoModule, IUnknown> {};

} // namespace

TEST(BuildStore, EachTestStartsFromTheBuildRegistrations) {
    // This test does not use the fixture, so without the build's store nothing would have
    // registered the server for it.
    if (!std::getenv("PV_BUILD_STORE"))
        GTEST_SKIP() << "run through ctest to get the build tree's store";
    // Registered by the build, copied into this test's own store; nothing registered here.
    EXPECT_EQ(clsidFromProgId("PvTest.Widget"), CLSID_TestWidget);
    EXPECT_NE(host::registry::storeDirectory(),
              std::filesystem::path(std::getenv("PV_BUILD_STORE")));
    EXPECT_TRUE(create<ITestWidget>(CLSID_TestWidget));
    // There is no fixture teardown here. The object made above was a temporary and is already
    // released, so it does not hold the library.
    CoFreeUnusedLibraries();
}

TEST_F(Runtime, RegistrationWritesTheClassesHiveLayout) {
    std::string widget = "CLSID\\" + guidToString(CLSID_TestWidget);
    EXPECT_EQ(text(widget + "\\InprocServer32"), kServer);
    EXPECT_EQ(text(widget + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(text(widget + "\\ProgID"), "PvTest.Widget");
    EXPECT_EQ(text(widget + "\\TypeLib"), guidToString(LIBID_TestServer));
    EXPECT_EQ(text("PvTest.Widget\\CLSID"), guidToString(CLSID_TestWidget));
    EXPECT_EQ(text("TypeLib\\" + guidToString(LIBID_TestServer) + "\\1.0"), "TestServer");
    EXPECT_EQ(text("TypeLib\\" + guidToString(LIBID_TestServer) + "\\1.0\\0"), kServer);
    // Registering again keeps the category order.
    ASSERT_EQ(runRegsvr(kServer), 0);
    // The order is that of the server's own class table, widget before gadget, and a second
    // registration must neither swap nor repeat the entries.
    EXPECT_EQ(categoryClasses(CATID_TestThings),
              (std::vector<CLSID>{CLSID_TestWidget, CLSID_TestGadget}));

    // Withdrawing must undo every part checked here: the class key, the programmatic identifier,
    // the type library and the category membership.
    ASSERT_EQ(runRegsvr("-u " + kServer), 0);
    EXPECT_FALSE(Key::open(HKEY_CLASSES_ROOT, widget));
    EXPECT_FALSE(Key::open(HKEY_CLASSES_ROOT, "PvTest.Gadget"));
    EXPECT_FALSE(Key::open(HKEY_CLASSES_ROOT, "TypeLib\\" + guidToString(LIBID_TestServer)));
    EXPECT_TRUE(categoryClasses(CATID_TestThings).empty());
    EXPECT_THROW(createInstance(CLSID_TestWidget), host::Error);
    EXPECT_NE(runRegsvr("/no/such/library.so"), 0);
}

TEST_F(Runtime, CreatesByClassOrProgrammaticIdentifier) {
    auto widget = create<ITestWidget>(CLSID_TestWidget);
    ASSERT_TRUE(widget);
    Bstr in("map"), out;
    ASSERT_EQ(widget->Echo(in.get(), out.put()), S_OK);
    EXPECT_EQ(out.str(), "echo: map"); // allocated in the server, freed here

    // The lower-case spelling shows that programmatic identifiers are looked up without regard to
    // case.
    auto again = createByProgId<ITestWidget>("pvtest.widget");
    EXPECT_FALSE(sameObject(widget.get(), again.get())); // a new object each time
    EXPECT_EQ(clsidFromProgId("PvTest.Gadget"), CLSID_TestGadget);
    EXPECT_EQ(progIdFromClsid(CLSID_TestGadget), "PvTest.Gadget");

    // The server's error info reaches its caller.
    try {
        // The exception carries the server's source, "TestWidget", and not the "caller" passed
        // here, so error info left by the failed call takes precedence.
        throwIfFailed(widget->Fail(), "caller");
        FAIL();
    } catch (const host::Error& e) {
        EXPECT_EQ(e.number(), PV_E_SYSTEM);
        EXPECT_EQ(e.source(), "TestWidget");
        EXPECT_EQ(e.description(), "widget broke");
    }

    // The gadget offers no widget interface.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        CoCreateInstance(CLSID_TestGadget, nullptr, CLSCTX_INPROC_SERVER, ITestWidget::iid, &p),
        E_NOINTERFACE);
    // The pointer started as a non-null dummy, so null here proves that the failed call cleared
    // it.
    EXPECT_EQ(p, nullptr);
}

TEST_F(Runtime, RegistrationsAreReadAgainOnceTheStoreChanges) {
    // Read once (and kept), then withdrawn by another process...
    ASSERT_TRUE(create<ITestWidget>(CLSID_TestWidget));
    ASSERT_EQ(clsidFromProgId("PvTest.Widget"), CLSID_TestWidget);
    // Another process changes the store, so this one can notice only by looking at the store
    // again. An answer kept from the lookups above would still find the class.
    ASSERT_EQ(runRegsvr("-u " + kServer), 0);
    EXPECT_THROW(createInstance(CLSID_TestWidget), host::Error);
    EXPECT_FALSE(clsidFromProgId("PvTest.Widget"));
    // ...registered again, and moved by this one.
    ASSERT_EQ(runRegsvr(kServer), 0);
    EXPECT_TRUE(createByProgId<ITestWidget>("PvTest.Widget"));
    ClassRegistration moved;
    moved.clsid = CLSID_TestWidget;
    moved.progId = "PvTest.Widget";
    moved.libraryPath = "/no/such/library.so";
    // Same class and programmatic identifier, new path: this replaces the entry. The creation
    // above has already opened the real server, yet the new path must decide what happens next.
    ASSERT_EQ(registerClass(moved), S_OK);
    try {
        createInstance(CLSID_TestWidget);
        FAIL();
    } catch (const host::Error& e) {
        // The class is still registered and only its library cannot be opened, hence this code and
        // not REGDB_E_CLASSNOTREG.
        EXPECT_EQ(e.number(), CO_E_DLLNOTFOUND);
    }
}

TEST_F(Runtime, UnknownClassesAreNotRegistered) {
    constexpr CLSID unknown = makeGuid("{00000000-1111-2222-3333-444444444444}");
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, &p),
              REGDB_E_CLASSNOTREG);
    try {
        createInstanceByProgId("Quillon.CreateDetailsCmd");
        // Reached only if nothing was thrown. FAIL records the failure and returns from the test,
        // so the handler below does not see it.
        FAIL();
    } catch (const host::Error& e) {
        EXPECT_EQ(e.number(), REGDB_E_CLASSNOTREG);
    }
    EXPECT_FALSE(clsidFromProgId("Quillon.CreateDetailsCmd"));
    CLSID c;
    // The same unknown name gives CO_E_CLASSSTRING from the bare lookup but REGDB_E_CLASSNOTREG
    // when an object is requested.
    EXPECT_EQ(CLSIDFromProgID(u"Quillon.CreateDetailsCmd", &c), CO_E_CLASSSTRING);
    LPOLESTR name = nullptr;
    EXPECT_EQ(ProgIDFromCLSID(unknown, &name), REGDB_E_CLASSNOTREG);

    // A registration whose library is gone fails as such.
    ClassRegistration gone;
    gone.clsid = unknown;
    gone.progId = "PvTest.Gone";
    gone.libraryPath = "/no/such/library.so";
    ASSERT_EQ(registerClass(gone), S_OK);
    try {
        createInstance(unknown);
        FAIL();
    } catch (const host::Error& e) {
        EXPECT_EQ(e.number(), CO_E_DLLNOTFOUND);
    }
}

TEST_F(Runtime, LibraryClosesOnlyWhenItSaysItCan) {
    // The checks below mean something only if no earlier test left the library open.
    ASSERT_FALSE(loaded(kServer));
    {
        auto widget = create<ITestWidget>(CLSID_TestWidget);
        CoFreeUnusedLibraries();
        EXPECT_TRUE(loaded(kServer)); // a live object keeps it
        EXPECT_EQ(loadedLibraryCount(), 1u);
    }
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_INPROC_SERVER, nullptr,
                                   IClassFactory::iid, factory.putVoid()),
                  S_OK);
        // The lock must outlast the factory, which is released at the end of this block.
        factory->LockServer(1);
    }
    CoFreeUnusedLibraries();
    EXPECT_TRUE(loaded(kServer)); // so does a lock, with the factory itself gone
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_INPROC_SERVER, nullptr,
                                   IClassFactory::iid, factory.putVoid()),
                  S_OK);
        // A different factory pointer undoes the lock, so the lock count belongs to the library
        // and not to the pointer that took it.
        factory->LockServer(0);
    }
    CoFreeUnusedLibraries();
    EXPECT_FALSE(loaded(kServer));
    EXPECT_EQ(loadedLibraryCount(), 0u);
    // And it opens again on demand.
    EXPECT_TRUE(create<ITestWidget>(CLSID_TestWidget));
}

TEST_F(Runtime, ARawCallerNeedsOnlyTheEntryPointsAndSlots) {
    // Opened directly, without the runtime. RTLD_LOCAL keeps the library's symbols out of the
    // global scope, so the entry points are fetched by name from this handle.
    void* lib = ::dlopen(kServer.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib);
    auto get = reinterpret_cast<PFN_DllGetClassObject>(::dlsym(lib, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(::dlsym(lib, "DllCanUnloadNow"));
    ASSERT_TRUE(get && canUnload && ::dlsym(lib, "DllRegisterServer") &&
                ::dlsym(lib, "DllUnregisterServer"));

    IClassFactory* factory = nullptr;
    ASSERT_EQ(get(CLSID_TestWidget, IClassFactory::iid, reinterpret_cast<void**>(&factory)), S_OK);
    ITestWidget* widget = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, ITestWidget::iid, reinterpret_cast<void**>(&widget)),
              S_OK);
    factory->Release();
    // The factory has been released, so it is the live widget alone that makes the server refuse
    // to unload.
    EXPECT_EQ(canUnload(), S_FALSE);

    BSTR out = nullptr;
    BSTR in = SysAllocString(u"raw");
    ASSERT_EQ(widget->Echo(in, &out), S_OK);
    // A BSTR carries its own length, which SysStringLen reads. The caller owns both strings and
    // frees the one the server allocated as well.
    EXPECT_EQ(std::u16string(out, SysStringLen(out)), u"echo: raw");
    SysFreeString(in);
    SysFreeString(out);

    IUnknown* unknown = nullptr;
    ASSERT_EQ(widget->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(widget)); // one identity
    unknown->Release();
    // Creation gave one reference and QueryInterface a second. One went with unknown, so this
    // release takes the count from 1 to 0 and destroys the object.
    EXPECT_EQ(widget->Release(), 0u);
    EXPECT_EQ(canUnload(), S_OK);

    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(get(makeGuid("{00000000-1111-2222-3333-444444444444}"), IClassFactory::iid, &none),
              CLASS_E_CLASSNOTAVAILABLE);
    ::dlclose(lib);
}

TEST_F(Runtime, CategoryWalkMakesFreshInstancesInRegistrationOrder) {
    constexpr CLSID fakeId = makeGuid("{0F0F0F0F-1111-2222-3333-444444444444}");
    int made = 0;
    // The factory holds made by reference, so it must be withdrawn before that variable goes out
    // of scope.
    registerFactory(fakeId, "PvTest.Fake",
                    [&] {
                        ++made;
                        return ComPtr<IUnknown>(makeObject<Fake>());
                    },
                    {CATID_TestThings});

    auto walk = create<IHostCategoryObjects>(CLSID_HostCategoryObjects);
    walk->setCategory(newUid(CATID_TestThings).get());
    std::vector<ComPtr<IUnknown>> seen;
    // A null object ends the walk. Keeping each object in seen also keeps it alive for the
    // identity check further down.
    while (auto obj = walk->next())
        seen.push_back(obj);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].as<ITestWidget>());  // registered classes first, in order
    EXPECT_FALSE(seen[1].as<ITestWidget>()); // the gadget
    EXPECT_EQ(made, 1);                      // then the in-process fake
    EXPECT_FALSE(walk->next());

    walk->reset();
    auto first = walk->next();
    // The first object is still held in seen, so its address cannot have been reused and a
    // difference proves a new instance.
    EXPECT_FALSE(sameObject(first.get(), seen[0].get())); // a new instance per walk
    EXPECT_THROW(walk->setCategory(nullptr), host::Error);

    // A fake answers by programmatic identifier too, until it is withdrawn.
    EXPECT_TRUE(createInstanceByProgId("PvTest.Fake"));
    unregisterFactory(fakeId);
    EXPECT_THROW(createInstance(fakeId), host::Error);
    {
        // Destroying scoped at the end of the block withdraws the factory, which the lookup after
        // it confirms.
        ScopedFactory scoped(fakeId, "PvTest.Fake",
                             [] { return ComPtr<IUnknown>(makeObject<Fake>()); });
        EXPECT_EQ(clsidFromProgId("pvtest.fake"), fakeId);
    }
    EXPECT_FALSE(clsidFromProgId("PvTest.Fake"));
}

TEST_F(Runtime, HostUidHoldsGuidsAndRegisteredProgrammaticIdentifiers) {
    auto uid = create<IHostUid>(CLSID_HostUid);
    ASSERT_TRUE(uid);
    EXPECT_EQ(uid->value(), "{00000000-0000-0000-0000-000000000000}");
    uid->setValue("{97d17d44-b372-4825-b47d-d6014f91a5be}");
    // The text went in with small letters and comes out in capitals, so the value is kept as a
    // GUID and printed anew.
    EXPECT_EQ(uid->value(), "{97D17D44-B372-4825-B47D-D6014F91A5BE}");
    uid->setValue("PvTest.Widget");
    EXPECT_EQ(uid->guid(), CLSID_TestWidget);
    // An unregistered name, a cut-off GUID and an empty text must each throw and leave the
    // widget's identifier in place.
    for (const char* bad : {"Quillon.CreateDetailsCmd", "{97D17D44-B372}", ""}) {
        EXPECT_THROW(uid->setValue(bad), host::Error) << bad;
        EXPECT_EQ(uid->guid(), CLSID_TestWidget) << bad; // a refused value changes nothing
    }
    EXPECT_EQ(clsidFromString("PvTest.Widget"), CLSID_TestWidget);
    EXPECT_THROW(clsidFromString("No.Such.Class"), host::Error);
}
