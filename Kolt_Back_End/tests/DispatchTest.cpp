// Calls by member name: the model objects through IDispatch as a script host makes them,
// and the generic table behind it with a small class of its own for the failure paths.
#include "BackEndLibrary.h"

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "Kolt_Back_End/_OruMapPage.h"
#include "Kolt_Back_End/_OruMapSeries.h"
#include "host/com/Bstr.h"
#include "host/com/ComObject.h"
#include "host/com/DispatchTable.h"
#include "host/com/Error.h"

#include <string>
#include <vector>

using host::ComPtr;
using host::com::Bstr;
using KoltDispatch = kolt::testing::BackEndTest;

namespace {

// An owned VARIANT for building arguments and reading results.
struct Var {
    // Whatever this holds is freed by the destructor, so code that lends a pointer the variant
    // does not own has to reset vt first.
    VARIANT v;
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    // VariantCopy duplicates a string and adds a reference to an object, so the original and the
    // copy can each be cleared. The braced rows and argument lists below depend on this, since
    // they copy their elements.
    Var(const Var& o) : Var() { VariantCopy(&v, &o.v); }
    Var& operator=(const Var&) = delete;
    static Var i4(LONG x) {
        Var r;
        r.v.vt = VT_I4;
        r.v.lVal = x;
        return r;
    }
    // VT_DATE is stored as a double in the same union slot as VT_R8, so one builder serves both
    // and only the tag differs.
    static Var r8(double x, VARTYPE vt = VT_R8) {
        Var r;
        r.v.vt = vt;
        r.v.dblVal = x;
        return r;
    }
    // Automation's true is -1, not 1, hence the named constants instead of a plain cast.
    static Var boolean(bool b) {
        Var r;
        r.v.vt = VT_BOOL;
        r.v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return r;
    }
    // The string is newly allocated and belongs to the returned Var.
    static Var text(const char* s) {
        Var r;
        r.v.vt = VT_BSTR;
        r.v.bstrVal = host::com::allocBstr(std::string_view(s));
        return r;
    }
};

// Puts the type tag before the value, so that a Long 12 and a Double 12 compare as different
// results. Doubles print with six decimals: 720 reads "R8 720.000000". A boolean that is neither
// VARIANT_TRUE nor zero prints as "?", which makes a wrongly built true value fail the comparison.
std::string describe(const VARIANT& v) {
    switch (v.vt) {
    case VT_I4:
        return "I4 " + std::to_string(v.lVal);
    case VT_R8:
        return "R8 " + std::to_string(v.dblVal);
    case VT_DATE:
        return "DATE " + std::to_string(v.date);
    case VT_BOOL:
        return std::string("BOOL ") + (v.boolVal == VARIANT_TRUE ? "True"
                                       : v.boolVal               ? "?"
                                                                 : "False");
    case VT_BSTR:
        return "BSTR \"" + host::com::toUtf8(v.bstrVal) + "\"";
    case VT_EMPTY:
        return "EMPTY";
    default:
        return "vt " + std::to_string(v.vt);
    }
}

// Looks up a single name and asserts nothing itself. Callers that care about the outcome pass hr;
// an id the lookup never wrote comes back as 12345.
DISPID idOf(IDispatch* d, const char16_t* name, HRESULT* hr = nullptr) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 12345;
    HRESULT r = d->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
    if (hr)
        *hr = r;
    return id;
}

// A property put passes its new value as an argument named DISPID_PROPERTYPUT, and this builds
// that one-argument call. The value is copied because DISPPARAMS wants a pointer to a non-const
// VARIANT.
HRESULT putValue(IDispatch* d, DISPID id, const Var& value, WORD flags = DISPATCH_PROPERTYPUT,
                 UINT* argErr = nullptr) {
    Var arg(value);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg.v, &named, 1, 1};
    return d->Invoke(id, GUID_NULL, 0, flags, &params, nullptr, nullptr, argErr);
}

// Takes the arguments in the order a script writes them. The default flags ask for a get and a
// method call together, since a script host often cannot tell the two apart.
HRESULT getValue(IDispatch* d, DISPID id, Var& result, std::vector<Var> args = {},
                 WORD flags = DISPATCH_PROPERTYGET | DISPATCH_METHOD, EXCEPINFO* excep = nullptr,
                 UINT* argErr = nullptr) {
    // rgvarg holds the arguments last first, so {a, b} is handed over as [b, a]. The vector
    // contains plain VARIANTs and never clears them.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(it->v); // shallow: args keeps ownership
    DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
    VariantClear(&result.v); // Invoke writes over the result without freeing it
    return d->Invoke(id, GUID_NULL, 0, flags, &params, &result.v, excep, argErr);
}

struct ByName {
    const char16_t* name; // spelled as a script would, in any case
    Var value;            // written with a let
    std::string expected; // what a get answers afterwards
};

} // namespace

// A script host reads and sets a page's values by name, with the automation conversions.
TEST_F(KoltDispatch, PageValuesRoundTripByName) {
    // The test works on two pointers to one object: page for direct calls and script for calls by
    // name.
    auto page = lib.create<IOruMapPage>(CLSID_OruMapPage);
    ComPtr<IDispatch> script = page.as<IDispatch>();
    ASSERT_TRUE(script);
    // The rows run in order on the same page, so a later row replaces what an earlier one set:
    // EnablePage is turned on and then off again. The values are deliberately of other types than
    // the properties in several rows, such as the text "12" for a Long, and the expected text
    // shows the property's own type.
    const ByName rows[] = {
        {u"PageName", Var::text("North 3"), "BSTR \"North 3\""},
        {u"pagenumber", Var::text("12"), "I4 12"},
        {u"PAGENUMBER", Var::r8(2.5), "I4 2"}, // rounds half to even
        {u"PageRotation", Var::i4(720), "R8 720.000000"},
        {u"PageScale", Var::text("-2400.5"), "R8 -2400.500000"},
        {u"LastOutputted", Var::r8(2.0, VT_DATE), "DATE 2.000000"},
        {u"EnablePage", Var::boolean(true), "BOOL True"},
        {u"EnablePage", Var::i4(0), "BOOL False"},
        {u"FromStation", Var::r8(0.25), "R8 0.250000"},
        {u"ToStation", Var::i4(100), "R8 100.000000"},
    };
    // The row's name goes into the failure trace. ASSERT stops the test at a failed call, since
    // comparing the result would say nothing then.
    for (const ByName& row : rows) {
        SCOPED_TRACE(host::com::toUtf8(row.name));
        HRESULT hr;
        DISPID id = idOf(script.get(), row.name, &hr);
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(putValue(script.get(), id, row.value), S_OK);
        Var got;
        ASSERT_EQ(getValue(script.get(), id, got), S_OK);
        EXPECT_EQ(describe(got.v), row.expected);
    }
    // Both ways of calling reach the same values.
    BSTR name = nullptr;
    // The getter hands over a string that the caller must free. "North 3" is still there because
    // no later row touches PageName.
    ASSERT_EQ(page->get_PageName(&name), S_OK);
    EXPECT_EQ(host::com::toUtf8(name), "North 3");
    SysFreeString(name);
    LONG number = 41;
    // The other direction: written through the interface, read by name. The 41 replaces the 2 that
    // the rounding row left.
    ASSERT_EQ(page->put_PageNumber(&number), S_OK);
    Var got;
    ASSERT_EQ(getValue(script.get(), idOf(script.get(), u"PageNumber"), got), S_OK);
    EXPECT_EQ(describe(got.v), "I4 41");
}

// A dispatch call through one interface sees that interface's members; the class's own
// IDispatch sees them all, the clip mode winning the shared name.
TEST_F(KoltDispatch, EachInterfaceNamesItsOwnMembers) {
    // Three dispatch pointers to the same series: the class's own, the one of the options
    // interface and the one of the list interface.
    auto series = lib.create<IOruMapSeries>(CLSID_OruMapSeries);
    ComPtr<IDispatch> all = series.as<IDispatch>();
    ComPtr<IDispatch> options = series.as<IOruMapSeriesOptions>();
    ComPtr<IDispatch> list = series.as<IOruMapSeries>();

    // The same name reaches two different values. Through the class's own dispatch it is the Long
    // clip mode of IOruMapSeriesOptions2, through the options interface it is the flag of
    // IOruMapSeriesOptions.
    ASSERT_EQ(putValue(all.get(), idOf(all.get(), u"ClipData"), Var::i4(2)), S_OK);
    ASSERT_EQ(putValue(options.get(), idOf(options.get(), u"clipdata"), Var::boolean(true)), S_OK);
    LONG mode = 0;
    VARIANT_BOOL flag = 0;
    // Read back by direct calls, so the check does not depend on the name lookup it is meant to
    // confirm. Had both names led to one value, the second put would have changed the mode.
    ASSERT_EQ(series.as<IOruMapSeriesOptions2>()->get_ClipData(&mode), S_OK);
    ASSERT_EQ(series.as<IOruMapSeriesOptions>()->get_ClipData(&flag), S_OK);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(flag, VARIANT_TRUE);

    // Margin is a member of the options interface, so the list interface must not know it.
    HRESULT hr;
    idOf(list.get(), u"Margin", &hr);
    EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
    Var current;
    // A new series answers -1 here, before any page number has been set.
    ASSERT_EQ(getValue(list.get(), idOf(list.get(), u"CurrentPageNumber"), current), S_OK);
    EXPECT_EQ(describe(current.v), "I4 -1");

    // Indexed gets and methods take their arguments by position.
    ASSERT_EQ(
        getValue(all.get(), idOf(all.get(), u"AddLayerToSuppress"), current, {Var::text("Roads")}),
        S_OK);
    // The index is given as the text "0" and has to be converted to a number; it finds the layer
    // just added. Index 5 lies past the single entry and still succeeds.
    Var layer;
    ASSERT_EQ(getValue(all.get(), idOf(all.get(), u"SuppressLayer"), layer, {Var::text("0")}),
              S_OK);
    EXPECT_EQ(describe(layer.v), "BSTR \"Roads\"");
    ASSERT_EQ(getValue(all.get(), idOf(all.get(), u"SuppressLayer"), layer, {Var::i4(5)}), S_OK);
    EXPECT_EQ(describe(layer.v), "BSTR \"\"") << "out of range gives the empty text";
}

namespace {

// The interface iid of an object, as the IDispatch a script host gets for it.
ComPtr<IDispatch> viewOf(IUnknown* object, const IID& iid) {
    // QueryInterface returns the address of the interface asked for, and the cast treats it as an
    // IDispatch. That holds only when iid names an interface derived from IDispatch, so pass no
    // other kind. attach takes over the reference QueryInterface added; a plain copy would add a
    // second one and leave the object alive at teardown.
    void* p = nullptr;
    if (FAILED(object->QueryInterface(iid, &p)) || !p)
        return nullptr;
    return ComPtr<IDispatch>::attach(static_cast<IDispatch*>(p));
}

// These lists are shared by the model classes and by the classes named after the interfaces, so a
// member added to an interface needs adding here once.
const std::vector<const char16_t*> bookNames{u"ContentCount", u"ContentItem", u"EnableBook",
                                             u"AddContent", u"RemoveContent"};
const std::vector<const char16_t*> seriesNames{u"PageCount", u"Page",       u"EnableSeries",
                                               u"AddPage",   u"RemovePage", u"CurrentPageNumber"};
const std::vector<const char16_t*> propsNames{
    u"DataFrameName",       u"IndexLayerName", u"IndexFieldName",     u"SuppressLayers",
    u"SuppressLayerCount",  u"SuppressLayer",  u"AddLayerToSuppress", u"RemoveLayerToSuppress",
    u"TileSelectionMethod", u"StartNumber"};
const std::vector<const char16_t*> optionsNames{
    u"ExtentType",  u"Margin",        u"MarginType", u"FixedScale",     u"DataDrivenField",
    u"RotateFrame", u"RotationField", u"ClipData",   u"LabelNeighbors", u"LabelSymbol"};
const std::vector<const char16_t*> options2Names{u"ClipData"};
const std::vector<const char16_t*> options3Names{u"SelectTile"};
const std::vector<const char16_t*> pageNames{
    u"routeLine",     u"PageName",  u"PageNumber",    u"PageRotation",
    u"PageScale",     u"PageShape", u"LastOutputted", u"EnablePage",
    u"PageItemCount", u"PageItem",  u"AddPageItem",   u"RemovePageItem",
    u"DrawPage",      u"IndexPage", u"FromStation",   u"ToStation"};

} // namespace

// Every member of every model interface answers by name, through the model classes and
// through the interface classes that carry the interfaces' names.
TEST_F(KoltDispatch, EveryMemberOfTheModelInterfacesAnswersByName) {
    // The names member is a reference. Where a row gives a braced list, it binds to a temporary
    // vector, which lives as long as the array because the rows are initialised as aggregates.
    // Giving this struct a constructor would end that and leave the references dangling.
    const struct {
        const char* what;
        CLSID clsid;
        IID view;
        const std::vector<const char16_t*>& names;
    } cases[] = {
        {"book", CLSID_RazIdoZure, IRazIdoZure::iid, bookNames},
        {"series", CLSID_OruMapSeries, IOruMapSeries::iid, seriesNames},
        {"series props", CLSID_OruMapSeries, IOruMapSeriesProps::iid, propsNames},
        {"series options", CLSID_OruMapSeries, IOruMapSeriesOptions::iid, optionsNames},
        {"series options 2", CLSID_OruMapSeries, IOruMapSeriesOptions2::iid, options2Names},
        {"series options 3", CLSID_OruMapSeries, IOruMapSeriesOptions3::iid, options3Names},
        {"page", CLSID_OruMapPage, IOruMapPage::iid, pageNames},
        {"page's own", CLSID_OruMapPage, _OruMapPage::iid, {u"LabelAdjacent", u"FindDataFrame"}},
        {"series' own",
         CLSID_OruMapSeries,
         _OruMapSeries::iid,
         {u"IOruMapSeries_CurrentPageNumber"}},
        {"class IRazIdoZure", CLSID_IRazIdoZure, IRazIdoZure::iid, bookNames},
        {"class IOruMapSeries", CLSID_IOruMapSeries, IOruMapSeries::iid, seriesNames},
        {"class IOruMapSeriesProps", CLSID_IOruMapSeriesProps, IOruMapSeriesProps::iid, propsNames},
        {"class IOruMapSeriesOptions", CLSID_IOruMapSeriesOptions, IOruMapSeriesOptions::iid,
         optionsNames},
        {"class IOruMapSeriesOptions2", CLSID_IOruMapSeriesOptions2, IOruMapSeriesOptions2::iid,
         options2Names},
        {"class IOruMapSeriesOptions3", CLSID_IOruMapSeriesOptions3, IOruMapSeriesOptions3::iid,
         options3Names},
        {"class IOruMapPage", CLSID_IOruMapPage, IOruMapPage::iid, pageNames},
    };
    // Each object is created as IUnknown and then asked for the view, so one loop can serve
    // classes with quite different interfaces.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto object = lib.create<IUnknown>(c.clsid);
        auto script = viewOf(object.get(), c.view);
        ASSERT_TRUE(script);
        // The members are looked up but not called, so no arguments are needed and nothing is
        // drawn or changed. EXPECT lets the loop go on and report each missing name of a view, not
        // just the first.
        for (const char16_t* name : c.names) {
            HRESULT hr;
            idOf(script.get(), name, &hr);
            EXPECT_EQ(hr, S_OK) << host::com::toUtf8(name);
        }
    }

    // By name the interface classes do nothing, like their slots.
    auto empty = lib.create<IUnknown>(CLSID_IOruMapSeries);
    auto list = viewOf(empty.get(), IOruMapSeries::iid);
    Var count;
    // Zero, where a real series answers -1: this class keeps no state behind the name.
    ASSERT_EQ(getValue(list.get(), idOf(list.get(), u"CurrentPageNumber"), count), S_OK);
    EXPECT_EQ(describe(count.v), "I4 0");
    auto page = lib.create<IUnknown>(CLSID_IOruMapPage);
    auto pageScript = viewOf(page.get(), IOruMapPage::iid);
    Var nothing;
    Var none;
    // An object argument that is present but null, passed as VT_UNKNOWN, so that the call has its
    // full count of arguments.
    none.v.vt = VT_UNKNOWN;
    none.v.punkVal = nullptr;
    ASSERT_EQ(getValue(pageScript.get(), idOf(pageScript.get(), u"IndexPage"), nothing,
                       {none, Var::text("Name")}),
              S_OK);
    // The result still carries the member's declared type, an object, with a null pointer in it;
    // it is not VT_EMPTY.
    EXPECT_EQ(nothing.v.vt, VT_DISPATCH);
    EXPECT_FALSE(nothing.v.pdispVal);
}

namespace {

// One call that must fail: the member name is valid in each row, so the failure comes from the
// flags, the argument count or an argument's type.
struct Failure {
    const char* what;
    const char16_t* name;
    WORD flags;
    std::vector<Var> args;
    HRESULT expected;
    UINT argErr = 0; // checked for conversion failures
};

} // namespace

// First come rows whose names resolve but whose calls are refused, then the lookups and ids that
// fail by themselves.
TEST_F(KoltDispatch, BadCallsByNameFailWithTheDispatchCodes) {
    auto page = lib.create<IOruMapPage>(CLSID_OruMapPage);
    ComPtr<IDispatch> script = page.as<IDispatch>();
    const WORD get = DISPATCH_PROPERTYGET | DISPATCH_METHOD;
    const Failure rows[] = {
        {"a let of a get-only member",
         u"PageItemCount",
         DISPATCH_PROPERTYPUT,
         {Var::i4(1)},
         DISP_E_MEMBERNOTFOUND},
        {"a get of a set-only member", u"routeLine", get, {}, DISP_E_MEMBERNOTFOUND},
        {"a let with an index too many",
         u"PageName",
         DISPATCH_PROPERTYPUT,
         {Var::i4(1), Var::text("x")},
         DISP_E_BADPARAMCOUNT},
        {"a get with an argument too many", u"PageName", get, {Var::i4(1)}, DISP_E_BADPARAMCOUNT},
        {"an indexed get without its index", u"PageItem", get, {}, DISP_E_BADPARAMCOUNT},
        {"text that is no number",
         u"PageNumber",
         DISPATCH_PROPERTYPUT,
         {Var::text("abc")},
         DISP_E_TYPEMISMATCH,
         0},
        {"a number too big for a Long",
         u"PageNumber",
         DISPATCH_PROPERTYPUT,
         {Var::r8(1e12)},
         DISP_E_OVERFLOW,
         0},
        {"an index that is no number",
         u"PageItem",
         get,
         {Var::text("first")},
         DISP_E_TYPEMISMATCH,
         0},
        {"a number where an object goes",
         u"PageShape",
         DISPATCH_PROPERTYPUTREF,
         {Var::i4(3)},
         DISP_E_TYPEMISMATCH,
         0},
    };
    for (const Failure& row : rows) {
        SCOPED_TRACE(row.what);
        HRESULT hr;
        DISPID id = idOf(script.get(), row.name, &hr);
        ASSERT_EQ(hr, S_OK);
        std::vector<VARIANT> reversed;
        // Last argument first, as in getValue. These are shallow copies, and row.args goes on
        // owning the strings.
        for (auto it = row.args.rbegin(); it != row.args.rend(); ++it)
            reversed.push_back(it->v);
        DISPID named = DISPID_PROPERTYPUT;
        // Setting an object by reference names its new value with DISPID_PROPERTYPUT as well, so
        // both kinds of put need the named argument. A get must pass none.
        bool put = row.flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
        DISPPARAMS params{reversed.data(), put ? &named : nullptr, UINT(reversed.size()),
                          put ? 1u : 0u};
        Var result;
        // Starts at a value no row expects, so a call that fails to report the position is
        // noticed.
        UINT argErr = 99;
        EXPECT_EQ(script->Invoke(id, GUID_NULL, 0, row.flags, &params, &result.v, nullptr, &argErr),
                  row.expected);
        // The position of the bad argument has a meaning only for conversion failures; for a wrong
        // count or a missing member it is not checked. In these rows a single argument is passed,
        // so the position is 0.
        if (row.expected == DISP_E_TYPEMISMATCH || row.expected == DISP_E_OVERFLOW) {
            EXPECT_EQ(argErr, row.argErr);
        }
    }

    LPOLESTR names[] = {const_cast<LPOLESTR>(u"PageTitle")};
    DISPID id = 0;
    // An unknown name must also overwrite the id, here 0 beforehand, with DISPID_UNKNOWN.
    EXPECT_EQ(script->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    // The first parameter is reserved in automation and has to be the null id; a real interface id
    // is refused even before the name matters.
    EXPECT_EQ(script->GetIDsOfNames(IOruMapPage::iid, names, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    Var result;
    // An id that was never handed out is refused by Invoke itself, without any name lookup.
    EXPECT_EQ(getValue(script.get(), 9999, result), DISP_E_MEMBERNOTFOUND);
    UINT count = 7;
    // Zero says that the object offers no type information. The count starts at 7 to show that the
    // call really writes it.
    EXPECT_EQ(script->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

// ---- the generic table with a class of its own ---------------------------------------

namespace {

// A small interface with one member for each path through the table: a value to get and put, a
// failure code, an exception and an optional argument.
struct ICounter : IDispatch {
    PV_IID("{4C1E8A52-0F3B-4D77-9A61-2B5C7E93D0A4}");
    using Base = IDispatch;
    virtual HRESULT get_Value(LONG* result) = 0;
    virtual HRESULT put_Value(LONG value) = 0;
    // Fails with error info of its own.
    virtual HRESULT Refuse(BSTR reason) = 0;
    // Lets an exception reach the table.
    virtual HRESULT Explode() = 0;
    // An optional last argument.
    virtual HRESULT Describe(LONG* first, VARIANT* second, BSTR* result) = 0;

protected:
    // Protected, so nobody can delete through the interface; the object ends by its reference
    // count.
    ~ICounter() = default;
};

// Lives in the test program itself, so the tests that use it need neither the built library nor
// its fixture.
class Counter final
    : public host::com::ComObject<host::com::NoModule, host::com::DispatchImpl<Counter, ICounter>> {
public:
    static const host::com::DispatchTable<Counter>& dispatchTable() {
        using D = host::com::Dispatch<Counter>;
        // Each row gives the name, the id, the get or call handler, the put handler, a third
        // handler that is null here and the interface the member belongs to. In the handler
        // templates the first type after a call's member is the result, VT_EMPTY for none, and the
        // rest are the arguments in order. The tests below use the ids 1 to 4 directly, so
        // renumbering a row means changing them too.
        static const host::com::DispatchMember<Counter> rows[] = {
            {"Value", 1, D::get<&ICounter::get_Value, VT_I4>, D::put<&ICounter::put_Value, VT_I4>,
             nullptr, &ICounter::iid},
            {"Refuse", 2, D::call<&ICounter::Refuse, VT_EMPTY, VT_BSTR>, nullptr, nullptr,
             &ICounter::iid},
            {"Explode", 3, D::call<&ICounter::Explode, VT_EMPTY>, nullptr, nullptr, &ICounter::iid},
            {"Describe", 4, D::call<&ICounter::Describe, VT_BSTR, VT_I4, VT_VARIANT>, nullptr,
             nullptr, &ICounter::iid},
        };
        static const host::com::DispatchTable<Counter> table{rows};
        return table;
    }
    HRESULT get_Value(LONG* result) override {
        *result = value_;
        return S_OK;
    }
    HRESULT put_Value(LONG value) override {
        value_ = value;
        return S_OK;
    }
    // The details are left as error info before the failure code is returned; the table picks them
    // up afterwards.
    HRESULT Refuse(BSTR reason) override {
        host::com::setErrorInfo(PV_E_SYSTEM, "Counter", host::com::toUtf8(reason));
        return PV_E_SYSTEM;
    }
    HRESULT Explode() override { throw host::Error(E_ACCESSDENIED, "Counter.Explode", "Boom"); }
    // An omitted optional argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND, the usual
    // automation marker, and not as a null pointer. For example, 3 alone gives "3/missing" and 3
    // with "x" gives "3/x".
    HRESULT Describe(LONG* first, VARIANT* second, BSTR* result) override {
        std::string s = std::to_string(*first) + "/";
        if (second->vt == VT_ERROR && second->scode == DISP_E_PARAMNOTFOUND)
            s += "missing";
        else if (second->vt == VT_BSTR)
            s += host::com::toUtf8(second->bstrVal);
        else
            s += "vt" + std::to_string(second->vt);
        *result = host::com::allocBstr(std::string_view(s));
        return S_OK;
    }

private:
    LONG value_ = 0;
};

} // namespace

// Both kinds of failure reach the caller the same way: Invoke answers DISP_E_EXCEPTION, and the
// member's own code, source and text are found in the EXCEPINFO.
TEST(KoltDispatchTable, FailuresOfTheMemberComeBackAsExceptionInfo) {
    auto counter = host::com::makeObject<Counter>();
    IDispatch* d = static_cast<ICounter*>(counter.get());

    struct Row {
        const char* what;
        DISPID id;
        std::vector<Var> args;
        SCODE scode;
        std::string source, description;
    };
    const Row rows[] = {
        {"error info the member left",
         2,
         {Var::text("Not today!!!")},
         PV_E_SYSTEM,
         "Counter",
         "Not today!!!"},
        {"an exception inside the member", 3, {}, E_ACCESSDENIED, "Counter.Explode", "Boom"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Zeroed for each row, so a string the call does not fill stays null, which SysFreeString
        // accepts.
        EXCEPINFO excep{};
        Var result;
        EXPECT_EQ(getValue(d, row.id, result, row.args, DISPATCH_METHOD, &excep), DISP_E_EXCEPTION);
        EXPECT_EQ(excep.scode, row.scode);
        EXPECT_EQ(host::com::toUtf8(excep.bstrSource), row.source);
        EXPECT_EQ(host::com::toUtf8(excep.bstrDescription), row.description);
        // The strings of an EXCEPINFO belong to the caller once Invoke returns.
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
    }
}

// Covers argument forms a host may use beside plain values: a pointer to the value, a put without
// its named argument, an optional argument left out, and the position reported for a bad one.
TEST(KoltDispatchTable, ArgumentsByReferenceOptionalAndNamed) {
    auto counter = host::com::makeObject<Counter>();
    IDispatch* d = static_cast<ICounter*>(counter.get());

    // A let by value, its argument given by reference, and without the named argument.
    LONG seven = 7;
    // The variant only points at the local seven and owns nothing. The table has to follow the
    // pointer to get the Long.
    Var byRef;
    byRef.v.vt = VARTYPE(VT_I4 | VT_BYREF);
    byRef.v.byref = &seven;
    // One positional argument and no named one; the put must still take it as the new value.
    DISPPARAMS unnamed{&byRef.v, nullptr, 1, 0};
    ASSERT_EQ(d->Invoke(1, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
              S_OK);
    byRef.v.vt = VT_EMPTY; // it owns nothing
    Var value;
    ASSERT_EQ(getValue(d, 1, value), S_OK);
    EXPECT_EQ(describe(value.v), "I4 7");

    // A let whose one named argument is not the new value.
    DISPID wrong = 5;
    Var eight = Var::i4(8);
    // A named argument other than DISPID_PROPERTYPUT is not quietly taken as the value: the call
    // fails and 8 is not stored under a wrong name.
    DISPPARAMS misnamed{&eight.v, &wrong, 1, 1};
    EXPECT_EQ(
        d->Invoke(1, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &misnamed, nullptr, nullptr, nullptr),
        DISP_E_PARAMNOTFOUND);

    // One argument is enough for Describe, because its last one is optional; giving both fills it
    // in.
    Var text;
    ASSERT_EQ(getValue(d, 4, text, {Var::i4(3)}), S_OK);
    EXPECT_EQ(describe(text.v), "BSTR \"3/missing\"");
    ASSERT_EQ(getValue(d, 4, text, {Var::i4(3), Var::text("x")}), S_OK);
    EXPECT_EQ(describe(text.v), "BSTR \"3/x\"");
    UINT argErr = 99;
    EXPECT_EQ(getValue(d, 4, text, {Var::text("three"), Var::text("x")}, DISPATCH_METHOD, nullptr,
                       &argErr),
              DISP_E_TYPEMISMATCH);
    // The bad text is the first argument as written, but the array holds ["x", "three"], so its
    // index is 1.
    EXPECT_EQ(argErr, 1u) << "rgvarg counts from the last argument";
}
