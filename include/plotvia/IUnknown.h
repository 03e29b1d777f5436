// The basic object interface: identity, interface lookup and reference counting.
#pragma once

#include "plotvia/OleTypes.h"

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default; // objects are released, never deleted through an interface
};
using LPUNKNOWN = IUnknown*;

// The interface identifier of an interface type, for code that is generic over interfaces
// (dispatch argument conversion, typed QueryInterface). Declare it next to each interface:
//     PLV_DECLARE_IID(IKvTrend, IID_IKvTrend)
template <class I> struct PlvInterfaceId;
#define PLV_DECLARE_IID(Interface, iidConstant)                                                    \
    template <> struct PlvInterfaceId<Interface> {                                                 \
        static const IID& Get() { return iidConstant; }                                            \
    }
PLV_DECLARE_IID(IUnknown, IID_IUnknown);

template <class I> const IID& PlvIidOf() {
    return PlvInterfaceId<I>::Get();
}

// Typed QueryInterface: *pp receives the interface with one reference added, or null.
template <class I> HRESULT PlvQueryInterface(IUnknown* p, I** pp) {
    if (pp == nullptr)
        return E_POINTER;
    *pp = nullptr;
    if (p == nullptr)
        return E_POINTER;
    return p->QueryInterface(PlvIidOf<I>(), reinterpret_cast<void**>(pp));
}
