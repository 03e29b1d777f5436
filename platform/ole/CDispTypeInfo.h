// The type information of one member table. Lives as long as its table; references are
// counted for the callers' sake but never delete it.
#pragma once

#include "plotvia/ITypeInfo.h"

class CDispTypeInfo final : public ITypeInfo {
public:
    explicit CDispTypeInfo(const CDispInterface* table) : m_table(table) {}
    ~CDispTypeInfo() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }
    HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
    HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;
    HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
    HRESULT GetGuid(GUID* pGuid) override;
    const CDispInterface* GetDispInterface() override { return m_table; }

private:
    const CDispInterface* m_table;
    ULONG m_refs = 1;
};
