/*
 * Keeps the settings and the page list of a map series, hands them out over COM and stores them in
 * a variant stream. The property methods go through shared helpers for values, text, references
 * and lists, so they differ mainly in the member they name. Load and Save carry the rules: they
 * walk the values in one fixed order, and a value added to one has to be added to the other and to
 * the count in the header. The dispatch table serves callers that work by name and depends on the
 * order of its rows. Drawing happens elsewhere: OruMapPage::DrawPage asks the series for these
 * values.
 */
#include "Kolt_Back_End/OruMapSeries.h"

#include "Kolt_Back_End/ModelDispatch.h"
#include "Kolt_Back_End/ModelMembers.h"
#include "Kolt_Back_End/ModelPersistence.h"

#include <string>
#include <string_view>

using namespace kolt;

// The rows are joined once, on the first call, and shared by all instances. Their order matters
// for names that occur twice: with options ahead of options2, a caller asking for ClipData by name
// would reach the flag instead of the clip mode.
const host::com::DispatchTable<OruMapSeries>& OruMapSeries::dispatchTable() {
    using D = host::com::Dispatch<OruMapSeries>;
    using Self = _OruMapSeries;
    // The default interface shows every row; a name two interfaces share (ClipData) finds
    // the first row there, the clip mode that drawing uses.
    static const auto rows = dispatch::join<OruMapSeries>(
        {dispatch::options2<OruMapSeries>(),
         dispatch::series<OruMapSeries>(),
         {{"IOruMapSeries_CurrentPageNumber", 8,
           D::get<&Self::get_IOruMapSeries_CurrentPageNumber, VT_I4>,
           D::put<&Self::put_IOruMapSeries_CurrentPageNumber, VT_I4>, nullptr, &Self::iid}},
         dispatch::props<OruMapSeries>(),
         dispatch::options<OruMapSeries>(),
         dispatch::options3<OruMapSeries>()});
    // Built from rows, so it has to be declared after them. Both are static and stay alive for the
    // objects that use the returned reference.
    static const host::com::DispatchTable<OruMapSeries> table{rows};
    return table;
}

// ---- _OruMapSeries: the same value as IOruMapSeries::CurrentPageNumber ----------------
HRESULT OruMapSeries::put_IOruMapSeries_CurrentPageNumber(LONG value) {
    // Forwards instead of setting the member itself, so a rule added to put_CurrentPageNumber
    // holds for both interfaces.
    return put_CurrentPageNumber(value);
}
HRESULT OruMapSeries::get_IOruMapSeries_CurrentPageNumber(LONG* result) {
    return get_CurrentPageNumber(result);
}

// ---- IOruMapSeries ---------------------------------------------------------------------
HRESULT OruMapSeries::get_PageCount(LONG* result) {
    return valueOut(LONG(m_pages.size()), result);
}
HRESULT OruMapSeries::get_Page(LONG* Index, IOruMapPage** result) {
    return itemOut(m_pages, Index, result);
}
HRESULT OruMapSeries::put_EnableSeries(VARIANT_BOOL value) {
    // This setter takes its value directly, unlike most setters here, which take a pointer and
    // leave the handling of it to valueIn or textIn.
    m_bEnabled = value;
    return S_OK;
}
HRESULT OruMapSeries::get_EnableSeries(VARIANT_BOOL* result) {
    return valueOut(m_bEnabled, result);
}
HRESULT OruMapSeries::AddPage(IOruMapPage** Page) {
    // Checked before the dereference in the next statement. The ComPtr made there holds the page
    // for the list.
    if (!Page)
        return E_POINTER;
    return append(m_pages, host::ComPtr<IOruMapPage>(*Page));
}
HRESULT OruMapSeries::RemovePage(LONG* Index) {
    // No page is renumbered here: a page's number belongs to the page and is stored with it, apart
    // from its position in the list.
    return removeAt(m_pages, Index);
}
HRESULT OruMapSeries::put_CurrentPageNumber(LONG value) {
    // The number is not compared with the pages, so it may name a page that is not in the list.
    // Save does not write it, so a newly loaded series starts again at -1.
    m_lCurrentPageNumber = value;
    return S_OK;
}
HRESULT OruMapSeries::get_CurrentPageNumber(LONG* result) {
    return valueOut(m_lCurrentPageNumber, result);
}

// ---- IOruMapSeriesProps ----------------------------------------------------------------
HRESULT OruMapSeries::get_DataFrameName(BSTR* result) {
    return textOut(m_sDataFrameName, result);
}
HRESULT OruMapSeries::put_DataFrameName(BSTR* value) {
    return textIn(value, m_sDataFrameName);
}
HRESULT OruMapSeries::get_IndexLayerName(BSTR* result) {
    return textOut(m_sIndexLayerName, result);
}
HRESULT OruMapSeries::put_IndexLayerName(BSTR* value) {
    return textIn(value, m_sIndexLayerName);
}
HRESULT OruMapSeries::get_IndexFieldName(BSTR* result) {
    return textOut(m_sIndexFieldName, result);
}
HRESULT OruMapSeries::put_IndexFieldName(BSTR* value) {
    return textIn(value, m_sIndexFieldName);
}
HRESULT OruMapSeries::put_SuppressLayers(VARIANT_BOOL value) {
    m_bSuppressLayers = value;
    return S_OK;
}
HRESULT OruMapSeries::get_SuppressLayers(VARIANT_BOOL* result) {
    return valueOut(m_bSuppressLayers, result);
}
HRESULT OruMapSeries::get_SuppressLayerCount(LONG* result) {
    return valueOut(LONG(m_suppressLayers.size()), result);
}
HRESULT OruMapSeries::get_SuppressLayer(LONG* Index, BSTR* result) {
    // Both pointers are tested before the result is cleared, so a caller who gets E_POINTER finds
    // its result untouched.
    if (!Index || !result)
        return E_POINTER;
    *result = nullptr; // the empty text outside the list
    // An index outside the list is no error: the caller gets S_OK and a null BSTR, which COM
    // treats as empty text. Valid indexes start at 0, as the direct vector access below shows.
    if (!inList(m_suppressLayers, *Index))
        return S_OK;
    // Names are held as they were added or read; here they read as text.
    std::u16string name;
    // Reading a held value as text can throw, and an exception must not cross the COM boundary.
    // The guard turns it into an HRESULT, and the result then stays null.
    HRESULT hr = host::com::guard(
        "SuppressLayer", [&] { name = persist::TextOf(m_suppressLayers[std::size_t(*Index)]); });
    return FAILED(hr) ? hr : textOut(name, result);
}
HRESULT OruMapSeries::AddLayerToSuppress(BSTR LayerName) {
    // The name is wrapped as a text variant, the form in which Save writes it. Building the
    // variant and growing the list both run inside attempt, because either can throw. No search
    // for an equal name is made here.
    return attempt([&] { return append(m_suppressLayers, persist::TextValue(text(LayerName))); });
}
HRESULT OruMapSeries::RemoveLayerToSuppress(LONG* Index) {
    return removeAt(m_suppressLayers, Index);
}
HRESULT OruMapSeries::get_TileSelectionMethod(LONG* result) {
    return valueOut(m_lTileSelectionMethod, result);
}
HRESULT OruMapSeries::put_TileSelectionMethod(LONG* value) {
    return valueIn(value, m_lTileSelectionMethod);
}
HRESULT OruMapSeries::get_StartNumber(LONG* result) {
    return valueOut(m_lStartNumber, result);
}
HRESULT OruMapSeries::put_StartNumber(LONG* value) {
    return valueIn(value, m_lStartNumber);
}

// ---- IOruMapSeriesOptions --------------------------------------------------------------
HRESULT OruMapSeries::get_ExtentType(LONG* result) {
    return valueOut(m_lExtentType, result);
}
HRESULT OruMapSeries::put_ExtentType(LONG* value) {
    // The range is not known here. SetMapExtent acts on 0, 1 and 2 and leaves the map's extent
    // alone for other values.
    return valueIn(value, m_lExtentType);
}
HRESULT OruMapSeries::get_Margin(double* result) {
    return valueOut(m_dMargin, result);
}
HRESULT OruMapSeries::put_Margin(double* value) {
    return valueIn(value, m_dMargin);
}
HRESULT OruMapSeries::get_MarginType(BSTR* result) {
    return textOut(m_sMarginType, result);
}
HRESULT OruMapSeries::put_MarginType(BSTR* value) {
    // Held as text although it chooses between two cases: SetMapExtent compares it with "0" for a
    // percentage and "1" for a distance.
    return textIn(value, m_sMarginType);
}
HRESULT OruMapSeries::get_FixedScale(double* result) {
    return valueOut(m_dFixedScale, result);
}
HRESULT OruMapSeries::put_FixedScale(double* value) {
    return valueIn(value, m_dFixedScale);
}
HRESULT OruMapSeries::get_DataDrivenField(BSTR* result) {
    return textOut(m_sDataDrivenField, result);
}
HRESULT OruMapSeries::put_DataDrivenField(BSTR* value) {
    return textIn(value, m_sDataDrivenField);
}
HRESULT OruMapSeries::get_RotateFrame(VARIANT_BOOL* result) {
    return valueOut(m_bRotateFrame, result);
}
HRESULT OruMapSeries::put_RotateFrame(VARIANT_BOOL* value) {
    return valueIn(value, m_bRotateFrame);
}
HRESULT OruMapSeries::get_RotationField(BSTR* result) {
    return textOut(m_sRotationField, result);
}
HRESULT OruMapSeries::put_RotationField(BSTR* value) {
    return textIn(value, m_sRotationField);
}
HRESULT OruMapSeries::get_ClipData(VARIANT_BOOL* result) {
    // Overload for IOruMapSeriesOptions, picked by the VARIANT_BOOL pointer. It works on the flag
    // and does not touch the clip mode, so setting one leaves the other as it was.
    return valueOut(m_bClipData, result);
}
HRESULT OruMapSeries::put_ClipData(VARIANT_BOOL* value) {
    return valueIn(value, m_bClipData);
}
HRESULT OruMapSeries::get_LabelNeighbors(VARIANT_BOOL* result) {
    return valueOut(m_bLabelNeighbors, result);
}
HRESULT OruMapSeries::put_LabelNeighbors(VARIANT_BOOL* value) {
    return valueIn(value, m_bLabelNeighbors);
}
HRESULT OruMapSeries::get_LabelSymbol(IHostSymbol** result) {
    return refOut(m_pLabelSymbol, result);
}
HRESULT OruMapSeries::putref_LabelSymbol(IHostSymbol** value) {
    // Takes a reference to the symbol. DrawPage copies the symbol before it places labels, so
    // drawing works on the copy.
    return refIn(value, m_pLabelSymbol);
}

// ---- IOruMapSeriesOptions2 -------------------------------------------------------------
HRESULT OruMapSeries::get_ClipData(LONG* result) {
    // Overload for IOruMapSeriesOptions2, picked by the LONG pointer. This is the mode DrawPage
    // reads to choose between clipping and masking.
    return valueOut(m_lClipMode, result);
}
HRESULT OruMapSeries::put_ClipData(LONG* value) {
    return valueIn(value, m_lClipMode);
}

// ---- IOruMapSeriesOptions3 -------------------------------------------------------------
HRESULT OruMapSeries::get_SelectTile(VARIANT_BOOL* result) {
    return valueOut(m_bSelectTile, result);
}
HRESULT OruMapSeries::put_SelectTile(VARIANT_BOOL* value) {
    return valueIn(value, m_bSelectTile);
}

// ---- IPersistVariant -------------------------------------------------------------------
// Stream: the header "SERIESPROPERTYCOUNT-18" (18 values of the series' own follow it), the
// options and properties, then the suppress-layer names and the pages, each list after its
// count. Older layouts start with EnableSeries itself (no header) or carry a smaller count:
// they lack the start number and the tile selection, and number their pages by position.

namespace {
// 20 characters long. Load skips that many to reach the digits, so a change of length would break
// the reading of stored series.
constexpr std::string_view kSeriesHeader = "SERIESPROPERTYCOUNT-";
// The enable flag and the clip mode, 14 values that the older layouts have too, then the start
// number and the tile selection: 2 + 14 + 2 = 18. The two lists are not counted, as they carry
// their own counts.
constexpr int kSeriesValueCount = 18;

bool IsBoolean(const host::com::Variant& v) {
    // Works on a copy of the type name and raises plain ASCII letters only, so the result does not
    // depend on the locale.
    std::string name = v.typeName();
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name == "BOOLEAN";
}
} // namespace

HRESULT OruMapSeries::get_ID(IHostUid** ppUid) {
    // The class is identified by its program id, so this text has to stay in step with the name
    // the class is registered under.
    return persist::PersistenceId("Kolt_Back_End.OruMapSeries", ppUid);
}

// Reads values in the order Save writes them. The lists are appended to, not cleared first, so
// Load expects a newly created series. After a failure the values read so far stay in place.
HRESULT OruMapSeries::Load(IHostVariantStream* stream) {
    // Declared outside the try block so that the handler can report how far the reading got.
    int step = 0;
    try {
        step = 1;
        host::com::need(stream);
        persist::Variant first = stream->read();
        // k: the layout's count of the series' own values, less the two read first.
        LONG k = 14;
        // The type of the first value tells the layouts apart: a Boolean is EnableSeries itself, a
        // text is the header. In the first case k stays 14, so neither of the later values is
        // read.
        if (IsBoolean(first)) {
            step = 2;
            m_bEnabled = persist::FlagOf(first);
            persist::Variant clip = stream->read();
            // The oldest layouts stored clipping as a flag.
            if (IsBoolean(clip))
                m_lClipMode = clip.toBool() ? 1 : 0;
            else
                m_lClipMode = clip.toInt32();
        } else {
            step = 3;
            // Only the count is read: the header's first characters are not examined.
            std::u16string header = persist::TextOf(first);
            // The length test comes first because substr throws when its start lies past the end.
            // From "SERIESPROPERTYCOUNT-18" it leaves "18".
            std::u16string count = header.size() > kSeriesHeader.size()
                                       ? header.substr(kSeriesHeader.size())
                                       : std::u16string();
            k = persist::Variant(host::com::Bstr::fromUtf16(count)).toInt32();
            m_bEnabled = persist::FlagOf(stream->read());
            m_lClipMode = stream->read().toInt32();
            // The flag and the clip mode are already read. A header count of 18 leaves k = 16, so
            // both optional values follow; a count of 17 leaves 15, so the start number follows
            // but not the tile selection.
            k -= 2;
        }
        // These 14 values are read in the same way for each layout. They have no names in the
        // stream, so swapping two reads would put values into the wrong members.
        step = 4;
        m_sDataDrivenField = persist::TextOf(stream->read());
        m_lExtentType = stream->read().toInt32();
        m_dFixedScale = stream->read().toDouble();
        m_bLabelNeighbors = persist::FlagOf(stream->read());
        m_pLabelSymbol = persist::ObjectOf<IHostSymbol>(stream->read());
        m_dMargin = stream->read().toDouble();
        m_sMarginType = persist::TextOf(stream->read());
        m_bRotateFrame = persist::FlagOf(stream->read());
        m_sRotationField = persist::TextOf(stream->read());
        m_sDataFrameName = persist::TextOf(stream->read());
        m_sIndexFieldName = persist::TextOf(stream->read());
        m_sIndexLayerName = persist::TextOf(stream->read());
        m_bSuppressLayers = persist::FlagOf(stream->read());
        m_lTileSelectionMethod = stream->read().toInt32();
        step = 5;
        // Without a stored value the numbering starts at 1, not at the member's initial 0.
        m_lStartNumber = k > 14 ? stream->read().toInt32() : 1;
        step = 6;
        // Tested apart from the start number, because a layout with k = 15 has the one and not the
        // other. Reading it anyway would take the count of suppressed layers as the flag.
        m_bSelectTile = k > 15 ? persist::FlagOf(stream->read()) : VARIANT_FALSE;
        step = 7;
        LONG names = stream->read().toInt32();
        // The variants are kept as read, and get_SuppressLayer turns them into text on request. A
        // count of 0 or less reads nothing.
        for (LONG i = 0; i < names; ++i)
            m_suppressLayers.push_back(stream->read());
        step = 8;
        LONG pages = stream->read().toInt32();
        for (LONG i = 1; i <= pages; ++i) {
            // Asks the value for the page interface. The loop starts at 1 so that i can serve
            // directly as the page number.
            auto page = persist::ObjectOf<IOruMapPage>(stream->read());
            // Older layouts stored no page numbers: a page's number is its position.
            if (k <= 14) {
                // put_PageNumber takes a pointer, so the number needs a variable of its own. The
                // third page of an older layout gets number 3.
                LONG number = i;
                host::com::throwIfFailed(host::com::need(page.get())->put_PageNumber(&number),
                                         "IOruMapPage::PageNumber");
            }
            m_pages.push_back(page);
        }
    } catch (...) {
        // The user sees the step that failed, for example 7 for the layer names and 8 for the
        // pages. The caller still gets S_OK.
        ShowError("MapSeries - IPersistVariant_Load - ", step);
    }
    return S_OK;
}

// Writes the current layout, whichever one the series was loaded from. The clip flag of
// IOruMapSeriesOptions and the current page number are left out.
HRESULT OruMapSeries::Save(IHostVariantStream* stream) {
    try {
        host::com::need(stream);
        // The header goes first because Load decides the layout by the type of the first value.
        // Its count is what lets Load expect the two last single values.
        stream->write(
            persist::Variant(std::string(kSeriesHeader) + std::to_string(kSeriesValueCount)));
        stream->write(persist::FlagValue(m_bEnabled));
        // LONG is a long on Windows. The cast picks the 32-bit integer form that Load reads back
        // with toInt32.
        stream->write(persist::Variant(std::int32_t(m_lClipMode)));
        stream->write(persist::TextValue(m_sDataDrivenField));
        stream->write(persist::Variant(std::int32_t(m_lExtentType)));
        stream->write(persist::Variant(m_dFixedScale));
        stream->write(persist::FlagValue(m_bLabelNeighbors));
        stream->write(persist::UnknownValue(m_pLabelSymbol.get()));
        stream->write(persist::Variant(m_dMargin));
        stream->write(persist::TextValue(m_sMarginType));
        stream->write(persist::FlagValue(m_bRotateFrame));
        stream->write(persist::TextValue(m_sRotationField));
        stream->write(persist::TextValue(m_sDataFrameName));
        stream->write(persist::TextValue(m_sIndexFieldName));
        stream->write(persist::TextValue(m_sIndexLayerName));
        stream->write(persist::FlagValue(m_bSuppressLayers));
        stream->write(persist::Variant(std::int32_t(m_lTileSelectionMethod)));
        // This value and the next come after the 14 older ones. A further value belongs behind
        // them, with a higher count and its own test on k in Load.
        stream->write(persist::Variant(std::int32_t(m_lStartNumber)));
        stream->write(persist::FlagValue(m_bSelectTile));
    } catch (...) {
        // Leaves before the lists are begun, so they never follow an incomplete set of single
        // values.
        return persist::SaveFailed("MapSeries - IPersistVariant_Save");
    }
    // A block of its own, so that a failure in the lists is reported under a different title from
    // one in the single values.
    try {
        // The count comes before its entries because Load has no other way to know where the names
        // end and the pages begin.
        stream->write(persist::Variant(std::int32_t(m_suppressLayers.size())));
        for (const auto& name : m_suppressLayers)
            stream->write(name);
        stream->write(persist::Variant(std::int32_t(m_pages.size())));
        // Each page goes out as an object. Its number, name and other values are the page's own
        // business in its Save.
        for (const auto& page : m_pages)
            stream->write(persist::DispatchValue(page.get()));
        return S_OK;
    } catch (...) {
        return persist::SaveFailed("MapSeriesCOLLS - IPersistVariant_Save");
    }
}
