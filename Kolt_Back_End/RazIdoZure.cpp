/*
 * Keeps an ordered list of series and one enable flag, and offers both through property calls, by
 * member name and as a saved stream. The accessors and the stream methods work on the same two
 * fields, while the shared model helpers deal with arguments and results. Save writes the same
 * sequence that Load reads back, so a change to one needs the matching change in the other.
 */
#include "Kolt_Back_End/RazIdoZure.h"

#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/ModelDispatch.h"
#include "Kolt_Back_End/ModelMembers.h"
#include "Kolt_Back_End/ModelPersistence.h"

using namespace kolt;

// Both statics are built on the first call; rows comes first because table is constructed from it.
const host::com::DispatchTable<RazIdoZure>& RazIdoZure::dispatchTable() {
    static const auto rows = dispatch::book<RazIdoZure>();
    static const host::com::DispatchTable<RazIdoZure> table{rows};
    return table;
}

HRESULT RazIdoZure::get_ContentCount(LONG* result) {
    return valueOut(LONG(m_series.size()), result);
}

HRESULT RazIdoZure::get_ContentItem(LONG* Index, IDispatch** result) {
    return itemOut(m_series, Index, result);
}

HRESULT RazIdoZure::put_EnableBook(VARIANT_BOOL value) {
    m_bEnabled = value;
    return S_OK;
}

HRESULT RazIdoZure::get_EnableBook(VARIANT_BOOL* result) {
    return valueOut(m_bEnabled, result);
}

// The book does not check that the object is a series.
HRESULT RazIdoZure::AddContent(IDispatch* Content) {
    return append(m_series, host::ComPtr<IDispatch>(Content));
}

HRESULT RazIdoZure::RemoveContent(LONG* Index) {
    return removeAt(m_series, Index);
}

// ---- IPersistVariant -------------------------------------------------------------------
// Stream: EnableBook, the number of series, each series as an object value.

HRESULT RazIdoZure::get_ID(IHostUid** ppUid) {
    return persist::PersistenceId("Kolt_Back_End.RazIdoZure", ppUid);
}

// The old list survives a failure in the flag or the count, because it is cleared after both are
// read. A count of zero or less leaves the book empty. Failures are reported here and the caller
// still gets S_OK.
HRESULT RazIdoZure::Load(IHostVariantStream* stream) {
    try {
        host::com::need(stream);
        m_bEnabled = persist::FlagOf(stream->read());
        LONG n = stream->read().toInt32();
        // A new list from here on: a load failing later keeps the series read so far.
        m_series.clear();
        for (LONG i = 0; i < n; ++i) {
            auto series = persist::ObjectOf<IOruMapSeries>(stream->read());
            m_series.push_back(host::ComPtr<IDispatch>(series.get()));
        }
    } catch (...) {
        ShowErrorNoStep("VodEded - IPersistVariant_Load");
    }
    return S_OK;
}

// Unlike Load, a failure here reaches the caller, as the code SaveFailed returns.
HRESULT RazIdoZure::Save(IHostVariantStream* stream) {
    try {
        host::com::need(stream);
        stream->write(persist::FlagValue(m_bEnabled));
        stream->write(persist::Variant(std::int32_t(m_series.size())));
        for (const auto& series : m_series)
            stream->write(persist::DispatchValue(series.get()));
        return S_OK;
    } catch (...) {
        return persist::SaveFailed("VodEded - IPersistVariant_Save");
    }
}
