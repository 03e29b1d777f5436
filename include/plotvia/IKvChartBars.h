// The chart's collection of bars, as the host sees it: bars side by side across the plot, with
// one value scale. Positions are 1-based. Dual interface; members in their published order.
#pragma once

#include "plotvia/IDispatch.h"
#include "plotvia/IKvChartBar.h"
#include "plotvia/IKvChartScale.h"

inline constexpr IID IID_IKvChartBars = {
    0x3E2325C1, 0xF8AA, 0x4DEF, {0xA4, 0x78, 0x93, 0x9B, 0x45, 0xE1, 0x6F, 0x6B}};
// The creatable class, programmatic identifier "Norvane.ChartBars.1".
inline constexpr CLSID CLSID_KvBars = {
    0xD779BD37, 0xF80F, 0x4B69, {0x88, 0xCE, 0xCE, 0xF0, 0x15, 0x0A, 0x73, 0x38}};

class IKvChartBars : public IDispatch {
public:
    virtual HRESULT get_Count(LONG* pVal) = 0;                // DISPID 1
    virtual HRESULT get_Parent(IDispatch** pVal) = 0;         // 2: the chart, E_NOINTERFACE
    virtual HRESULT get_ValueScale(IKvChartScale** pVal) = 0; // 3
    virtual HRESULT get_IsVisible(VARIANT_BOOL* pVal) = 0;    // 4
    virtual HRESULT put_IsVisible(VARIANT_BOOL newVal) = 0;   // 4
    virtual HRESULT get_IsUpdating(VARIANT_BOOL* pVal) = 0;   // 5
    // Off: changes are only stored; on again: the bars are redrawn once.
    virtual HRESULT put_IsUpdating(VARIANT_BOOL newVal) = 0; // 5
    // E_FAIL for a position outside 1..Count.
    virtual HRESULT Item(LONG Index, IKvChartBar** pVal) = 0; // 0
    // Index 1 or less (the default is -1) appends; Index n inserts the new bar as Item n; above
    // Count + 1 appends.
    virtual HRESULT Add(LONG Index, IKvChartBar** pVal) = 0; // 11
    // E_FAIL for a position outside 1..Count.
    virtual HRESULT Remove(LONG Index) = 0; // 12
    virtual HRESULT RemoveAll() = 0;        // 13
    // The smallest and largest value of the last redraw, 0 included.
    virtual HRESULT GetMin(double* pVal) = 0; // 14
    virtual HRESULT GetMax(double* pVal) = 0; // 15
};
PLV_DECLARE_IID(IKvChartBars, IID_IKvChartBars);
