// A set of markers as the host sees it: colour, style, size and visibility. Dual interface.
#pragma once

#include "plotvia/IDispatch.h"

// Declares the settings of one marker set, which a trend exposes through both get_Markers and
// get_BadDataMarkers. Each setting has a get_/put_ pair, and Setup takes all four in one call.
inline constexpr IID IID_IKvTrendMarkers = {
    0x90FA2186, 0x83AF, 0x4F7A, {0xAC, 0x88, 0xB8, 0x0C, 0x33, 0x52, 0x55, 0x82}};

class IKvTrendMarkers : public IDispatch {
public:
    virtual HRESULT get_Color(OLE_COLOR* pVal) = 0;         // DISPID 1
    virtual HRESULT put_Color(OLE_COLOR newVal) = 0;        // 1
    virtual HRESULT get_Style(LONG* pVal) = 0;              // 2, kvMarkerStyleEnum
    virtual HRESULT put_Style(LONG newVal) = 0;             // 2
    virtual HRESULT get_Size(LONG* pVal) = 0;               // 3
    virtual HRESULT put_Size(LONG newVal) = 0;              // 3
    virtual HRESULT get_IsVisible(VARIANT_BOOL* pVal) = 0;  // 4
    virtual HRESULT put_IsVisible(VARIANT_BOOL newVal) = 0; // 4
    // Arguments follow the properties' DISPID order, 1 to 4. Color, Style and Size are plain
    // integers that convert to one another, so swapping them still compiles.
    virtual HRESULT Setup(OLE_COLOR Color, LONG Style, LONG Size,
                          VARIANT_BOOL IsVisible) = 0; // 10
};
PLV_DECLARE_IID(IKvTrendMarkers, IID_IKvTrendMarkers);
