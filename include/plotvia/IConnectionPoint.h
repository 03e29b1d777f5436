// Outgoing interfaces: a connection point holds the sinks of one event interface; a container
// finds an object's connection point by the event interface's identifier.
#pragma once

#include "plotvia/IUnknown.h"

class IConnectionPointContainer;
class IEnumConnections;      // enumeration is not offered (E_NOTIMPL)
class IEnumConnectionPoints; // likewise

inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

class IConnectionPoint : public IUnknown {
public:
    virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
    // Connects pUnkSink (queried for the event interface, one reference kept); *pdwCookie
    // identifies the connection. CONNECT_E_CANNOTCONNECT when the sink lacks the interface,
    // CONNECT_E_ADVISELIMIT when the point is full.
    virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
    // Disconnects; CONNECT_E_NOCONNECTION for an unknown cookie.
    virtual HRESULT Unadvise(DWORD dwCookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;
};
PLV_DECLARE_IID(IConnectionPoint, IID_IConnectionPoint);

class IConnectionPointContainer : public IUnknown {
public:
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};
PLV_DECLARE_IID(IConnectionPointContainer, IID_IConnectionPointContainer);
