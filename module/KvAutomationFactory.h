// The class factory of a creatable class of the chart module: the standard class registration
// under its programmatic identifier, with the apartment threading model. A class joins the module
// with one static instance next to it:
//
//     KvAutomationFactory kvScaleFactory(CLSID_KvScale, u"Norvane.ChartScale.1",
//                                        u"KvScale Object", [] { return new KvScale; });
//
// Self-registration (KvPlotviaApp::RegisterServer) writes the keys of every such factory.
#pragma once

#include "platform/ole/COleObjectFactory.h"

#include <vector>

class KvAutomationFactory : public COleObjectFactory {
public:
    using COleObjectFactory::COleObjectFactory;

    // Writes the class keys and "ThreadingModel" = "Apartment" under InprocServer32 (TRUE), or
    // removes the class and its programmatic identifier (FALSE).
    BOOL UpdateRegistry(BOOL bRegister) override;

    // The chart module's factories among those of the process, in the order they were made.
    static std::vector<KvAutomationFactory*> GetModuleFactories();
};
