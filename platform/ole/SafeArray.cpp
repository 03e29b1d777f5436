// Safe arrays: typed, bounded arrays of one or more dimensions that own their elements.
#include "platform/ole/VarTypeSize.h"
#include "plotvia/IDispatch.h"
#include "plotvia/OleAuto.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Bytes one element takes in the data block: strings and interfaces are stored as pointers,
// variants whole. A type VarTypeScalarSize does not know, such as VT_RECORD, gives 0, and
// SafeArrayCreate refuses it for that reason.
ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return static_cast<ULONG>(VarTypeScalarSize(vt));
    }
}

// Types that own nothing get no flag. Releasing and copying go by psa->vt, not by this flag.
USHORT Features(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR:
        return FADF_BSTR;
    case VT_DISPATCH:
        return FADF_DISPATCH;
    case VT_UNKNOWN:
        return FADF_UNKNOWN;
    case VT_VARIANT:
        return FADF_VARIANT;
    default:
        return 0;
    }
}

// The product of all dimensions, so one empty dimension makes the whole array empty.
// SafeArrayCreate refuses bounds whose product would not fit.
ULONG TotalElements(const SAFEARRAY* psa) {
    ULONG n = 1;
    for (USHORT d = 0; d < psa->cDims; ++d)
        n *= psa->rgsabound[d].cElements;
    return n;
}

// Bounds are stored rightmost dimension first; nDim counts from the left, 1-based.
SAFEARRAYBOUND& Bound(SAFEARRAY* psa, UINT nDim) {
    // A 3 by 4 array is stored as {4, 3}, so nDim 1 reads rgsabound[1], the 3. Callers must have
    // checked that nDim lies in 1 to cDims.
    return psa->rgsabound[psa->cDims - nDim];
}

// Gives up what the elements from up to, but not including, to own. String and interface pointers
// stay in their slots, so the caller must overwrite the slots or drop the memory; releasing a
// range twice would free it twice.
void ReleaseElements(SAFEARRAY* psa, ULONG from, ULONG to) {
    BYTE* data = static_cast<BYTE*>(psa->pvData);
    for (ULONG k = from; k < to; ++k) {
        void* e = data + static_cast<size_t>(k) * psa->cbElements;
        switch (psa->vt) {
        case VT_BSTR:
            SysFreeString(*static_cast<BSTR*>(e));
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            // Slots start zeroed, so an interface element that was never put is null here.
            if (*static_cast<IUnknown**>(e) != nullptr)
                (*static_cast<IUnknown**>(e))->Release();
            break;
        case VT_VARIANT:
            VariantClear(static_cast<VARIANT*>(e));
            break;
        default:
            break;
        }
    }
}

// Writes an independently owned copy of one element. dest counts as raw memory: what it held
// before is overwritten, not released.
HRESULT CopyElement(VARTYPE vt, void* dest, const void* src, ULONG size) {
    switch (vt) {
    case VT_BSTR: {
        BSTR s = *static_cast<const BSTR*>(src);
        // Copying by stored length keeps zero characters inside the text. A null string stays null
        // and is not an error.
        BSTR copy = s != nullptr ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s != nullptr && copy == nullptr)
            return E_OUTOFMEMORY;
        *static_cast<BSTR*>(dest) = copy;
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* p = *static_cast<IUnknown* const*>(src);
        if (p != nullptr)
            p->AddRef();
        *static_cast<IUnknown**>(dest) = p;
        return S_OK;
    }
    case VT_VARIANT:
        // VariantCopy clears its destination first, so the raw memory has to be a valid empty
        // variant before the call.
        VariantInit(static_cast<VARIANT*>(dest));
        return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(src));
    default:
        std::memcpy(dest, src, size);
        return S_OK;
    }
}

// Elements are laid out with the leftmost index varying fastest.
HRESULT Offset(SAFEARRAY* psa, const LONG* rgIndices, size_t& offset) {
    size_t index = 0;
    size_t stride = 1;
    for (UINT d = 1; d <= psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = Bound(psa, d);
        LONG i = rgIndices[d - 1];
        if (i < b.lLbound || static_cast<ULONG>(i - b.lLbound) >= b.cElements)
            return DISP_E_BADINDEX;
        // For a 3 by 4 array with lower bounds 0, indices (2, 1) give 2 * 1 + 1 * 3 = 5, which is
        // byte 20 with 4-byte elements.
        index += static_cast<size_t>(i - b.lLbound) * stride;
        stride *= b.cElements;
    }
    offset = index * psa->cbElements;
    return S_OK;
}

} // namespace

// The new array belongs to the caller, who ends it with SafeArrayDestroy. Null stands for each
// kind of failure: a type without a size, a bad dimension count, too many elements or no memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    ULONG size = ElementSize(vt);
    if (size == 0 || cDims == 0 || cDims > SAFEARRAY_MAX_DIMS || rgsabound == nullptr)
        return nullptr;
    auto* psa = new (std::nothrow) SAFEARRAY;
    if (psa == nullptr)
        return nullptr;
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = Features(vt);
    psa->cbElements = size;
    psa->vt = vt;
    unsigned long long total = 1;
    for (UINT d = 0; d < cDims; ++d) {
        // The caller lists dimensions from the left; storing them reversed is what Bound and
        // SafeArrayRedim count on.
        psa->rgsabound[cDims - 1 - d] = rgsabound[d];
        total *= rgsabound[d].cElements;
        // Tested after each dimension, while the product still fits 64 bits. With 8-byte elements
        // the limit is 536870911, so 65536 by 65536 stops at the second dimension.
        if (total > 0xFFFFFFFFull / size) {
            delete psa; // more elements than a safe array can count
            return nullptr;
        }
    }
    size_t bytes = static_cast<size_t>(total) * size;
    // Zeroed memory makes every element a valid empty value that can be released. An empty array
    // still gets one byte, because calloc may answer a request for none with null, which would
    // look like a failure.
    psa->pvData = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (psa->pvData == nullptr) {
        delete psa;
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND b{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (psa == nullptr)
        return S_OK;
    // A locked array is left whole, since someone may still hold a pointer into its data.
    if (psa->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    ReleaseElements(psa, 0, TotalElements(psa));
    std::free(psa->pvData);
    delete psa;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) {
    return psa != nullptr ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) {
    return psa != nullptr ? psa->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (psa == nullptr || pvt == nullptr)
        return E_INVALIDARG;
    *pvt = psa->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (psa == nullptr || plLbound == nullptr)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *plLbound = Bound(psa, nDim).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (psa == nullptr || plUbound == nullptr)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    // An empty dimension ends one below its start: lower bound 1 with 0 elements gives 0, so a
    // loop from lower to upper does not run.
    const SAFEARRAYBOUND& b = Bound(psa, nDim);
    *plUbound = b.lLbound + static_cast<LONG>(b.cElements) - 1;
    return S_OK;
}

// Locks are counted. While one is held, SafeArrayRedim and SafeArrayDestroy refuse to work, but
// elements can still be read and put.
HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (psa == nullptr)
        return E_INVALIDARG;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (psa == nullptr)
        return E_INVALIDARG;
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// Hands out the data block itself and takes a lock, so that it can't be moved or freed meanwhile.
// Each successful call needs one SafeArrayUnaccessData.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (psa == nullptr || ppvData == nullptr)
        return E_INVALIDARG;
    ++psa->cLocks;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    return SafeArrayUnlock(psa);
}

// The pointer leads into the array, which keeps owning the element. No lock is taken, so a later
// redim or destroy makes it invalid.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
    if (psa == nullptr || rgIndices == nullptr || ppvData == nullptr)
        return E_INVALIDARG;
    size_t offset = 0;
    HRESULT hr = Offset(psa, rgIndices, offset);
    if (FAILED(hr))
        return hr;
    *ppvData = static_cast<BYTE*>(psa->pvData) + offset;
    return S_OK;
}

// The caller owns the copy placed in pv and must release it. An old string, interface or variant
// in pv has to be released before the call.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    void* e = nullptr;
    if (pv == nullptr)
        return E_INVALIDARG;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &e);
    if (FAILED(hr))
        return hr;
    return CopyElement(psa->vt, pv, e, psa->cbElements);
}

// As in the desktop API, pv is the element itself for texts and interfaces (a BSTR, an
// IUnknown*), and points at the value for every other type.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    void* e = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &e);
    if (FAILED(hr))
        return hr;
    const bool pointerElement =
        psa->vt == VT_BSTR || psa->vt == VT_DISPATCH || psa->vt == VT_UNKNOWN;
    if (pv == nullptr && !pointerElement)
        return E_INVALIDARG;
    // Copy first, then release the old element, so putting an element onto itself is safe.
    alignas(VARIANT) BYTE fresh[sizeof(VARIANT)] = {};
    // For pointer types pv is the value itself, so its own address is passed as the place to read
    // from; a null pv then stores a null element.
    hr = CopyElement(psa->vt, fresh, pointerElement ? static_cast<const void*>(&pv) : pv,
                     psa->cbElements);
    if (FAILED(hr))
        return hr;
    BYTE* base = static_cast<BYTE*>(psa->pvData);
    ULONG index = static_cast<ULONG>((static_cast<BYTE*>(e) - base) / psa->cbElements);
    ReleaseElements(psa, index, index + 1);
    // The bits move into the slot along with their ownership, so fresh must not be released
    // afterwards.
    std::memcpy(e, fresh, psa->cbElements);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (ppsaOut == nullptr)
        return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (psa == nullptr)
        return S_OK;
    SAFEARRAYBOUND bounds[SAFEARRAY_MAX_DIMS];
    // Bound yields the dimensions from the left, the order SafeArrayCreate expects; passing the
    // stored array directly would swap them.
    for (UINT d = 1; d <= psa->cDims; ++d)
        bounds[d - 1] = Bound(psa, d);
    SAFEARRAY* copy = SafeArrayCreate(psa->vt, psa->cDims, bounds);
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    ULONG n = TotalElements(psa);
    for (ULONG k = 0; k < n; ++k) {
        size_t off = static_cast<size_t>(k) * psa->cbElements;
        HRESULT hr = CopyElement(psa->vt, static_cast<BYTE*>(copy->pvData) + off,
                                 static_cast<BYTE*>(psa->pvData) + off, psa->cbElements);
        if (FAILED(hr)) {
            // Slots not reached yet are still zero, so destroying the half-filled copy releases
            // just what was copied.
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
    if (psa == nullptr || psaboundNew == nullptr)
        return E_INVALIDARG;
    if (psa->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    // The rightmost dimension varies slowest: changing it keeps every other element in place.
    ULONG inner = 1;
    // Starts at 1 to leave out the rightmost dimension. Growing 3 by 4 to 3 by 5 gives inner 3,
    // totals 12 and 15, and new elements 12 to 14.
    for (USHORT d = 1; d < psa->cDims; ++d)
        inner *= psa->rgsabound[d].cElements;
    ULONG oldTotal = TotalElements(psa);
    ULONG newTotal = inner * psaboundNew->cElements;
    if (newTotal < oldTotal)
        ReleaseElements(psa, newTotal, oldTotal);
    size_t bytes = static_cast<size_t>(newTotal) * psa->cbElements;
    void* data = std::realloc(psa->pvData, bytes == 0 ? 1 : bytes);
    if (data == nullptr)
        return E_OUTOFMEMORY;
    psa->pvData = data;
    // realloc leaves the added bytes undefined, and a later release would take them for pointers.
    if (newTotal > oldTotal)
        std::memset(static_cast<BYTE*>(data) + static_cast<size_t>(oldTotal) * psa->cbElements, 0,
                    static_cast<size_t>(newTotal - oldTotal) * psa->cbElements);
    psa->rgsabound[0] = *psaboundNew;
    return S_OK;
}
