// Property exchange by name with defaults.
#include "platform/ole/CPropExchange.h"

// On saving, the default is the version that gets written; the incoming value of dwVersionLoaded
// is ignored. Version 1.0 from MAKELONG(0, 1) is 0x00010000 and is stored as 65536.
BOOL CPropExchange::ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL) {
    if (!m_bLoading)
        dwVersionLoaded = dwVersionDefault;
    // ExchangeProp works through untyped pointers, so VT_I4 needs real LONG variables on both
    // sides.
    LONG stored = static_cast<LONG>(dwVersionLoaded);
    const LONG def = static_cast<LONG>(dwVersionDefault);
    BOOL found = ExchangeProp(u"_Version", VT_I4, &stored, &def);
    dwVersionLoaded = static_cast<DWORD>(stored);
    m_dwVersion = dwVersionLoaded;
    // Saving succeeds regardless of found. Loading answers FALSE when the default had to be used.
    return found || !m_bLoading;
}

// Unsigned, because system colours set the top bit: 0x80000005 does not fit a LONG.
BOOL PX_Color(CPropExchange* pPX, LPCOLESTR pszPropName, OLE_COLOR& clrValue,
              OLE_COLOR clrDefault) {
    return pPX->ExchangeProp(pszPropName, VT_UI4, &clrValue, &clrDefault);
}

BOOL PX_Short(CPropExchange* pPX, LPCOLESTR pszPropName, short& sValue, short sDefault) {
    return pPX->ExchangeProp(pszPropName, VT_I2, &sValue, &sDefault);
}

BOOL PX_Long(CPropExchange* pPX, LPCOLESTR pszPropName, LONG& lValue, LONG lDefault) {
    return pPX->ExchangeProp(pszPropName, VT_I4, &lValue, &lDefault);
}

BOOL PX_ULong(CPropExchange* pPX, LPCOLESTR pszPropName, ULONG& ulValue, ULONG ulDefault) {
    return pPX->ExchangeProp(pszPropName, VT_UI4, &ulValue, &ulDefault);
}

// VT_BOOL here goes with a pointer to a BOOL, not to the 16-bit VARIANT_BOOL.
BOOL PX_Bool(CPropExchange* pPX, LPCOLESTR pszPropName, BOOL& bValue, BOOL bDefault) {
    return pPX->ExchangeProp(pszPropName, VT_BOOL, &bValue, &bDefault);
}

BOOL PX_Double(CPropExchange* pPX, LPCOLESTR pszPropName, double& dValue, double dDefault) {
    return pPX->ExchangeProp(pszPropName, VT_R8, &dValue, &dDefault);
}

BOOL PX_String(CPropExchange* pPX, LPCOLESTR pszPropName, std::u16string& value,
               const std::u16string& defaultValue) {
    return pPX->ExchangeProp(pszPropName, VT_BSTR, &value, &defaultValue);
}
