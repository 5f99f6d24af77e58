// The model's objects as the extension uses them: created by class identifier through the
// component runtime (asking the class's default interface) and called through their slots,
// a failing slot becoming host::Error with the model's error info.
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "host/com/Bstr.h"
#include "host/com/Collection.h"
#include "host/com/ComPtr.h"
#include "host/com/Error.h"

#include <cstdint>
#include <string>

namespace kolt::model {

// A query that fails throws E_NOINTERFACE; null in gives null out.
template <class I> host::ComPtr<I> Query(IUnknown* object) {
    host::ComPtr<I> p;
    if (object && FAILED(object->QueryInterface(I::iid, p.putVoid())))
        throw host::Error(E_NOINTERFACE, "", "No such interface supported");
    return p;
}

// A text or value property's let through its slot; a failing slot throws host::Error.
template <class I> void PutText(I* object, HRESULT (I::*put)(BSTR*), const std::string& text) {
    host::com::Bstr value(text);
    BSTR raw = value.get();
    host::com::throwIfFailed((host::com::need(object)->*put)(&raw));
}
template <class I, class T> void PutValue(I* object, HRESULT (I::*put)(T*), T value) {
    host::com::throwIfFailed((host::com::need(object)->*put)(&value));
}
inline VARIANT_BOOL Flag(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

host::ComPtr<IRazIdoZure> NewBook();
host::ComPtr<IOruMapSeries> NewSeries();
host::ComPtr<IOruMapPage> NewPage();

std::int32_t ContentCount(IRazIdoZure* book);
// Null outside the list.
host::ComPtr<IOruMapSeries> ContentItem(IRazIdoZure* book, std::int32_t index);
void RemoveContent(IRazIdoZure* book, std::int32_t index);
void AddContent(IRazIdoZure* book, IOruMapSeries* series);
bool EnableBook(IRazIdoZure* book);
void SetEnableBook(IRazIdoZure* book, bool value);

std::int32_t PageCount(IOruMapSeries* series);
host::ComPtr<IOruMapPage> Page(IOruMapSeries* series, std::int32_t index);
void AddPage(IOruMapSeries* series, IOruMapPage* page);
bool EnableSeries(IOruMapSeries* series);
void SetEnableSeries(IOruMapSeries* series, bool value);
std::int32_t CurrentPageNumber(IOruMapSeries* series);
void SetCurrentPageNumber(IOruMapSeries* series, std::int32_t value);
std::int32_t StartNumber(IOruMapSeries* series);
// Page numbers are Longs: the number of the page at an index (StartNumber + index), and the
// index of a page number, throw host::Error "Overflow" where the sum or difference is none.
std::int32_t PageNumberAt(IOruMapSeries* series, std::int32_t index);
std::int32_t PageIndexOf(IOruMapSeries* series, std::int32_t number);
std::string DataFrameName(IOruMapSeries* series);
std::int32_t ClipMode(IOruMapSeries* series); // IOruMapSeriesOptions2.ClipData
bool RotateFrame(IOruMapSeries* series);
bool LabelNeighbors(IOruMapSeries* series);

std::string PageName(IOruMapPage* page);
void SetPageName(IOruMapPage* page, const std::string& name);
std::int32_t PageNumber(IOruMapPage* page);
void SetPageNumber(IOruMapPage* page, std::int32_t number);
bool EnablePage(IOruMapPage* page);
void SetEnablePage(IOruMapPage* page, bool value);

// Inside a catch block: whether the failure comes from a model object's save, which shows
// its own box (its error source is the member's name, "... - IPersistVariant_Save").
bool IsReportedSaveFailure();
// Used by the panel's menus and the series dialogs.
void RemovePage(IOruMapSeries* series, std::int32_t index);
std::string IndexLayerName(IOruMapSeries* series);
std::string IndexFieldName(IOruMapSeries* series);
std::int32_t ExtentType(IOruMapSeries* series);
double PageScale(IOruMapPage* page);
void SetPageScale(IOruMapPage* page, double value);
double PageRotation(IOruMapPage* page);
void SetPageRotation(IOruMapPage* page, double value);
DATE LastOutputted(IOruMapPage* page);
void SetLastOutputted(IOruMapPage* page, DATE value);
// The page draws itself; false when it failed (the page has told the user why).
bool DrawPage(IOruMapPage* page, IHostDocument* doc, IOruMapSeries* series, bool refresh);
// The distinct values of the field under the page, or null (the page has told the user why).
host::ComPtr<IAutomationCollection> IndexPage(IOruMapPage* page, IFeatureLayer* layer,
                                              const std::string& fieldName);

} // namespace kolt::model
