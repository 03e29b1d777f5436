// Late-bound access to an object: members by name or identifier, arguments as variants.
#pragma once

#include "plotvia/ITypeInfo.h"

// Late-bound callers turn a member name into a DISPID with GetIDsOfNames and pass it to Invoke;
// dual interfaces derive from IDispatch, so reordering its methods would shift their vtable slots
// too.
inline constexpr IID IID_IDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                  DISPID* rgDispId) = 0;
    // Positional arguments stand last first in pDispParams: for SetRange(StartVal, StopVal),
    // rgvarg[0] holds StopVal and rgvarg[1] StartVal.
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                           UINT* puArgErr) = 0;
};
PLV_DECLARE_IID(IDispatch, IID_IDispatch);
using LPDISPATCH = IDispatch*;
