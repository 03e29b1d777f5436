// Gridlines and labels of the chart's time axis at instants the host chooses, and the labels as
// the chart draws them. The chart's own time axis divides its range into equal parts; a host
// that lays its axis out on the calendar (every local midnight, every month ...) gives the
// instants and their texts here instead. Reached by QueryInterface on the chart control; a dual
// interface, its members also found by name. DISPIDs beside the members.
//
// Ticks are kept as instants: when the time range changes they move with it, and those outside
// the range are not drawn, until the host gives new ones. Labels are centred on their ticks,
// kept inside the plot's width, and a label that would run into the one drawn before it is left
// out.
#pragma once

#include "plotvia/IDispatch.h"

// {6C1F4E2B-93A7-4D0E-B8C5-2F7A19D3E604}
inline constexpr IID IID_IKvAxisTicks = {
    0x6C1F4E2B, 0x93A7, 0x4D0E, {0xB8, 0xC5, 0x2F, 0x7A, 0x19, 0xD3, 0xE6, 0x04}};

class IKvAxisTicks : public IDispatch {
public:
    // Times: an array of dates (VT_DATE or numbers); Labels: an array of as many texts. The
    // time axis then shows a gridline and a label at each instant. E_INVALIDARG for arrays that
    // are not of those types or differ in length.
    virtual HRESULT SetTimeTicks(VARIANT Times, VARIANT Labels) = 0; // 1
    // The time axis back to its equal divisions.
    virtual HRESULT ClearTimeTicks() = 0; // 2
    // The number of explicit time ticks (0: equal divisions).
    virtual HRESULT get_TimeTickCount(LONG* pCount) = 0; // 3
    // The labels of one axis as drawn: Axis 0 is the bottom axis (time or x), 1.. the value
    // axes in the order their rows are drawn. Texts: array of strings; Positions: array of
    // doubles, the tick's client pixel (x along the bottom, y along the left); Values: array of
    // doubles, the tick's value (a date on a time axis). Empty arrays for an axis not shown.
    virtual HRESULT GetDrawnLabels(LONG Axis, VARIANT* Texts, VARIANT* Positions,
                                   VARIANT* Values) = 0; // 4
    // The plot area in client pixels (right and bottom excluded).
    virtual HRESULT GetPlotRect(LONG* Left, LONG* Top, LONG* Right, LONG* Bottom) = 0; // 5
    // How many pixels wide a text is in the font of the axis labels.
    virtual HRESULT GetTextWidth(BSTR Text, LONG* pWidth) = 0; // 6
};
PLV_DECLARE_IID(IKvAxisTicks, IID_IKvAxisTicks);
