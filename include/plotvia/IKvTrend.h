// One trend as the host sees it: colour, line, markers, visibility, its scales, and its samples
// given as a sample source. Dual interface; members in their published order.
#pragma once

#include "plotvia/IDispatch.h"
#include "plotvia/IKvChartScale.h"
#include "plotvia/IKvChartTimeScale.h"
#include "plotvia/IKvSampleSource.h"
#include "plotvia/IKvTrendMarkers.h"

// Declares the contract through which a host reads and sets one trend, either through the vtable
// or by DISPID through IDispatch. Simple settings are get_/put_ pairs that share a DISPID, while
// scales and marker sets come back as interfaces with their own members. Slots follow declaration
// order, so a member added in the middle shifts every later slot for hosts already compiled
// against this header.
inline constexpr IID IID_IKvTrend = {
    0x6E170ADE, 0x788E, 0x4A8D, {0x85, 0x31, 0x4C, 0x4E, 0x81, 0xFB, 0x8A, 0x46}};

// The chart, histogram, colour scheme and statistics are handed out as their dispatch
// interfaces.
class IKvTrend : public IDispatch {
public:
    virtual HRESULT get_ForeColor(OLE_COLOR* pVal) = 0;             // DISPID -513
    virtual HRESULT put_ForeColor(OLE_COLOR newVal) = 0;            // -513
    virtual HRESULT get_Handle(LONG* pVal) = 0;                     // 1
    // Returned as plain IDispatch, so a C++ caller that wants typed members must ask for them with
    // PlvQueryInterface. By COM rules a returned interface carries a reference that the caller
    // releases.
    virtual HRESULT get_Chart(IDispatch** pVal) = 0;                // 2
    virtual HRESULT get_ValueScale(IKvChartScale** pVal) = 0;       // 3
    virtual HRESULT get_TimeScale(IKvChartTimeScale** pVal) = 0;    // 4
    virtual HRESULT get_Histogram(IDispatch** pVal) = 0;            // 5
    // Passed as a plain LONG, unlike the grid's kvLineStyleEnum, so the compiler accepts any
    // number here.
    virtual HRESULT get_LineStyle(LONG* pVal) = 0;                  // 6
    virtual HRESULT put_LineStyle(LONG newVal) = 0;                 // 6
    virtual HRESULT get_LineWidth(LONG* pVal) = 0;                  // 7
    virtual HRESULT put_LineWidth(LONG newVal) = 0;                 // 7
    virtual HRESULT get_ColorScheme(IDispatch** pVal) = 0;          // 8, hidden
    virtual HRESULT get_UseColorScheme(VARIANT_BOOL* pVal) = 0;     // 9, hidden
    virtual HRESULT put_UseColorScheme(VARIANT_BOOL newVal) = 0;    // 9, hidden
    virtual HRESULT get_MarkerFrequency(LONG* pVal) = 0;            // 10
    virtual HRESULT put_MarkerFrequency(LONG newVal) = 0;           // 10
    // Both marker properties return the same interface type, so code that configures one set also
    // works on the other.
    virtual HRESULT get_Markers(IKvTrendMarkers** pVal) = 0;        // 11
    virtual HRESULT get_BadDataMarkers(IKvTrendMarkers** pVal) = 0; // 12
    virtual HRESULT get_Stepped(VARIANT_BOOL* pVal) = 0;            // 13
    virtual HRESULT put_Stepped(VARIANT_BOOL newVal) = 0;           // 13
    virtual HRESULT get_IsSelected(VARIANT_BOOL* pVal) = 0;         // 15
    virtual HRESULT put_IsSelected(VARIANT_BOOL newVal) = 0;        // 15
    virtual HRESULT get_IsVisible(VARIANT_BOOL* pVal) = 0;          // 16
    virtual HRESULT put_IsVisible(VARIANT_BOOL newVal) = 0;         // 16
    virtual HRESULT get_ShowsInfo(VARIANT_BOOL* pVal) = 0;          // 17
    virtual HRESULT put_ShowsInfo(VARIANT_BOOL newVal) = 0;         // 17
    virtual HRESULT get_Statistics(IDispatch** pVal) = 0;           // 18
    virtual HRESULT Autoscale(VARIANT_BOOL Autoscale) = 0;          // 23
    // By COM rules the caller keeps its own reference; an implementation that holds Samples after
    // the call must AddRef it.
    virtual HRESULT InitFromSamples(IKvSampleSource* Samples) = 0;  // 24
    virtual HRESULT ClearData() = 0;                                // 26
    virtual HRESULT ComputeAutoscaleRange(double valMin, double valMax, LONG nGridDivs,
                                          double* pPlotMin, double* pPlotMax) = 0; // 27
    virtual HRESULT get_Extrapolate(VARIANT_BOOL* pVal) = 0;                       // 28
    virtual HRESULT put_Extrapolate(VARIANT_BOOL newVal) = 0;                      // 28
    // By COM rules the caller frees the returned BSTR with SysFreeString; on the put side it still
    // owns the string it passed.
    virtual HRESULT get_ScooterBubbleLabel(BSTR* pVal) = 0;                        // 29
    virtual HRESULT put_ScooterBubbleLabel(BSTR newVal) = 0;                       // 29
};
PLV_DECLARE_IID(IKvTrend, IID_IKvTrend);
