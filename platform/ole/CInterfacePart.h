// A nested interface part: implements interface I for the object TOuter, delegating identity
// and reference counting to the outer CCmdTarget. When I derives from IDispatch, the part also
// implements the four dispatch methods from I's member table (see DispTable.h), so an object
// writes only its interface methods:
//
//     class KvScale : public CCmdTarget {
//     public:
//         KvScale() { AddInterface<IKvChartScale>(&m_xChartScale);
//                     AddInterface<IDispatch>(&m_xChartScale); }
//         class XChartScale : public CInterfacePart<KvScale, IKvChartScale> {
//         public:
//             using CInterfacePart::CInterfacePart;
//             HRESULT get_Start(VARIANT* p) override { return Outer()->GetStart(p); }
//             ...
//         } m_xChartScale{this};
//     };
#pragma once

#include "plotvia/OleAuto.h"

#include <type_traits>

// GetTypeInfoCount answers 1; GetTypeInfo index 0 answers the interface's type information (from
// the installed provider), any other index DISP_E_BADINDEX; GetIDsOfNames and Invoke go through
// DispGetIDsOfNames and DispInvoke on that information. riid must be IID_NULL
// (DISP_E_UNKNOWNINTERFACE otherwise).
template <class I, bool isDispatch = std::is_base_of_v<IDispatch, I>>
class CDispatchLayer : public I {};

template <class I> class CDispatchLayer<I, true> : public I {
public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (pctinfo == nullptr)
            return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo == nullptr)
            return E_POINTER;
        *ppTInfo = nullptr;
        if (iTInfo != 0)
            return DISP_E_BADINDEX;
        *ppTInfo = GetDispTypeInfo(PlvIidOf<I>());
        return *ppTInfo != nullptr ? S_OK : TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                          DISPID* rgDispId) override {
        if (riid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* ti = GetDispTypeInfo(PlvIidOf<I>());
        if (ti == nullptr)
            return E_UNEXPECTED;
        HRESULT hr = DispGetIDsOfNames(ti, rgszNames, cNames, rgDispId);
        ti->Release();
        return hr;
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        if (riid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* ti = GetDispTypeInfo(PlvIidOf<I>());
        if (ti == nullptr)
            return E_UNEXPECTED;
        HRESULT hr = DispInvoke(static_cast<I*>(this), ti, dispIdMember, wFlags, pDispParams,
                                pVarResult, pExcepInfo, puArgErr);
        ti->Release();
        return hr;
    }
};

template <class TOuter, class I> class CInterfacePart : public CDispatchLayer<I> {
public:
    explicit CInterfacePart(TOuter* outer) : m_pOuter(outer) {}
    CInterfacePart(const CInterfacePart&) = delete;
    CInterfacePart& operator=(const CInterfacePart&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return m_pOuter->ExternalQueryInterface(&riid, ppv);
    }
    ULONG AddRef() override { return m_pOuter->ExternalAddRef(); }
    ULONG Release() override { return m_pOuter->ExternalRelease(); }

    TOuter* Outer() const { return m_pOuter; }

protected:
    TOuter* m_pOuter;
};
