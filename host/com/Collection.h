// The 1-based automation collection: items by position or by text key (keys compare without
// regard to case; adding a present key fails). Its binary form follows IDispatch's slots.
#pragma once

#include "host/com/ComPtr.h"

#include <string>
#include <vector>

struct IAutomationCollection : IDispatch {
    PV_IID("{8F21D64A-EB4C-4BCA-ACE1-44C60802A038}");
    using Base = IDispatch;
    virtual HRESULT get_Count(LONG* count) = 0;
    // index: a number (1-based position) or a text (key). Fails E_INVALIDARG when absent.
    virtual HRESULT get_Item(const VARIANT* index, VARIANT* item) = 0;
    // key: null, VT_EMPTY or VT_ERROR (missing) for none, else a text.
    virtual HRESULT Add(const VARIANT* item, const VARIANT* key) = 0;
    virtual HRESULT Remove(const VARIANT* index) = 0;

protected:
    ~IAutomationCollection() = default;
};

// The code and text of a key already present.
constexpr HRESULT PV_E_KEYEXISTS = HRESULT(0x800A01C9u);

constexpr CLSID CLSID_AutomationCollection = makeGuid("{AEB96029-F44C-4ACA-837D-1F538208CCB7}");

namespace host::com {

ComPtr<IAutomationCollection> newCollection();
// A collection of the given texts, in order.
ComPtr<IAutomationCollection> newCollection(const std::vector<std::string>& texts);

// Reading one back (throw host::Error).
long collectionCount(IAutomationCollection* c);
std::vector<std::string> collectionTexts(IAutomationCollection* c);

} // namespace host::com
