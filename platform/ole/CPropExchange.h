// Property exchange: one routine (a control's DoPropExchange) both loads and saves its stored
// properties, by name and with a default that a missing stored value yields.
//
//     void KvPlotvia::DoPropExchange(CPropExchange* pPX) {
//         ExchangeVersion(pPX, MAKELONG(0, 1));   // version 1.0 first
//         PX_Color(pPX, u"BackColor", m_backColor, 0x02FFFFFF);
//         PX_Bool(pPX, u"ShowScales", m_showScales, TRUE);
//     }
#pragma once

#include "plotvia/OleTypes.h"

#include <string>

class CPropExchange {
public:
    virtual ~CPropExchange() = default;

    BOOL IsLoading() const { return m_bLoading; }
    // The version that was loaded (after ExchangeVersion) or is being saved.
    DWORD GetVersion() const { return m_dwVersion; }

    // Exchanges the version as the stored property "_Version" (a 32-bit number, major in the
    // high word). Loading a store without one yields dwVersionDefault.
    virtual BOOL ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL bConvert);
    // Loads into or saves from *pvProp, a value of type vt (VT_I2, VT_I4, VT_UI4, VT_BOOL as
    // BOOL, VT_R8, VT_BSTR as std::u16string). On load a missing or unconvertible value takes
    // *pvDefault (when given) and answers FALSE for a missing one.
    virtual BOOL ExchangeProp(LPCOLESTR pszPropName, VARTYPE vtProp, void* pvProp,
                              const void* pvDefault) = 0;

protected:
    BOOL m_bLoading = TRUE;
    DWORD m_dwVersion = 0;
};

BOOL PX_Color(CPropExchange* pPX, LPCOLESTR pszPropName, OLE_COLOR& clrValue, OLE_COLOR clrDefault);
BOOL PX_Short(CPropExchange* pPX, LPCOLESTR pszPropName, short& sValue, short sDefault);
BOOL PX_Long(CPropExchange* pPX, LPCOLESTR pszPropName, LONG& lValue, LONG lDefault);
BOOL PX_ULong(CPropExchange* pPX, LPCOLESTR pszPropName, ULONG& ulValue, ULONG ulDefault);
BOOL PX_Bool(CPropExchange* pPX, LPCOLESTR pszPropName, BOOL& bValue, BOOL bDefault);
BOOL PX_Double(CPropExchange* pPX, LPCOLESTR pszPropName, double& dValue, double dDefault);
BOOL PX_String(CPropExchange* pPX, LPCOLESTR pszPropName, std::u16string& value,
               const std::u16string& defaultValue);
