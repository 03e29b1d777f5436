// The chart module: started when a host starts it (PlotviaStart) and stopped with it. Start-up
// adds the module's own strings, makes a resource module in the user's language (if one is found)
// the first place strings are looked up, and registers the three window messages of the scooter
// protocol, which every chart control reads at construction through the accessors below.
// Self-registration writes the type library "KvPlotvias" 1.0 and every class factory of the
// module (KvAutomationFactory) into the registry, and removes them again.
#pragma once

#include "platform/ole/COleControlModule.h"

#include <string>

class KvPlotviaApp : public COleControlModule {
public:
    // The one module object of the process.
    static KvPlotviaApp& Get();

    // ---- start and stop -------------------------------------------------------------------------
    // FALSE when a scooter message cannot be registered: the box "Could Not Register Message Used
    // For Graphics Communication." is shown and the module does not start. A missing resource
    // module is no failure.
    BOOL InitInstance() override;
    // Forgets the resource module (strings come from the module itself again).
    int ExitInstance() override;

    // ---- self-registration ----------------------------------------------------------------------
    // The type library first (SELFREG_E_TYPELIB when it fails), then every class of the module
    // (SELFREG_E_CLASS); S_OK. Late binding then takes its type information from the registered
    // library through the per-thread cache.
    static HRESULT RegisterServer();
    // The same in reverse: the library of version 1.0, then every class, with the same codes.
    static HRESULT UnregisterServer();

    // ---- state ----------------------------------------------------------------------------------
    UINT m_msgNeedScooterInfo = 0;
    UINT m_msgAlertScooterContext = 0;
    UINT m_msgAlertScooterMoved = 0;
    HMODULE m_resourceModule = nullptr;

private:
    KvPlotviaApp() = default;
    bool RegisterScooterMessages();
};

// The identifiers of "KVWM_NEEDSCOOTERINFO", "KVWM_ALERTSCOOTERCONTEXT" and
// "KVWM_ALERTSCOOTERMOVED" (0 before the module started).
UINT KvGetNeedScooterInfoMessage();
UINT KvGetAlertScooterContextMessage();
UINT KvGetAlertScooterMovedMessage();
