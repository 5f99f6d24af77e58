/*
 * Holds a map page's values and items, hands them to automation callers and carries them through
 * the host's variant stream. The property methods are thin wrappers over the shared member
 * helpers, which turn a null argument pointer into E_POINTER and share objects by reference. Save
 * and Load work on the same fields and depend on one order of values, so a change to one needs the
 * matching change in the other. Values set here also steer other work: the shape and rotation are
 * what neighbour labelling reads.
 */
#include "Kolt_Back_End/OruMapPage.h"

#include "Kolt_Back_End/ModelDispatch.h"
#include "Kolt_Back_End/ModelMembers.h"
#include "Kolt_Back_End/ModelPersistence.h"

#include <string>
#include <string_view>

using namespace kolt;

const host::com::DispatchTable<OruMapPage>& OruMapPage::dispatchTable() {
    using D = host::com::Dispatch<OruMapPage>;
    using Self = _OruMapPage;
    // In each call the first VT is the result and the rest are the arguments in order, so
    // LabelAdjacent has VT_EMPTY, then four objects and two texts. Numbers 17 and 18 must not
    // clash with the shared page rows joined in front.
    static const auto rows = dispatch::join<OruMapPage>(
        {dispatch::page<OruMapPage>(),
         {{"LabelAdjacent", 17,
           D::call<&Self::LabelAdjacent, VT_EMPTY, VT_UNKNOWN, VT_UNKNOWN, VT_UNKNOWN, VT_UNKNOWN,
                   VT_BSTR, VT_BSTR>,
           nullptr, nullptr, &Self::iid},
          {"FindDataFrame", 18, D::call<&Self::FindDataFrame, VT_UNKNOWN, VT_UNKNOWN, VT_BSTR>,
           nullptr, nullptr, &Self::iid}}});
    static const host::com::DispatchTable<OruMapPage> table{rows};
    return table;
}

// ---- IOruMapPage values ----------------------------------------------------------------
HRESULT OruMapPage::put_routeLine(IHostPolyline** value) {
    return refIn(value, m_pRouteLine);
}
HRESULT OruMapPage::get_PageName(BSTR* result) {
    return textOut(m_sPageName, result);
}
HRESULT OruMapPage::put_PageName(BSTR* value) {
    return textIn(value, m_sPageName);
}
HRESULT OruMapPage::get_PageNumber(LONG* result) {
    return valueOut(m_lPageNumber, result);
}
HRESULT OruMapPage::put_PageNumber(LONG* value) {
    return valueIn(value, m_lPageNumber);
}
HRESULT OruMapPage::get_PageRotation(double* result) {
    return valueOut(m_dRotation, result);
}
// Degrees, stored unchecked. RotatedLine adds it to the ray's angle and takes off 360 at most
// once: 350 plus 30 becomes 20.
HRESULT OruMapPage::put_PageRotation(double* value) {
    return valueIn(value, m_dRotation);
}
HRESULT OruMapPage::get_PageScale(double* result) {
    return valueOut(m_dScale, result);
}
HRESULT OruMapPage::put_PageScale(double* value) {
    return valueIn(value, m_dScale);
}
HRESULT OruMapPage::get_PageShape(IHostPolygon** result) {
    return refOut(m_pShape, result);
}
// A null object clears the shape, after which LabelNeighbors fails at its need() check and shows
// its box.
HRESULT OruMapPage::putref_PageShape(IHostPolygon** value) {
    return refIn(value, m_pShape);
}
HRESULT OruMapPage::get_LastOutputted(DATE* result) {
    return valueOut(m_dLastOutput, result);
}
HRESULT OruMapPage::put_LastOutputted(DATE* value) {
    return valueIn(value, m_dLastOutput);
}
HRESULT OruMapPage::get_EnablePage(VARIANT_BOOL* result) {
    return valueOut(m_bEnabled, result);
}
// Kept as given, but Save reduces it to true or false, so a 1 stored here comes back from a saved
// document as VARIANT_TRUE (-1).
HRESULT OruMapPage::put_EnablePage(VARIANT_BOOL* value) {
    return valueIn(value, m_bEnabled);
}
HRESULT OruMapPage::put_FromStation(double* value) {
    return valueIn(value, m_dFromStation);
}
HRESULT OruMapPage::get_FromStation(double* result) {
    return valueOut(m_dFromStation, result);
}
HRESULT OruMapPage::put_ToStation(double* value) {
    return valueIn(value, m_dToStation);
}
HRESULT OruMapPage::get_ToStation(double* result) {
    return valueOut(m_dToStation, result);
}

// ---- page items ------------------------------------------------------------------------
HRESULT OruMapPage::get_PageItemCount(LONG* result) {
    // The cast lets valueOut deduce one type, LONG, from both arguments.
    return valueOut(LONG(m_pageItems.size()), result);
}
HRESULT OruMapPage::get_PageItem(LONG* Index, IHostElement** result) {
    return itemOut(m_pageItems, Index, result);
}
// Only a null PageItem is refused; a pointer to a null element adds an empty entry, which is
// counted and saved like the others.
HRESULT OruMapPage::AddPageItem(IHostElement** PageItem) {
    if (!PageItem)
        return E_POINTER;
    return append(m_pageItems, host::ComPtr<IHostElement>(*PageItem));
}
// To empty the list, remove index 0 repeatedly or go from the last index down; counting up skips
// elements as they shift.
HRESULT OruMapPage::RemovePageItem(LONG* Index) {
    return removeAt(m_pageItems, Index);
}

// DrawPage and FindDataFrame: PageDrawing.cpp; LabelAdjacent: NeighbourLabels.cpp;
// IndexPage: PageIndex.cpp.

// ---- IPersistVariant -------------------------------------------------------------------
// Stream: the header "PAGEPROPERTYCOUNT-9" (9 values of the page's own follow it), name,
// enabled, rotation, scale, last output, shape, number, the two stations, then the items.
// Older layouts lack the header (then the first value is the name), the number or the
// stations.

namespace {
// Must stay in capitals, because StartsWithPageHeader raises the incoming letters before
// comparing.
constexpr std::string_view kPageHeader = "PAGEPROPERTYCOUNT-";
// Counts the values Save writes between the header and the item count, name included; the item
// count itself is not part of it.
constexpr int kPageValueCount = 9;

bool StartsWithPageHeader(const std::u16string& v) {
    if (v.size() < kPageHeader.size())
        return false;
    for (std::size_t i = 0; i < kPageHeader.size(); ++i) {
        char16_t c = v[i];
        // Folds ASCII letters only, so the match ignores case without depending on the locale.
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != char16_t(kPageHeader[i]))
            return false;
    }
    return true;
}
} // namespace

HRESULT OruMapPage::get_ID(IHostUid** ppUid) {
    return persist::PersistenceId("Kolt_Back_End.OruMapPage", ppUid);
}

HRESULT OruMapPage::Load(IHostVariantStream* stream) {
    try {
        host::com::need(stream);
        std::u16string first = persist::TextOf(stream->read());
        // k: how many of the page's own values the layout holds beyond the five every
        // layout has (name aside).
        LONG k = 5;
        if (StartsWithPageHeader(first)) {
            persist::Variant count(host::com::Bstr::fromUtf16(first.substr(kPageHeader.size())));
            // The name is taken off the count: "9" gives 8, so number and stations follow; "7"
            // gives 6, so only the number does.
            k = persist::Variant(count.toDouble() - 1).toInt32();
            m_sPageName = persist::TextOf(stream->read());
        } else {
            m_sPageName = first;
        }
        m_bEnabled = persist::FlagOf(stream->read());
        m_dRotation = stream->read().toDouble();
        m_dScale = stream->read().toDouble();
        m_dLastOutput = stream->read().toDate();
        m_pShape = persist::ObjectOf<IHostPolygon>(stream->read());
        if (k <= 5)
            m_lPageNumber = -1;
        else
            m_lPageNumber = stream->read().toInt32();
        // With k below 8 the stations keep the values they had. Nothing skips surplus values, so a
        // newly added one needs its own read before the item count.
        if (k >= 8) {
            m_dFromStation = stream->read().toDouble();
            m_dToStation = stream->read().toDouble();
        }
        LONG items = stream->read().toInt32();
        for (LONG i = 0; i < items; ++i)
            m_pageItems.push_back(persist::ObjectOf<IHostElement>(stream->read()));
    } catch (...) {
        // Fields read before the failure keep their new values, and the caller still gets S_OK,
        // unlike in Save.
        ShowError("MapPage - IPersistVariant_Load - ", 0);
    }
    return S_OK;
}

HRESULT OruMapPage::Save(IHostVariantStream* stream) {
    try {
        host::com::need(stream);
        stream->write(persist::Variant(std::string(kPageHeader) + std::to_string(kPageValueCount)));
        stream->write(persist::TextValue(m_sPageName));
        stream->write(persist::FlagValue(m_bEnabled));
        stream->write(persist::Variant(m_dRotation));
        stream->write(persist::Variant(m_dScale));
        stream->write(persist::Variant::date(m_dLastOutput));
        // A page without a shape writes a null object, which ObjectOf reads back as null.
        stream->write(persist::UnknownValue(m_pShape.get()));
        stream->write(persist::Variant(std::int32_t(m_lPageNumber)));
        stream->write(persist::Variant(m_dFromStation));
        stream->write(persist::Variant(m_dToStation));
        stream->write(persist::Variant(std::int32_t(m_pageItems.size())));
        for (const auto& item : m_pageItems)
            stream->write(persist::UnknownValue(item.get()));
        return S_OK;
    } catch (...) {
        // The name must keep its " - IPersistVariant_Save" ending: an enclosing save recognises it
        // through IsReportedSaveFailure and does not show a second box.
        return persist::SaveFailed("MapPage - IPersistVariant_Save");
    }
}
