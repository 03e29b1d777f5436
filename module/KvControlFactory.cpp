/*
 * Writes the registry entries of a control class: the two component categories first, then the
 * class keys, under a type name looked up at the time of the call. The resource ids and status
 * bits given to the constructor are only stored until then. Because the class derives from
 * KvAutomationFactory, GetModuleFactories lists it too, and a virtual call through that list
 * reaches this UpdateRegistry.
 */
#include "module/KvControlFactory.h"

#include "module/KvTypeInfoCache.h"
#include "platform/ole/AfxOle.h"
#include "platform/win/WinModule.h"

KvControlFactory::KvControlFactory(REFCLSID clsid, LPCOLESTR progID, LPCOLESTR typeName,
                                   UINT typeNameId, UINT bitmapId, DWORD miscStatus,
                                   CreateFunction create)
    : KvAutomationFactory(clsid, progID, typeName, std::move(create)), m_typeNameId(typeNameId),
      m_bitmapId(bitmapId), m_miscStatus(miscStatus) {}

BOOL KvControlFactory::UpdateRegistry(BOOL bRegister) {
    if (!bRegister)
        return AfxOleUnregisterClass(GetClassID(), GetProgID().c_str());
    // A category key that cannot be written is left out; the class registration decides.
    AfxOleRegisterImplementedCategory(GetClassID(), CATID_SafeForScripting);
    AfxOleRegisterImplementedCategory(GetClassID(), CATID_SafeForInitializing);
    std::u16string typeName;
    if (!AfxLoadString(m_typeNameId, typeName))
        typeName = GetTypeName();
    return AfxOleRegisterControlClass(GetClassID(), GetProgID().c_str(), typeName.c_str(),
                                      m_bitmapId, m_miscStatus, LIBID_KvPlotvias, 1, 0,
                                      u"Apartment");
}
