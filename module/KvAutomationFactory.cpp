/*
 * Registers or removes a single class, and filters the process-wide factory list down to this
 * module's own; the dynamic_cast also accepts derived factories, so a KvControlFactory is returned
 * along with the plain ones.
 */
#include "module/KvAutomationFactory.h"

#include "platform/ole/AfxOle.h"

BOOL KvAutomationFactory::UpdateRegistry(BOOL bRegister) {
    if (!bRegister)
        return AfxOleUnregisterClass(GetClassID(), GetProgID().c_str());
    return AfxOleRegisterServerClass(GetClassID(), GetProgID().c_str(), GetTypeName().c_str(),
                                     u"Apartment");
}

std::vector<KvAutomationFactory*> KvAutomationFactory::GetModuleFactories() {
    std::vector<KvAutomationFactory*> ours;
    for (COleObjectFactory* factory : GetAll())
        if (auto* module = dynamic_cast<KvAutomationFactory*>(factory))
            ours.push_back(module);
    return ours;
}
