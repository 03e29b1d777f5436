// A connection point owned by an automation object: the list of connected sinks of one
// outgoing interface. Sinks stay in the order they connected; an unadvised sink leaves an empty
// place while a notification walks the list, so a sink may unadvise itself (or another sink)
// from inside a call and the walk still reaches every remaining sink exactly once.
//
//     class KvScale : public CCmdTarget {
//         CConnectionPoint m_xEventConnPt{this, IID_IKvChartScaleEvents};
//         KvScale() { EnableConnections(); AddConnectionPoint(&m_xEventConnPt); }
//         void FireValueChanged() {
//             m_xEventConnPt.Notify<IKvChartScaleEvents>(
//                 [&](IKvChartScaleEvents* sink) { sink->ValueChanged(GetIDispatch(FALSE)); });
//         }
//     };
#pragma once

#include "plotvia/IConnectionPoint.h"
#include "plotvia/IDispatch.h"

#include <functional>
#include <vector>

class CCmdTarget;

class CConnectionPoint : public IConnectionPoint {
public:
    CConnectionPoint(CCmdTarget* owner, REFIID iid);
    virtual ~CConnectionPoint();
    CConnectionPoint(const CConnectionPoint&) = delete;
    CConnectionPoint& operator=(const CConnectionPoint&) = delete;

    // ---- IConnectionPoint (identity and references are the owner's) ------------------------
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override;
    HRESULT EnumConnections(IEnumConnections** ppEnum) override; // E_NOTIMPL

    // ---- for the owner ------------------------------------------------------------------------
    const IID& GetIID() const { return m_iid; }
    int GetConnectionCount() const;
    // The connected sinks (each the sink's event interface), first to last, no references added.
    std::vector<void*> GetConnections() const;
    // Calls f on every connected sink, first to last; a sink unadvised during the walk is
    // skipped, one advised during the walk is not called this time.
    void ForEachSink(const std::function<void(void* sink)>& f);
    template <class I, class F> void Notify(F&& f) {
        ForEachSink([&](void* sink) { f(static_cast<I*>(sink)); });
    }
    // For dispatch event interfaces: calls IDispatch::Invoke(dispid, DISPATCH_METHOD) on every
    // sink with the arguments in declaration order (reversed into DISPPARAMS here).
    void FireDispatch(DISPID dispid, const VARIANT* args, UINT count);
    // Disconnects every sink (the owner is going away).
    void UnadviseAll();
    // Drops the reference a connection holds on its sink (AfxConnectionAdvise without reference
    // counting); such a connection releases nothing when it ends.
    BOOL HoldNoReference(DWORD cookie);
    // Maximum number of connections; -1 (the default) for no limit.
    void SetMaxConnections(int max) { m_maxConnections = max; }

protected:
    // Called after a sink connected (TRUE) or disconnected (FALSE). The default does nothing.
    virtual void OnAdvise(BOOL bAdvise);

private:
    struct Connection {
        DWORD cookie;
        void* sink;   // the sink's event interface; null once unadvised
        bool counted; // whether the connection holds a reference on the sink
    };
    static void ReleaseSink(const Connection& c);
    void Compact();

    CCmdTarget* m_owner;
    IID m_iid;
    std::vector<Connection> m_connections;
    DWORD m_nextCookie = 1;
    int m_walking = 0;
    int m_maxConnections = -1;
};
