// The base of every automation object: one reference count shared by all the object's
// interfaces, a map from interface identifiers to the nested interface parts that implement
// them, connection points for outgoing interfaces, and a final release that runs once.
//
// A new object starts with one reference, owned by whoever created it (as with `new`); the last
// Release runs OnFinalRelease, which deletes the object. The number of live objects is counted
// so tests can check that every reference was given back.
#pragma once

#include "platform/ole/CObject.h"
#include "plotvia/IConnectionPoint.h"
#include "plotvia/IDispatch.h"

#include <vector>

class CConnectionPoint;

class CCmdTarget : public CObject {
public:
    CCmdTarget();
    ~CCmdTarget() override;

    // ---- reference counting (the object's own count; all interface parts delegate here) ----
    ULONG InternalAddRef();
    ULONG InternalRelease(); // the last release calls OnFinalRelease exactly once
    ULONG ExternalAddRef() { return InternalAddRef(); }
    ULONG ExternalRelease() { return InternalRelease(); }
    HRESULT InternalQueryInterface(const IID* iid, void** ppvObj);
    HRESULT ExternalQueryInterface(const IID* iid, void** ppvObj) {
        return InternalQueryInterface(iid, ppvObj);
    }
    ULONG GetRefCount() const { return m_dwRef; }

    // ---- interfaces -------------------------------------------------------------------------
    // The registered interface for iid, without an added reference, or null. IID_IUnknown
    // answers the first interface registered (the object's identity).
    void* GetInterface(const IID* iid);
    IUnknown* GetControllingUnknown();
    // The object's IDispatch (registered with AddInterface<IDispatch>), optionally AddRef'd.
    IDispatch* GetIDispatch(BOOL bAddRef);
    // Recovers the object from one of its IUnknown/IDispatch pointers (null when p is not an
    // interface of a CCmdTarget).
    static CCmdTarget* FromIDispatch(IUnknown* p);

    // ---- connection points ------------------------------------------------------------------
    CConnectionPoint* FindConnectionPoint(REFIID iid);

    // ---- live objects -----------------------------------------------------------------------
    // Objects constructed and not yet destroyed.
    static long GetLiveObjectCount();
    static long GetLiveCount() { return GetLiveObjectCount(); }

protected:
    // ---- set-up, called from the derived constructor -----------------------------------------
    // Registers part as the implementation of I (its identifier from PLV_DECLARE_IID).
    template <class I, class P> void AddInterface(P* part) {
        AddInterface(PlvIidOf<I>(), static_cast<I*>(part),
                     static_cast<IUnknown*>(static_cast<I*>(part)));
    }
    void AddInterface(REFIID iid, void* pv, IUnknown* punk);
    // Marks the object as automation-capable (kept for the shape of derived code; dispatch
    // comes from the parts).
    void EnableAutomation() {}
    // Answers IConnectionPointContainer with the connection points added below.
    void EnableConnections();
    void AddConnectionPoint(CConnectionPoint* point);

    // ---- hooks for derived classes ------------------------------------------------------------
    // Runs once when the last reference is released. The default deletes the object; an
    // override that keeps the object alive must not call the base.
    virtual void OnFinalRelease();

    ULONG m_dwRef = 1;

private:
    struct InterfaceEntry {
        IID iid;
        void* pv;
        IUnknown* punk;
    };
    class XConnPtContainer : public IConnectionPointContainer {
    public:
        explicit XConnPtContainer(CCmdTarget* outer) : m_outer(outer) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
        HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    private:
        CCmdTarget* m_outer;
    };

    std::vector<InterfaceEntry> m_interfaces;
    std::vector<CConnectionPoint*> m_connectionPoints;
    XConnPtContainer m_xConnPtContainer{this};
    bool m_finalReleased = false;
};
