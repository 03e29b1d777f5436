// The class factory of the chart control: registered as a control (not insertable) in the
// apartment threading model, with its user type name from a string resource, its toolbox bitmap,
// its miscellaneous status and the type library "KvPlotvias" 1.0, and as implementing the
// component categories "Safe For Scripting" and "Safe For Initializing". Unregistration removes
// the class registration.
#pragma once

#include "module/KvAutomationFactory.h"

class KvControlFactory : public KvAutomationFactory {
public:
    // typeName is the user type name when string typeNameId cannot be loaded.
    KvControlFactory(REFCLSID clsid, LPCOLESTR progID, LPCOLESTR typeName, UINT typeNameId,
                     UINT bitmapId, DWORD miscStatus, CreateFunction create);

    BOOL UpdateRegistry(BOOL bRegister) override;

private:
    UINT m_typeNameId;
    UINT m_bitmapId;
    DWORD m_miscStatus;
};
