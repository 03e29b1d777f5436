// The chart's tool tips at host-defined points, as the host sees them. Each entry is a point in
// the host's own coordinates (SetXScale / SetYScale name the values at the plot area's edges) and
// a text; when the mouse rests 100 ms on the small square around an entry inside the plot area,
// the text pops up next to the cursor. Dual interface; members in their published order, DISPIDs
// beside them.
#pragma once

#include "plotvia/IDispatch.h"

class IKvPlotvia;

inline constexpr IID IID_IKvToolTips = {
    0xFBBD67E6, 0x2FEC, 0x4B0B, {0xAA, 0xA1, 0x3A, 0x25, 0x63, 0x9D, 0x1E, 0x5D}};
// The tool tips class, programmatic identifier "Norvane.ToolTips.1" (one made that way belongs to
// no chart).
inline constexpr CLSID CLSID_KvToolTips = {
    0x903B0DF8, 0xE785, 0x454A, {0x97, 0x51, 0x32, 0x4D, 0x0B, 0x26, 0xAC, 0xA1}};

class IKvToolTips : public IDispatch {
public:
    // E_NOINTERFACE when the tool tips belong to no chart.
    virtual HRESULT get_Chart(IKvPlotvia** pVal) = 0; // 1
    // Forgets every entry.
    virtual HRESULT ClearData() = 0; // 2
    // The first argument is the value at the left (bottom) edge, the second the one at the right
    // (top) edge, whatever their names say. Entries outside the ranges never show.
    virtual HRESULT SetXScale(double XMax, double XMin) = 0; // 3
    virtual HRESULT SetYScale(double YMax, double YMin) = 0; // 4
    // Entries added after the mouse last moved over the chart show after Reset.
    virtual HRESULT Add(double XValue, double YValue, BSTR ToolTip) = 0; // 5
    // The next mouse move builds the hot spots again from the entries and ranges.
    virtual HRESULT Reset() = 0; // 6
    // Side of the square hot spot in pixels (default 8); values below 1 are ignored.
    virtual HRESULT get_HotSpotSize(LONG* pVal) = 0;  // 7
    virtual HRESULT put_HotSpotSize(LONG newVal) = 0; // 7
};
PLV_DECLARE_IID(IKvToolTips, IID_IKvToolTips);
