// Class factories of this process.
#include "platform/ole/COleObjectFactory.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/COleException.h"
#include "platform/ole/DispTable.h"

#include <algorithm>

namespace {

// The list is built on first use, so factories that are static objects in other source files can
// register in whatever order those files are initialised. It is complete before the first
// factory's constructor ends, so it also outlives that static factory.
std::vector<COleObjectFactory*>& Factories() {
    static std::vector<COleObjectFactory*> factories;
    return factories;
}

} // namespace

COleObjectFactory::COleObjectFactory(REFCLSID clsid, LPCOLESTR progID, LPCOLESTR typeName,
                                     CreateFunction create, BOOL bMultiInstance)
    : m_clsid(clsid), m_progID(progID != nullptr ? progID : u""),
      m_typeName(typeName != nullptr ? typeName : u""), m_create(std::move(create)),
      m_bMultiInstance(bMultiInstance) {
    Register();
}

COleObjectFactory::~COleObjectFactory() {
    Revoke();
}

void COleObjectFactory::Register() {
    // Keeps each factory in the list once, so a repeated Register changes nothing.
    if (!IsRegistered())
        Factories().push_back(this);
}

void COleObjectFactory::Revoke() {
    auto& f = Factories();
    // Does nothing when the factory is absent, which lets the destructor run after an explicit
    // Revoke.
    f.erase(std::remove(f.begin(), f.end(), this), f.end());
}

bool COleObjectFactory::IsRegistered() const {
    const auto& f = Factories();
    return std::find(f.begin(), f.end(), this) != f.end();
}

HRESULT COleObjectFactory::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG COleObjectFactory::AddRef() {
    // The counts are fixed and non-zero because references do not control a factory's lifetime;
    // whoever declared or created it does.
    return 2;
}

ULONG COleObjectFactory::Release() {
    return 1;
}

HRESULT COleObjectFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr)
        return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    CCmdTarget* object = nullptr;
    // Creation may throw, and an exception must not cross the COM interface, so it leaves here as
    // a status.
    try {
        object = OnCreateObject();
    } catch (...) {
        return AfxStatusFromCurrentException();
    }
    if (object == nullptr)
        return E_OUTOFMEMORY;
    // A successful query adds the caller's reference before the creator's is dropped, so the count
    // goes 1, 2, 1. If the query fails nothing was added, and the release destroys the new object.
    HRESULT hr = object->ExternalQueryInterface(&riid, ppvObject);
    object->ExternalRelease(); // the creator's reference; the caller now holds the only one
    return hr;
}

HRESULT COleObjectFactory::LockServer(BOOL fLock) {
    if (fLock)
        AfxOleLockApp();
    else
        AfxOleUnlockApp();
    return S_OK;
}

CCmdTarget* COleObjectFactory::OnCreateObject() {
    return m_create ? m_create() : nullptr;
}

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
    if (bRegister)
        return AfxOleRegisterServerClass(m_clsid, m_progID.empty() ? nullptr : m_progID.c_str(),
                                         m_typeName.c_str());
    return AfxOleUnregisterClass(m_clsid, m_progID.empty() ? nullptr : m_progID.c_str());
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
    // Walks a copy of the list, so an UpdateRegistry override that registers or revokes a factory
    // does not invalidate the loop. Factories handled before a failure keep their changes.
    for (COleObjectFactory* f : GetAll())
        if (!f->UpdateRegistry(bRegister))
            return FALSE;
    return TRUE;
}

COleObjectFactory* COleObjectFactory::Find(REFCLSID clsid) {
    // With duplicate identifiers the factory registered first wins.
    for (COleObjectFactory* f : Factories())
        if (f->m_clsid == clsid)
            return f;
    return nullptr;
}

COleObjectFactory* COleObjectFactory::FindProgID(LPCOLESTR progID) {
    if (progID == nullptr)
        return nullptr;
    for (COleObjectFactory* f : Factories())
        if (!f->m_progID.empty() && DispNamesEqual(f->m_progID, progID))
            return f;
    return nullptr;
}

std::vector<COleObjectFactory*> COleObjectFactory::GetAll() {
    return Factories();
}
