// Registration of the time service's creatable classes with the automation runtime: the
// converter and the settings, each by class identifier and programmatic identifier. A host
// module registers them once at start-up; until then creating either class fails.
#pragma once

#include "plotvia/WinTypes.h"

class KvTimeModule {
public:
    // Registers both class factories; registering again changes nothing. S_OK or the runtime's
    // failure code.
    static HRESULT RegisterClassFactories();
    // Removes both class factories (objects already created live on).
    static void RevokeClassFactories();
};
