/*
 * Takes the instance handle at start-up and sets the resource handle back to null at shutdown.
 */
#include "platform/ole/COleControlModule.h"

#include "platform/win/WinModule.h"

COleControlModule::COleControlModule() = default;

COleControlModule::~COleControlModule() = default;

BOOL COleControlModule::InitInstance() {
    m_hInstance = AfxGetInstanceHandle();
    return TRUE;
}

int COleControlModule::ExitInstance() {
    AfxSetResourceHandle(nullptr);
    return 0;
}
