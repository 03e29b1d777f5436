// Connection points: ordered sinks with cookies, safe against changes during a notification.
#include "platform/ole/CConnectionPoint.h"
#include "platform/ole/CCmdTarget.h"

#include <algorithm>
#include <vector>

// Holds the sinks of one outgoing interface and calls them in the order they connected. Advise
// asks the sink for that interface, keeps the reference this yields and hands out a cookie;
// Unadvise finds the entry by its cookie, empties it and releases the sink. While ForEachSink is
// walking, Compact leaves emptied entries in place, and the end of the outermost walk removes
// them. The point has no reference count of its own: AddRef and Release go to the owner, so a
// client holding the point keeps the owner alive.
CConnectionPoint::CConnectionPoint(CCmdTarget* owner, REFIID iid) : m_owner(owner), m_iid(iid) {}

CConnectionPoint::~CConnectionPoint() {
    UnadviseAll();
}

HRESULT CConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CConnectionPoint::AddRef() {
    return m_owner->ExternalAddRef();
}

ULONG CConnectionPoint::Release() {
    return m_owner->ExternalRelease();
}

HRESULT CConnectionPoint::GetConnectionInterface(IID* pIID) {
    if (pIID == nullptr)
        return E_POINTER;
    *pIID = m_iid;
    return S_OK;
}

HRESULT CConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (ppCPC == nullptr)
        return E_POINTER;
    return m_owner->ExternalQueryInterface(&IID_IConnectionPointContainer,
                                           reinterpret_cast<void**>(ppCPC));
}

HRESULT CConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    if (pdwCookie == nullptr)
        return E_POINTER;
    *pdwCookie = 0;
    if (pUnkSink == nullptr)
        return E_POINTER;
    // Emptied entries are not counted, so a place is free again at once, even during a walk.
    if (m_maxConnections >= 0 && GetConnectionCount() >= m_maxConnections)
        return CONNECT_E_ADVISELIMIT;
    void* sink = nullptr;
    // The reference gained by this query is the one the connection holds, hence the entry is
    // stored as counted.
    if (FAILED(pUnkSink->QueryInterface(m_iid, &sink)) || sink == nullptr)
        return CONNECT_E_CANNOTCONNECT;
    // Numbering starts at 1, which sets the first cookies apart from the 0 written on failure.
    DWORD cookie = m_nextCookie++;
    m_connections.push_back({cookie, sink, true});
    *pdwCookie = cookie;
    OnAdvise(TRUE);
    return S_OK;
}

HRESULT CConnectionPoint::Unadvise(DWORD dwCookie) {
    for (Connection& c : m_connections) {
        if (c.cookie != dwCookie || c.sink == nullptr)
            continue;
        // Works on a copy, because Compact may erase the entry c refers to. The list is settled
        // before the release, which can run sink code that calls back into this point.
        Connection ended = c;
        c.sink = nullptr;
        Compact();
        ReleaseSink(ended);
        OnAdvise(FALSE);
        return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT CConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
    if (ppEnum != nullptr)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

int CConnectionPoint::GetConnectionCount() const {
    return static_cast<int>(std::count_if(m_connections.begin(), m_connections.end(),
                                          [](const Connection& c) { return c.sink != nullptr; }));
}

std::vector<void*> CConnectionPoint::GetConnections() const {
    std::vector<void*> sinks;
    for (const Connection& c : m_connections)
        if (c.sink != nullptr)
            sinks.push_back(c.sink);
    return sinks;
}

void CConnectionPoint::ForEachSink(const std::function<void(void* sink)>& f) {
    // Walk by cookie so that entries added or emptied by a sink are seen as they are now.
    std::vector<DWORD> cookies;
    for (const Connection& c : m_connections)
        if (c.sink != nullptr)
            cookies.push_back(c.cookie);
    ++m_walking;
    // Ending the walk in a destructor also covers an exception from f; otherwise m_walking would
    // stay raised and Compact would do nothing from then on.
    struct WalkEnd {
        CConnectionPoint* point;
        ~WalkEnd() {
            --point->m_walking;
            point->Compact();
        }
    } end{this};
    for (DWORD cookie : cookies) {
        // Searched afresh for each cookie, since the previous sink may have moved or emptied
        // entries. With cookies 1, 2 and 3, if sink 1 disconnects 2, the walk goes on to 3.
        auto it = std::find_if(m_connections.begin(), m_connections.end(),
                               [cookie](const Connection& c) { return c.cookie == cookie; });
        if (it != m_connections.end() && it->sink != nullptr)
            f(it->sink);
    }
}

void CConnectionPoint::FireDispatch(DISPID dispid, const VARIANT* args, UINT count) {
    std::vector<VARIANT> reversed(count);
    // DISPPARAMS holds arguments last first: with count 3, reversed[0] is args[2] and reversed[2]
    // is args[0].
    for (UINT k = 0; k < count; ++k)
        reversed[k] = args[count - 1 - k]; // shallow: the sinks only read them
    DISPPARAMS params;
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = count;
    // The result of Invoke is not looked at, so a sink that returns an error does not keep later
    // ones from being called.
    ForEachSink([&](void* sink) {
        static_cast<IDispatch*>(sink)->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params,
                                              nullptr, nullptr, nullptr);
    });
}

void CConnectionPoint::UnadviseAll() {
    // Entries are emptied before the first release, so a sink that calls back finds itself
    // disconnected already. OnAdvise is not called on this path.
    std::vector<Connection> ended;
    for (Connection& c : m_connections) {
        if (c.sink != nullptr)
            ended.push_back(c);
        c.sink = nullptr;
    }
    Compact();
    for (const Connection& c : ended)
        ReleaseSink(c);
}

BOOL CConnectionPoint::HoldNoReference(DWORD cookie) {
    for (Connection& c : m_connections) {
        // The counted test makes a second call for the same cookie return FALSE instead of
        // releasing the sink again.
        if (c.cookie == cookie && c.sink != nullptr && c.counted) {
            c.counted = false;
            static_cast<IUnknown*>(c.sink)->Release();
            return TRUE;
        }
    }
    return FALSE;
}

void CConnectionPoint::ReleaseSink(const Connection& c) {
    if (c.counted)
        static_cast<IUnknown*>(c.sink)->Release();
}

void CConnectionPoint::OnAdvise(BOOL) {}

void CConnectionPoint::Compact() {
    // A nested walk ends with m_walking still above 0, so its entries wait for the outer walk.
    if (m_walking > 0)
        return;
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                       [](const Connection& c) { return c.sink == nullptr; }),
                        m_connections.end());
}
