#include "module/KvAutomationFactory.h"

#include "platform/ole/AfxOle.h"

BOOL KvAutomationFactory::UpdateRegistry(BOOL bRegister) {
    if (!bRegister)
        return AfxOleUnregisterClass(GetClassID(), GetProgID().c_str());
    return AfxOleRegisterServerClass(GetClassID(), GetProgID().c_str(), GetTypeName().c_str(),
                                     u"Apartment");
}
