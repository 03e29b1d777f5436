// Type information of one interface and the library that holds a set of them. This is the part
// of the desktop interfaces that late binding needs: names to member identifiers, invocation,
// and the member table the information was built from.
#pragma once

#include "plotvia/IUnknown.h"

class CDispInterface;
class ITypeLib;

inline constexpr IID IID_ITypeInfo = {
    0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ITypeLib = {
    0x00020402, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class ITypeInfo : public IUnknown {
public:
    // Names to identifiers: names[0] is a member name, the others its parameter names (each
    // answered with the parameter's 0-based position). Case-insensitive. Unknown names get
    // DISPID_UNKNOWN and the call answers DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    // Calls member memid on pvInstance, which must be the interface this information describes.
    virtual HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
    // The member's name (or the interface's name for MEMBERID -1); documentation strings are empty.
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;
    // The interface identifier and the member table behind this information.
    virtual HRESULT GetGuid(GUID* pGuid) = 0;
    virtual const CDispInterface* GetDispInterface() = 0;
};
PLV_DECLARE_IID(ITypeInfo, IID_ITypeInfo);
using LPTYPEINFO = ITypeInfo*;

class ITypeLib : public IUnknown {
public:
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTInfo) = 0;
    // The library identifier and version.
    virtual HRESULT GetLibAttr(GUID* pLibId, WORD* pMajor, WORD* pMinor) = 0;
};
PLV_DECLARE_IID(ITypeLib, IID_ITypeLib);
using LPTYPELIB = ITypeLib*;
