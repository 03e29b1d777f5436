/*
 * Gives a VARIANT a single owner. Copies go through VariantCopy and own their contents separately,
 * while moves, Attach and Detach transfer the raw bits and reset the source so that nothing is
 * freed twice. Failed copies, conversions and text allocations surface as COleException.
 */
#include "platform/ole/COleVariant.h"
#include "platform/ole/COleException.h"

namespace {

void Check(HRESULT hr) {
    if (FAILED(hr))
        AfxThrowOleException(hr);
}

} // namespace

COleVariant::COleVariant() : VARIANT() {
    VariantInit(this);
}

COleVariant::COleVariant(const VARIANT& src) : COleVariant() {
    // VariantCopy clears its destination first, so the delegated constructor must have made this a
    // valid empty variant. Since that constructor has completed, the destructor still runs if
    // Check throws.
    Check(VariantCopy(this, &src));
}

COleVariant::COleVariant(const COleVariant& src) : COleVariant() {
    Check(VariantCopy(this, &src));
}

COleVariant::COleVariant(COleVariant&& src) noexcept : VARIANT(src) {
    // VariantInit only resets the type and frees nothing; VariantClear here would release the
    // contents this object has just taken.
    VariantInit(&src);
}

COleVariant::COleVariant(LPCOLESTR text) : COleVariant() {
    vt = VT_BSTR;
    bstrVal = SysAllocString(text != nullptr ? text : u"");
    if (bstrVal == nullptr)
        AfxThrowOleException(E_OUTOFMEMORY);
}

COleVariant::COleVariant(const std::u16string& text) : COleVariant() {
    vt = VT_BSTR;
    bstrVal = SysAllocStringU16(text);
    if (bstrVal == nullptr)
        AfxThrowOleException(E_OUTOFMEMORY);
}

COleVariant::COleVariant(BYTE value) : COleVariant() {
    vt = VT_UI1;
    bVal = value;
}

COleVariant::COleVariant(short value, VARTYPE type) : COleVariant() {
    if (type == VT_BOOL) {
        vt = VT_BOOL;
        // Any non-zero value is normalised: 5 is stored as VARIANT_TRUE, which is -1, not as 5.
        boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        vt = VT_I2;
        iVal = value;
    }
}

COleVariant::COleVariant(LONG value, VARTYPE type) : COleVariant() {
    vt = type == VT_ERROR ? VT_ERROR : VT_I4;
    lVal = value;
}

COleVariant::COleVariant(long value, VARTYPE type) : COleVariant(static_cast<LONG>(value), type) {}

COleVariant::COleVariant(bool value) : COleVariant() {
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

COleVariant::COleVariant(float value) : COleVariant() {
    vt = VT_R4;
    fltVal = value;
}

COleVariant::COleVariant(double value, VARTYPE type) : COleVariant() {
    vt = type == VT_DATE ? VT_DATE : VT_R8;
    dblVal = value;
}

COleVariant::COleVariant(CY value) : COleVariant() {
    vt = VT_CY;
    cyVal = value;
}

COleVariant::COleVariant(IDispatch* p) : COleVariant() {
    vt = VT_DISPATCH;
    pdispVal = p;
    // Balances the Release that VariantClear makes in the destructor.
    if (p != nullptr)
        p->AddRef();
}

COleVariant::~COleVariant() {
    VariantClear(this);
}

COleVariant& COleVariant::operator=(const VARIANT& src) {
    if (&src != this)
        Check(VariantCopy(this, &src));
    return *this;
}

COleVariant& COleVariant::operator=(const COleVariant& src) {
    // The cast selects the VARIANT overload; without it this operator would call itself endlessly.
    return *this = static_cast<const VARIANT&>(src);
}

COleVariant& COleVariant::operator=(COleVariant&& src) noexcept {
    if (&src != this) {
        // The old contents must go before the bits are overwritten, or they would leak. The self
        // check above keeps a self-move from clearing its own value.
        VariantClear(this);
        static_cast<VARIANT&>(*this) = src;
        VariantInit(&src);
    }
    return *this;
}

void COleVariant::Clear() {
    VariantClear(this);
}

void COleVariant::ChangeType(VARTYPE type, const VARIANT* pSrc) {
    // Without pSrc the object is both source and destination, which VariantChangeType allows.
    Check(VariantChangeType(this, pSrc != nullptr ? pSrc : this, 0, type));
}

void COleVariant::Attach(VARIANT& src) {
    VariantClear(this);
    static_cast<VARIANT&>(*this) = src;
    VariantInit(&src);
}

VARIANT COleVariant::Detach() {
    // Copies the bits without adding a reference, so the caller must clear the result.
    VARIANT out = *this;
    VariantInit(this);
    return out;
}
