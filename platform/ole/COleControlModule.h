// The module object of a control module: one per process. The module's start-up
// (InitInstance) runs when it is loaded, its shutdown (ExitInstance) when it is unloaded; a
// derived module adds its own steps and calls these first (start) or last (shutdown).
#pragma once

#include "plotvia/OleTypes.h"

class COleControlModule {
public:
    COleControlModule();
    virtual ~COleControlModule();
    COleControlModule(const COleControlModule&) = delete;
    COleControlModule& operator=(const COleControlModule&) = delete;

    // The platform's start: takes the module's instance handle. TRUE.
    virtual BOOL InitInstance();
    // The platform's shutdown: resources are looked up in the module itself again. Answers 0.
    virtual int ExitInstance();

    HINSTANCE m_hInstance = nullptr;
};
