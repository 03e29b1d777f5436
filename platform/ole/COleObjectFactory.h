// Class factories: one static object per creatable class, found by class identifier or
// programmatic identifier, creating objects for CoCreateInstance and writing the class's
// registry keys. A factory may also be created at run time and destroyed (or revoked) again.
//
//     static COleObjectFactory trendFactory(CLSID_KvTrend, u"Norvane.Trend.1", u"KvTrend Object",
//         [] { return static_cast<CCmdTarget*>(new KvTrend); });
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/IClassFactory.h"

#include <functional>
#include <string>
#include <vector>

class COleObjectFactory : public IClassFactory {
public:
    using CreateFunction = std::function<CCmdTarget*()>;

    COleObjectFactory(REFCLSID clsid, LPCOLESTR progID, LPCOLESTR typeName, CreateFunction create,
                      BOOL bMultiInstance = FALSE);
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    // ---- IClassFactory (a static object: AddRef and Release do not delete) -------------------
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // Creates the object, queries it for riid, and drops the creator's reference.
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT LockServer(BOOL fLock) override;

    // ---- getters ----------------------------------------------------------------------------
    const CLSID& GetClassID() const { return m_clsid; }
    const std::u16string& GetProgID() const { return m_progID; }
    const std::u16string& GetTypeName() const { return m_typeName; }

    // ---- registration ------------------------------------------------------------------------
    // Writes (TRUE) or removes (FALSE) the class's keys. The default is the standard server
    // class registration (AfxOleRegisterServerClass / AfxOleUnregisterClass). Overrides add
    // their own keys and need not call the base.
    virtual BOOL UpdateRegistry(BOOL bRegister);
    // Every factory of the process; FALSE as soon as one fails.
    static BOOL UpdateRegistryAll(BOOL bRegister);

    // ---- presence -----------------------------------------------------------------------------
    // A factory is registered in the process from construction to destruction; Revoke takes it
    // out earlier (creation by its identifiers then fails), Register puts it back.
    void Register();
    void Revoke();
    bool IsRegistered() const;

    // ---- lookup -------------------------------------------------------------------------------
    static COleObjectFactory* Find(REFCLSID clsid);
    static COleObjectFactory* FindProgID(LPCOLESTR progID); // case-insensitive
    static std::vector<COleObjectFactory*> GetAll();

protected:
    // Creates a new object with its creator's reference. The default calls the create function.
    virtual CCmdTarget* OnCreateObject();

private:
    CLSID m_clsid;
    std::u16string m_progID;
    std::u16string m_typeName;
    CreateFunction m_create;
    BOOL m_bMultiInstance;
};
