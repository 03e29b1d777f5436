// The value scale as the host sees it: a start and a stop value in the types they were passed
// in, a base for relative display and two display switches. Dual interface.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvChartScale = {
    0xC4B0E5D4, 0xE3A0, 0x45CA, {0x89, 0x54, 0x72, 0x32, 0xE3, 0x63, 0xCB, 0x4B}};

class IKvChartScale : public IDispatch {
public:
    virtual HRESULT get_Start(VARIANT* pVal) = 0;                    // DISPID 1
    virtual HRESULT get_Stop(VARIANT* pVal) = 0;                     // 2
    virtual HRESULT get_Base(VARIANT* pVal) = 0;                     // 3
    virtual HRESULT put_Base(VARIANT newVal) = 0;                    // 3
    virtual HRESULT get_IsVisible(VARIANT_BOOL* pVal) = 0;           // 4
    virtual HRESULT put_IsVisible(VARIANT_BOOL newVal) = 0;          // 4
    virtual HRESULT get_ShowRelative(VARIANT_BOOL* pVal) = 0;        // 5
    virtual HRESULT put_ShowRelative(VARIANT_BOOL newVal) = 0;       // 5
    virtual HRESULT get_UseStartAsBase(VARIANT_BOOL* pVal) = 0;      // 6
    virtual HRESULT put_UseStartAsBase(VARIANT_BOOL newVal) = 0;     // 6
    virtual HRESULT SetRange(VARIANT StartVal, VARIANT StopVal) = 0; // 10
};
PLV_DECLARE_IID(IKvChartScale, IID_IKvChartScale);
