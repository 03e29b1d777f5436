// The chart's scooters (cursor lines with value bubbles), as the host sees them: add them at a
// time, at a percentage of the plot width or at a window x, read and set their positions in those
// units, colour and label them, look up their handles, remove them. Dual interface; members in
// their published order, DISPIDs beside them.
//
// Positions in percent run from the left (0) to the right (100) edge of the plot. Members that
// need the chart return E_FAIL while scooters are not allowed; an unknown handle gives E_HANDLE.
// An add that finds no room (ten scooters at most) succeeds with the handle 0.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvScooters = {
    0xBFC0D110, 0x12BA, 0x4DAD, {0x8D, 0x54, 0x9A, 0x88, 0xD6, 0x88, 0xEB, 0x7B}};

class IKvScooters : public IDispatch {
public:
    virtual HRESULT get_Count(LONG* pVal) = 0;               // 20
    virtual HRESULT get_SnapToData(VARIANT_BOOL* pVal) = 0;  // 21
    virtual HRESULT put_SnapToData(VARIANT_BOOL newVal) = 0; // 21
    virtual HRESULT Add(DATE Time, LONG* pHandle) = 0;       // 1
    virtual HRESULT ClearAll() = 0;                          // 2, hidden
    // The last three default to the system button text colour 0x80000012.
    virtual HRESULT SetColors(OLE_COLOR Color, OLE_COLOR BubbleColor, OLE_COLOR ShadowColor,
                              OLE_COLOR HiLightColor) = 0;             // 3
    virtual HRESULT GetHandle(LONG Index, LONG* pHandle) = 0;          // 4, 0-based
    virtual HRESULT GetLocation(LONG Handle, double* pLocation) = 0;   // 5, percent
    virtual HRESULT SetLocation(LONG Handle, double Position) = 0;     // 6, percent
    virtual HRESULT GetFileTime(LONG Handle, FILETIME* pTime) = 0;     // 7, hidden
    virtual HRESULT SetFileTime(LONG Handle, FILETIME Time) = 0;       // 17, hidden
    virtual HRESULT GetTime(LONG Handle, DATE* pTime) = 0;             // 23
    virtual HRESULT SetTime(LONG Handle, DATE Time) = 0;               // 24
    virtual HRESULT SetScooterLabel(LONG Handle, BSTR Label) = 0;      // 18
    virtual HRESULT AddAtLocation(double Position, LONG* pHandle) = 0; // 8, default 50
    // Client pixels of the chart; -1: the x of the last context menu.
    virtual HRESULT AddAtWindowLocation(LONG WndCoord, LONG* pHandle) = 0; // 9, hidden
    virtual HRESULT AddAtFileTime(FILETIME Time, LONG* pHandle) = 0;       // 19, hidden, E_NOTIMPL
    virtual HRESULT RemoveByHandle(LONG Handle) = 0;                       // 10
    virtual HRESULT RemoveAll() = 0;                                       // 11
};
PLV_DECLARE_IID(IKvScooters, IID_IKvScooters);
