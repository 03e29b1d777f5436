// The class factory of a creatable automation object of the module (not the control): the
// standard class registration under its programmatic identifier, with the apartment threading
// model. One static instance per class, next to the class.
#pragma once

#include "platform/ole/COleObjectFactory.h"

class KvAutomationFactory : public COleObjectFactory {
public:
    using COleObjectFactory::COleObjectFactory;

    // Writes the class keys and "ThreadingModel" = "Apartment" under InprocServer32 (TRUE), or
    // removes the class and its programmatic identifier (FALSE).
    BOOL UpdateRegistry(BOOL bRegister) override;
};
