// The book, series and page written into the host's variant stream and read back: the
// current layout exactly, the older layouts the model still opens (written value by value
// here), the failures each reports, and a map document saved and reopened with its book.
#include "BackEndLibrary.h"

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "host/carto/Carto.h"
#include "host/carto/VariantStream.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Bstr.h"
#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/com/Variant.h"
#include "host/framework/ScriptedUi.h"
#include "host/geometry/Geometry.h"

#include <array>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

using host::ComPtr;
using host::com::Bstr;
using host::com::Variant;

namespace {

// ---- values of the model objects, read and written through their interfaces -----------

using Box = std::array<double, 4>; // xMin, yMin, xMax, yMax

// A plain copy of one page's state, filled by readPage and consumed by makePage. The defaulted
// comparison goes member by member and compares the doubles exactly, so a value that loses its
// last bit on the way through a stream counts as different.
struct PageValues {
    std::string name;
    LONG number = 0;
    bool enabled = false;
    double rotation = 0.0;
    double scale = 0.0;
    // DATE is a double counting days, with the time of day in its fraction, so it has to survive a
    // stream as exactly as the other doubles.
    DATE lastOutput = 0.0;
    // Nothing stands for a page without a shape, which is a different state from a shape whose box
    // is all zeros.
    std::optional<Box> shape;
    double fromStation = 0.0;
    double toStation = 0.0;
    std::vector<std::string> items; // the texts of the page's text elements
    bool operator==(const PageValues&) const = default;
};

// The series counterpart of PageValues, gathered from the several interfaces of one series object.
// The order of suppressNames and pages counts in the comparison, so a load that returned the right
// pages in another order would not be equal.
struct SeriesValues {
    bool enabled = false;
    LONG clipMode = 0;
    std::string dataDrivenField;
    LONG extentType = 0;
    double fixedScale = 0.0;
    bool labelNeighbors = false;
    std::optional<double> labelSize; // the label text symbol's size; nothing when unset
    double margin = 0.0;
    std::string marginType;
    bool rotateFrame = false;
    std::string rotationField;
    std::string dataFrameName;
    std::string indexFieldName;
    std::string indexLayerName;
    bool suppressLayers = false;
    LONG tileSelectionMethod = 0;
    LONG startNumber = 0;
    bool selectTile = false;
    // The default of -1 is what a series reads as after a load, because the current page is not
    // part of the stream; see stored().
    LONG currentPageNumber = -1;
    std::vector<std::string> suppressNames;
    std::vector<PageValues> pages;
    bool operator==(const SeriesValues&) const = default;
};

// Compares the whole tree at once: the book's flag, then the series in order, and through them
// their names and pages.
struct BookValues {
    bool enabled = false;
    std::vector<SeriesValues> series;
    bool operator==(const BookValues&) const = default;
};

// GoogleTest finds these overloads by argument-dependent lookup and uses them to describe the two
// sides of a failed EXPECT_EQ.
void PrintTo(const PageValues& p, std::ostream* os) {
    // Seventeen significant digits tell any two doubles apart. With the stream's default of six,
    // 24000.000000000004 and 24000 would print alike and the failure message would show two equal
    // values.
    os->precision(17);
    *os << "page{\"" << p.name << "\" #" << p.number << (p.enabled ? " on" : " off") << " rot "
        << p.rotation << " scale " << p.scale << " date " << p.lastOutput << " shape "
        << (p.shape ? "set" : "none") << " stations " << p.fromStation << "-" << p.toStation
        << " items " << p.items.size() << "}";
}
void PrintTo(const SeriesValues& s, std::ostream* os) {
    // Set here as well as in the page overload, since the series' own doubles are printed before
    // any page is.
    os->precision(17);
    *os << "series{" << (s.enabled ? "on" : "off") << " clip " << s.clipMode << " \""
        << s.dataDrivenField << "\" extent " << s.extentType << " fixed " << s.fixedScale
        << " labels " << s.labelNeighbors << " symbol "
        << (s.labelSize ? std::to_string(*s.labelSize) : "none") << " margin " << s.margin << " \""
        << s.marginType << "\" rotate " << s.rotateFrame << " \"" << s.rotationField << "\" \""
        << s.dataFrameName << "\" \"" << s.indexFieldName << "\" \"" << s.indexLayerName
        << "\" suppress " << s.suppressLayers << " method " << s.tileSelectionMethod << " start "
        << s.startNumber << " select " << s.selectTile << " current " << s.currentPageNumber
        << " names " << s.suppressNames.size() << " [";
    for (const auto& p : s.pages) {
        // Called by name because the value types have no stream operator of their own.
        PrintTo(p, os);
        *os << " ";
    }
    *os << "]}";
}
void PrintTo(const BookValues& b, std::ostream* os) {
    *os << "book{" << (b.enabled ? "on" : "off") << " ";
    for (const auto& s : b.series)
        PrintTo(s, os);
    *os << "}";
}

// Asks a raw interface pointer for another interface. A null object gives a null result, and so
// does an object without the interface, because the HRESULT is dropped; callers that can meet
// either must test what comes back.
template <class I> ComPtr<I> as(IUnknown* obj) {
    ComPtr<I> p;
    if (obj)
        obj->QueryInterface(I::iid, p.putVoid());
    return p;
}

// Works for any text getter given as a member pointer. The expectation is non-fatal: a failing
// getter marks the test as failed and the helper still returns, so the remaining properties are
// read and reported too.
template <class I> std::string getText(I* obj, HRESULT (I::*get)(BSTR*)) {
    Bstr b;
    EXPECT_EQ((obj->*get)(b.put()), S_OK);
    return b.str();
}
// The text setters take the address of a BSTR, so a named local is needed to point at. The string
// stays owned by b, which lives until after the call.
template <class I> void setText(I* obj, HRESULT (I::*put)(BSTR*), const std::string& text) {
    Bstr b(text);
    BSTR raw = b.get();
    EXPECT_EQ((obj->*put)(&raw), S_OK);
}
// T is deduced from the getter's signature. The value starts zeroed, so a getter that fails
// without writing yields 0 and not an indeterminate value.
template <class I, class T> T getValue(I* obj, HRESULT (I::*get)(T*)) {
    T v{};
    EXPECT_EQ((obj->*get)(&v), S_OK);
    return v;
}
// T is deduced from both the setter and the argument, and the two must agree exactly. That is why
// Boolean properties go through flag(): a C++ bool would not match a VARIANT_BOOL setter and the
// call would not compile.
template <class I, class T> void setValue(I* obj, HRESULT (I::*put)(T*), T v) {
    EXPECT_EQ((obj->*put)(&v), S_OK);
}
// VARIANT_TRUE is -1 with all bits set, not 1, so a bool must be mapped and not merely converted.
VARIANT_BOOL flag(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}
// Accepts nothing but the two canonical values. A property that returned 1 would still be read as
// true, but the test would fail and print the value.
bool isTrue(VARIANT_BOOL b) {
    EXPECT_TRUE(b == VARIANT_TRUE || b == VARIANT_FALSE) << b;
    return b != VARIANT_FALSE;
}

// The box is passed on in its own order, xMin, yMin, xMax, yMax; {0, 100, 100, 200} is a square of
// side 100 that starts at y 100.
ComPtr<IHostPolygon> rectangle(const Box& b) {
    return host::geometry::newRectangle(host::geometry::newEnvelope(b[0], b[1], b[2], b[3]));
}

// Builds a live page through its public setters, the inverse of readPage. A property added to
// PageValues has to be added to both, and to PrintTo, or the comparison would see its default on
// one side.
ComPtr<IOruMapPage> makePage(const PageValues& v) {
    auto page = host::com::create<IOruMapPage>(CLSID_OruMapPage);
    setText(page.get(), &IOruMapPage::put_PageName, v.name);
    setValue(page.get(), &IOruMapPage::put_PageNumber, v.number);
    setValue(page.get(), &IOruMapPage::put_EnablePage, flag(v.enabled));
    setValue(page.get(), &IOruMapPage::put_PageRotation, v.rotation);
    setValue(page.get(), &IOruMapPage::put_PageScale, v.scale);
    setValue(page.get(), &IOruMapPage::put_LastOutputted, v.lastOutput);
    setValue(page.get(), &IOruMapPage::put_FromStation, v.fromStation);
    setValue(page.get(), &IOruMapPage::put_ToStation, v.toStation);
    // Without a box the setter is not called at all, which leaves the page in its initial
    // shapeless state and lets the tests store that state.
    if (v.shape) {
        auto shape = rectangle(*v.shape);
        // The setter takes the address of an interface pointer. raw is only borrowed; the
        // reference stays with shape until the end of this block.
        IHostPolygon* raw = shape.get();
        EXPECT_EQ(page->putref_PageShape(&raw), S_OK);
    }
    // Items are added in list order, and readPage returns them by index, so their order takes part
    // in the comparison.
    for (const auto& text : v.items) {
        auto element = host::carto::HostTextElement::create();
        element.as<IHostTextElement>()->setText(text);
        IHostElement* raw = element.get();
        EXPECT_EQ(page->AddPageItem(&raw), S_OK);
    }
    return page;
}

// Reads every property that makePage sets, so that a page built from some values and read back can
// be compared with them as a whole.
PageValues readPage(IOruMapPage* page) {
    PageValues v;
    v.name = getText(page, &IOruMapPage::get_PageName);
    v.number = getValue(page, &IOruMapPage::get_PageNumber);
    v.enabled = isTrue(getValue(page, &IOruMapPage::get_EnablePage));
    v.rotation = getValue(page, &IOruMapPage::get_PageRotation);
    v.scale = getValue(page, &IOruMapPage::get_PageScale);
    v.lastOutput = getValue(page, &IOruMapPage::get_LastOutputted);
    v.fromStation = getValue(page, &IOruMapPage::get_FromStation);
    v.toStation = getValue(page, &IOruMapPage::get_ToStation);
    IHostPolygon* shape = nullptr;
    EXPECT_EQ(page->get_PageShape(&shape), S_OK);
    if (shape) {
        // A COM getter returns a reference the caller must release. attach takes that reference
        // over without adding another, where an ordinary copy into a ComPtr would leave one too
        // many and leak the polygon.
        auto owned = ComPtr<IHostPolygon>::attach(shape);
        auto e = owned->envelope();
        // The shape is reduced to its bounding box, which is enough because the shapes used here
        // are axis-parallel rectangles made by rectangle().
        v.shape = Box{e->xMin(), e->yMin(), e->xMax(), e->yMax()};
    }
    LONG count = getValue(page, &IOruMapPage::get_PageItemCount);
    // Indices start at zero and are passed by address, as the getters of this library expect.
    for (LONG i = 0; i < count; ++i) {
        IHostElement* item = nullptr;
        EXPECT_EQ(page->get_PageItem(&i, &item), S_OK);
        auto owned = ComPtr<IHostElement>::attach(item);
        auto text = owned.as<IHostTextElement>();
        // An item of another kind leaves a marker in the list, so it shows up as a difference in
        // its own place and the count still matches the page's.
        v.items.push_back(text ? text->text() : "<not a text element>");
    }
    return v;
}

// Builds a live series from plain values. The four extra pointers are interfaces of the same
// object, so the order in which they are used does not split the state: each setter changes the
// one series.
ComPtr<IOruMapSeries> makeSeries(const SeriesValues& v) {
    auto series = host::com::create<IOruMapSeries>(CLSID_OruMapSeries);
    auto props = series.as<IOruMapSeriesProps>();
    auto options = series.as<IOruMapSeriesOptions>();
    auto options2 = series.as<IOruMapSeriesOptions2>();
    auto options3 = series.as<IOruMapSeriesOptions3>();
    // This setter and a few below take their argument by value, so they cannot go through
    // setValue, which passes an address.
    EXPECT_EQ(series->put_EnableSeries(flag(v.enabled)), S_OK);
    EXPECT_EQ(series->put_CurrentPageNumber(v.currentPageNumber), S_OK);
    setValue(options2.get(), &IOruMapSeriesOptions2::put_ClipData, v.clipMode);
    setText(options.get(), &IOruMapSeriesOptions::put_DataDrivenField, v.dataDrivenField);
    setValue(options.get(), &IOruMapSeriesOptions::put_ExtentType, v.extentType);
    setValue(options.get(), &IOruMapSeriesOptions::put_FixedScale, v.fixedScale);
    setValue(options.get(), &IOruMapSeriesOptions::put_LabelNeighbors, flag(v.labelNeighbors));
    // A series without a size gets no symbol, which is the state that reads back as nothing.
    if (v.labelSize) {
        auto symbol = host::carto::HostTextSymbol::create();
        symbol->setSize(*v.labelSize);
        IHostSymbol* raw = symbol.get();
        EXPECT_EQ(options->putref_LabelSymbol(&raw), S_OK);
    }
    setValue(options.get(), &IOruMapSeriesOptions::put_Margin, v.margin);
    setText(options.get(), &IOruMapSeriesOptions::put_MarginType, v.marginType);
    setValue(options.get(), &IOruMapSeriesOptions::put_RotateFrame, flag(v.rotateFrame));
    setText(options.get(), &IOruMapSeriesOptions::put_RotationField, v.rotationField);
    setText(props.get(), &IOruMapSeriesProps::put_DataFrameName, v.dataFrameName);
    setText(props.get(), &IOruMapSeriesProps::put_IndexFieldName, v.indexFieldName);
    setText(props.get(), &IOruMapSeriesProps::put_IndexLayerName, v.indexLayerName);
    EXPECT_EQ(props->put_SuppressLayers(flag(v.suppressLayers)), S_OK);
    setValue(props.get(), &IOruMapSeriesProps::put_TileSelectionMethod, v.tileSelectionMethod);
    setValue(props.get(), &IOruMapSeriesProps::put_StartNumber, v.startNumber);
    setValue(options3.get(), &IOruMapSeriesOptions3::put_SelectTile, flag(v.selectTile));
    for (const auto& name : v.suppressNames)
        EXPECT_EQ(props->AddLayerToSuppress(Bstr(name).get()), S_OK);
    // Each page is complete, its number included, before it is added. The numbers in the values
    // are therefore what goes into a later save.
    for (const auto& p : v.pages) {
        auto page = makePage(p);
        IOruMapPage* raw = page.get();
        EXPECT_EQ(series->AddPage(&raw), S_OK);
    }
    return series;
}

// The inverse of makeSeries. It takes a raw pointer, because its callers hold the series in smart
// pointers of different kinds, and fetches the other interfaces through as().
SeriesValues readSeries(IOruMapSeries* series) {
    auto props = as<IOruMapSeriesProps>(series);
    auto options = as<IOruMapSeriesOptions>(series);
    auto options2 = as<IOruMapSeriesOptions2>(series);
    auto options3 = as<IOruMapSeriesOptions3>(series);
    SeriesValues v;
    v.enabled = isTrue(getValue(series, &IOruMapSeries::get_EnableSeries));
    v.currentPageNumber = getValue(series, &IOruMapSeries::get_CurrentPageNumber);
    v.clipMode = getValue(options2.get(), &IOruMapSeriesOptions2::get_ClipData);
    v.dataDrivenField = getText(options.get(), &IOruMapSeriesOptions::get_DataDrivenField);
    v.extentType = getValue(options.get(), &IOruMapSeriesOptions::get_ExtentType);
    v.fixedScale = getValue(options.get(), &IOruMapSeriesOptions::get_FixedScale);
    v.labelNeighbors = isTrue(getValue(options.get(), &IOruMapSeriesOptions::get_LabelNeighbors));
    IHostSymbol* symbol = nullptr;
    EXPECT_EQ(options->get_LabelSymbol(&symbol), S_OK);
    if (symbol) {
        auto text = ComPtr<IHostSymbol>::attach(symbol).as<IHostTextSymbol>();
        // A symbol that is present but is no text symbol reads as -1.0, which no fixture uses, so
        // it cannot be mistaken for an unset symbol or a real size.
        v.labelSize = text ? text->size() : -1.0;
    }
    v.margin = getValue(options.get(), &IOruMapSeriesOptions::get_Margin);
    v.marginType = getText(options.get(), &IOruMapSeriesOptions::get_MarginType);
    v.rotateFrame = isTrue(getValue(options.get(), &IOruMapSeriesOptions::get_RotateFrame));
    v.rotationField = getText(options.get(), &IOruMapSeriesOptions::get_RotationField);
    v.dataFrameName = getText(props.get(), &IOruMapSeriesProps::get_DataFrameName);
    v.indexFieldName = getText(props.get(), &IOruMapSeriesProps::get_IndexFieldName);
    v.indexLayerName = getText(props.get(), &IOruMapSeriesProps::get_IndexLayerName);
    v.suppressLayers = isTrue(getValue(props.get(), &IOruMapSeriesProps::get_SuppressLayers));
    v.tileSelectionMethod = getValue(props.get(), &IOruMapSeriesProps::get_TileSelectionMethod);
    v.startNumber = getValue(props.get(), &IOruMapSeriesProps::get_StartNumber);
    v.selectTile = isTrue(getValue(options3.get(), &IOruMapSeriesOptions3::get_SelectTile));
    LONG names = getValue(props.get(), &IOruMapSeriesProps::get_SuppressLayerCount);
    for (LONG i = 0; i < names; ++i) {
        Bstr name;
        EXPECT_EQ(props->get_SuppressLayer(&i, name.put()), S_OK);
        v.suppressNames.push_back(name.str());
    }
    LONG pages = getValue(series, &IOruMapSeries::get_PageCount);
    for (LONG i = 0; i < pages; ++i) {
        IOruMapPage* page = nullptr;
        EXPECT_EQ(series->get_Page(&i, &page), S_OK);
        auto owned = ComPtr<IOruMapPage>::attach(page);
        // A missing page is recorded under a name of its own. A default PageValues would have an
        // empty name, and the third sample page has an empty name as well, so the failure message
        // would be harder to read.
        PageValues nothing;
        nothing.name = "<nothing>";
        v.pages.push_back(owned ? readPage(owned.get()) : nothing);
    }
    return v;
}

// Builds a book with its series in the given order. The temporary series lives to the end of its
// statement, after which only references taken by the book keep it.
ComPtr<IRazIdoZure> makeBook(const BookValues& v) {
    auto book = host::com::create<IRazIdoZure>(CLSID_RazIdoZure);
    EXPECT_EQ(book->put_EnableBook(flag(v.enabled)), S_OK);
    for (const auto& s : v.series)
        EXPECT_EQ(book->AddContent(makeSeries(s).get()), S_OK);
    return book;
}

// Reads the content list back by index. Items come out as IDispatch, so each is asked for the
// series interface before it can be read.
BookValues readBook(IRazIdoZure* book) {
    BookValues v;
    v.enabled = isTrue(getValue(book, &IRazIdoZure::get_EnableBook));
    LONG count = getValue(book, &IRazIdoZure::get_ContentCount);
    for (LONG i = 0; i < count; ++i) {
        IDispatch* item = nullptr;
        EXPECT_EQ(book->get_ContentItem(&i, &item), S_OK);
        // The attached temporary releases the getter's reference at the end of this statement; by
        // then the series pointer holds a reference of its own.
        auto series = as<IOruMapSeries>(ComPtr<IDispatch>::attach(item).get());
        // Content that is no series leaves a default entry, which keeps the positions of the items
        // after it.
        v.series.push_back(series ? readSeries(series.get()) : SeriesValues{});
    }
    return v;
}

// ---- fixtures --------------------------------------------------------------------------

// Doubles and dates that a text form would round, texts beyond ASCII with quotes.
SeriesValues sampleSeries() {
    SeriesValues s;
    s.enabled = true;
    s.clipMode = 2;
    s.dataDrivenField = "SCALE_FLD";
    s.extentType = 1;
    // The next double above 24000: neighbours in this range lie about 3.6e-12 apart. Written with
    // 15 significant digits it would come back as plain 24000, and the exact comparison would
    // fail.
    s.fixedScale = 24000.000000000004;
    s.labelNeighbors = true;
    s.labelSize = 8.75;
    s.margin = -2.5e-7;
    s.marginType = "1";
    s.rotateFrame = true;
    s.rotationField = "ANGLE";
    // The accented letter and the quotes check that texts keep their encoding and are not
    // delimited or escaped by the stream.
    s.dataFrameName = "Détail \"Nord\"";
    s.indexFieldName = "PageName";
    s.indexLayerName = "Tiles";
    s.suppressLayers = true;
    s.tileSelectionMethod = 2;
    s.startNumber = -5;
    s.selectTile = true;
    s.currentPageNumber = 7; // not stored
    s.suppressNames = {"Parcels", "Straße's edge"};
    // The pages cover different states: one with every property set and an item, one with its
    // defaults mostly zero, one with no name and no shape. Their numbers are -5, -4 and 12; the
    // last breaks the run from the start number -5, so it shows that the current layout restores
    // stored numbers and does not count them anew.
    s.pages = {
        {"A1",
         -5,
         true,
         0.1 + 0.2,
         1.0 / 3.0 * 1e5,
         45291.123456789,
         Box{0, 0, 100, 100},
         1e-300,
         123456.789,
         {"only on A1"}},
        {"B'1", -4, false, -720.0, 0.0, 2.0, Box{100, 0, 200, 100}, 0.0, 0.0, {}},
        {"", 12, true, 359.99999999999994, 2500.5, 0.0, std::nullopt, -1.5, 2.25, {}},
    };
    return s;
}

// Turns the values a series was saved with into those expected after a load. The argument is a
// copy, so the caller's values keep their current page.
SeriesValues stored(SeriesValues s) {
    s.currentPageNumber = -1;
    return s;
}

// A component that cannot be persisted, standing in for a symbol the host does not know.
class ForeignSymbol final : public host::com::ComObject<host::com::NoModule, IHostSymbol> {};

// Values are written one after another with nothing between them. The order and the variant type
// of each one are the layout, so a changed cast in a list, such as dropping std::int32_t, can
// change what the loader sees.
void writeAll(IHostVariantStream* stream, const std::vector<Variant>& values) {
    for (const auto& v : values)
        stream->write(v);
}

// Hands over an object through its IUnknown interface, as the symbols and shapes are stored here;
// pageValue does so through IDispatch.
Variant objectValue(IUnknown* p) {
    return Variant(p);
}
Variant pageValue(const ComPtr<IOruMapPage>& page) {
    return Variant(static_cast<IDispatch*>(page.get()));
}

// The fourteen option values every series layout holds after the enabled flag and the clip
// mode, and what they read as.
std::vector<Variant> olderOptions(IHostSymbol* symbol) {
    // In order: data-driven field, extent type, fixed scale, neighbour labels, label symbol,
    // margin, margin type, frame rotation, rotation field, data frame, index field, index layer,
    // layer suppression, tile selection method. The integer 2 is thus the extent type and the
    // final 1 the selection method. The loader goes by position, so nothing may be inserted here.
    return {Variant("DDP"),    Variant(std::int32_t(2)), Variant(1200.5),
            Variant(true),     objectValue(symbol),      Variant(10.0),
            Variant("0"),      Variant(false),           Variant(""),
            Variant("Detail"), Variant("Name"),          Variant("Grid"),
            Variant(true),     Variant(std::int32_t(1))};
}
// Has to be kept in step with olderOptions. The enabled flag, clip mode and start number stay at
// their defaults, because they lie outside the fourteen values and each case sets its own; frame
// rotation and its field are written as False and empty, which equal the defaults.
SeriesValues olderOptionsRead() {
    SeriesValues s;
    s.dataDrivenField = "DDP";
    s.extentType = 2;
    s.fixedScale = 1200.5;
    s.labelNeighbors = true;
    // This is the size set in labelSymbol(), not a value from the list above; changing one means
    // changing the other.
    s.labelSize = 10.0;
    s.margin = 10.0;
    s.marginType = "0";
    s.dataFrameName = "Detail";
    s.indexFieldName = "Name";
    s.indexLayerName = "Grid";
    s.suppressLayers = true;
    s.tileSelectionMethod = 1;
    return s;
}

// An unremarkable page in which the name and number are what varies, so that a case about order or
// numbering shows nothing else. The braces fill PageValues by position and depend on the order of
// its members.
PageValues simplePage(const char* name, LONG number) {
    return {name, number, true, 0.0, 1000.0, 2.0, Box{0, 0, 1, 1}, 0.0, 0.0, {}};
}

// Returned as an owning pointer. Callers pass its raw pointer within one statement, and the
// temporary outlives that whole statement, including the writing of the values.
ComPtr<IHostTextSymbol> labelSymbol() {
    auto symbol = host::carto::HostTextSymbol::create();
    symbol->setSize(10.0);
    return symbol;
}

using Expected = std::variant<BookValues, SeriesValues, PageValues>;

// One row of the layout test: how a stream comes about, what an object loaded from it must read
// as, and which message boxes appear on the way.
struct LayoutCase {
    const char* name;
    // Writes the stream the object then loads from.
    std::function<void(IHostVariantStream*)> write;
    // The alternative held here also decides which class is created for the load, through
    // newTarget.
    Expected expected;
    // The boxes in the order they appear, from the writing as well as from the load. An empty list
    // demands that neither shows one.
    std::vector<std::string> messages;
};

// A book loads into one that already holds a series: reading replaces its list.
ComPtr<IPersistVariant> newTarget(const Expected& expected) {
    // The index follows the order of the alternatives in Expected: 0 is the book, 1 the series,
    // anything else the page. Reordering the variant without this switch would load the streams
    // into the wrong class.
    switch (expected.index()) {
    case 0: {
        auto book = host::com::create<IRazIdoZure>(CLSID_RazIdoZure);
        // With this series in place, an expected book without series can only match if the load
        // really empties the list.
        EXPECT_EQ(book->AddContent(makeSeries(SeriesValues{}).get()), S_OK);
        return book.as<IPersistVariant>();
    }
    case 1:
        return host::com::create<IPersistVariant>(CLSID_OruMapSeries);
    default:
        return host::com::create<IPersistVariant>(CLSID_OruMapPage);
    }
}

// Built as a function so that each row can prepare its expected values next to the code that
// writes its stream. The lambdas run later, when the test reaches the row, so those that need
// local values capture them by copy.
std::vector<LayoutCase> layoutCases() {
    std::vector<LayoutCase> cases;

    // Here the library writes the stream itself, so this row compares the present save with the
    // present load, while most rows below write the values by hand.
    cases.push_back({"current layout round trip",
                     [](IHostVariantStream* s) {
                         auto book = makeBook({true, {sampleSeries()}});
                         EXPECT_EQ(book.as<IPersistVariant>()->Save(s), S_OK);
                     },
                     BookValues{true, {stored(sampleSeries())}},
                     {}});

    {
        // Both lists are stored as a count of zero with nothing after it. The start number of 3
        // checks that it is kept even when there are no pages to number.
        SeriesValues empty;
        empty.enabled = true;
        empty.startNumber = 3;
        cases.push_back({"series without pages or names",
                         [empty](IHostVariantStream* s) {
                             EXPECT_EQ(makeSeries(empty).as<IPersistVariant>()->Save(s), S_OK);
                         },
                         stored(empty),
                         {}});
    }

    // The oldest form starts directly with the page's name. It holds name, flag, rotation, scale,
    // date, shape and an item count of 0, but no page number, and such a page is expected to read
    // as number -1.
    cases.push_back(
        {"page without header",
         [](IHostVariantStream* s) {
             writeAll(s, {Variant("Sheet 1"), Variant(true), Variant(12.5), Variant(2400.0),
                          Variant::date(45000.25), objectValue(rectangle({0, 0, 10, 20}).get()),
                          Variant(std::int32_t(0))});
         },
         PageValues{"Sheet 1", -1, true, 12.5, 2400.0, 45000.25, Box{0, 0, 10, 20}, 0.0, 0.0, {}},
         {}});

    // The header counts the properties and leaves out the item count: name, flag, rotation, scale,
    // date, shape and number make 7, and the final 0 is the count of items. The number therefore
    // reads as 4. Stations are not in this layout and read as 0. The header is recognised whatever
    // its case.
    cases.push_back(
        {"lower-case header with count 7",
         [](IHostVariantStream* s) {
             writeAll(s, {Variant("pagepropertycount-7"), Variant("A2"), Variant(false),
                          Variant(30.0), Variant(1000.0), Variant::date(2.0),
                          objectValue(rectangle({0, 100, 100, 200}).get()),
                          Variant(std::int32_t(4)), Variant(std::int32_t(0))});
         },
         PageValues{"A2", 4, false, 30.0, 1000.0, 2.0, Box{0, 100, 100, 200}, 0.0, 0.0, {}},
         {}});

    // The load stops at the wrong type and shows one box. Name and flag, read before it, are kept;
    // the properties after it read as zero or unset, the number as 0 and not the -1 of a page
    // without header.
    cases.push_back({"page holding a text where its rotation belongs",
                     [](IHostVariantStream* s) {
                         writeAll(s, {Variant("PAGEPROPERTYCOUNT-9"), Variant("C3"), Variant(true),
                                      Variant("north")});
                     },
                     PageValues{"C3", 0, true, 0.0, 0.0, 0.0, std::nullopt, 0.0, 0.0, {}},
                     {"MapPage - IPersistVariant_Load - 0 - Type mismatch"}});

    {
        // A series without a header begins with two Booleans. The second stands where later
        // layouts hold the integer clip mode, and True is expected to read as clip mode 1.
        SeriesValues read = olderOptionsRead();
        read.enabled = true;
        read.clipMode = 1;
        // This layout stores no start number, so it reads as 1 and the pages are numbered from
        // there: those written as 7, 8 and 9 come back as 1, 2 and 3.
        read.startNumber = 1;
        read.pages = {simplePage("P7", 1), simplePage("P8", 2), simplePage("P9", 3)};
        cases.push_back({"series starting True, True",
                         [](IHostVariantStream* s) {
                             writeAll(s, {Variant(true), Variant(true)});
                             writeAll(s, olderOptions(labelSymbol().get()));
                             // The two counts after the options: no suppressed names, then three
                             // pages.
                             writeAll(s, {Variant(std::int32_t(0)), Variant(std::int32_t(3))});
                             for (LONG n : {7, 8, 9})
                                 s->write(pageValue(
                                     makePage(simplePage(("P" + std::to_string(n)).c_str(), n))));
                         },
                         read,
                         {}});
    }

    {
        // Sixteen is the enabled flag, the clip mode and the fourteen options. The start number is
        // still absent, so pages written with the numbers 40 and 41 are expected as 1 and 2.
        SeriesValues read = olderOptionsRead();
        read.enabled = true;
        read.clipMode = 2;
        read.startNumber = 1;
        read.suppressNames = {"Roads"};
        read.pages = {simplePage("X", 1), simplePage("Y", 2)};
        cases.push_back({"series header with count 16",
                         [](IHostVariantStream* s) {
                             writeAll(s, {Variant("SERIESPROPERTYCOUNT-16"), Variant(true),
                                          Variant(std::int32_t(2))});
                             writeAll(s, olderOptions(labelSymbol().get()));
                             // The name count comes directly before its names, and the page count
                             // directly after them. A loader that skipped or added one name would
                             // take the wrong value for the page count.
                             writeAll(s, {Variant(std::int32_t(1)), Variant("Roads"),
                                          Variant(std::int32_t(2))});
                             s->write(pageValue(makePage(simplePage("X", 40))));
                             s->write(pageValue(makePage(simplePage("Y", 41))));
                         },
                         read,
                         {}});
    }

    {
        // Seventeen adds the start number, which follows the fourteen options. With a start of 10
        // the two pages are numbered 10 and 11, the same as the numbers they were written with.
        SeriesValues read = olderOptionsRead();
        read.startNumber = 10;
        read.pages = {simplePage("X", 10), simplePage("Y", 11)};
        cases.push_back({"series header with count 17",
                         [](IHostVariantStream* s) {
                             writeAll(s, {Variant("SERIESPROPERTYCOUNT-17"), Variant(false),
                                          Variant(std::int32_t(0))});
                             writeAll(s, olderOptions(labelSymbol().get()));
                             // Start number 10, then no names, then two pages.
                             writeAll(s, {Variant(std::int32_t(10)), Variant(std::int32_t(0)),
                                          Variant(std::int32_t(2))});
                             s->write(pageValue(makePage(simplePage("X", 10))));
                             s->write(pageValue(makePage(simplePage("Y", 11))));
                         },
                         read,
                         {}});
    }

    // A text in first place that is not a full header. The load shows one mismatch and leaves the
    // series as new: even the True and the 1 that follow the letter are not taken over as flag and
    // clip mode.
    cases.push_back({"series header of one letter",
                     [](IHostVariantStream* s) {
                         writeAll(s, {Variant("S"), Variant(true), Variant(std::int32_t(1))});
                         writeAll(s, olderOptions(labelSymbol().get()));
                     },
                     SeriesValues{},
                     {"MapSeries - IPersistVariant_Load - 3 - Type mismatch"}});

    // The target already holds a series, so the empty list expected here shows that a count of
    // zero clears it.
    cases.push_back({"book count 0",
                     [](IHostVariantStream* s) {
                         writeAll(s, {Variant(true), Variant(std::int32_t(0))});
                     },
                     BookValues{true, {}},
                     {}});

    // A negative count is treated like zero: the list is emptied, the flag is kept and no box
    // appears.
    cases.push_back({"book count -1",
                     [](IHostVariantStream* s) {
                         writeAll(s, {Variant(true), Variant(std::int32_t(-1))});
                     },
                     BookValues{true, {}},
                     {}});

    {
        // The first series is complete and stays in the book; the page behind it cannot be taken
        // as a series, so the load reports a mismatch and the list ends after one entry.
        SeriesValues first;
        first.enabled = true;
        first.startNumber = 1;
        cases.push_back({"book holding a page where its second series belongs",
                         [first](IHostVariantStream* s) {
                             writeAll(s, {Variant(false), Variant(std::int32_t(2))});
                             s->write(Variant(static_cast<IDispatch*>(makeSeries(first).get())));
                             s->write(pageValue(makePage(simplePage("stray", 1))));
                         },
                         BookValues{false, {stored(first)}},
                         {"VodEded - IPersistVariant_Load - Type mismatch"}});
    }

    {
        // The save stops at the label symbol: the first seven values are all the stream
        // holds, so the load runs out of values right there.
        SeriesValues read;
        // The seven values are the header, flag, clip mode, data-driven field, extent type, fixed
        // scale and neighbour labels, so the properties set here are exactly those that reach the
        // stream.
        read.enabled = true;
        read.clipMode = 1;
        read.dataDrivenField = "D";
        read.extentType = 2;
        read.fixedScale = 5000.0;
        read.labelNeighbors = true;
        cases.push_back(
            {"series failing at its label symbol",
             [](IHostVariantStream* s) {
                 SeriesValues v;
                 v.enabled = true;
                 v.clipMode = 1;
                 v.dataDrivenField = "D";
                 v.extentType = 2;
                 v.fixedScale = 5000.0;
                 v.labelNeighbors = true;
                 // Set on the saved series but absent from the expected values: margin type and
                 // pages come after the symbol and are never written.
                 v.marginType = "0";
                 v.pages = {simplePage("never written", 1)};
                 auto series = makeSeries(v);
                 auto symbol = host::com::makeObject<ForeignSymbol>();
                 IHostSymbol* raw = symbol.get();
                 // The symbol is put in after makeSeries, because SeriesValues can describe a text
                 // symbol only.
                 EXPECT_EQ(series.as<IOruMapSeriesOptions>()->putref_LabelSymbol(&raw), S_OK);
                 HRESULT hr = series.as<IPersistVariant>()->Save(s);
                 EXPECT_TRUE(FAILED(hr)) << "a failing save must not report success";
                 // The failed save leaves its error information behind. Cleared here, it cannot be
                 // taken for an error of the load that follows.
                 host::com::clearError();
             },
             read,
             {"MapSeries - IPersistVariant_Save - The object cannot be persisted",
              "MapSeries - IPersistVariant_Load - 4 - Read past the end of the stream"}});
    }
    return cases;
}

// Each test gets a fresh fixture, so it starts with its own scripted user interface and no
// messages from the test before.
class KoltPersistence : public kolt::testing::BackEndTest {
protected:
    host::testing::ScriptedUi ui;
    // The classes are created by CLSID, which needs the server registered first. A fatal failure
    // here makes GoogleTest skip the test body, so a missing registration is reported once and not
    // by every later call.
    void SetUp() override { ASSERT_EQ(lib.registerServer(), S_OK); }
};

// Runs each row through the same steps: write, keep only the bytes, load into a new target, then
// compare values and boxes.
TEST_F(KoltPersistence, EveryStreamLayoutLoadsAsItsVersionWroteIt) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        // Cleared before the writing and not before the load, because the row's messages cover
        // both; the failing series save depends on this.
        ui.clear();
        std::vector<std::uint8_t> bytes;
        {
            // Only the bytes leave this block. The stream and the objects the row created are gone
            // before the load, which therefore works from the stored form and not from an object
            // still alive.
            auto written = host::carto::HostVariantStream::create();
            c.write(written.get());
            bytes = written.as<IHostVariantStreamBuffer>()->bytes();
        }
        auto target = newTarget(c.expected);
        ASSERT_TRUE(target);
        auto stream = host::carto::HostVariantStream::fromBytes(bytes);
        // Loading never fails to the host: a damaged book opens as far as it reads.
        EXPECT_EQ(target->Load(stream.get()), S_OK);
        // The held alternative chooses the reader. It is the same choice newTarget made, so the
        // interface asked for here is one the target has.
        if (auto* book = std::get_if<BookValues>(&c.expected))
            EXPECT_EQ(readBook(target.as<IRazIdoZure>().get()), *book);
        else if (auto* series = std::get_if<SeriesValues>(&c.expected))
            EXPECT_EQ(readSeries(target.as<IOruMapSeries>().get()), *series);
        else
            EXPECT_EQ(readPage(target.as<IOruMapPage>().get()), std::get<PageValues>(c.expected));
        // Compared as a whole list, so a missing box, an extra one or a different order all fail.
        EXPECT_EQ(ui.messages(), c.messages);
        EXPECT_TRUE(ui.unanswered().empty());
    }
}

// The names are texts as a rule, but the stream may hold values of any type in their place. They
// read as text through the interface and go back into the next save with their original types.
TEST_F(KoltPersistence, SuppressLayerNamesAreKeptAndSavedAsTheyWereRead) {
    std::vector<std::uint8_t> bytes;
    {
        auto written = host::carto::HostVariantStream::create();
        writeAll(written.get(),
                 {Variant("SERIESPROPERTYCOUNT-18"), Variant(true), Variant(std::int32_t(0))});
        writeAll(written.get(), olderOptions(labelSymbol().get()));
        // Start number 1 and tile selection False bring the properties to eighteen. Then come
        // three names, an integer, a Boolean and a Null, and last the page count of 2.
        writeAll(written.get(), {Variant(std::int32_t(1)), Variant(false), Variant(std::int32_t(3)),
                                 Variant(std::int32_t(7)), Variant(true), Variant::null(),
                                 Variant(std::int32_t(2))});
        written->write(pageValue(makePage(simplePage("X", 1))));
        written->write(pageValue(makePage(simplePage("Y", 2))));
        bytes = written.as<IHostVariantStreamBuffer>()->bytes();
    }
    auto series = host::com::create<IPersistVariant>(CLSID_OruMapSeries);
    EXPECT_EQ(series->Load(host::carto::HostVariantStream::fromBytes(bytes).get()), S_OK);
    // The message part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    EXPECT_EQ(getValue(series.as<IOruMapSeries>().get(), &IOruMapSeries::get_PageCount), 2)
        << "a name of any kind does not stop the pages";
    auto props = series.as<IOruMapSeriesProps>();
    ASSERT_EQ(getValue(props.get(), &IOruMapSeriesProps::get_SuppressLayerCount), 3);
    // The first two are compared as text; the Null is covered by the count above and by its type
    // in the saved stream below.
    const char* asText[] = {"7", "True"};
    for (LONG i = 0; i < 2; ++i) {
        Bstr name;
        EXPECT_EQ(props->get_SuppressLayer(&i, name.put()), S_OK);
        EXPECT_EQ(name.str(), asText[i]);
    }

    auto saved = host::carto::HostVariantStream::create();
    ASSERT_EQ(series->Save(saved.get()), S_OK);
    auto reread =
        host::carto::HostVariantStream::fromBytes(saved.as<IHostVariantStreamBuffer>()->bytes());
    // Skips the header, the eighteen properties and the name count, 1 + 18 + 1 = 20 values, so the
    // next read is the first name. A property added to the layout moves this number.
    for (int row = 1; row <= 20; ++row) // the header, the series' own values, the count
        reread->read();
    // Checking the types shows that the save did not turn the names into the texts they read as: 7
    // is still an integer and not "7".
    EXPECT_EQ(reread->read().vt(), VT_I4);
    EXPECT_EQ(reread->read().vt(), VT_BOOL);
    EXPECT_EQ(reread->read().vt(), VT_NULL);
    // The page count follows directly, so the save wrote exactly three values for the names.
    EXPECT_EQ(reread->read().toInt32(), 2);
}

// The identifier an object reports for persistence must be the CLSID it was created from.
TEST_F(KoltPersistence, IdentifiesEachClassByItsProgrammaticIdentifier) {
    const struct {
        CLSID clsid;
        const char* progId;
    } classes[] = {{CLSID_RazIdoZure, "Kolt_Back_End.RazIdoZure"},
                   {CLSID_OruMapSeries, "Kolt_Back_End.OruMapSeries"},
                   {CLSID_OruMapPage, "Kolt_Back_End.OruMapPage"}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.progId);
        auto object = host::com::create<IPersistVariant>(c.clsid);
        ComPtr<IHostUid> uid;
        ASSERT_EQ(object->get_ID(uid.put()), S_OK);
        ASSERT_TRUE(uid);
        EXPECT_EQ(uid->guid(), c.clsid);
        // Each call hands out a new identifier object.
        ComPtr<IHostUid> again;
        ASSERT_EQ(object->get_ID(again.put()), S_OK);
        // Both identifiers are still held at this point, so different addresses mean two objects
        // and not one address used again.
        EXPECT_NE(uid.get(), again.get());
    }
}

// A null stream makes each class fail at once. The failure must be visible in three ways: the
// returned code, one message box and the error information.
TEST_F(KoltPersistence, ASaveThatCannotWriteShowsItsBoxAndFails) {
    const struct {
        CLSID clsid;
        const char* message;
    } classes[] = {{CLSID_RazIdoZure, "VodEded - IPersistVariant_Save - Object not set"},
                   {CLSID_OruMapSeries, "MapSeries - IPersistVariant_Save - Object not set"},
                   {CLSID_OruMapPage, "MapPage - IPersistVariant_Save - Object not set"}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.message);
        // Messages accumulate in the fixture's interface; without this the second class would also
        // see the box of the first.
        ui.clear();
        auto object = host::com::create<IPersistVariant>(c.clsid);
        EXPECT_EQ(object->Save(nullptr), E_POINTER);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(host::com::errorInfo().description, "Object not set");
        // Keeps the next round from finding the description left by this one, which would pass
        // even if its own save set none.
        host::com::clearError();
    }
}

// An element that says nothing of its name or type: the host cannot write it.
class BareElement final : public host::com::ComObject<host::com::NoModule, IHostElement> {
public:
    // These members only make the class complete. What matters is that it offers no interface
    // beyond the element itself.
    ComPtr<IHostGeometry> geometry() const override { return nullptr; }
    void setGeometry(const ComPtr<IHostGeometry>&) override {}
    ComPtr<IHostEnvelope> queryBounds(const ComPtr<IHostDisplay>&) const override {
        return nullptr;
    }
};

// The page is otherwise one that saves normally, so the failure comes from its item.
TEST_F(KoltPersistence, APageItemWithoutElementPropertiesFailsThePagesSave) {
    auto page = makePage(simplePage("A1", 1));
    auto item = host::com::makeObject<BareElement>();
    IHostElement* raw = item.get();
    // Adding the element succeeds; the trouble shows only when the page is saved.
    ASSERT_EQ(page->AddPageItem(&raw), S_OK);
    auto stream = host::carto::HostVariantStream::create();
    EXPECT_TRUE(FAILED(page.as<IPersistVariant>()->Save(stream.get())));
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{
                  "MapPage - IPersistVariant_Save - The element cannot be persisted"});
    host::com::clearError();
}

// ---- through the host's document file --------------------------------------------------

constexpr CLSID CLSID_BookKeeper = makeGuid("{C3E1B0A4-5F27-4D8B-9A61-2E7F40D9B8C5}");

// Stands in for the extension: its stream holds the book as one object value.
class BookKeeper final : public host::com::ComObject<host::com::NoModule, IPersistVariant> {
public:
    // Filled by the test before a save, or by Load when a document is opened. It is null until
    // then, which lets the test see whether Load ran.
    ComPtr<IRazIdoZure> book;

    HRESULT get_ID(IHostUid** out) override {
        // detach gives the reference to the caller, who has to release it, as for any COM out
        // parameter.
        return host::com::guard("BookKeeper",
                                [&] { *out = host::com::newUid(CLSID_BookKeeper).detach(); });
    }
    HRESULT Load(IHostVariantStream* stream) override {
        // The type is asked for after reading, so an object that is no book leaves the member
        // null.
        return host::com::guard("BookKeeper",
                                [&] { book = stream->read().toUnknown().as<IRazIdoZure>(); });
    }
    HRESULT Save(IHostVariantStream* stream) override {
        // A failure while the book writes itself has to come out of this call as a failing result,
        // because that is how the document learns of it.
        return host::com::guard(
            "BookKeeper", [&] { stream->write(Variant(static_cast<IDispatch*>(book.get()))); });
    }
};

// Reads in binary mode, so no line ends are translated and two results are equal only if the files
// are equal byte for byte.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two parts in sequence on one file: a save and reopening that must preserve the book, then a save
// that must fail and leave the file alone.
TEST_F(KoltPersistence, ADocumentSavedAndReopenedKeepsItsBook) {
    host::testing::TemporaryFolder folder;
    std::string path = folder.file("book.kvd");
    auto keeper = host::com::makeObject<BookKeeper>();
    keeper->book = makeBook({true, {sampleSeries()}});
    auto document = host::carto::HostDocument::create();
    auto file = document.as<IHostDocumentFile>();
    // The document gets a pointer of its own to the keeper, while the test keeps the first one to
    // reach the book later.
    file->addPersistentExtension(ComPtr<IPersistVariant>(keeper.get()));
    file->saveAs(path);

    {
        // A block of its own, so that the second document and its reader are gone before the first
        // document saves to the same file again.
        auto reopened = host::carto::HostDocument::create();
        auto reader = host::com::makeObject<BookKeeper>();
        // The extension is registered before the file is opened, so that it is there when its
        // stream is read.
        reopened.as<IHostDocumentFile>()->addPersistentExtension(
            ComPtr<IPersistVariant>(reader.get()));
        reopened.as<IHostDocumentFile>()->open(path);
        ASSERT_TRUE(reader->book);
        EXPECT_EQ(readBook(reader->book.get()), (BookValues{true, {stored(sampleSeries())}}));
    }
    // Nothing has been reported so far. The later comparison with a single message relies on this,
    // as the list is not cleared in between.
    EXPECT_TRUE(ui.messages().empty());

    // A save that fails inside the book shows its one box and fails the document's save:
    // the file keeps its last good content instead of a truncated book.
    std::string good = fileText(path);
    LONG first = 0;
    IDispatch* item = nullptr;
    ASSERT_EQ(keeper->book->get_ContentItem(&first, &item), S_OK);
    // The item is the live series inside the keeper's book, not a copy, so the symbol put in below
    // is part of what the next save writes.
    auto series = as<IOruMapSeriesOptions>(ComPtr<IDispatch>::attach(item).get());
    auto foreign = host::com::makeObject<ForeignSymbol>();
    IHostSymbol* raw = foreign.get();
    ASSERT_EQ(series->putref_LabelSymbol(&raw), S_OK);
    // Saves to the path given to saveAs. The failing result from inside the book reaches the
    // caller as an exception.
    EXPECT_THROW(file->save(), host::Error);
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{
                  "MapSeries - IPersistVariant_Save - The object cannot be persisted"});
    // Taken together with the exception, this shows that the file was left untouched by the save
    // that broke off.
    EXPECT_EQ(fileText(path), good);
    host::com::clearError();
}

} // namespace
