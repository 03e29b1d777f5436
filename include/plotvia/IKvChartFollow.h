// Following live data: the chart's time range keeps a fixed width and its end moves with the
// newest sample of its trends, or with the clock, so that the trends scroll as samples arrive.
// The user's zoom, area selection or scooter drag pauses following; the End key (or Resume)
// goes back to the newest data at the window's width. Dual interface, reached by
// QueryInterface on the chart.
#pragma once

#include "plotvia/IDispatch.h"

// {31129FE6-232A-4E73-B4F4-6AC184418664}
inline constexpr IID IID_IKvChartFollow = {
    0x31129FE6, 0x232A, 0x4E73, {0xB4, 0xF4, 0x6A, 0xC1, 0x84, 0x41, 0x86, 0x64}};

class IKvChartFollow : public IDispatch {
public:
    // Starts following with a window of Window seconds (more than 0, at most a century; else
    // E_INVALIDARG), its end at the newest sample or, WithClock, at the current time; the range
    // moves there at once. Zoom levels and a selection are given up, as by Resume.
    virtual HRESULT Follow(double Window, VARIANT_BOOL WithClock) = 0; // DISPID 1
    // The range stays where it is from now on.
    virtual HRESULT StopFollowing() = 0; // 2
    // Ends a pause: every zoom level out, the selection cleared, the range at the newest data.
    // Nothing while not following.
    virtual HRESULT Resume() = 0;                                  // 3
    virtual HRESULT get_IsFollowing(VARIANT_BOOL* pFollowing) = 0; // 4, paused or not
    virtual HRESULT get_IsPaused(VARIANT_BOOL* pPaused) = 0;       // 5
    virtual HRESULT get_Window(double* pSeconds) = 0;              // 6, 0 while not following
    virtual HRESULT get_WithClock(VARIANT_BOOL* pWithClock) = 0;   // 7
};
PLV_DECLARE_IID(IKvChartFollow, IID_IKvChartFollow);
