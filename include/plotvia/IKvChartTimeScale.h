// The time scale as the host sees it: start, stop and base times, each readable as an
// automation date or (hidden members) as a file-time record, and two display switches. Dual
// interface.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvChartTimeScale = {
    0x201D078D, 0x2243, 0x493F, {0x9E, 0xE8, 0x2B, 0x01, 0x52, 0x53, 0x58, 0x4F}};

class IKvChartTimeScale : public IDispatch {
public:
    virtual HRESULT get_StartTime(DATE* pVal) = 0;                             // DISPID 1
    virtual HRESULT get_StartFileTime(FILETIME* pVal) = 0;                     // 2, hidden
    virtual HRESULT get_StopTime(DATE* pVal) = 0;                              // 3
    virtual HRESULT get_StopFileTime(FILETIME* pVal) = 0;                      // 4, hidden
    virtual HRESULT get_BaseTime(DATE* pVal) = 0;                              // 5
    virtual HRESULT put_BaseTime(DATE newVal) = 0;                             // 5
    virtual HRESULT get_BaseFileTime(FILETIME* pVal) = 0;                      // 6, hidden
    virtual HRESULT put_BaseFileTime(FILETIME newVal) = 0;                     // 6, hidden
    virtual HRESULT get_IsVisible(VARIANT_BOOL* pVal) = 0;                     // 7
    virtual HRESULT put_IsVisible(VARIANT_BOOL newVal) = 0;                    // 7
    virtual HRESULT get_ShowRelative(VARIANT_BOOL* pVal) = 0;                  // 8
    virtual HRESULT put_ShowRelative(VARIANT_BOOL newVal) = 0;                 // 8
    virtual HRESULT get_UseStartAsBase(VARIANT_BOOL* pVal) = 0;                // 9
    virtual HRESULT put_UseStartAsBase(VARIANT_BOOL newVal) = 0;               // 9
    virtual HRESULT SetTimeRange(DATE StartVal, DATE StopVal) = 0;             // 10
    virtual HRESULT SetFileTimeRange(FILETIME StartVal, FILETIME StopVal) = 0; // 11, hidden
};
PLV_DECLARE_IID(IKvChartTimeScale, IID_IKvChartTimeScale);
