// VARIANT and SAFEARRAY basics: the C entry points every library calls.

#include "host/com/VariantInternal.h"

#include "host/com/Bstr.h"

#include <cstdlib>
#include <cstring>

namespace host::com::detail {

// Implements the value and array half of the VARIANT contract: clearing, deep-copying, and
// one-dimensional arrays that own their elements. An element type is first turned into a byte size
// here, and 0 means that arrays of it are refused. SafeArrayCreateVector records the type in front
// of the descriptor and as feature flags; copying reads the former, destruction the latter.
// Variants and arrays recurse into each other, since a variant may own an array whose elements are
// variants. A lock count, raised and lowered by the access calls, holds off destruction.
std::size_t elementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_INT:
    case VT_UINT:
        return 4;
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_I8:
    case VT_UI8:
        return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

} // namespace host::com::detail

namespace {

using host::com::detail::elementSize;

// The descriptor sits at the end of a block whose last 4 bytes before it hold the element
// type, where FADF_HAVEVARTYPE readers look for it.
struct ArrayBlock {
    // Pads vt up to the descriptor: with 8-byte pointers sa starts at offset 16 and vt fills bytes
    // 12 to 15. Without it, alignment padding would sit where readers expect the type.
    std::uint32_t reserved[3];
    std::uint32_t vt;
    SAFEARRAY sa;
};

// Valid only for descriptors made by SafeArrayCreateVector, since it steps back into the block
// allocated there.
ArrayBlock* blockOf(SAFEARRAY* sa) {
    return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(sa) - offsetof(ArrayBlock, sa));
}

// Releases what each element owns, going by the feature flags; plain numbers need nothing. Slots
// keep their stale pointers for strings and interfaces, so the caller must free the data straight
// afterwards.
void clearElements(SAFEARRAY* sa) {
    auto* data = static_cast<char*>(sa->pvData);
    ULONG n = sa->rgsabound[0].cElements;
    for (ULONG i = 0; i < n; ++i) {
        char* e = data + std::size_t(i) * sa->cbElements;
        if (sa->fFeatures & FADF_BSTR) {
            BSTR b;
            std::memcpy(&b, e, sizeof b);
            SysFreeString(b);
        } else if (sa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            IUnknown* p;
            std::memcpy(&p, e, sizeof p);
            if (p)
                p->Release();
        } else if (sa->fFeatures & FADF_VARIANT) {
            VariantClear(reinterpret_cast<VARIANT*>(e));
        }
    }
}

// The lowest or highest index of a vector's one dimension.
HRESULT getBound(SAFEARRAY* sa, UINT dim, LONG* out, bool upper) {
    if (!sa || !out)
        return E_INVALIDARG;
    // Dimensions count from 1, and a vector has just the one.
    if (dim != 1)
        return DISP_E_BADINDEX;
    // The upper bound is inclusive: lower bound 5 with 3 elements gives 7, and an empty array
    // based at 0 gives -1.
    const SAFEARRAYBOUND& b = sa->rgsabound[0];
    *out = upper ? LONG(b.lLbound + LONG(b.cElements) - 1) : b.lLbound;
    return S_OK;
}

} // namespace

extern "C" {

void VariantInit(VARIANT* v) {
    if (!v)
        return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    // A by-reference variant only borrows its target, so nothing is released and just the variant
    // itself is reset.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                // A locked array refuses destruction; returning here leaves the variant still
                // owning it.
                HRESULT hr = SafeArrayDestroy(v->parray);
                if (FAILED(hr))
                    return hr;
            }
        } else {
            switch (v->vt) {
            case VT_BSTR:
                SysFreeString(v->bstrVal);
                break;
            case VT_UNKNOWN:
            case VT_DISPATCH:
                if (v->punkVal)
                    v->punkVal->Release();
                break;
            default:
                break;
            }
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    // Starts as a bitwise copy, enough for plain values and by-reference pointers; the branches
    // below replace or add a reference to whatever is owned.
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            copy.parray = nullptr;
            if (src->parray) {
                HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
                if (FAILED(hr))
                    return hr;
            }
        } else if (src->vt == VT_BSTR) {
            copy.bstrVal = nullptr;
            if (src->bstrVal) {
                // Copies by stored length, so embedded null characters survive.
                copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
                if (!copy.bstrVal)
                    return E_OUTOFMEMORY;
            }
        } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
            src->punkVal->AddRef();
        }
    }
    // The old value goes only once the copy is complete, so a failed duplication leaves dest
    // untouched, and src may even lie inside something dest owns. If dest holds a locked array,
    // the new copy is released instead.
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG n) {
    std::size_t size = elementSize(vt);
    if (!size)
        return nullptr;
    auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
    if (!block)
        return nullptr;
    // Zeroed memory makes every slot a null pointer or an empty variant, so a new array can be
    // destroyed before it is filled. At least one element is requested because calloc may return
    // null for zero, which would look like a failure.
    void* data = std::calloc(n ? n : 1, size);
    if (!data) {
        std::free(block);
        return nullptr;
    }
    block->vt = vt;
    SAFEARRAY* sa = &block->sa;
    sa->cDims = 1;
    sa->fFeatures = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR)
        sa->fFeatures |= FADF_BSTR;
    else if (vt == VT_UNKNOWN)
        sa->fFeatures |= FADF_UNKNOWN;
    else if (vt == VT_DISPATCH)
        sa->fFeatures |= FADF_DISPATCH;
    else if (vt == VT_VARIANT)
        sa->fFeatures |= FADF_VARIANT;
    sa->cbElements = ULONG(size);
    sa->pvData = data;
    sa->rgsabound[0].cElements = n;
    sa->rgsabound[0].lLbound = lbound;
    return sa;
}

HRESULT SafeArrayDestroy(SAFEARRAY* sa) {
    if (!sa)
        return S_OK;
    // Checked before any element is released, so a refused call leaves the array whole.
    if (sa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    clearElements(sa);
    std::free(sa->pvData);
    std::free(blockOf(sa));
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* sa, VARTYPE* vt) {
    if (!sa || !vt)
        return E_INVALIDARG;
    *vt = VARTYPE(blockOf(sa)->vt);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* sa, SAFEARRAY** out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // A null array copies to null and counts as success.
    if (!sa)
        return S_OK;
    VARTYPE vt = VARTYPE(blockOf(sa)->vt);
    ULONG n = sa->rgsabound[0].cElements;
    // The copy keeps the type, lower bound and length, but starts with no locks of its own.
    SAFEARRAY* c = SafeArrayCreateVector(vt, sa->rgsabound[0].lLbound, n);
    if (!c)
        return E_OUTOFMEMORY;
    auto* from = static_cast<char*>(sa->pvData);
    auto* to = static_cast<char*>(c->pvData);
    for (ULONG i = 0; i < n; ++i) {
        char* s = from + std::size_t(i) * sa->cbElements;
        char* d = to + std::size_t(i) * c->cbElements;
        if (vt == VT_BSTR) {
            BSTR b;
            std::memcpy(&b, s, sizeof b);
            BSTR dup = b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr;
            std::memcpy(d, &dup, sizeof dup);
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            // Interface elements are shared, not cloned: both arrays point to the same object,
            // each holding its own reference.
            IUnknown* p;
            std::memcpy(&p, s, sizeof p);
            if (p)
                p->AddRef();
            std::memcpy(d, &p, sizeof p);
        } else if (vt == VT_VARIANT) {
            VariantInit(reinterpret_cast<VARIANT*>(d));
            VariantCopy(reinterpret_cast<VARIANT*>(d), reinterpret_cast<VARIANT*>(s));
        } else {
            std::memcpy(d, s, c->cbElements);
        }
    }
    *out = c;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* sa, UINT dim, LONG* lb) {
    return getBound(sa, dim, lb, false);
}

HRESULT SafeArrayGetUBound(SAFEARRAY* sa, UINT dim, LONG* ub) {
    return getBound(sa, dim, ub, true);
}

HRESULT SafeArrayAccessData(SAFEARRAY* sa, void** data) {
    if (!sa || !data)
        return E_INVALIDARG;
    // Each successful call needs a matching SafeArrayUnaccessData, or SafeArrayDestroy keeps
    // answering DISP_E_ARRAYISLOCKED.
    ++sa->cLocks;
    *data = sa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* sa) {
    if (!sa)
        return E_INVALIDARG;
    // Stops an unmatched call from wrapping the count below zero, which would leave the array
    // locked.
    if (!sa->cLocks)
        return E_UNEXPECTED;
    --sa->cLocks;
    return S_OK;
}

} // extern "C"
