// A client that knows nothing of the project's headers: only the published identifiers,
// the slot order of each interface and the binary forms (16-byte identifiers, HRESULTs,
// 16-bit Booleans, length-prefixed UTF-16 texts). It opens the built library, gets the
// three model classes from DllGetClassObject and calls every member by slot number.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

// The runtime's string allocator frees what the library hands out.
extern "C" void SysFreeString(char16_t* text);

namespace {

using Hr = std::int32_t;
using Bool16 = std::int16_t;
// Success code. The members tested here also return it for an index outside a list, so a test has
// to look at the value handed back and not only at the result.
constexpr Hr kOk = 0;
// Success with a negative answer. DllCanUnloadNow gives it while something from the library is
// still alive.
constexpr Hr kFalse = 1;
// The literal is unsigned and has its top bit set, so it is converted to the signed result type.
// Comparisons with returned codes are then made between equal types.
constexpr Hr kNoInterface = Hr(0x80004002u);
// True has all 16 bits set, so it is -1 and not 1. The checks compare the exact number, and a
// member that answered 1 would fail them.
constexpr Bool16 kTrue = -1;

// Sizes add up to 4 + 2 + 2 + 8 = 16 bytes with no padding, which is the binary form the library
// reads through a pointer. Changing a field's type or order would break each call that passes an
// identifier.
struct Guid {
    std::uint32_t a;
    std::uint16_t b, c;
    std::uint8_t d[8];
    bool operator==(const Guid&) const = default;
};

// Relies on the character order digits, then capitals, then small letters, so two upper bounds are
// enough to pick the range. There is no check for other characters; the input has to be a
// hexadecimal digit.
constexpr unsigned hex(char ch) {
    return ch <= '9'   ? unsigned(ch - '0')
           : ch <= 'F' ? unsigned(ch - 'A' + 10)
                       : unsigned(ch - 'a' + 10);
}
// Reads n digits, the most significant first, moving the value up four bits for each. For "46" it
// goes 0, 4, then 4 * 16 + 6 = 70. Up to 16 digits fit in the result.
constexpr std::uint64_t hexAt(const char* s, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 4 | hex(s[i]);
    return v;
}
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
constexpr Guid id(const char* s) {
    // Offsets count the opening brace and the dashes: the groups start at 1, 10, 15, 20 and 25.
    // The first three groups become whole numbers in the machine's byte order, while the last two
    // are stored byte by byte in text order. For IID_IUnknown, d[0] is 0xC0 and d[7] is 0x46.
    Guid g{};
    g.a = std::uint32_t(hexAt(s + 1, 8));
    g.b = std::uint16_t(hexAt(s + 10, 4));
    g.c = std::uint16_t(hexAt(s + 15, 4));
    g.d[0] = std::uint8_t(hexAt(s + 20, 2));
    g.d[1] = std::uint8_t(hexAt(s + 22, 2));
    // The last group holds twelve digits, so i runs over six pairs: i = 0 reads offset 25 into
    // d[2], and i = 5 reads offset 35 into d[7].
    for (int i = 0; i < 6; ++i)
        g.d[2 + i] = std::uint8_t(hexAt(s + 25 + 2 * i, 2));
    return g;
}

// ---- the published tables ------------------------------------------------------------
constexpr Guid IID_IUnknown = id("{00000000-0000-0000-C000-000000000046}");
constexpr Guid IID_IClassFactory = id("{00000001-0000-0000-C000-000000000046}");
// A name with one underscore after IID stands for an interface whose slots the tests call. The
// names with two underscores further down are the default interfaces that a class is first asked
// for.
constexpr Guid IID_IRazIdoZure = id("{6478896D-3FB8-4AF2-97D1-1DE2A03EEAFD}");
constexpr Guid IID_IOruMapSeries = id("{B1FF8557-6359-4777-A560-61537B2F4A2C}");
constexpr Guid IID_IOruMapSeriesProps = id("{D6F33B40-E66C-4F13-82A4-B1A554F7BCFB}");
constexpr Guid IID_IOruMapSeriesOptions = id("{84E03D17-1C11-41E0-96D3-32B55139B43B}");
constexpr Guid IID_IOruMapSeriesOptions2 = id("{D1AF99E1-9E8A-450F-9DA3-70F02608CD49}");
constexpr Guid IID_IOruMapSeriesOptions3 = id("{10B94C0D-DDEA-4070-98C1-D53D3FFE60D2}");
constexpr Guid IID_IOruMapPage = id("{97D17D44-B372-4825-B47D-D6014F91A5BE}");
constexpr Guid IID_IPersistVariant = id("{67A4D651-69E0-11D2-8500-0000F875B9C6}");
constexpr Guid IID__RazIdoZure = id("{9EF7C5D0-30AA-4702-8160-599C172ED2E7}");
constexpr Guid IID__OruMapSeries = id("{C024B2FB-F9F6-4054-87EC-5E4E8578539A}");
constexpr Guid IID__OruMapPage = id("{8550DDEC-8CBA-44E9-9954-891757475019}");
constexpr Guid CLSID_RazIdoZure = id("{92837E80-206D-49D9-BA61-77410D111CD1}");
constexpr Guid CLSID_OruMapPage = id("{3D9CEC93-369C-49CE-B1A3-FD87142F6BD6}");
constexpr Guid CLSID_OruMapSeries = id("{2FE697AA-0E8F-4B34-9D6B-7E155C591417}");

// Slots: IUnknown's three, IDispatch's four, then each table's members in order.
enum UnknownSlot { QueryInterface = 0, AddRef = 1, Release = 2 };
// A class factory has no IDispatch part, so its own members start right after IUnknown's three, at
// 3 and not at 7.
enum FactorySlot { CreateInstance = 3 };
// Numbering starts at 7 and each following name takes the next slot, so the order of the names is
// the contract. Inserting or moving one shifts all that come after it: here EnableBookLet is 9 and
// RemoveContent is 12.
enum BookSlot {
    ContentCount = 7,
    ContentItem,
    EnableBookLet,
    EnableBookGet,
    AddContent,
    RemoveContent
};
enum SeriesSlot {
    PageCount = 7,
    Page,
    EnableSeriesLet,
    EnableSeriesGet,
    AddPage,
    RemovePage,
    CurrentPageNumberLet,
    CurrentPageNumberGet
};
// Get and let do not come in the same order everywhere. SuppressLayers has its let at 13 and its
// get at 14, whereas the other pairs in this table have the get first.
enum PropsSlot {
    DataFrameNameGet = 7,
    DataFrameNameLet,
    IndexLayerNameGet,
    IndexLayerNameLet,
    IndexFieldNameGet,
    IndexFieldNameLet,
    SuppressLayersLet,
    SuppressLayersGet,
    SuppressLayerCount,
    SuppressLayer,
    AddLayerToSuppress,
    RemoveLayerToSuppress,
    TileSelectionMethodGet,
    TileSelectionMethodLet,
    StartNumberGet,
    StartNumberLet
};
enum OptionsSlot {
    ExtentTypeGet = 7,
    ExtentTypeLet,
    MarginGet,
    MarginLet,
    MarginTypeGet,
    MarginTypeLet,
    FixedScaleGet,
    FixedScaleLet,
    DataDrivenFieldGet,
    DataDrivenFieldLet,
    RotateFrameGet,
    RotateFrameLet,
    RotationFieldGet,
    RotationFieldLet,
    ClipFlagGet,
    ClipFlagLet,
    LabelNeighborsGet,
    LabelNeighborsLet,
    LabelSymbolGet,
    LabelSymbolSet
};
enum Options2Slot { ClipModeGet = 7, ClipModeLet };
enum Options3Slot { SelectTileGet = 7, SelectTileLet };
// RouteLineLet has no matching get, so the tests can see its effect only through the reference
// count of the line. DrawPage and IndexPage hold slots 26 and 27, which puts the station members
// at 28 to 31.
enum PageSlot {
    RouteLineLet = 7,
    PageNameGet,
    PageNameLet,
    PageNumberGet,
    PageNumberLet,
    PageRotationGet,
    PageRotationLet,
    PageScaleGet,
    PageScaleLet,
    PageShapeGet,
    PageShapeSet,
    LastOutputtedGet,
    LastOutputtedLet,
    EnablePageGet,
    EnablePageLet,
    PageItemCount,
    PageItem,
    AddPageItem,
    RemovePageItem,
    DrawPage,
    IndexPage,
    FromStationLet,
    FromStationGet,
    ToStationLet,
    ToStationGet
};

// An interface pointer points at a pointer to its table of functions; each function takes
// the interface pointer first.
template <class... A> Hr call(void* obj, int slot, A... args) {
    // The argument types are deduced from the call and become the function's signature, with no
    // conversion to what the slot really takes. A caller must therefore pass the exact type: a
    // 16-bit Boolean as Bool16, a reference as the address of a variable of the right width. obj
    // must not be null, since its first word is read at once.
    void** table = *static_cast<void***>(obj);
    return reinterpret_cast<Hr (*)(void*, A...)>(table[slot])(obj, args...);
}
// Separate from call because this slot returns an unsigned count and not a result code. obj must
// not be null, and the caller's reference is gone afterwards.
std::uint32_t release(void* obj) {
    void** table = *static_cast<void***>(obj);
    return reinterpret_cast<std::uint32_t (*)(void*)>(table[Release])(obj);
}
// On success the pointer carries a new reference that the caller must release. On failure the
// result is null as long as the callee leaves out null, and the code can be read through hr when
// the caller asks for it.
void* query(void* obj, const Guid& iid, Hr* hr = nullptr) {
    void* out = nullptr;
    Hr r = call(obj, QueryInterface, &iid, &out);
    if (hr)
        *hr = r;
    return out;
}

// A text laid out by hand: 32-bit byte length, the UTF-16 characters, a zero.
class OwnText {
public:
    // Two 16-bit units hold the length prefix and one more holds the final zero, which the vector
    // supplies because it starts out zeroed. "Roads" takes 2 + 5 + 1 units, and its prefix says
    // 10, the bytes without the zero.
    explicit OwnText(const std::u16string& s) : block_(2 + s.size() + 1) {
        std::uint32_t bytes = std::uint32_t(s.size() * 2);
        std::memcpy(block_.data(), &bytes, 4);
        std::memcpy(block_.data() + 2, s.data(), bytes);
    }
    // Points past the prefix, where a receiver expects the characters to begin. The memory belongs
    // to this object, so the pointer is good only while the object lives and must not be given to
    // SysFreeString.
    char16_t* get() { return block_.data() + 2; }

private:
    std::vector<char16_t> block_;
};

// Reads and frees a text the library handed out; null is the empty text.
std::u16string take(char16_t* text) {
    if (!text)
        return u"";
    // The length comes from the four bytes before the text and not from a search for a zero, so a
    // text with a zero inside is read whole. The prefix counts bytes, hence the division by two.
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(text) - 4, 4);
    std::u16string s(text, bytes / 2);
    // Freed only after the characters are copied. The caller must not use the pointer again or
    // pass the same text twice.
    SysFreeString(text);
    return s;
}

// A host object as the library sees one: IUnknown's three slots, behind the prefix the C++
// ABI places before a table (offset to the top, then type information naming the host
// interface, for a library built to check dynamic types).
class FakeHostObject {
public:
    FakeHostObject(const Guid& iid, const std::type_info& type) : iid_(iid) {
        // The table is filled in per object, and vptr_ is aimed at the slots and not at the start
        // of the struct, so the prefix lies just before the address a caller sees. Since vptr_
        // points into the object itself, the object must stay where it is; the atomic member
        // already rules out copying.
        table_.type = &type;
        table_.slots[QueryInterface] = reinterpret_cast<void*>(&queryInterface);
        table_.slots[AddRef] = reinterpret_cast<void*>(&addRef);
        table_.slots[Release] = reinterpret_cast<void*>(&releaseSelf);
        vptr_ = table_.slots;
    }
    void* ptr() { return this; }
    int refs() const { return refs_; }

private:
    // The cast back from an interface pointer is valid because ptr() hands out the object's own
    // address.
    static FakeHostObject* self(void* p) { return static_cast<FakeHostObject*>(p); }
    static Hr queryInterface(void* p, const Guid* iid, void** out) {
        FakeHostObject* o = self(p);
        *out = nullptr;
        // Just two identifiers are answered: IUnknown and the one given at construction. Any other
        // leaves out null and the count unchanged.
        if (!(*iid == IID_IUnknown) && !(*iid == o->iid_))
            return kNoInterface;
        *out = p;
        // The pointer handed out is a new reference, so the count rises before the caller gets it.
        ++o->refs_;
        return kOk;
    }
    static std::uint32_t addRef(void* p) { return ++self(p)->refs_; }
    // Reaching zero destroys nothing. The objects are locals of a test, so refs() can still be
    // read after the library has let go.
    static std::uint32_t releaseSelf(void* p) { return --self(p)->refs_; }

    void** vptr_; // first, so the object's address is the interface pointer
    // Member order matters: a C++ library looks for the type information one word before the first
    // slot and for the offset two words before it. The offset is zero because the interface is the
    // whole object.
    struct {
        std::ptrdiff_t offsetToTop = 0;
        const std::type_info* type = nullptr;
        void* slots[3];
    } table_;
    Guid iid_;
    std::atomic<int> refs_{1}; // the test's own reference; it outlives every holder
};

// Standard layout guarantees that the first member has the address of the object. Adding a virtual
// function, or members with different access, would stop the build here and not fail inside the
// library.
static_assert(std::is_standard_layout_v<FakeHostObject>);

// Type information for a class of the given (mangled) name deriving from IUnknown.
const std::type_info& hostType(const char* mangled) {
    // In the mangled form a number gives the length of the name after it: "8IUnknown" is eight
    // characters, and "12IHostPolygon" is twelve. A wrong number would name a different type.
    static abi::__class_type_info unknown("8IUnknown");
    // The entries are held by pointer so that their addresses stay put when the vector grows; the
    // fake objects keep those addresses in their tables. The name is not copied, so callers should
    // pass a literal.
    static std::vector<std::unique_ptr<abi::__si_class_type_info>> kept;
    kept.push_back(std::make_unique<abi::__si_class_type_info>(mangled, &unknown));
    return *kept.back();
}

// Holds the loaded library and its two entry points. If loading fails all three stay null, and
// SetUp has to check them before a test makes a call.
struct Library {
    void* handle = nullptr;
    Hr (*getClassObject)(const Guid*, const Guid*, void**) = nullptr;
    Hr (*canUnloadNow)() = nullptr;

    Library() {
        // Without the variable the library is looked for in the current directory.
        const char* dir = std::getenv("PV_BUILD_LIB_DIR");
        std::string path = std::string(dir ? dir : ".") + "/libKolt_Back_End.so";
        // RTLD_NOW resolves symbols at load time, so a missing one shows up here and not in the
        // middle of a test. RTLD_LOCAL keeps the library's symbols out of the lookup for others
        // loaded later.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        getClassObject =
            reinterpret_cast<decltype(getClassObject)>(dlsym(handle, "DllGetClassObject"));
        canUnloadNow = reinterpret_cast<decltype(canUnloadNow)>(dlsym(handle, "DllCanUnloadNow"));
    }

    // A new object of the class, asked for its default interface as the front end asks.
    void* create(const Guid& clsid, const Guid& defaultIid) {
        // Goes the way a COM client does: class object first, then instance. The null checks make
        // a failed step return null, after the failed expectation has been recorded.
        void* factory = nullptr;
        EXPECT_EQ(getClassObject(&clsid, &IID_IClassFactory, &factory), kOk);
        if (!factory)
            return nullptr;
        void* obj = nullptr;
        // The first argument is the outer object for aggregation, and null means there is none.
        // The cast is needed because call would otherwise deduce the type of nullptr itself for
        // the signature.
        EXPECT_EQ(call(factory, CreateInstance, static_cast<void*>(nullptr), &defaultIid, &obj),
                  kOk);
        // The factory is done with once the instance exists. Keeping this reference could make the
        // check in TearDown see a live object.
        release(factory);
        return obj;
    }
};

// Shared base of the tests: it makes sure the library is usable before each one and that nothing
// is left alive after it.
class KoltRawClient : public ::testing::Test {
protected:
    static Library& lib() {
        // Loaded on first use and shared by the tests of this process, so an object leaked by one
        // test is still counted in the next.
        static Library l;
        return l;
    }
    void SetUp() override {
        ASSERT_NE(lib().handle, nullptr) << dlerror();
        ASSERT_NE(lib().getClassObject, nullptr);
        ASSERT_NE(lib().canUnloadNow, nullptr);
    }
    // Each test must give back all the references it took, or the library reports that it is still
    // in use and the test fails here. A test that stops early at an ASSERT skips its releases, so
    // a failure here may only be the result of an earlier one.
    void TearDown() override { EXPECT_EQ(lib().canUnloadNow(), kOk); }

    // An object converted at once to the model interface the caller needs.
    void* make(const Guid& clsid, const Guid& defaultIid, const Guid& iid) {
        void* def = lib().create(clsid, defaultIid);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a pointer.
        EXPECT_NE(def, nullptr);
        if (!def)
            return nullptr;
        // The new pointer is taken before the old one is released; the other way round the object
        // could lose its last reference in between. If the interface is refused, the release still
        // frees the object and the caller gets null.
        void* p = query(def, iid);
        release(def);
        return p;
    }
    void* newBook() { return make(CLSID_RazIdoZure, IID__RazIdoZure, IID_IRazIdoZure); }
    void* newSeries() { return make(CLSID_OruMapSeries, IID__OruMapSeries, IID_IOruMapSeries); }
    void* newPage() { return make(CLSID_OruMapPage, IID__OruMapPage, IID_IOruMapPage); }
};

// T must have exactly the width the slot writes. For texts and objects the result is owned by the
// caller, who passes it to take or release.
template <class T> T get(void* obj, int slot) {
    T v{};
    EXPECT_EQ(call(obj, slot, &v), kOk) << "slot " << slot;
    return v;
}
// The index goes by address, as the list members take it. The expectation asks for success even
// when the index is out of range; the empty value in v then tells the caller that nothing was
// there.
template <class T> T getAt(void* obj, int slot, std::int32_t index) {
    T v{};
    EXPECT_EQ(call(obj, slot, &index, &v), kOk) << "slot " << slot << " index " << index;
    return v;
}

} // namespace

TEST_F(KoltRawClient, SeriesInterfacesAreOneObject) {
    void* series = newSeries();
    ASSERT_NE(series, nullptr);
    // Interface pointers of one object may differ from each other, but COM requires the IUnknown
    // pointer to be the same each time. That makes it the one to compare. This query adds a
    // reference, released at the end apart from the one for series.
    void* identity = query(series, IID_IUnknown);
    const Guid* all[] = {&IID_IOruMapSeries,         &IID_IOruMapSeriesProps,
                         &IID_IOruMapSeriesOptions,  &IID_IOruMapSeriesOptions2,
                         &IID_IOruMapSeriesOptions3, &IID_IPersistVariant,
                         &IID__OruMapSeries};
    // Tries the 7 * 7 = 49 ordered pairs, so each interface must lead to each other one and to
    // itself, not only those reached from the first pointer.
    for (const Guid* from : all) {
        void* a = query(series, *from);
        ASSERT_NE(a, nullptr);
        for (const Guid* to : all) {
            void* b = query(a, *to);
            ASSERT_NE(b, nullptr);
            void* u = query(b, IID_IUnknown);
            EXPECT_EQ(u, identity);
            release(u);
            release(b);
        }
        release(a);
    }
    Hr hr = kOk;
    EXPECT_EQ(query(series, IID_IOruMapPage, &hr), nullptr);
    EXPECT_EQ(hr, kNoInterface);
    void* book = newBook();
    void* page = newPage();
    for (void* other : {book, page}) {
        for (const Guid* iid : all) {
            // No claim is made here about whether a book or a page answers IPersistVariant, so the
            // refusal is checked for the other six only.
            if (*iid == IID_IPersistVariant)
                continue;
            EXPECT_EQ(query(other, *iid, &hr), nullptr);
            EXPECT_EQ(hr, kNoInterface);
        }
    }
    release(identity);
    release(series);
    release(book);
    release(page);
}

namespace {

enum class Kind { Long, Double, Boolean, Text, Object };
// One row per readable member. One number type serves all kinds, since a double holds the 32-bit
// and 16-bit values exactly. The Text and Object checks compare with empty and null directly and
// do not read it.
struct Initial {
    const char* member;
    const Guid* iid;
    int slot;
    Kind kind;
    double expected; // number, Boolean (-1 / 0), text length, or 0 for nothing
};

} // namespace

TEST_F(KoltRawClient, NewObjectsShowTheirInitialValuesThroughTheSlots) {
    void* book = newBook();
    void* series = newSeries();
    void* page = newPage();
    // CurrentPageNumber is the only row that does not start at zero or empty: it is -1.
    const Initial rows[] = {
        {"ContentCount", &IID_IRazIdoZure, ContentCount, Kind::Long, 0},
        {"EnableBook", &IID_IRazIdoZure, EnableBookGet, Kind::Boolean, 0},
        {"PageCount", &IID_IOruMapSeries, PageCount, Kind::Long, 0},
        {"EnableSeries", &IID_IOruMapSeries, EnableSeriesGet, Kind::Boolean, 0},
        {"CurrentPageNumber", &IID_IOruMapSeries, CurrentPageNumberGet, Kind::Long, -1},
        {"DataFrameName", &IID_IOruMapSeriesProps, DataFrameNameGet, Kind::Text, 0},
        {"IndexLayerName", &IID_IOruMapSeriesProps, IndexLayerNameGet, Kind::Text, 0},
        {"IndexFieldName", &IID_IOruMapSeriesProps, IndexFieldNameGet, Kind::Text, 0},
        {"SuppressLayers", &IID_IOruMapSeriesProps, SuppressLayersGet, Kind::Boolean, 0},
        {"SuppressLayerCount", &IID_IOruMapSeriesProps, SuppressLayerCount, Kind::Long, 0},
        {"TileSelectionMethod", &IID_IOruMapSeriesProps, TileSelectionMethodGet, Kind::Long, 0},
        {"StartNumber", &IID_IOruMapSeriesProps, StartNumberGet, Kind::Long, 0},
        {"ExtentType", &IID_IOruMapSeriesOptions, ExtentTypeGet, Kind::Long, 0},
        {"Margin", &IID_IOruMapSeriesOptions, MarginGet, Kind::Double, 0},
        {"MarginType", &IID_IOruMapSeriesOptions, MarginTypeGet, Kind::Text, 0},
        {"FixedScale", &IID_IOruMapSeriesOptions, FixedScaleGet, Kind::Double, 0},
        {"DataDrivenField", &IID_IOruMapSeriesOptions, DataDrivenFieldGet, Kind::Text, 0},
        {"RotateFrame", &IID_IOruMapSeriesOptions, RotateFrameGet, Kind::Boolean, 0},
        {"RotationField", &IID_IOruMapSeriesOptions, RotationFieldGet, Kind::Text, 0},
        {"ClipData (flag)", &IID_IOruMapSeriesOptions, ClipFlagGet, Kind::Boolean, 0},
        {"LabelNeighbors", &IID_IOruMapSeriesOptions, LabelNeighborsGet, Kind::Boolean, 0},
        {"LabelSymbol", &IID_IOruMapSeriesOptions, LabelSymbolGet, Kind::Object, 0},
        {"ClipData (mode)", &IID_IOruMapSeriesOptions2, ClipModeGet, Kind::Long, 0},
        {"SelectTile", &IID_IOruMapSeriesOptions3, SelectTileGet, Kind::Boolean, 0},
        {"PageName", &IID_IOruMapPage, PageNameGet, Kind::Text, 0},
        {"PageNumber", &IID_IOruMapPage, PageNumberGet, Kind::Long, 0},
        {"PageRotation", &IID_IOruMapPage, PageRotationGet, Kind::Double, 0},
        {"PageScale", &IID_IOruMapPage, PageScaleGet, Kind::Double, 0},
        {"PageShape", &IID_IOruMapPage, PageShapeGet, Kind::Object, 0},
        {"LastOutputted", &IID_IOruMapPage, LastOutputtedGet, Kind::Double, 0},
        {"EnablePage", &IID_IOruMapPage, EnablePageGet, Kind::Boolean, 0},
        {"PageItemCount", &IID_IOruMapPage, PageItemCount, Kind::Long, 0},
        {"FromStation", &IID_IOruMapPage, FromStationGet, Kind::Double, 0},
        {"ToStation", &IID_IOruMapPage, ToStationGet, Kind::Double, 0},
    };
    for (const Initial& row : rows) {
        SCOPED_TRACE(row.member);
        // Any identifier that is neither the book's nor the page's falls to the series, so a row
        // for a further book or page interface would need its own branch here.
        void* owner = *row.iid == IID_IRazIdoZure   ? book
                      : *row.iid == IID_IOruMapPage ? page
                                                    : series;
        void* p = query(owner, *row.iid);
        ASSERT_NE(p, nullptr);
        switch (row.kind) {
        case Kind::Long:
            EXPECT_EQ(get<std::int32_t>(p, row.slot), std::int32_t(row.expected));
            break;
        case Kind::Double:
            EXPECT_EQ(get<double>(p, row.slot), row.expected);
            break;
        case Kind::Boolean:
            EXPECT_EQ(get<Bool16>(p, row.slot), Bool16(row.expected));
            break;
        case Kind::Text:
            // A null pointer and an allocated empty text both pass, because take turns either into
            // the empty string; an allocated one is freed as well.
            EXPECT_EQ(take(get<char16_t*>(p, row.slot)), u"");
            break;
        case Kind::Object:
            EXPECT_EQ(get<void*>(p, row.slot), nullptr);
            break;
        }
        release(p);
    }
    release(book);
    release(series);
    release(page);
}

namespace {

// A value member written through its let slot and read back through its get slot.
struct Written {
    const char* member;
    const Guid* iid;
    // Both slots belong to the interface named by iid. let and get are stored apart because their
    // order varies from member to member.
    int let, get;
    Kind kind;
    // Read for Long and Boolean rows only; a Double or a Text is passed by address in any case. A
    // wrong flag would make the library take a number for an address, or the reverse.
    bool byValue; // the let takes its value itself, not a reference
    double number;
    const char16_t* text = nullptr;
};

} // namespace

// Every value gets its own distinct value first and is read afterwards, so a let or get
// in the wrong slot, or two members sharing a field, shows as a mismatch.
TEST_F(KoltRawClient, EveryValueMemberHasItsOwnSlots) {
    void* book = newBook();
    void* series = newSeries();
    void* page = newPage();
    // The values differ from the initial ones, so a let that does nothing is noticed. The doubles,
    // such as -33.5 and 46000.75, have an exact binary form, which lets the second loop compare
    // them with plain equality.
    const Written rows[] = {
        {"EnableBook", &IID_IRazIdoZure, EnableBookLet, EnableBookGet, Kind::Boolean, true, -1},
        {"EnableSeries", &IID_IOruMapSeries, EnableSeriesLet, EnableSeriesGet, Kind::Boolean, true,
         -1},
        {"CurrentPageNumber", &IID_IOruMapSeries, CurrentPageNumberLet, CurrentPageNumberGet,
         Kind::Long, true, 11},
        {"DataFrameName", &IID_IOruMapSeriesProps, DataFrameNameLet, DataFrameNameGet, Kind::Text,
         false, 0, u"Detail"},
        {"IndexLayerName", &IID_IOruMapSeriesProps, IndexLayerNameLet, IndexLayerNameGet,
         Kind::Text, false, 0, u"Tiles"},
        {"IndexFieldName", &IID_IOruMapSeriesProps, IndexFieldNameLet, IndexFieldNameGet,
         Kind::Text, false, 0, u"NAME"},
        {"SuppressLayers", &IID_IOruMapSeriesProps, SuppressLayersLet, SuppressLayersGet,
         Kind::Boolean, true, -1},
        {"TileSelectionMethod", &IID_IOruMapSeriesProps, TileSelectionMethodLet,
         TileSelectionMethodGet, Kind::Long, false, 2},
        {"StartNumber", &IID_IOruMapSeriesProps, StartNumberLet, StartNumberGet, Kind::Long, false,
         -5},
        {"ExtentType", &IID_IOruMapSeriesOptions, ExtentTypeLet, ExtentTypeGet, Kind::Long, false,
         7},
        {"Margin", &IID_IOruMapSeriesOptions, MarginLet, MarginGet, Kind::Double, false, -2.5},
        {"MarginType", &IID_IOruMapSeriesOptions, MarginTypeLet, MarginTypeGet, Kind::Text, false,
         0, u"1"},
        {"FixedScale", &IID_IOruMapSeriesOptions, FixedScaleLet, FixedScaleGet, Kind::Double, false,
         24000},
        {"DataDrivenField", &IID_IOruMapSeriesOptions, DataDrivenFieldLet, DataDrivenFieldGet,
         Kind::Text, false, 0, u"SCALE"},
        {"RotateFrame", &IID_IOruMapSeriesOptions, RotateFrameLet, RotateFrameGet, Kind::Boolean,
         false, -1},
        {"RotationField", &IID_IOruMapSeriesOptions, RotationFieldLet, RotationFieldGet, Kind::Text,
         false, 0, u"ANGLE"},
        {"ClipData (flag)", &IID_IOruMapSeriesOptions, ClipFlagLet, ClipFlagGet, Kind::Boolean,
         false, -1},
        {"LabelNeighbors", &IID_IOruMapSeriesOptions, LabelNeighborsLet, LabelNeighborsGet,
         Kind::Boolean, false, -1},
        {"ClipData (mode)", &IID_IOruMapSeriesOptions2, ClipModeLet, ClipModeGet, Kind::Long, false,
         2},
        {"SelectTile", &IID_IOruMapSeriesOptions3, SelectTileLet, SelectTileGet, Kind::Boolean,
         false, -1},
        {"PageName", &IID_IOruMapPage, PageNameLet, PageNameGet, Kind::Text, false, 0, u"B-4"},
        {"PageNumber", &IID_IOruMapPage, PageNumberLet, PageNumberGet, Kind::Long, false, 5},
        {"PageRotation", &IID_IOruMapPage, PageRotationLet, PageRotationGet, Kind::Double, false,
         -33.5},
        {"PageScale", &IID_IOruMapPage, PageScaleLet, PageScaleGet, Kind::Double, false, 1250},
        {"LastOutputted", &IID_IOruMapPage, LastOutputtedLet, LastOutputtedGet, Kind::Double, false,
         46000.75},
        {"EnablePage", &IID_IOruMapPage, EnablePageLet, EnablePageGet, Kind::Boolean, false, -1},
        {"FromStation", &IID_IOruMapPage, FromStationLet, FromStationGet, Kind::Double, false,
         10.5},
        {"ToStation", &IID_IOruMapPage, ToStationLet, ToStationGet, Kind::Double, false, 99.25},
    };
    auto owner = [&](const Guid& iid) {
        return iid == IID_IRazIdoZure ? book : iid == IID_IOruMapPage ? page : series;
    };
    for (const Written& row : rows) {
        SCOPED_TRACE(row.member);
        void* p = query(owner(*row.iid), *row.iid);
        ASSERT_NE(p, nullptr);
        Hr hr = kOk;
        switch (row.kind) {
        case Kind::Long: {
            std::int32_t v = std::int32_t(row.number);
            // The two branches call through different signatures, one taking the number and one
            // its address, and both return the result code.
            hr = row.byValue ? call(p, row.let, v) : call(p, row.let, &v);
            break;
        }
        case Kind::Double: {
            double v = row.number;
            hr = call(p, row.let, &v);
            break;
        }
        case Kind::Boolean: {
            Bool16 v = Bool16(row.number);
            hr = row.byValue ? call(p, row.let, v) : call(p, row.let, &v);
            break;
        }
        case Kind::Text: {
            // The text block is gone at the end of this case, long before the second loop reads
            // the member. The check there can only be relied on to pass if the library made its
            // own copy.
            OwnText t(row.text);
            char16_t* v = t.get();
            hr = call(p, row.let, &v);
            break;
        }
        case Kind::Object:
            break;
        }
        EXPECT_EQ(hr, kOk);
        release(p);
    }
    for (const Written& row : rows) {
        SCOPED_TRACE(row.member);
        // The interface is asked for anew, so the value must have been kept by the object and not
        // by the pointer used for writing.
        void* p = query(owner(*row.iid), *row.iid);
        ASSERT_NE(p, nullptr);
        switch (row.kind) {
        case Kind::Long:
            EXPECT_EQ(get<std::int32_t>(p, row.get), std::int32_t(row.number));
            break;
        case Kind::Double:
            EXPECT_EQ(get<double>(p, row.get), row.number);
            break;
        case Kind::Boolean:
            EXPECT_EQ(get<Bool16>(p, row.get), Bool16(row.number));
            break;
        case Kind::Text:
            EXPECT_EQ(take(get<char16_t*>(p, row.get)), row.text);
            break;
        case Kind::Object:
            break;
        }
        release(p);
    }
    release(book);
    release(series);
    release(page);
}

TEST_F(KoltRawClient, ListsFollowTheRulesThroughTheSlots) {
    void* series = newSeries();
    std::int32_t numbers[] = {1, 2, 3};
    // The series takes the address of the page pointer and keeps its own reference, so the test
    // can release each page at once and still find it in the list.
    for (std::int32_t& n : numbers) {
        void* page = newPage();
        EXPECT_EQ(call(page, PageNumberLet, &n), kOk);
        EXPECT_EQ(call(series, AddPage, &page), kOk);
        release(page);
    }
    // Indexes start at 0. With three pages, 1 is the middle one, 3 is the first index past the end
    // and -1 lies before the start.
    std::int32_t at = 1, past = 3, before = -1;
    EXPECT_EQ(getAt<void*>(series, Page, past), nullptr);
    EXPECT_EQ(getAt<void*>(series, Page, before), nullptr);
    // Removing past the end reports success and changes nothing, so the count is still 3. Removing
    // index 1 then takes out page number 2 and leaves the pages numbered 1 and 3.
    EXPECT_EQ(call(series, RemovePage, &past), kOk);
    EXPECT_EQ(get<std::int32_t>(series, PageCount), 3);
    EXPECT_EQ(call(series, RemovePage, &at), kOk);
    EXPECT_EQ(get<std::int32_t>(series, PageCount), 2);
    void* third = getAt<void*>(series, Page, 1);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(get<std::int32_t>(third, PageNumberGet), 3); // nothing renumbers

    // The same page twice is listed twice; the book holds any object.
    EXPECT_EQ(call(series, AddPage, &third), kOk);
    // The list is now 1, 3, 3, so index 2 is the second entry for the same page. The pointer comes
    // with a further reference and is released separately from third.
    void* last = getAt<void*>(series, Page, 2);
    EXPECT_EQ(last, third);
    release(last);

    void* book = newBook();
    // AddContent takes the object pointer itself, unlike AddPage, which takes the address of one.
    EXPECT_EQ(call(book, AddContent, series), kOk);
    EXPECT_EQ(call(book, AddContent, third), kOk);
    EXPECT_EQ(get<std::int32_t>(book, ContentCount), 2);
    EXPECT_EQ(getAt<void*>(book, ContentItem, -1), nullptr);
    EXPECT_EQ(getAt<void*>(book, ContentItem, 2), nullptr);
    std::int32_t count = 2;
    EXPECT_EQ(call(book, RemoveContent, &count), kOk);
    EXPECT_EQ(get<std::int32_t>(book, ContentCount), 2);
    void* first = getAt<void*>(book, ContentItem, 0);
    ASSERT_NE(first, nullptr);
    // The book hands back a plain object, so its pointer is compared only after it has been asked
    // for the series interface.
    void* asSeries = query(first, IID_IOruMapSeries);
    EXPECT_EQ(asSeries, series);
    release(asSeries);
    release(first);
    release(third);

    void* props = query(series, IID_IOruMapSeriesProps);
    OwnText roads(u"Roads"), empty(u"");
    // The layer name is passed as the text pointer itself, whereas the text lets take the address
    // of such a pointer. An empty name counts as an entry, which makes the count 2.
    EXPECT_EQ(call(props, AddLayerToSuppress, roads.get()), kOk);
    EXPECT_EQ(call(props, AddLayerToSuppress, empty.get()), kOk);
    EXPECT_EQ(get<std::int32_t>(props, SuppressLayerCount), 2);
    EXPECT_EQ(take(getAt<char16_t*>(props, SuppressLayer, 0)), u"Roads");
    // Index 2 is past the end and gives an empty text with a success code. The stored empty name
    // is at index 1.
    EXPECT_EQ(take(getAt<char16_t*>(props, SuppressLayer, 2)), u"");
    std::int32_t zero = 0;
    EXPECT_EQ(call(props, RemoveLayerToSuppress, &zero), kOk);
    EXPECT_EQ(get<std::int32_t>(props, SuppressLayerCount), 1);
    release(props);

    // The book held the series and a page, and the series its pages. With these two releases the
    // whole chain is let go, as TearDown requires.
    release(book);
    release(series);
}

TEST_F(KoltRawClient, ValuesAndSharedReferencesThroughTheSlots) {
    void* page = newPage();
    // The second letter is outside ASCII but is a single UTF-16 unit, so the text is 6 units or 12
    // bytes long. A conversion to a narrow encoding on the way could show here.
    OwnText name(u"Nörd 7");
    char16_t* text = name.get();
    EXPECT_EQ(call(page, PageNameLet, &text), kOk);
    EXPECT_EQ(take(get<char16_t*>(page, PageNameGet)), u"Nörd 7");
    // 720 is two full turns and must come back as 720: the page stores the angle as given and does
    // not bring it into the range of one turn.
    double rotation = 720.0, date = 2.0;
    EXPECT_EQ(call(page, PageRotationLet, &rotation), kOk);
    EXPECT_EQ(call(page, LastOutputtedLet, &date), kOk);
    EXPECT_EQ(get<double>(page, PageRotationGet), 720.0);
    EXPECT_EQ(get<double>(page, LastOutputtedGet), 2.0);
    Bool16 on = kTrue;
    EXPECT_EQ(call(page, EnablePageLet, &on), kOk);
    EXPECT_EQ(get<Bool16>(page, EnablePageGet), kTrue);

    // Host objects are kept by reference, never copied.
    const Guid polygonIid = id("{A4C490B8-9441-11D0-82F7-0000F8034032}");
    const Guid polylineIid = id("{F2485894-4CBD-11D1-834E-0000F8775BE9}");
    const Guid elementIid = id("{9B001319-9ED7-11D0-859E-0800091A2A72}");
    const Guid symbolIid = id("{F3435802-5779-11D0-98BF-00805F7CED21}");
    // Each fake starts with a count of 1, the test's own reference. They are locals, so the page
    // and the series must let go of them before the test ends.
    FakeHostObject shape(polygonIid, hostType("12IHostPolygon"));
    FakeHostObject route(polylineIid, hostType("13IHostPolyline"));
    FakeHostObject symbol(symbolIid, hostType("11IHostSymbol"));
    FakeHostObject item1(elementIid, hostType("12IHostElement"));
    FakeHostObject item2(elementIid, hostType("12IHostElement"));

    void* p = shape.ptr();
    // The address of p is passed, and p is reused for other objects below. The page therefore has
    // to keep the pointer value and not the address of the variable.
    EXPECT_EQ(call(page, PageShapeSet, &p), kOk);
    void* back = get<void*>(page, PageShapeGet);
    EXPECT_EQ(back, shape.ptr());
    release(back);
    p = route.ptr();
    EXPECT_EQ(call(page, RouteLineLet, &p), kOk);
    EXPECT_EQ(route.refs(), 2); // the page keeps the line alive for itself

    // Item1 is added twice and should be counted once per entry: 1 of the test plus 2 of the list
    // makes 3.
    for (FakeHostObject* item : {&item1, &item2, &item1}) {
        p = item->ptr();
        EXPECT_EQ(call(page, AddPageItem, &p), kOk);
    }
    EXPECT_EQ(get<std::int32_t>(page, PageItemCount), 3);
    EXPECT_EQ(getAt<void*>(page, PageItem, 3), nullptr);
    std::int32_t past = 3, first = 0;
    EXPECT_EQ(call(page, RemovePageItem, &past), kOk);
    // Index 3 is past the end and has no effect. Index 0 removes the first item1, which leaves
    // item2, item1; item2 is then at index 0, and the count of item1 goes from 3 to 2.
    EXPECT_EQ(call(page, RemovePageItem, &first), kOk);
    back = getAt<void*>(page, PageItem, 0);
    EXPECT_EQ(back, item2.ptr());
    release(back);
    EXPECT_EQ(item1.refs(), 2);

    void* series = newSeries();
    void* options = query(series, IID_IOruMapSeriesOptions);
    p = symbol.ptr();
    EXPECT_EQ(call(options, LabelSymbolSet, &p), kOk);
    back = get<void*>(options, LabelSymbolGet);
    EXPECT_EQ(back, symbol.ptr());
    release(back);

    // The two clip values are apart: the flag and the mode.
    void* options2 = query(series, IID_IOruMapSeriesOptions2);
    std::int32_t mode = 2;
    EXPECT_EQ(call(options2, ClipModeLet, &mode), kOk);
    // Writing mode 2 through the second options interface must leave the flag of the first one at
    // false, as it was on creation.
    EXPECT_EQ(get<Bool16>(options, ClipFlagGet), 0);
    EXPECT_EQ(get<std::int32_t>(options2, ClipModeGet), 2);
    release(options2);
    release(options);
    release(series);
    // All three pointers to the series have to be released first, since each keeps it alive. Only
    // then must its reference to the symbol be gone, leaving the test's own.
    EXPECT_EQ(symbol.refs(), 1);

    // The last reference to the page. Its shape, its line and the two remaining item entries must
    // be given back with it, so each count returns to 1.
    release(page);
    for (FakeHostObject* o : {&shape, &route, &item1, &item2})
        EXPECT_EQ(o->refs(), 1);
}

TEST_F(KoltRawClient, LibraryStaysWhileAnythingLives) {
    void* page = newPage();
    // A single live object is enough to hold the library, even though the factory that made it has
    // already been released.
    EXPECT_EQ(lib().canUnloadNow(), kFalse);
    release(page);
    EXPECT_EQ(lib().canUnloadNow(), kOk);
}
