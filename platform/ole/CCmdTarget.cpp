// Reference counting, interface lookup and the connection-point container of automation objects.
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CConnectionPoint.h"

namespace {

// Gives an object one reference count, a table of interface pointers and a list of connection
// points. The set-up methods fill the table and the list; InternalQueryInterface then answers from
// the table and counts the reference on the object, whichever part was asked. The nested container
// part forwards its IUnknown calls to the same object. When the count reaches zero, OnFinalRelease
// runs and by default deletes the object.
long g_liveObjects = 0;

// Answered only inside this process: recovers the CCmdTarget behind an interface pointer.
constexpr IID IID_PlvCmdTarget = {
    0x5A1C0E71, 0x3B2D, 0x4F6A, {0x9E, 0x10, 0x7C, 0x21, 0x64, 0xB8, 0x0D, 0x3F}};

} // namespace

CCmdTarget::CCmdTarget() {
    ++g_liveObjects;
}

// Connection points are members of the derived object and disconnect themselves when destroyed.
CCmdTarget::~CCmdTarget() {
    --g_liveObjects;
}

long CCmdTarget::GetLiveObjectCount() {
    return g_liveObjects;
}

ULONG CCmdTarget::InternalAddRef() {
    return ++m_dwRef;
}

ULONG CCmdTarget::InternalRelease() {
    if (m_dwRef == 0)
        return 0; // released too often: ignore rather than run the final release twice
    ULONG left = --m_dwRef;
    if (left == 0 && !m_finalReleased) {
        // Set before the call, because clean-up code may add and release references and bring the
        // count to 0 again. After the call the object may be gone, so the result comes from the
        // local copy.
        m_finalReleased = true;
        OnFinalRelease();
    }
    return left;
}

void CCmdTarget::OnFinalRelease() {
    delete this;
}

HRESULT CCmdTarget::InternalQueryInterface(const IID* iid, void** ppvObj) {
    if (ppvObj == nullptr)
        return E_POINTER;
    *ppvObj = nullptr;
    if (iid == nullptr)
        return E_INVALIDARG;
    if (*iid == IID_PlvCmdTarget) {
        *ppvObj = this; // no reference: only FromIDispatch asks
        return S_OK;
    }
    void* p = GetInterface(iid);
    if (p == nullptr)
        return E_NOINTERFACE;
    InternalAddRef();
    *ppvObj = p;
    return S_OK;
}

void* CCmdTarget::GetInterface(const IID* iid) {
    if (iid == nullptr || m_interfaces.empty())
        return nullptr;
    // COM compares IUnknown pointers to tell objects apart, so each request must yield the same
    // one. The part registered first therefore fixes the identity.
    if (*iid == IID_IUnknown)
        return m_interfaces.front().punk;
    for (const InterfaceEntry& e : m_interfaces)
        if (e.iid == *iid)
            return e.pv;
    return nullptr;
}

IUnknown* CCmdTarget::GetControllingUnknown() {
    return static_cast<IUnknown*>(GetInterface(&IID_IUnknown));
}

IDispatch* CCmdTarget::GetIDispatch(BOOL bAddRef) {
    auto* p = static_cast<IDispatch*>(GetInterface(&IID_IDispatch));
    if (p != nullptr && bAddRef)
        InternalAddRef();
    return p;
}

CCmdTarget* CCmdTarget::FromIDispatch(IUnknown* p) {
    if (p == nullptr)
        return nullptr;
    void* target = nullptr;
    // An object of another kind does not know this identifier and refuses it. On success there is
    // no reference to give back.
    if (FAILED(p->QueryInterface(IID_PlvCmdTarget, &target)))
        return nullptr;
    return static_cast<CCmdTarget*>(target);
}

void CCmdTarget::AddInterface(REFIID iid, void* pv, IUnknown* punk) {
    // Registering an identifier again replaces its entry in place, so a derived class can override
    // a part without changing the order of the table.
    for (InterfaceEntry& e : m_interfaces) {
        if (e.iid == iid) {
            e.pv = pv;
            e.punk = punk;
            return;
        }
    }
    m_interfaces.push_back({iid, pv, punk});
}

void CCmdTarget::EnableConnections() {
    AddInterface(IID_IConnectionPointContainer,
                 static_cast<IConnectionPointContainer*>(&m_xConnPtContainer), &m_xConnPtContainer);
}

void CCmdTarget::AddConnectionPoint(CConnectionPoint* point) {
    // The list borrows the pointer and does not delete the point.
    if (point != nullptr)
        m_connectionPoints.push_back(point);
}

CConnectionPoint* CCmdTarget::FindConnectionPoint(REFIID iid) {
    // If two points share an identifier, the one added first answers.
    for (CConnectionPoint* point : m_connectionPoints)
        if (point->GetIID() == iid)
            return point;
    return nullptr;
}

// ---- the container part ----------------------------------------------------------------------

HRESULT CCmdTarget::XConnPtContainer::QueryInterface(REFIID riid, void** ppv) {
    return m_outer->ExternalQueryInterface(&riid, ppv);
}

ULONG CCmdTarget::XConnPtContainer::AddRef() {
    return m_outer->ExternalAddRef();
}

ULONG CCmdTarget::XConnPtContainer::Release() {
    return m_outer->ExternalRelease();
}

HRESULT CCmdTarget::XConnPtContainer::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    if (ppEnum != nullptr)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT CCmdTarget::XConnPtContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    if (ppCP == nullptr)
        return E_POINTER;
    *ppCP = m_outer->FindConnectionPoint(riid);
    if (*ppCP == nullptr)
        return CONNECT_E_NOCONNECTION;
    (*ppCP)->AddRef();
    return S_OK;
}
