// A host-side sink for a dispatch event interface: answers QueryInterface for the event
// interface's identifier (and IDispatch, IUnknown) and hands every Invoke to a callback.
// Reference counted; starts with one reference owned by the creator.
#pragma once

#include "plotvia/IDispatch.h"

#include <functional>

class CDispatchEventSink : public IDispatch {
public:
    using Handler = std::function<HRESULT(DISPID dispid, DISPPARAMS* params)>;
    CDispatchEventSink(REFIID eventsIid, Handler handler);
    virtual ~CDispatchEventSink();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;                          // 0
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override; // E_NOTIMPL
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override; // E_NOTIMPL
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override;

private:
    IID m_iid;
    Handler m_handler;
    ULONG m_ref = 1;
};
