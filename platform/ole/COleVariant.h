// A VARIANT that owns its contents: cleared when destroyed, deep-copied when copied.
#pragma once

#include "plotvia/OleAuto.h"

class COleVariant : public VARIANT {
public:
    COleVariant();
    COleVariant(const VARIANT& src);     // deep copy
    COleVariant(const COleVariant& src); // deep copy
    COleVariant(COleVariant&& src) noexcept;
    COleVariant(LPCOLESTR text); // VT_BSTR (null text gives an empty text)
    COleVariant(const std::u16string& text);
    COleVariant(BYTE value);
    COleVariant(short value, VARTYPE vt = VT_I2); // VT_I2 or VT_BOOL (any non-zero is true)
    COleVariant(LONG value, VARTYPE vt = VT_I4);  // VT_I4 or VT_ERROR
    COleVariant(long value, VARTYPE vt = VT_I4);  // as LONG (the value must fit 32 bits)
    COleVariant(bool value);                      // VT_BOOL
    COleVariant(float value);
    COleVariant(double value, VARTYPE vt = VT_R8); // VT_R8 or VT_DATE
    COleVariant(CY value);
    COleVariant(IDispatch* p); // AddRef'd; null gives VT_DISPATCH with a null pointer
    ~COleVariant();

    COleVariant& operator=(const VARIANT& src);
    COleVariant& operator=(const COleVariant& src);
    COleVariant& operator=(COleVariant&& src) noexcept;

    void Clear();
    // Converts in place (or from pSrc) with VariantChangeType; raises COleException on failure.
    void ChangeType(VARTYPE vt, const VARIANT* pSrc = nullptr);
    void Attach(VARIANT& src); // takes over src, which becomes empty
    VARIANT Detach();          // hands over the contents; this becomes empty

    operator LPVARIANT() { return this; }
    operator const VARIANT*() const { return this; }
};
