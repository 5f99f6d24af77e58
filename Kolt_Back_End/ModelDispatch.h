// The members each model interface answers by name, as rows for any class T that implements
// the interface: the model classes join the rows of their interfaces, and the interface
// classes (whose members do nothing) answer the same names.
#pragma once

#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Back_End/IOruMapSeriesOptions2.h"
#include "Kolt_Back_End/IOruMapSeriesOptions3.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/IRazIdoZure.h"
#include "host/carto/Carto.h"
#include "host/com/Collection.h"
#include "host/com/DispatchTable.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"

#include <initializer_list>
#include <vector>

namespace kolt::dispatch {

// One row holds a name, its member id, up to three handlers and the interface it belongs to. The
// handlers stand in the order get or method call, put, put by reference; nullptr marks a kind of
// access the member does not offer, such as put for the read-only PageCount.
template <class T> using Rows = std::vector<host::com::DispatchMember<T>>;

// The rows of several interfaces, in the order given (the first row of a name wins on a
// default interface that shows them all).
template <class T> Rows<T> join(std::initializer_list<Rows<T>> parts) {
    // The order of the parts matters where names meet: ClipData is in both options2 (id 1, a Long)
    // and options (id 26, a Boolean), so the set passed first decides which one a lookup by name
    // finds. Duplicates are kept, not dropped.
    Rows<T> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The ids are part of the contract: a client may keep an id and invoke by it without asking for
// the name again, so a member has to keep its number even when rows are moved.
template <class T> Rows<T> book() {
    using D = host::com::Dispatch<T>;
    using I = IRazIdoZure;
    // The types given to call read result first, then arguments: VT_DISPATCH, VT_I4 is an object
    // returned for a Long index, and VT_EMPTY stands for no result.
    return {
        {"ContentCount", 1, D::template get<&I::get_ContentCount, VT_I4>, nullptr, nullptr,
         &I::iid},
        {"ContentItem", 2, D::template call<&I::get_ContentItem, VT_DISPATCH, VT_I4>, nullptr,
         nullptr, &I::iid},
        {"EnableBook", 3, D::template get<&I::get_EnableBook, VT_BOOL>,
         D::template put<&I::put_EnableBook, VT_BOOL>, nullptr, &I::iid},
        {"AddContent", 4, D::template call<&I::AddContent, VT_EMPTY, VT_DISPATCH>, nullptr, nullptr,
         &I::iid},
        {"RemoveContent", 5, D::template call<&I::RemoveContent, VT_EMPTY, VT_I4>, nullptr, nullptr,
         &I::iid},
    };
}

// Uses id 1, which series leaves free by beginning at 2, so the rows of both can be joined without
// two members sharing an id.
template <class T> Rows<T> options2() {
    using D = host::com::Dispatch<T>;
    using O2 = IOruMapSeriesOptions2;
    return {
        {"ClipData", 1, D::template get<&O2::get_ClipData, VT_I4>,
         D::template put<&O2::put_ClipData, VT_I4>, nullptr, &O2::iid},
    };
}

// Takes ids 2 to 7, between the 1 of options2 and the 9 at which props starts. A new member needs
// an id outside the ranges of the sets it is joined with, or invoking by id becomes ambiguous.
template <class T> Rows<T> series() {
    using D = host::com::Dispatch<T>;
    using S = IOruMapSeries;
    return {
        {"PageCount", 2, D::template get<&S::get_PageCount, VT_I4>, nullptr, nullptr, &S::iid},
        {"Page", 3, D::template call<&S::get_Page, VT_DISPATCH, VT_I4>, nullptr, nullptr, &S::iid},
        {"EnableSeries", 4, D::template get<&S::get_EnableSeries, VT_BOOL>,
         D::template put<&S::put_EnableSeries, VT_BOOL>, nullptr, &S::iid},
        {"AddPage", 5, D::template call<&S::AddPage, VT_EMPTY, VT_DISPATCH>, nullptr, nullptr,
         &S::iid},
        {"RemovePage", 6, D::template call<&S::RemovePage, VT_EMPTY, VT_I4>, nullptr, nullptr,
         &S::iid},
        {"CurrentPageNumber", 7, D::template get<&S::get_CurrentPageNumber, VT_I4>,
         D::template put<&S::put_CurrentPageNumber, VT_I4>, nullptr, &S::iid},
    };
}

// Takes ids 9 to 18. Puts that receive a pointer and those that receive a plain value, such as
// put_SuppressLayers, are written alike, because the template works from the member's own
// signature.
template <class T> Rows<T> props() {
    using D = host::com::Dispatch<T>;
    using P = IOruMapSeriesProps;
    return {
        {"DataFrameName", 9, D::template get<&P::get_DataFrameName, VT_BSTR>,
         D::template put<&P::put_DataFrameName, VT_BSTR>, nullptr, &P::iid},
        {"IndexLayerName", 10, D::template get<&P::get_IndexLayerName, VT_BSTR>,
         D::template put<&P::put_IndexLayerName, VT_BSTR>, nullptr, &P::iid},
        {"IndexFieldName", 11, D::template get<&P::get_IndexFieldName, VT_BSTR>,
         D::template put<&P::put_IndexFieldName, VT_BSTR>, nullptr, &P::iid},
        {"SuppressLayers", 12, D::template get<&P::get_SuppressLayers, VT_BOOL>,
         D::template put<&P::put_SuppressLayers, VT_BOOL>, nullptr, &P::iid},
        {"SuppressLayerCount", 13, D::template get<&P::get_SuppressLayerCount, VT_I4>, nullptr,
         nullptr, &P::iid},
        {"SuppressLayer", 14, D::template call<&P::get_SuppressLayer, VT_BSTR, VT_I4>, nullptr,
         nullptr, &P::iid},
        {"AddLayerToSuppress", 15, D::template call<&P::AddLayerToSuppress, VT_EMPTY, VT_BSTR>,
         nullptr, nullptr, &P::iid},
        {"RemoveLayerToSuppress", 16, D::template call<&P::RemoveLayerToSuppress, VT_EMPTY, VT_I4>,
         nullptr, nullptr, &P::iid},
        {"TileSelectionMethod", 17, D::template get<&P::get_TileSelectionMethod, VT_I4>,
         D::template put<&P::put_TileSelectionMethod, VT_I4>, nullptr, &P::iid},
        {"StartNumber", 18, D::template get<&P::get_StartNumber, VT_I4>,
         D::template put<&P::put_StartNumber, VT_I4>, nullptr, &P::iid},
    };
}

// Takes ids 19 to 28, directly after props. The value types fix how a late-bound argument is read:
// Margin is a Double but MarginType is text, so its codes "0" and "1" are strings, not numbers.
template <class T> Rows<T> options() {
    using D = host::com::Dispatch<T>;
    using O = IOruMapSeriesOptions;
    // LabelSymbol is the one row here with putRef in place of put: the object is assigned by
    // reference, and a plain value assignment has no handler.
    return {
        {"ExtentType", 19, D::template get<&O::get_ExtentType, VT_I4>,
         D::template put<&O::put_ExtentType, VT_I4>, nullptr, &O::iid},
        {"Margin", 20, D::template get<&O::get_Margin, VT_R8>,
         D::template put<&O::put_Margin, VT_R8>, nullptr, &O::iid},
        {"MarginType", 21, D::template get<&O::get_MarginType, VT_BSTR>,
         D::template put<&O::put_MarginType, VT_BSTR>, nullptr, &O::iid},
        {"FixedScale", 22, D::template get<&O::get_FixedScale, VT_R8>,
         D::template put<&O::put_FixedScale, VT_R8>, nullptr, &O::iid},
        {"DataDrivenField", 23, D::template get<&O::get_DataDrivenField, VT_BSTR>,
         D::template put<&O::put_DataDrivenField, VT_BSTR>, nullptr, &O::iid},
        {"RotateFrame", 24, D::template get<&O::get_RotateFrame, VT_BOOL>,
         D::template put<&O::put_RotateFrame, VT_BOOL>, nullptr, &O::iid},
        {"RotationField", 25, D::template get<&O::get_RotationField, VT_BSTR>,
         D::template put<&O::put_RotationField, VT_BSTR>, nullptr, &O::iid},
        {"ClipData", 26, D::template get<&O::get_ClipData, VT_BOOL>,
         D::template put<&O::put_ClipData, VT_BOOL>, nullptr, &O::iid},
        {"LabelNeighbors", 27, D::template get<&O::get_LabelNeighbors, VT_BOOL>,
         D::template put<&O::put_LabelNeighbors, VT_BOOL>, nullptr, &O::iid},
        {"LabelSymbol", 28, D::template get<&O::get_LabelSymbol, VT_UNKNOWN>, nullptr,
         D::template putRef<&O::putref_LabelSymbol>, &O::iid},
    };
}

// The interface identifier in the last column keeps this single row tied to IOruMapSeriesOptions3
// when the rows of several interfaces are joined.
template <class T> Rows<T> options3() {
    using D = host::com::Dispatch<T>;
    using O3 = IOruMapSeriesOptions3;
    return {
        {"SelectTile", 29, D::template get<&O3::get_SelectTile, VT_BOOL>,
         D::template put<&O3::put_SelectTile, VT_BOOL>, nullptr, &O3::iid},
    };
}

// The ids start again at 1 and overlap those of the series sets (PageName and PageCount both have
// 2), so page rows cannot be joined with them without a clash. The stations hold 13 and 14 but
// stand after DrawPage (15) and IndexPage (16): the id, not the position, identifies a member.
template <class T> Rows<T> page() {
    using D = host::com::Dispatch<T>;
    using P = IOruMapPage;
    // routeLine can only be set, and only by reference, so its first two handlers are nullptr.
    // DrawPage lists its arguments after VT_EMPTY in signature order: document, series, refresh
    // flag.
    return {
        {"routeLine", 1, nullptr, nullptr, D::template putRef<&P::put_routeLine>, &P::iid},
        {"PageName", 2, D::template get<&P::get_PageName, VT_BSTR>,
         D::template put<&P::put_PageName, VT_BSTR>, nullptr, &P::iid},
        {"PageNumber", 3, D::template get<&P::get_PageNumber, VT_I4>,
         D::template put<&P::put_PageNumber, VT_I4>, nullptr, &P::iid},
        {"PageRotation", 4, D::template get<&P::get_PageRotation, VT_R8>,
         D::template put<&P::put_PageRotation, VT_R8>, nullptr, &P::iid},
        {"PageScale", 5, D::template get<&P::get_PageScale, VT_R8>,
         D::template put<&P::put_PageScale, VT_R8>, nullptr, &P::iid},
        {"PageShape", 6, D::template get<&P::get_PageShape, VT_UNKNOWN>, nullptr,
         D::template putRef<&P::putref_PageShape>, &P::iid},
        {"LastOutputted", 7, D::template get<&P::get_LastOutputted, VT_DATE>,
         D::template put<&P::put_LastOutputted, VT_DATE>, nullptr, &P::iid},
        {"EnablePage", 8, D::template get<&P::get_EnablePage, VT_BOOL>,
         D::template put<&P::put_EnablePage, VT_BOOL>, nullptr, &P::iid},
        {"PageItemCount", 9, D::template get<&P::get_PageItemCount, VT_I4>, nullptr, nullptr,
         &P::iid},
        {"PageItem", 10, D::template call<&P::get_PageItem, VT_UNKNOWN, VT_I4>, nullptr, nullptr,
         &P::iid},
        {"AddPageItem", 11, D::template call<&P::AddPageItem, VT_EMPTY, VT_UNKNOWN>, nullptr,
         nullptr, &P::iid},
        {"RemovePageItem", 12, D::template call<&P::RemovePageItem, VT_EMPTY, VT_I4>, nullptr,
         nullptr, &P::iid},
        {"DrawPage", 15, D::template call<&P::DrawPage, VT_EMPTY, VT_UNKNOWN, VT_UNKNOWN, VT_BOOL>,
         nullptr, nullptr, &P::iid},
        {"IndexPage", 16, D::template call<&P::IndexPage, VT_DISPATCH, VT_UNKNOWN, VT_BSTR>,
         nullptr, nullptr, &P::iid},
        {"FromStation", 13, D::template get<&P::get_FromStation, VT_R8>,
         D::template put<&P::put_FromStation, VT_R8>, nullptr, &P::iid},
        {"ToStation", 14, D::template get<&P::get_ToStation, VT_R8>,
         D::template put<&P::put_ToStation, VT_R8>, nullptr, &P::iid},
    };
}

} // namespace kolt::dispatch
