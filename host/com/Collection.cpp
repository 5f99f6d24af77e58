/*
 * Stores variants in a vector, with a hash map from each folded key to its item's position.
 * Late-bound callers come in through GetIDsOfNames and Invoke, which lead to the same four methods
 * that direct callers use. Positions are 1-based outside and 0-based inside, and position() is the
 * one place that converts them. The vector and the map must change together: Add extends both, and
 * Remove rebuilds the map. The free functions at the end fill and read a collection through its
 * interface alone.
 */
#include "host/com/Collection.h"

#include "host/com/ComObject.h"
#include "host/com/Error.h"
#include "host/com/Variant.h"

#include <cstring>
#include <unordered_map>

namespace host::com {

namespace {

// Keys compare as texts without regard to case (ASCII and Latin-1 letters).
char16_t fold(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return char16_t(c - u'a' + u'A');
    // The Latin-1 small letters lie 0x20 above their capitals: 0xE9 becomes 0xC9. 0xF7 is the
    // division sign, not a letter, and 0xFF is left out because its capital lies outside Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return char16_t(c - 0x20);
    return c;
}

std::u16string folded(std::u16string_view key) {
    std::u16string out(key);
    for (char16_t& c : out)
        c = fold(c);
    return out;
}

// Agrees with comparing two folded() texts but builds no strings.
bool sameKey(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// An error variant with another code does not count as missing.
bool absent(const VARIANT* v) {
    return !v || v->vt == VT_EMPTY || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

// The default member, so a caller that names no member reaches Item.
constexpr DISPID kItem = DISPID_VALUE;
constexpr DISPID kCount = 1;
constexpr DISPID kAdd = 2;
constexpr DISPID kRemove = 3;

class Collection : public ComObject<NoModule, IAutomationCollection> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override {
        if (!n)
            return E_POINTER;
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** p) override {
        // Cleared even though the call fails, so the caller is not left with a stray pointer.
        if (p)
            *p = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids)
            return E_POINTER;
        static const struct {
            const char16_t* name;
            DISPID id;
        } members[] = {{u"Item", kItem}, {u"Count", kCount}, {u"Add", kAdd}, {u"Remove", kRemove}};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            // Set first, so each slot is filled even when its name is not found.
            ids[i] = DISPID_UNKNOWN;
            // The first name is the member; the ones after it name its arguments.
            if (i > 0) { // named arguments: none are known
                hr = DISP_E_UNKNOWNNAME;
                continue;
            }
            std::u16string_view n(names[i] ? names[i] : u"");
            for (auto& m : members)
                if (sameKey(n, m.name))
                    ids[i] = m.id;
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT*) override {
        // Stands in for null parameters, so the argument counts below can be read without further
        // checks.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (!params)
            params = &none;
        // Arguments arrive last first. For Add(item, key), arg(0) reads rgvarg[1] and arg(1) reads
        // rgvarg[0]. With the item alone arg(1) is null, which Add takes as no key.
        auto arg = [&](UINT i) -> const VARIANT* { // i-th argument in call order
            return i < params->cArgs ? &params->rgvarg[params->cArgs - 1 - i] : nullptr;
        };
        HRESULT hr;
        // Receives the item when the caller wants no result, as get_Item requires a destination.
        // It is cleared after the call.
        VARIANT ignored;
        VariantInit(&ignored);
        switch (id) {
        case kCount: {
            // Tested as a bit, because a caller may combine the method and property-get flags.
            if (!(flags & DISPATCH_PROPERTYGET))
                return DISP_E_MEMBERNOTFOUND;
            LONG n = 0;
            hr = get_Count(&n);
            if (SUCCEEDED(hr) && result) {
                // Releases what the result held, so the caller must pass in an initialised
                // variant.
                VariantClear(result);
                result->vt = VT_I4;
                result->lVal = n;
            }
            break;
        }
        case kItem:
            if (params->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            // Has to come first: get_Item initialises its destination without releasing the old
            // value, which would leak.
            if (result)
                VariantClear(result);
            hr = get_Item(arg(0), result ? result : &ignored);
            VariantClear(&ignored);
            break;
        case kAdd:
            if (params->cArgs < 1 || params->cArgs > 2)
                return DISP_E_BADPARAMCOUNT;
            hr = Add(arg(0), arg(1));
            break;
        case kRemove:
            if (params->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            hr = Remove(arg(0));
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        // With an EXCEPINFO the real code moves into scode and the call returns DISP_E_EXCEPTION;
        // without one the caller gets the code itself. The two texts are new strings that the
        // caller must free.
        if (FAILED(hr) && excep) {
            ErrorInfo info = errorInfo();
            std::memset(excep, 0, sizeof *excep);
            excep->scode = hr;
            excep->bstrSource = allocBstr(info.source);
            excep->bstrDescription = allocBstr(info.description);
            return DISP_E_EXCEPTION;
        }
        return hr;
    }

    HRESULT get_Count(LONG* count) override {
        if (!count)
            return E_POINTER;
        *count = LONG(items_.size());
        return S_OK;
    }
    HRESULT get_Item(const VARIANT* index, VARIANT* item) override {
        return guard("Collection", [&] {
            need(item);
            // Found before the item is touched, so a bad index leaves the caller's variant as it
            // was.
            std::size_t at = position(index);
            // VariantCopy clears its destination first, and on an uninitialised variant that would
            // free garbage.
            VariantInit(item);
            HRESULT hr = VariantCopy(item, &items_[at].value.raw());
            if (FAILED(hr))
                throw host::Error(hr, "Collection", describeHresult(hr));
        });
    }
    HRESULT Add(const VARIANT* item, const VARIANT* key) override {
        return guard("Collection", [&] {
            need(item);
            Entry e{Variant(*item).dereferenced(), {}, false};
            if (!absent(key)) {
                // A numeric key is stored as text: an item added with key 5 is found by the text
                // "5", while the number 5 asks for the fifth item.
                Variant k = Variant(*key).changeType(VT_BSTR);
                // Built from the stored length, so embedded zeros belong to the key. A null string
                // gives the empty key, which is a key like any other.
                e.key = std::u16string(k.raw().bstrVal ? k.raw().bstrVal : u"",
                                       SysStringLen(k.raw().bstrVal));
                e.keyed = true;
                // Checked before anything is stored, so a refused key changes nothing. "Name" and
                // "NAME" collide.
                if (keys_.count(folded(e.key)))
                    throw host::Error(
                        PV_E_KEYEXISTS, "Collection",
                        "This key is already associated with an element of this collection");
            }
            // Runs before the append, while size() is still the new item's position and e.key has
            // not been moved away.
            if (e.keyed)
                keys_.emplace(folded(e.key), items_.size());
            items_.push_back(std::move(e));
        });
    }
    HRESULT Remove(const VARIANT* index) override {
        return guard("Collection", [&] {
            // An unknown index throws before the erase. Removing the second of three items moves
            // the third from position 1 to... 1 below its old place, 2.
            items_.erase(items_.begin() + long(position(index)));
            // Later items moved down by one.
            keys_.clear();
            // Rebuilding takes time linear in the number of items, so removing many one by one
            // from a large collection is slow.
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (items_[i].keyed)
                    keys_.emplace(folded(items_[i].key), i);
        });
    }

private:
    struct Entry {
        Variant value;
        std::u16string key;
        // Tells an empty key from no key at all.
        bool keyed;
    };

    [[noreturn]] static void badIndex() {
        throw host::Error(E_INVALIDARG, "Collection", "Invalid procedure call or argument");
    }

    // Zero-based position of a 1-based index or of a key.
    std::size_t position(const VARIANT* index) const {
        need(index);
        Variant v = Variant(*index).dereferenced();
        // Text is looked up as a key even if it looks like a number: "2" does not mean the second
        // item.
        if (v.vt() == VT_BSTR) {
            std::u16string_view k(v.raw().bstrVal ? v.raw().bstrVal : u"",
                                  SysStringLen(v.raw().bstrVal));
            auto found = keys_.find(folded(k));
            if (found != keys_.end())
                return found->second;
            badIndex();
        }
        long n;
        try {
            n = v.toInt32();
        } catch (const host::Error&) {
            // A value that does not convert to a number reports the same error as one out of
            // range.
            badIndex();
        }
        // With three items, 1 to 3 pass and become 0 to 2. Zero must be stopped here, as n - 1
        // would wrap to a huge position.
        if (n < 1 || std::size_t(n) > items_.size())
            badIndex();
        return std::size_t(n - 1);
    }

    std::vector<Entry> items_;
    // Each key folded to upper case, with its item's position: a lookup or a new key does
    // not walk the collection.
    std::unordered_map<std::u16string, std::size_t> keys_;
};

} // namespace

ComPtr<IAutomationCollection> newCollection() {
    return makeObject<Collection>();
}

// The texts get no keys, so duplicates are accepted and can be reached by position only.
ComPtr<IAutomationCollection> newCollection(const std::vector<std::string>& texts) {
    auto c = newCollection();
    for (auto& t : texts) {
        Variant v(t);
        throwIfFailed(c->Add(&v.raw(), nullptr), "Collection");
    }
    return c;
}

long collectionCount(IAutomationCollection* c) {
    LONG n = 0;
    throwIfFailed(need(c)->get_Count(&n), "Collection");
    return n;
}

std::vector<std::string> collectionTexts(IAutomationCollection* c) {
    std::vector<std::string> out;
    // Read once. If items are removed during the loop, a later get_Item fails and the function
    // throws instead of returning a short list.
    long n = collectionCount(c);
    for (long i = 1; i <= n; ++i) {
        Variant index{std::int32_t(i)}, item;
        throwIfFailed(c->get_Item(&index.raw(), item.put()), "Collection");
        out.push_back(item.toText());
    }
    return out;
}

} // namespace host::com
