/*
 * Forwards events to a callback: Invoke passes the event's dispid and parameters to the handler.
 * QueryInterface lets an event source find the sink under the event interface's identifier, and
 * the object deletes itself on the last Release. Type information and name lookup are refused, so
 * callers must already know the dispids.
 */
#include "platform/ole/CDispatchEventSink.h"
#include "platform/ole/COleException.h"

CDispatchEventSink::CDispatchEventSink(REFIID eventsIid, Handler handler)
    : m_iid(eventsIid), m_handler(std::move(handler)) {}

CDispatchEventSink::~CDispatchEventSink() = default;

HRESULT CDispatchEventSink::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    // The event interface gets the same IDispatch pointer, since its events arrive through Invoke
    // alone.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_iid) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CDispatchEventSink::AddRef() {
    return ++m_ref;
}

ULONG CDispatchEventSink::Release() {
    ULONG left = --m_ref;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDispatchEventSink::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT CDispatchEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo != nullptr)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT CDispatchEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT CDispatchEventSink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                                   VARIANT*, EXCEPINFO*, UINT*) {
    if (!m_handler)
        return S_OK;
    // An exception from the handler becomes an HRESULT here, so it does not unwind into the caller
    // of Invoke.
    try {
        return m_handler(dispIdMember, pDispParams);
    } catch (...) {
        return AfxStatusFromCurrentException();
    }
}
