// Variant life cycle: initialise, clear, copy.
#include "plotvia/ComApi.h"
#include "plotvia/IDispatch.h"
#include "plotvia/OleAuto.h"

#include <cstring>

namespace {

// Judges the bare type code, after the caller has masked off the array and by-reference flags.
bool IsKnownBaseType(VARTYPE t) {
    switch (t) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_RECORD:
        return true;
    default:
        return false;
    }
}

// VT_EMPTY and VT_NULL have no value to point at or to put in an array, so they are valid just by
// themselves. VT_VARIANT is the reverse: a variant may refer to another or hold an array of them,
// but not directly be one.
bool IsValidType(VARTYPE vt) {
    VARTYPE base = vt & VT_TYPEMASK;
    if (!IsKnownBaseType(base))
        return false;
    if ((vt & VT_BYREF) != 0 || (vt & VT_ARRAY) != 0)
        return base != VT_EMPTY && base != VT_NULL;
    return base != VT_VARIANT;
}

} // namespace

// Overwrites without releasing, so it suits fresh memory or contents whose ownership has moved
// elsewhere. Use VariantClear on a variant that may own something.
void VariantInit(VARIANTARG* pvarg) {
    if (pvarg == nullptr)
        return;
    std::memset(static_cast<void*>(pvarg), 0, sizeof(VARIANT));
    pvarg->vt = VT_EMPTY;
}

// Releases what the variant owns and leaves it VT_EMPTY. The type must be readable, so a variant
// that was never initialised must not be passed. On failure the variant is unchanged.
HRESULT VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr)
        return E_INVALIDARG;
    if (!IsValidType(pvarg->vt))
        return DISP_E_BADVARTYPE;
    // By-reference contents belong to someone else: the pointer is forgotten, not freed.
    if ((pvarg->vt & VT_BYREF) == 0) {
        // Arrays come first because their type also carries the element type: an array of strings
        // owns a SAFEARRAY, not a BSTR. A locked array makes the clear fail.
        if ((pvarg->vt & VT_ARRAY) != 0) {
            HRESULT hr = SafeArrayDestroy(pvarg->parray);
            if (FAILED(hr))
                return hr;
        } else if (pvarg->vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if ((pvarg->vt == VT_DISPATCH || pvarg->vt == VT_UNKNOWN) &&
                   pvarg->punkVal != nullptr) {
            pvarg->punkVal->Release();
        } else if (pvarg->vt == VT_RECORD && pvarg->wReserved1 != 0) {
            CoTaskMemFree(pvarg->pvRecord); // owned: made by the runtime with its size
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

// The destination must be initialised, as its old value is released. The copy is completed before
// that, so when copying fails the destination keeps its value.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (pvargDest == nullptr || pvargSrc == nullptr)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    if (!IsValidType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    // Starts as a bitwise copy, which is enough for plain numbers and for by-reference variants,
    // whose pointer is then shared. The branches below replace whatever must be owned separately.
    VARIANT copy = *pvargSrc;
    if ((copy.vt & VT_BYREF) == 0) {
        if ((copy.vt & VT_ARRAY) != 0) {
            HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
            if (FAILED(hr))
                return hr;
        } else if (copy.vt == VT_BSTR && copy.bstrVal != nullptr) {
            copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
            if (copy.bstrVal == nullptr)
                return E_OUTOFMEMORY;
        } else if ((copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) && copy.punkVal != nullptr) {
            copy.punkVal->AddRef();
        } else if (copy.vt == VT_RECORD) {
            if (copy.wReserved1 == 0)
                return DISP_E_BADVARTYPE; // a borrowed record: its size is not known
            // For an owned record wReserved1 holds the size in bytes; it was copied along with the
            // variant, so the new record counts as owned too.
            copy.pvRecord = CoTaskMemAlloc(copy.wReserved1);
            if (copy.pvRecord == nullptr)
                return E_OUTOFMEMORY;
            std::memcpy(copy.pvRecord, pvargSrc->pvRecord, copy.wReserved1);
        }
    }
    // Clearing fails when the destination holds a locked array or an invalid type; the finished
    // copy must then be released here or it would leak.
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}

// Like VariantCopy, but follows a by-reference source, so the destination ends up with a value of
// its own.
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (pvarDest == nullptr || pvargSrc == nullptr)
        return E_INVALIDARG;
    if ((pvargSrc->vt & VT_BYREF) == 0)
        return VariantCopy(pvarDest, pvargSrc);
    if (!IsValidType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    VARTYPE base = pvargSrc->vt & ~VT_BYREF;
    // A reference to a variant may lead to one that is itself by reference, hence the recursion. A
    // null pvarVal comes back as E_INVALIDARG.
    if (base == VT_VARIANT)
        return VariantCopyInd(pvarDest, pvargSrc->pvarVal);
    VARIANT value;
    VariantInit(&value);
    value.vt = base;
    if ((base & VT_ARRAY) != 0) {
        value.parray = *pvargSrc->pparray;
    } else {
        switch (base) {
        case VT_I2:
        case VT_BOOL:
        case VT_UI2:
            // Types of equal width share a case, since the bits are moved unchanged and value.vt
            // says how to read them.
            value.iVal = *pvargSrc->piVal;
            break;
        case VT_I4:
        case VT_ERROR:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
            value.lVal = *pvargSrc->plVal;
            break;
        case VT_R4:
            value.fltVal = *pvargSrc->pfltVal;
            break;
        case VT_R8:
        case VT_DATE:
            value.dblVal = *pvargSrc->pdblVal;
            break;
        case VT_CY:
            value.cyVal = *pvargSrc->pcyVal;
            break;
        case VT_BSTR:
            value.bstrVal = *pvargSrc->pbstrVal;
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            value.punkVal = *pvargSrc->ppunkVal;
            break;
        case VT_I1:
        case VT_UI1:
            value.bVal = *pvargSrc->pbVal;
            break;
        case VT_I8:
        case VT_UI8:
            value.llVal = *static_cast<LONGLONG*>(pvargSrc->byref);
            break;
        default:
            return DISP_E_BADVARTYPE;
        }
    }
    // value borrows the referenced contents; VariantCopy makes the owned copy.
    return VariantCopy(pvarDest, &value);
}
