// The book, series and page objects through the model's interface headers, created from
// the built library by class identifier as the front end creates them.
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
#include "Kolt_Back_End/_RazIdoZure.h"
#include "host/com/Bstr.h"
#include "host/com/Collection.h"
#include "host/com/Persist.h"

#include <cmath>
#include <functional>
#include <string>
#include <variant>
#include <vector>

using host::ComPtr;
using host::com::Bstr;
using KoltModel = kolt::testing::BackEndTest;

namespace {

// What a get answered: a number, a Boolean, a text, or "nothing" for a null reference.
struct Nothing {
    // A variant can only be compared when each of its alternatives can, so this empty type needs
    // an equality operator too; two of them are equal, which is how a null reference matches an
    // expected null.
    bool operator==(const Nothing&) const = default;
};
using Value = std::variant<LONG, double, bool, std::string, Nothing>;

// Gives the text for failure messages. The type is spelled out for numbers because a Long 0 and a
// Double 0 are different values in these tests, and a bare "0" would hide the mismatch.
std::string show(const Value& v) {
    struct {
        std::string operator()(LONG l) { return "Long " + std::to_string(l); }
        std::string operator()(double d) { return "Double " + std::to_string(d); }
        std::string operator()(bool b) { return b ? "True" : "False"; }
        std::string operator()(const std::string& s) { return "\"" + s + "\""; }
        std::string operator()(Nothing) { return "nothing"; }
    } visitor;
    return std::visit(visitor, v);
}

// QueryInterface returns a counted reference, which the ComPtr takes over and releases. The check
// is an EXPECT because a fatal assertion can only stand in a function that returns void.
template <class I> ComPtr<I> as(IUnknown* obj) {
    ComPtr<I> p;
    EXPECT_EQ(obj->QueryInterface(I::iid, p.putVoid()), S_OK);
    return p;
}

// Host interfaces are only declared here; each starts with IUnknown's slots.
template <class T> void release(T* p) {
    // A get of an object may answer null, and then there is no reference to give back.
    if (p)
        reinterpret_cast<IUnknown*>(p)->Release();
}

// Reads a get of interface I as a Value; Booleans must be exactly -1 or 0.
template <class I, class T> std::function<Value(IUnknown*)> read(HRESULT (I::*get)(T*)) {
    // The member pointer is captured by value, so the reader can sit in a table long after this
    // call ends. The interface is queried on each call, so any interface pointer of the object
    // will do as the argument.
    return [get](IUnknown* obj) -> Value {
        ComPtr<I> p = as<I>(obj);
        // Starts at zero or null, so that the attach or release below has a defined value to work
        // on even if the get fails without writing.
        T out{};
        EXPECT_EQ((p.get()->*get)(&out), S_OK);
        // VARIANT_BOOL is a short integer and must be caught before the general branch, which
        // would store True as the Long -1.
        if constexpr (std::is_same_v<T, VARIANT_BOOL>) {
            EXPECT_TRUE(out == VARIANT_TRUE || out == VARIANT_FALSE) << out;
            return out == VARIANT_TRUE;
        } else if constexpr (std::is_same_v<T, BSTR>) {
            // The caller owns a BSTR that a get hands out, so the wrapper attaches to it instead
            // of copying and frees it on return. This branch comes before the pointer one because
            // a BSTR is itself a pointer type.
            Bstr b;
            b.attach(out);
            return b.str();
        } else if constexpr (std::is_pointer_v<T>) {
            // Gives back the reference that the get added. Afterwards only the pointer's being
            // null or not is looked at; the object is not touched again.
            release(out);
            return out ? Value(std::string("an object")) : Value(Nothing{});
        } else {
            return out;
        }
    };
}

// A get with an index parameter.
template <class I, class T>
std::function<Value(IUnknown*)> readAt(HRESULT (I::*get)(LONG*, T*), LONG index) {
    // Works as read does, with the index fixed when the reader is made; readAt(..., 5) asks for
    // element 5 on each call.
    return [get, index](IUnknown* obj) -> Value {
        ComPtr<I> p = as<I>(obj);
        // The get takes the index by pointer to a modifiable LONG, while the captured one is const
        // inside the lambda, so each call passes a fresh copy.
        LONG i = index;
        T out{};
        EXPECT_EQ((p.get()->*get)(&i, &out), S_OK);
        if constexpr (std::is_same_v<T, BSTR>) {
            Bstr b;
            b.attach(out);
            return b.str();
        } else {
            // As in read, the counted reference is dropped at once and only null or not null is
            // reported.
            release(out);
            return out ? Value(std::string("an object")) : Value(Nothing{});
        }
    };
}

// One row of the table below. Holding the reader as a std::function lets gets of different
// interfaces and result types share one array.
struct InitialValue {
    const char* member;
    const CLSID* clsid;
    std::function<Value(IUnknown*)> get;
    // Comparison includes the type held: LONG(0), 0.0 and false are three different expectations,
    // so a row must name the type its get yields.
    Value expected;
};

} // namespace

// Every value member of a new object, and of the do-nothing interface classes.
TEST_F(KoltModel, NewObjectsAnswerTheirInitialValues) {
    using S = IOruMapSeries;
    using P = IOruMapSeriesProps;
    using O = IOruMapSeriesOptions;
    using Pg = IOruMapPage;
    // A named std::string makes the rows hold the text alternative; a bare literal is a character
    // pointer and could be converted differently.
    const std::string empty;
    // The same get can have different answers by class: CurrentPageNumber starts at -1 on the
    // series class, but the interface class IOruMapSeries answers 0. ClipData is listed twice
    // because one interface gives it as a Boolean and another as a Long.
    const InitialValue rows[] = {
        {"ContentCount", &CLSID_RazIdoZure, read(&IRazIdoZure::get_ContentCount), LONG(0)},
        {"EnableBook", &CLSID_RazIdoZure, read(&IRazIdoZure::get_EnableBook), false},
        {"ContentItem(0)", &CLSID_RazIdoZure, readAt(&IRazIdoZure::get_ContentItem, 0), Nothing{}},

        {"PageCount", &CLSID_OruMapSeries, read(&S::get_PageCount), LONG(0)},
        {"EnableSeries", &CLSID_OruMapSeries, read(&S::get_EnableSeries), false},
        {"CurrentPageNumber", &CLSID_OruMapSeries, read(&S::get_CurrentPageNumber), LONG(-1)},
        {"IOruMapSeries_CurrentPageNumber", &CLSID_OruMapSeries,
         read(&_OruMapSeries::get_IOruMapSeries_CurrentPageNumber), LONG(-1)},
        {"DataFrameName", &CLSID_OruMapSeries, read(&P::get_DataFrameName), empty},
        {"IndexLayerName", &CLSID_OruMapSeries, read(&P::get_IndexLayerName), empty},
        {"IndexFieldName", &CLSID_OruMapSeries, read(&P::get_IndexFieldName), empty},
        {"SuppressLayers", &CLSID_OruMapSeries, read(&P::get_SuppressLayers), false},
        {"SuppressLayerCount", &CLSID_OruMapSeries, read(&P::get_SuppressLayerCount), LONG(0)},
        {"SuppressLayer(0)", &CLSID_OruMapSeries, readAt(&P::get_SuppressLayer, 0), empty},
        {"TileSelectionMethod", &CLSID_OruMapSeries, read(&P::get_TileSelectionMethod), LONG(0)},
        {"StartNumber", &CLSID_OruMapSeries, read(&P::get_StartNumber), LONG(0)},
        {"ExtentType", &CLSID_OruMapSeries, read(&O::get_ExtentType), LONG(0)},
        {"Margin", &CLSID_OruMapSeries, read(&O::get_Margin), 0.0},
        {"MarginType", &CLSID_OruMapSeries, read(&O::get_MarginType), empty},
        {"FixedScale", &CLSID_OruMapSeries, read(&O::get_FixedScale), 0.0},
        {"DataDrivenField", &CLSID_OruMapSeries, read(&O::get_DataDrivenField), empty},
        {"RotateFrame", &CLSID_OruMapSeries, read(&O::get_RotateFrame), false},
        {"RotationField", &CLSID_OruMapSeries, read(&O::get_RotationField), empty},
        {"ClipData (Boolean)", &CLSID_OruMapSeries, read<O, VARIANT_BOOL>(&O::get_ClipData), false},
        {"LabelNeighbors", &CLSID_OruMapSeries, read(&O::get_LabelNeighbors), false},
        {"LabelSymbol", &CLSID_OruMapSeries, read(&O::get_LabelSymbol), Nothing{}},
        {"ClipData (Long)", &CLSID_OruMapSeries, read(&IOruMapSeriesOptions2::get_ClipData),
         LONG(0)},
        {"SelectTile", &CLSID_OruMapSeries, read(&IOruMapSeriesOptions3::get_SelectTile), false},

        {"PageName", &CLSID_OruMapPage, read(&Pg::get_PageName), empty},
        {"PageNumber", &CLSID_OruMapPage, read(&Pg::get_PageNumber), LONG(0)},
        {"PageRotation", &CLSID_OruMapPage, read(&Pg::get_PageRotation), 0.0},
        {"PageScale", &CLSID_OruMapPage, read(&Pg::get_PageScale), 0.0},
        {"PageShape", &CLSID_OruMapPage, read(&Pg::get_PageShape), Nothing{}},
        {"LastOutputted", &CLSID_OruMapPage, read(&Pg::get_LastOutputted), 0.0},
        {"EnablePage", &CLSID_OruMapPage, read(&Pg::get_EnablePage), false},
        {"PageItemCount", &CLSID_OruMapPage, read(&Pg::get_PageItemCount), LONG(0)},
        {"PageItem(0)", &CLSID_OruMapPage, readAt(&Pg::get_PageItem, 0), Nothing{}},
        {"FromStation", &CLSID_OruMapPage, read(&Pg::get_FromStation), 0.0},
        {"ToStation", &CLSID_OruMapPage, read(&Pg::get_ToStation), 0.0},

        // The interface classes answer the empty value of every type.
        {"class IOruMapSeries: CurrentPageNumber", &CLSID_IOruMapSeries,
         read(&S::get_CurrentPageNumber), LONG(0)},
        {"class IOruMapSeries: PageCount", &CLSID_IOruMapSeries, read(&S::get_PageCount), LONG(0)},
        {"class IOruMapSeries: Page(5)", &CLSID_IOruMapSeries, readAt(&S::get_Page, 5), Nothing{}},
        {"class IRazIdoZure: ContentCount", &CLSID_IRazIdoZure,
         read(&IRazIdoZure::get_ContentCount), LONG(0)},
        {"class IOruMapSeriesProps: IndexLayerName", &CLSID_IOruMapSeriesProps,
         read(&P::get_IndexLayerName), empty},
        {"class IOruMapSeriesOptions: FixedScale", &CLSID_IOruMapSeriesOptions,
         read(&O::get_FixedScale), 0.0},
        {"class IOruMapSeriesOptions2: ClipData", &CLSID_IOruMapSeriesOptions2,
         read(&IOruMapSeriesOptions2::get_ClipData), LONG(0)},
        {"class IOruMapSeriesOptions3: SelectTile", &CLSID_IOruMapSeriesOptions3,
         read(&IOruMapSeriesOptions3::get_SelectTile), false},
        {"class IOruMapPage: LastOutputted", &CLSID_IOruMapPage, read(&Pg::get_LastOutputted), 0.0},
    };
    for (const InitialValue& row : rows) {
        SCOPED_TRACE(row.member);
        // A new object for each row, so no earlier read can influence what is reported as an
        // initial value.
        ComPtr<IUnknown> obj = lib.create<IUnknown>(*row.clsid);
        Value got = row.get(obj.get());
        EXPECT_EQ(got, row.expected) << show(got);
    }
}

namespace {

// Writes v through put (by value or by reference, as the slot takes it) and reads it back.
template <class I, class P, class T>
Value roundTrip(IUnknown* obj, HRESULT (I::*put)(P), HRESULT (I::*get)(T*), Value v) {
    // P comes from the put and T from the get, so one template serves puts that take T and puts
    // that take a pointer to T. The value must hold the alternative that belongs to T, otherwise
    // std::get throws and the test fails.
    ComPtr<I> p = as<I>(obj);
    T in{};
    // Declared outside the branch because the raw BSTR in "in" only borrows this buffer; a wrapper
    // local to the branch would free the text before the put is called.
    Bstr text;
    if constexpr (std::is_same_v<T, BSTR>) {
        text = Bstr(std::get<std::string>(v));
        in = text.get();
    } else if constexpr (std::is_same_v<T, VARIANT_BOOL>) {
        in = std::get<bool>(v) ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        in = std::get<T>(v);
    }
    // Chooses by the put's parameter type. Since a BSTR is a pointer as well, a text put lands
    // here and has to take a BSTR*; one taking a plain BSTR would not compile with this helper.
    if constexpr (std::is_pointer_v<P>)
        EXPECT_EQ((p.get()->*put)(&in), S_OK);
    else
        EXPECT_EQ((p.get()->*put)(in), S_OK);
    // Reads through a newly queried interface pointer, with the same Boolean and ownership
    // handling as the initial value test.
    return read(get)(obj);
}

// One row of the write table. Its value serves both as the input and as the expected answer.
struct WrittenValue {
    const char* member;
    const CLSID* clsid;
    std::function<Value(IUnknown*, const Value&)> write;
    Value value;
};

// Binds a put and its get into one table entry. The interface is deduced from both, so a pair
// taken from two different interfaces does not compile.
template <class I, class P, class T>
std::function<Value(IUnknown*, const Value&)> member(HRESULT (I::*put)(P), HRESULT (I::*get)(T*)) {
    return [put, get](IUnknown* obj, const Value& v) { return roundTrip(obj, put, get, v); };
}

} // namespace

// No setter checks or converts: odd values come back unchanged, doubles bit for bit.
TEST_F(KoltModel, ValuesReadBackExactlyAsWritten) {
    using S = IOruMapSeries;
    using P = IOruMapSeriesProps;
    using O = IOruMapSeriesOptions;
    using O2 = IOruMapSeriesOptions2;
    using Pg = IOruMapPage;
    // Each value differs from the member's initial one, so a put that stored nothing would be
    // noticed. The doubles need full precision: std::nextafter(1.0, 2.0) is one bit above 1, and
    // 1e-9 added to 46012.5 would be lost in a float. "Détail ✓" checks text beyond ASCII.
    const WrittenValue rows[] = {
        {"EnableBook", &CLSID_RazIdoZure,
         member(&IRazIdoZure::put_EnableBook, &IRazIdoZure::get_EnableBook), true},
        {"EnableSeries", &CLSID_OruMapSeries, member(&S::put_EnableSeries, &S::get_EnableSeries),
         true},
        {"CurrentPageNumber", &CLSID_OruMapSeries,
         member(&S::put_CurrentPageNumber, &S::get_CurrentPageNumber), LONG(12)},
        {"DataFrameName", &CLSID_OruMapSeries, member(&P::put_DataFrameName, &P::get_DataFrameName),
         std::string("Détail ✓")},
        {"IndexLayerName", &CLSID_OruMapSeries,
         member(&P::put_IndexLayerName, &P::get_IndexLayerName), std::string("Tiles")},
        {"IndexFieldName", &CLSID_OruMapSeries,
         member(&P::put_IndexFieldName, &P::get_IndexFieldName), std::string("NAME")},
        {"SuppressLayers", &CLSID_OruMapSeries,
         member(&P::put_SuppressLayers, &P::get_SuppressLayers), true},
        {"TileSelectionMethod", &CLSID_OruMapSeries,
         member(&P::put_TileSelectionMethod, &P::get_TileSelectionMethod), LONG(2)},
        {"StartNumber -5", &CLSID_OruMapSeries, member(&P::put_StartNumber, &P::get_StartNumber),
         LONG(-5)},
        {"ExtentType 7", &CLSID_OruMapSeries, member(&O::put_ExtentType, &O::get_ExtentType),
         LONG(7)},
        {"Margin negative", &CLSID_OruMapSeries, member(&O::put_Margin, &O::get_Margin), -2.5},
        {"MarginType other than 0 and 1", &CLSID_OruMapSeries,
         member(&O::put_MarginType, &O::get_MarginType), std::string("2")},
        {"FixedScale", &CLSID_OruMapSeries, member(&O::put_FixedScale, &O::get_FixedScale),
         0.1 + 0.2},
        {"DataDrivenField", &CLSID_OruMapSeries,
         member(&O::put_DataDrivenField, &O::get_DataDrivenField), std::string("SCALE")},
        {"RotateFrame", &CLSID_OruMapSeries, member(&O::put_RotateFrame, &O::get_RotateFrame),
         true},
        {"RotationField", &CLSID_OruMapSeries, member(&O::put_RotationField, &O::get_RotationField),
         std::string("ANGLE")},
        {"LabelNeighbors", &CLSID_OruMapSeries,
         member(&O::put_LabelNeighbors, &O::get_LabelNeighbors), true},
        {"ClipData (Long) 2", &CLSID_OruMapSeries, member(&O2::put_ClipData, &O2::get_ClipData),
         LONG(2)},
        {"SelectTile", &CLSID_OruMapSeries,
         member(&IOruMapSeriesOptions3::put_SelectTile, &IOruMapSeriesOptions3::get_SelectTile),
         true},
        {"PageName", &CLSID_OruMapPage, member(&Pg::put_PageName, &Pg::get_PageName),
         std::string("A'1")},
        {"PageNumber", &CLSID_OruMapPage, member(&Pg::put_PageNumber, &Pg::get_PageNumber),
         LONG(-1)},
        {"PageRotation 720", &CLSID_OruMapPage,
         member(&Pg::put_PageRotation, &Pg::get_PageRotation), 720.0},
        {"PageScale negative", &CLSID_OruMapPage, member(&Pg::put_PageScale, &Pg::get_PageScale),
         -1.0},
        {"LastOutputted", &CLSID_OruMapPage, member(&Pg::put_LastOutputted, &Pg::get_LastOutputted),
         46012.5 + 1e-9},
        {"EnablePage", &CLSID_OruMapPage, member(&Pg::put_EnablePage, &Pg::get_EnablePage), true},
        {"FromStation", &CLSID_OruMapPage, member(&Pg::put_FromStation, &Pg::get_FromStation),
         1234.5678},
        {"ToStation", &CLSID_OruMapPage, member(&Pg::put_ToStation, &Pg::get_ToStation),
         std::nextafter(1.0, 2.0)},
    };
    for (const WrittenValue& row : rows) {
        SCOPED_TRACE(row.member);
        // A fresh object per row, so the value read back can only come from this row's put.
        ComPtr<IUnknown> obj = lib.create<IUnknown>(*row.clsid);
        Value got = row.write(obj.get(), row.value);
        // Exact equality with no tolerance, which is what makes a change in the last bit of a
        // double fail.
        EXPECT_EQ(got, row.value) << show(got);
    }
}

// Values that share a name or a meaning but not a field.
TEST_F(KoltModel, NeighbouringValuesStayIndependent) {
    // The pointers below are views of one series object, so a write through one interface could
    // show up in another if the two shared a field.
    auto series = lib.create<IOruMapSeries>(CLSID_OruMapSeries);
    auto options = as<IOruMapSeriesOptions>(series.get());
    auto options2 = as<IOruMapSeriesOptions2>(series.get());
    auto self = as<_OruMapSeries>(series.get());

    VARIANT_BOOL flag = VARIANT_TRUE;
    ASSERT_EQ(options->put_ClipData(&flag), S_OK);
    // The Boolean has just been set to True, yet the Long of the same name must still be at its
    // initial 0.
    EXPECT_EQ(read(&IOruMapSeriesOptions2::get_ClipData)(series.get()), Value(LONG(0)));
    LONG mode = 2;
    ASSERT_EQ(options2->put_ClipData(&mode), S_OK);
    // The opposite direction: writing Long 2 leaves the Boolean True. The extra parentheses are
    // needed because the preprocessor would otherwise split the macro's arguments at the comma
    // inside the template argument list.
    EXPECT_EQ((read<IOruMapSeriesOptions, VARIANT_BOOL>(&IOruMapSeriesOptions::get_ClipData)(
                  series.get())),
              Value(true));

    // One current page number, reached through two interfaces.
    ASSERT_EQ(series->put_CurrentPageNumber(4), S_OK);
    // Here sharing is wanted: 4 written through IOruMapSeries is read through _OruMapSeries, and
    // then 9 goes the other way. Two different numbers keep a leftover value from passing for the
    // new one.
    EXPECT_EQ(read(&_OruMapSeries::get_IOruMapSeries_CurrentPageNumber)(series.get()),
              Value(LONG(4)));
    ASSERT_EQ(self->put_IOruMapSeries_CurrentPageNumber(9), S_OK);
    EXPECT_EQ(read(&IOruMapSeries::get_CurrentPageNumber)(series.get()), Value(LONG(9)));

    auto page = lib.create<IOruMapPage>(CLSID_OruMapPage);
    double from = 10.0;
    ASSERT_EQ(page->put_FromStation(&from), S_OK);
    // Setting the start to 10 must not touch the end, which is still at its initial 0.
    EXPECT_EQ(read(&IOruMapPage::get_ToStation)(page.get()), Value(0.0));
    double to = 20.0;
    ASSERT_EQ(page->put_ToStation(&to), S_OK);
    // With the end now at 20, the start must still be 10.
    EXPECT_EQ(read(&IOruMapPage::get_FromStation)(page.get()), Value(10.0));
}

namespace {

// One of the model's lists, driven through its count, item get, add and remove members.
// Elements are told apart by a number: a page's PageNumber, a series' StartNumber, a
// layer name "L<n>".
struct ModelList {
    // Appears in the trace, so that a failure in the shared test says which list it concerns.
    const char* name;
    // The class whose new object holds the list; the functions below receive that object as a
    // plain IUnknown and query the interface they need.
    const CLSID* owner;
    // Makes an element marked with id and appends it. The functions here check their own HRESULTs,
    // so the test body only looks at the resulting contents.
    std::function<void(IUnknown* owner, LONG id)> add;
    std::function<LONG(IUnknown* owner)> count;
    // Answers the element's marking number, or the value of none where the list has nothing to
    // give.
    std::function<Value(IUnknown* owner, LONG index)> item;
    std::function<void(IUnknown* owner, LONG index)> remove;
    // Differs by list: a null reference for the two object lists, an empty text for the layer
    // names.
    Value none; // what a get outside the list answers
};

// The page must not be null; callers that may get a null page test for it first.
LONG pageNumber(IOruMapPage* page) {
    LONG n = 0;
    EXPECT_EQ(page->get_PageNumber(&n), S_OK);
    return n;
}

// The add functions keep a reference to the library to create elements with, so it must outlive
// the returned lists.
std::vector<ModelList> modelLists(kolt::testing::BackEndLibrary& lib) {
    return {
        {"the book's series", &CLSID_RazIdoZure,
         [&lib](IUnknown* o, LONG id) {
             // The local reference goes when the lambda returns, so later reads of this element
             // depend on the book holding a reference of its own.
             auto series = lib.create<IOruMapSeriesProps>(CLSID_OruMapSeries);
             series->put_StartNumber(&id);
             // The book's list takes plain IDispatch objects, not a series interface. The local
             // pointer keeps the converted interface alive during the call.
             ComPtr<IDispatch> d = series.as<IDispatch>();
             EXPECT_EQ(as<IRazIdoZure>(o)->AddContent(d.get()), S_OK);
         },
         [](IUnknown* o) { return std::get<LONG>(read(&IRazIdoZure::get_ContentCount)(o)); },
         [](IUnknown* o, LONG i) -> Value {
             ComPtr<IDispatch> item;
             EXPECT_EQ(as<IRazIdoZure>(o)->get_ContentItem(&i, item.put()), S_OK);
             // Must come before the read below, which queries the object and would otherwise
             // dereference null.
             if (!item)
                 return Nothing{};
             // Callers convert the plain object to the series interface they need.
             return read(&IOruMapSeriesProps::get_StartNumber)(item.get());
         },
         [](IUnknown* o, LONG i) { EXPECT_EQ(as<IRazIdoZure>(o)->RemoveContent(&i), S_OK); },
         Nothing{}},
        {"the series' pages", &CLSID_OruMapSeries,
         [&lib](IUnknown* o, LONG id) {
             auto page = lib.create<IOruMapPage>(CLSID_OruMapPage);
             page->put_PageNumber(&id);
             // AddPage takes the address of an interface pointer, so a raw pointer variable is
             // needed to point at.
             IOruMapPage* p = page.get();
             EXPECT_EQ(as<IOruMapSeries>(o)->AddPage(&p), S_OK);
         },
         [](IUnknown* o) { return std::get<LONG>(read(&IOruMapSeries::get_PageCount)(o)); },
         [](IUnknown* o, LONG i) -> Value {
             ComPtr<IOruMapPage> page;
             EXPECT_EQ(as<IOruMapSeries>(o)->get_Page(&i, page.put()), S_OK);
             return page ? Value(pageNumber(page.get())) : Value(Nothing{});
         },
         [](IUnknown* o, LONG i) { EXPECT_EQ(as<IOruMapSeries>(o)->RemovePage(&i), S_OK); },
         Nothing{}},
        {"the series' suppress-layer names", &CLSID_OruMapSeries,
         [](IUnknown* o, LONG id) {
             // Turns the id into a name, for example 3 into "L3"; the item function below undoes
             // this.
             Bstr name("L" + std::to_string(id));
             EXPECT_EQ(as<IOruMapSeriesProps>(o)->AddLayerToSuppress(name.get()), S_OK);
         },
         [](IUnknown* o) {
             return std::get<LONG>(read(&IOruMapSeriesProps::get_SuppressLayerCount)(o));
         },
         [](IUnknown* o, LONG i) -> Value {
             // The value is kept in a local because the text is then used by reference from inside
             // it.
             Value v = readAt(&IOruMapSeriesProps::get_SuppressLayer, i)(o);
             const std::string& s = std::get<std::string>(v);
             // "L3" loses its first letter and becomes Long 3. An empty text is passed on as it
             // is, since there would be no number to convert and substr(1) would throw.
             return s.empty() ? Value(std::string()) : Value(LONG(std::stol(s.substr(1))));
         },
         [](IUnknown* o, LONG i) {
             // Layer names are removed by position, like the elements of the other two lists, not
             // by the name itself.
             EXPECT_EQ(as<IOruMapSeriesProps>(o)->RemoveLayerToSuppress(&i), S_OK);
         },
         std::string()},
    };
}

// Collects the list in order. The count is read once at the start, which is enough as long as
// reading an element does not change the list.
std::vector<Value> contents(const ModelList& list, IUnknown* owner) {
    std::vector<Value> items;
    for (LONG i = 0, n = list.count(owner); i < n; ++i)
        items.push_back(list.item(owner, i));
    return items;
}

} // namespace

// Runs one sequence of steps over the three lists, so a rule that holds for pages is held to for
// series and layer names as well.
TEST_F(KoltModel, ListsFollowTheModelsRules) {
    for (const ModelList& list : modelLists(lib)) {
        SCOPED_TRACE(list.name);
        ComPtr<IUnknown> owner = lib.create<IUnknown>(*list.owner);
        for (LONG id : {1, 2, 3})
            list.add(owner.get(), id);
        // Ids 1 to 3 sit at indexes 0 to 2, so an index and an id are never equal here and a
        // mix-up of the two would show.
        const std::vector<Value> all{LONG(1), LONG(2), LONG(3)};
        EXPECT_EQ(contents(list, owner.get()), all);

        // Outside 0 .. count - 1 a get answers nothing and a remove does nothing.
        EXPECT_EQ(list.item(owner.get(), -1), list.none);
        // With three elements, 3 is the first index past the end, where an off-by-one bound would
        // show.
        EXPECT_EQ(list.item(owner.get(), 3), list.none);
        list.remove(owner.get(), 3);
        list.remove(owner.get(), -1);
        // Compares the whole contents, so a remove that took the wrong element or clamped the
        // index to the nearest end would be caught.
        EXPECT_EQ(contents(list, owner.get()), all);

        // Later elements move down by one and keep their numbers.
        list.remove(owner.get(), 1);
        // Index 1 held the element numbered 2, so 1 and 3 are left, with 3 now at index 1.
        EXPECT_EQ(contents(list, owner.get()), (std::vector<Value>{LONG(1), LONG(3)}));
        // Index 0 twice in a row: the first takes element 1, element 3 moves to the front, and the
        // second takes that.
        list.remove(owner.get(), 0);
        list.remove(owner.get(), 0);
        EXPECT_EQ(list.count(owner.get()), 0);
        // In an empty list even index 0 is outside.
        EXPECT_EQ(list.item(owner.get(), 0), list.none);
    }
}

// The lists neither merge equal entries nor drop empty ones; each add counts as one entry, and
// this also holds for layer names.
TEST_F(KoltModel, ListsTakeDuplicatesAndEmptyValues) {
    auto series = lib.create<IOruMapSeries>(CLSID_OruMapSeries);
    auto page = lib.create<IOruMapPage>(CLSID_OruMapPage);
    IOruMapPage* p = page.get();
    ASSERT_EQ(series->AddPage(&p), S_OK);
    ASSERT_EQ(series->AddPage(&p), S_OK);
    ComPtr<IOruMapPage> first, second;
    LONG i0 = 0, i1 = 1;
    ASSERT_EQ(series->get_Page(&i0, first.put()), S_OK);
    ASSERT_EQ(series->get_Page(&i1, second.put()), S_OK);
    // Comparing addresses is enough here, as both sides are the same interface of the same object.
    EXPECT_EQ(first.get(), page.get());
    EXPECT_EQ(second.get(), page.get());

    // A page added as nothing is listed as nothing.
    IOruMapPage* none = nullptr;
    ASSERT_EQ(series->AddPage(&none), S_OK);
    // The same page twice and the null one make three entries.
    EXPECT_EQ(read(&IOruMapSeries::get_PageCount)(series.get()), Value(LONG(3)));
    // Index 2 is inside the list here, so an answer of nothing does not by itself mean that an
    // index is out of range; the count has to tell.
    EXPECT_EQ(readAt(&IOruMapSeries::get_Page, 2)(series.get()), Value(Nothing{}));

    auto props = as<IOruMapSeriesProps>(series.get());
    // A null BSTR stands for an empty text by COM convention, and it takes up an entry just as a
    // name does.
    ASSERT_EQ(props->AddLayerToSuppress(nullptr), S_OK);
    Bstr roads("Roads");
    ASSERT_EQ(props->AddLayerToSuppress(roads.get()), S_OK);
    ASSERT_EQ(props->AddLayerToSuppress(roads.get()), S_OK);
    // The null text and "Roads" twice: three entries, with the empty one at index 0.
    EXPECT_EQ(read(&IOruMapSeriesProps::get_SuppressLayerCount)(series.get()), Value(LONG(3)));
    EXPECT_EQ(readAt(&IOruMapSeriesProps::get_SuppressLayer, 0)(series.get()),
              Value(std::string()));
    EXPECT_EQ(readAt(&IOruMapSeriesProps::get_SuppressLayer, 2)(series.get()),
              Value(std::string("Roads")));
}

namespace {

// One query to make: create an object of the class, ask it for the interface, and compare the
// HRESULT.
struct Walk {
    const char* what;
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
};

// Besides the series' own interfaces the table has persistence and IDispatch, so those must lead
// back to the others as well.
const IID* const kSeriesInterfaces[] = {&IOruMapSeries::iid,         &IOruMapSeriesProps::iid,
                                        &IOruMapSeriesOptions::iid,  &IOruMapSeriesOptions2::iid,
                                        &IOruMapSeriesOptions3::iid, &_OruMapSeries::iid,
                                        &IPersistVariant::iid,       &IDispatch::iid};

} // namespace

// COM requires that each interface of an object can be reached from any other. Eight starting
// points times eight targets gives 64 queries, including each interface asked for itself.
TEST_F(KoltModel, OneSeriesObjectAnswersEverySeriesInterface) {
    auto series = lib.create<IUnknown>(CLSID_OruMapSeries);
    for (const IID* from : kSeriesInterfaces) {
        // Holds the pointer of the interface asked for, typed as IUnknown; this works because COM
        // interfaces begin with IUnknown's methods.
        ComPtr<IUnknown> start;
        ASSERT_EQ(series->QueryInterface(*from, start.putVoid()), S_OK);
        for (const IID* to : kSeriesInterfaces) {
            ComPtr<IUnknown> other;
            ASSERT_EQ(start->QueryInterface(*to, other.putVoid()), S_OK);
            // Interface pointers of one object may have different addresses, so identity is asked
            // of sameObject instead of comparing the pointers.
            EXPECT_TRUE(host::com::sameObject(other.get(), series.get()));
        }
    }
    // A script host's IDispatch is the class's default interface.
    ComPtr<IUnknown> dispatch, self;
    series->QueryInterface(IDispatch::iid, dispatch.putVoid());
    series->QueryInterface(_OruMapSeries::iid, self.putVoid());
    // Here the addresses themselves must match, which shows that IDispatch is the default
    // interface and not a separate one.
    EXPECT_EQ(dispatch.get(), self.get());
}

// Refusals matter as much as successes: callers find out what an object is by querying it, so a
// page that answered a series interface would be taken for a series.
TEST_F(KoltModel, ClassesAnswerOnlyTheirOwnInterfaces) {
    // The rows for class IOruMapSeries show how narrow the interface classes are: it answers its
    // own interface and IDispatch, but neither the series' other interfaces nor its default one,
    // nor persistence.
    const Walk rows[] = {
        {"book: default", &CLSID_RazIdoZure, &_RazIdoZure::iid, S_OK},
        {"book: IRazIdoZure", &CLSID_RazIdoZure, &IRazIdoZure::iid, S_OK},
        {"book: IPersistVariant", &CLSID_RazIdoZure, &IPersistVariant::iid, S_OK},
        {"book: IOruMapSeries", &CLSID_RazIdoZure, &IOruMapSeries::iid, E_NOINTERFACE},
        {"book: IOruMapSeriesOptions2", &CLSID_RazIdoZure, &IOruMapSeriesOptions2::iid,
         E_NOINTERFACE},
        {"book: IOruMapPage", &CLSID_RazIdoZure, &IOruMapPage::iid, E_NOINTERFACE},
        {"page: default", &CLSID_OruMapPage, &_OruMapPage::iid, S_OK},
        {"page: IOruMapPage", &CLSID_OruMapPage, &IOruMapPage::iid, S_OK},
        {"page: IPersistVariant", &CLSID_OruMapPage, &IPersistVariant::iid, S_OK},
        {"page: IOruMapSeries", &CLSID_OruMapPage, &IOruMapSeries::iid, E_NOINTERFACE},
        {"page: IOruMapSeriesProps", &CLSID_OruMapPage, &IOruMapSeriesProps::iid, E_NOINTERFACE},
        {"page: IOruMapSeriesOptions3", &CLSID_OruMapPage, &IOruMapSeriesOptions3::iid,
         E_NOINTERFACE},
        {"series: IRazIdoZure", &CLSID_OruMapSeries, &IRazIdoZure::iid, E_NOINTERFACE},
        {"series: IOruMapPage", &CLSID_OruMapSeries, &IOruMapPage::iid, E_NOINTERFACE},
        {"class IOruMapSeries: IOruMapSeries", &CLSID_IOruMapSeries, &IOruMapSeries::iid, S_OK},
        {"class IOruMapSeries: IDispatch", &CLSID_IOruMapSeries, &IDispatch::iid, S_OK},
        {"class IOruMapSeries: IOruMapSeriesProps", &CLSID_IOruMapSeries, &IOruMapSeriesProps::iid,
         E_NOINTERFACE},
        {"class IOruMapSeries: _OruMapSeries", &CLSID_IOruMapSeries, &_OruMapSeries::iid,
         E_NOINTERFACE},
        {"class IOruMapSeries: IPersistVariant", &CLSID_IOruMapSeries, &IPersistVariant::iid,
         E_NOINTERFACE},
        {"class IRazIdoZure", &CLSID_IRazIdoZure, &IRazIdoZure::iid, S_OK},
        {"class IOruMapSeriesProps", &CLSID_IOruMapSeriesProps, &IOruMapSeriesProps::iid, S_OK},
        {"class IOruMapSeriesOptions", &CLSID_IOruMapSeriesOptions, &IOruMapSeriesOptions::iid,
         S_OK},
        {"class IOruMapSeriesOptions2", &CLSID_IOruMapSeriesOptions2, &IOruMapSeriesOptions2::iid,
         S_OK},
        {"class IOruMapSeriesOptions3", &CLSID_IOruMapSeriesOptions3, &IOruMapSeriesOptions3::iid,
         S_OK},
        {"class IOruMapPage", &CLSID_IOruMapPage, &IOruMapPage::iid, S_OK},
        {"class IOruMapPage: _OruMapPage", &CLSID_IOruMapPage, &_OruMapPage::iid, E_NOINTERFACE},
    };
    for (const Walk& row : rows) {
        SCOPED_TRACE(row.what);
        auto obj = lib.create<IUnknown>(*row.clsid);
        ComPtr<IUnknown> p;
        EXPECT_EQ(obj->QueryInterface(*row.iid, p.putVoid()), row.expected);
        // Checks the out pointer together with the result: null exactly when the query is refused,
        // as COM demands, so a caller may test either.
        EXPECT_EQ(p == nullptr, FAILED(row.expected));
    }
}

// Writes and adds on an interface class succeed with S_OK and leave no trace, so success alone
// does not tell a caller that anything was stored.
TEST_F(KoltModel, InterfaceClassesKeepNothing) {
    auto page = lib.create<IOruMapPage>(CLSID_OruMapPage);
    IOruMapPage* p = page.get();

    auto series = lib.create<IOruMapSeries>(CLSID_IOruMapSeries);
    EXPECT_EQ(series->AddPage(&p), S_OK);
    EXPECT_EQ(series->put_CurrentPageNumber(7), S_OK);
    EXPECT_EQ(read(&IOruMapSeries::get_PageCount)(series.get()), Value(LONG(0)));
    EXPECT_EQ(readAt(&IOruMapSeries::get_Page, 0)(series.get()), Value(Nothing{}));
    // Still 0 after 7 was written, where the real series class would give 7 back.
    EXPECT_EQ(read(&IOruMapSeries::get_CurrentPageNumber)(series.get()), Value(LONG(0)));

    auto book = lib.create<IRazIdoZure>(CLSID_IRazIdoZure);
    EXPECT_EQ(book->AddContent(page.get()), S_OK);
    EXPECT_EQ(read(&IRazIdoZure::get_ContentCount)(book.get()), Value(LONG(0)));

    // An object of the interface class, not a null pointer; the calls below really reach it.
    auto nullPage = lib.create<IOruMapPage>(CLSID_IOruMapPage);
    Bstr name("P1");
    BSTR n = name.get();
    EXPECT_EQ(nullPage->put_PageName(&n), S_OK);
    EXPECT_EQ(read(&IOruMapPage::get_PageName)(nullPage.get()), Value(std::string()));
    ComPtr<IAutomationCollection> values;
    // The null arguments are accepted and the answer is S_OK with no collection, so a caller has
    // to test the result for null.
    EXPECT_EQ(nullPage->IndexPage(nullptr, nullptr, values.put()), S_OK);
    EXPECT_EQ(values, nullptr);
}

// Releasing the book releases what only it holds; only then may the library unload.
TEST_F(KoltModel, ReleasingTheBookReleasesItsSeriesAndPages) {
    auto book = lib.create<IRazIdoZure>(CLSID_RazIdoZure);
    {
        // The series and the pages are held by local references only inside this block; once it
        // ends, the book is what keeps them alive.
        auto series = lib.create<IOruMapSeries>(CLSID_OruMapSeries);
        for (LONG n = 1; n <= 3; ++n) {
            auto page = lib.create<IOruMapPage>(CLSID_OruMapPage);
            page->put_PageNumber(&n);
            IOruMapPage* p = page.get();
            ASSERT_EQ(series->AddPage(&p), S_OK);
        }
        ASSERT_EQ(book->AddContent(series.get()), S_OK);
    }
    // S_FALSE means that objects are still alive in the library.
    EXPECT_EQ(lib.canUnloadNow(), S_FALSE);
    LONG zero = 0, second = 1;
    ComPtr<IDispatch> item;
    ASSERT_EQ(book->get_ContentItem(&zero, item.put()), S_OK);
    ComPtr<IOruMapPage> page;
    ASSERT_EQ(item.as<IOruMapSeries>()->get_Page(&second, page.put()), S_OK);
    // Indexes start at 0 and the pages were numbered from 1, so the page at index 1 has number 2.
    // That it can be read at all shows it outlived the block above.
    EXPECT_EQ(pageNumber(page.get()), 2);
    // The series and page fetched for the check are counted references too; each has to go before
    // the last assertion, or it would keep the library loaded without the book.
    item = nullptr;
    page = nullptr;
    book = nullptr;
    EXPECT_EQ(lib.canUnloadNow(), S_OK);
}

TEST_F(KoltModel, FactoriesAndLocksKeepTheLibraryLoaded) {
    auto factory = lib.factory(CLSID_OruMapPage);
    // No object has been made yet; the factory alone is enough to keep the library in use.
    EXPECT_EQ(lib.canUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(1), S_OK);
    factory = nullptr;
    // The factory is gone, so only the lock is left to hold the library.
    EXPECT_EQ(lib.canUnloadNow(), S_FALSE);
    // The lock belongs to the library and not to the factory that took it, so a second factory can
    // release it.
    auto again = lib.factory(CLSID_OruMapPage);
    ASSERT_EQ(again->LockServer(0), S_OK);
    again = nullptr;
    // Needs both the lock and the last factory gone; either one left over would still give
    // S_FALSE.
    EXPECT_EQ(lib.canUnloadNow(), S_OK);
}

TEST_F(KoltModel, FactoriesRefuseWhatTheyCannotMake) {
    ComPtr<IUnknown> p;
    // A class identifier the library does not serve is refused when the class object is asked for,
    // before any factory exists.
    EXPECT_EQ(lib.getClassObject(CLSID_HostUid, IClassFactory::iid, p.putVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    auto factory = lib.factory(CLSID_RazIdoZure);
    auto outer = lib.create<IUnknown>(CLSID_OruMapPage);
    // IUnknown is the interface COM prescribes when an outer object is passed, so the refusal is
    // due to aggregation itself and not to the interface asked for.
    EXPECT_EQ(factory->CreateInstance(outer.get(), IUnknown::iid, p.putVoid()),
              CLASS_E_NOAGGREGATION);
    // The class exists and no outer object is given, but a book has no page interface; the create
    // fails and leaves the pointer null.
    EXPECT_EQ(factory->CreateInstance(nullptr, IOruMapPage::iid, p.putVoid()), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
}
