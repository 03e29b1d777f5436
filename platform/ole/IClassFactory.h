// Creates objects of one class.
#pragma once

#include "plotvia/IUnknown.h"

// Declares the factory interface and ties it to its IID through PLV_DECLARE_IID; each method
// reports its outcome as an HRESULT.
inline constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT LockServer(BOOL fLock) = 0;
};
PLV_DECLARE_IID(IClassFactory, IID_IClassFactory);
