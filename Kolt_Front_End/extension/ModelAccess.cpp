#include "Kolt_Front_End/extension/ModelAccess.h"

#include "Kolt_Back_End/KoltBackEnd.h"
#include "Kolt_Back_End/_OruMapPage.h"
#include "Kolt_Back_End/_OruMapSeries.h"
#include "Kolt_Back_End/_RazIdoZure.h"
#include "host/com/Bstr.h"
#include "host/com/Error.h"
#include "host/com/Runtime.h"

namespace kolt::model {

using host::ComPtr;
using host::com::need;
using host::com::throwIfFailed;

namespace {

template <class Default, class I> ComPtr<I> Create(REFCLSID clsid) {
    ComPtr<IUnknown> object = host::com::createInstance(clsid, Default::iid);
    return Query<I>(object.get());
}

} // namespace

ComPtr<IRazIdoZure> NewBook() {
    return Create<_RazIdoZure, IRazIdoZure>(CLSID_RazIdoZure);
}
ComPtr<IOruMapSeries> NewSeries() {
    return Create<_OruMapSeries, IOruMapSeries>(CLSID_OruMapSeries);
}
ComPtr<IOruMapPage> NewPage() {
    return Create<_OruMapPage, IOruMapPage>(CLSID_OruMapPage);
}

std::int32_t ContentCount(IRazIdoZure* book) {
    LONG n = 0;
    throwIfFailed(need(book)->get_ContentCount(&n));
    return n;
}

ComPtr<IOruMapSeries> ContentItem(IRazIdoZure* book, std::int32_t index) {
    LONG i = index;
    ComPtr<IDispatch> item;
    throwIfFailed(need(book)->get_ContentItem(&i, item.put()));
    return Query<IOruMapSeries>(item.get());
}

void RemoveContent(IRazIdoZure* book, std::int32_t index) {
    LONG i = index;
    throwIfFailed(need(book)->RemoveContent(&i));
}

void AddContent(IRazIdoZure* book, IOruMapSeries* series) {
    throwIfFailed(need(book)->AddContent(need(series)));
}

bool EnableBook(IRazIdoZure* book) {
    VARIANT_BOOL v = VARIANT_FALSE;
    throwIfFailed(need(book)->get_EnableBook(&v));
    return v != VARIANT_FALSE;
}

void SetEnableBook(IRazIdoZure* book, bool value) {
    throwIfFailed(need(book)->put_EnableBook(Flag(value)));
}

std::int32_t PageCount(IOruMapSeries* series) {
    LONG n = 0;
    throwIfFailed(need(series)->get_PageCount(&n));
    return n;
}

ComPtr<IOruMapPage> Page(IOruMapSeries* series, std::int32_t index) {
    LONG i = index;
    ComPtr<IOruMapPage> page;
    throwIfFailed(need(series)->get_Page(&i, page.put()));
    return page;
}

void AddPage(IOruMapSeries* series, IOruMapPage* page) {
    IOruMapPage* p = need(page);
    throwIfFailed(need(series)->AddPage(&p));
}

bool EnableSeries(IOruMapSeries* series) {
    VARIANT_BOOL v = VARIANT_FALSE;
    throwIfFailed(need(series)->get_EnableSeries(&v));
    return v != VARIANT_FALSE;
}

void SetEnableSeries(IOruMapSeries* series, bool value) {
    throwIfFailed(need(series)->put_EnableSeries(Flag(value)));
}

std::int32_t CurrentPageNumber(IOruMapSeries* series) {
    LONG n = 0;
    throwIfFailed(need(series)->get_CurrentPageNumber(&n));
    return n;
}

void SetCurrentPageNumber(IOruMapSeries* series, std::int32_t value) {
    throwIfFailed(need(series)->put_CurrentPageNumber(value));
}

std::int32_t StartNumber(IOruMapSeries* series) {
    LONG n = 0;
    throwIfFailed(need(Query<IOruMapSeriesProps>(series).get())->get_StartNumber(&n));
    return n;
}

std::int32_t PageNumberAt(IOruMapSeries* series, std::int32_t index) {
    std::int32_t number = 0;
    if (__builtin_add_overflow(StartNumber(series), index, &number))
        throw host::Error(DISP_E_OVERFLOW, "", "Overflow");
    return number;
}

std::int32_t PageIndexOf(IOruMapSeries* series, std::int32_t number) {
    std::int32_t index = 0;
    if (__builtin_sub_overflow(number, StartNumber(series), &index))
        throw host::Error(DISP_E_OVERFLOW, "", "Overflow");
    return index;
}

std::string DataFrameName(IOruMapSeries* series) {
    host::com::Bstr name;
    throwIfFailed(need(Query<IOruMapSeriesProps>(series).get())->get_DataFrameName(name.put()));
    return name.str();
}

std::int32_t ClipMode(IOruMapSeries* series) {
    LONG n = 0;
    throwIfFailed(need(Query<IOruMapSeriesOptions2>(series).get())->get_ClipData(&n));
    return n;
}

bool RotateFrame(IOruMapSeries* series) {
    VARIANT_BOOL v = VARIANT_FALSE;
    throwIfFailed(need(Query<IOruMapSeriesOptions>(series).get())->get_RotateFrame(&v));
    return v != VARIANT_FALSE;
}

bool LabelNeighbors(IOruMapSeries* series) {
    VARIANT_BOOL v = VARIANT_FALSE;
    throwIfFailed(need(Query<IOruMapSeriesOptions>(series).get())->get_LabelNeighbors(&v));
    return v != VARIANT_FALSE;
}

std::string PageName(IOruMapPage* page) {
    host::com::Bstr name;
    throwIfFailed(need(page)->get_PageName(name.put()));
    return name.str();
}

void SetPageName(IOruMapPage* page, const std::string& name) {
    host::com::Bstr b(name);
    BSTR raw = b.get();
    throwIfFailed(need(page)->put_PageName(&raw));
}

std::int32_t PageNumber(IOruMapPage* page) {
    LONG n = 0;
    throwIfFailed(need(page)->get_PageNumber(&n));
    return n;
}

void SetPageNumber(IOruMapPage* page, std::int32_t number) {
    LONG n = number;
    throwIfFailed(need(page)->put_PageNumber(&n));
}

bool EnablePage(IOruMapPage* page) {
    VARIANT_BOOL v = VARIANT_FALSE;
    throwIfFailed(need(page)->get_EnablePage(&v));
    return v != VARIANT_FALSE;
}

void SetEnablePage(IOruMapPage* page, bool value) {
    VARIANT_BOOL v = Flag(value);
    throwIfFailed(need(page)->put_EnablePage(&v));
}

bool IsReportedSaveFailure() {
    try {
        throw;
    } catch (const host::Error& e) {
        return e.source().ends_with(" - IPersistVariant_Save");
    } catch (...) {
        return false;
    }
}

void RemovePage(IOruMapSeries* series, std::int32_t index) {
    LONG i = index;
    throwIfFailed(need(series)->RemovePage(&i));
}

namespace {
std::string PropsText(IOruMapSeries* series, HRESULT (IOruMapSeriesProps::*get)(BSTR*)) {
    host::com::Bstr text;
    throwIfFailed((need(Query<IOruMapSeriesProps>(series).get())->*get)(text.put()));
    return text.str();
}
} // namespace

std::string IndexLayerName(IOruMapSeries* series) {
    return PropsText(series, &IOruMapSeriesProps::get_IndexLayerName);
}

std::string IndexFieldName(IOruMapSeries* series) {
    return PropsText(series, &IOruMapSeriesProps::get_IndexFieldName);
}

std::int32_t ExtentType(IOruMapSeries* series) {
    LONG n = 0;
    throwIfFailed(need(Query<IOruMapSeriesOptions>(series).get())->get_ExtentType(&n));
    return n;
}

double PageScale(IOruMapPage* page) {
    double v = 0;
    throwIfFailed(need(page)->get_PageScale(&v));
    return v;
}

void SetPageScale(IOruMapPage* page, double value) {
    throwIfFailed(need(page)->put_PageScale(&value));
}

double PageRotation(IOruMapPage* page) {
    double v = 0;
    throwIfFailed(need(page)->get_PageRotation(&v));
    return v;
}

void SetPageRotation(IOruMapPage* page, double value) {
    throwIfFailed(need(page)->put_PageRotation(&value));
}

DATE LastOutputted(IOruMapPage* page) {
    DATE v = 0;
    throwIfFailed(need(page)->get_LastOutputted(&v));
    return v;
}

void SetLastOutputted(IOruMapPage* page, DATE value) {
    throwIfFailed(need(page)->put_LastOutputted(&value));
}

bool DrawPage(IOruMapPage* page, IHostDocument* doc, IOruMapSeries* series, bool refresh) {
    IHostDocument* docArg = need(doc);
    IOruMapSeries* seriesArg = need(series);
    VARIANT_BOOL flag = Flag(refresh);
    HRESULT hr = need(page)->DrawPage(&docArg, &seriesArg, &flag);
    host::com::clearError();
    return SUCCEEDED(hr);
}

ComPtr<IAutomationCollection> IndexPage(IOruMapPage* page, IFeatureLayer* layer,
                                        const std::string& fieldName) {
    IFeatureLayer* layerArg = layer;
    host::com::Bstr field(fieldName);
    BSTR raw = field.get();
    ComPtr<IAutomationCollection> values;
    throwIfFailed(need(page)->IndexPage(&layerArg, &raw, values.put()));
    return values;
}

} // namespace kolt::model
