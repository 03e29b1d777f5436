// One bar of a bar collection as the host sees it: its value, its label and the colours of its
// fill and outline. Every put redraws the bars (unless the collection's updating is off), also
// when the value is unchanged. Dual interface; members in their published order.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvChartBar = {
    0xE554D430, 0xA42D, 0x491C, {0x93, 0x80, 0x01, 0xAA, 0x0F, 0xBB, 0x96, 0x7C}};
// The creatable class, programmatic identifier "Norvane.ChartBar.1".
inline constexpr CLSID CLSID_KvBar = {
    0xE4877320, 0x23A8, 0x46D1, {0x9E, 0x0B, 0x90, 0x80, 0xE9, 0xF2, 0x35, 0xDC}};

class IKvChartBar : public IDispatch {
public:
    virtual HRESULT get_FillColor(OLE_COLOR* pVal) = 0;  // DISPID -513
    virtual HRESULT put_FillColor(OLE_COLOR newVal) = 0; // -513
    virtual HRESULT get_LineColor(OLE_COLOR* pVal) = 0;  // 1
    virtual HRESULT put_LineColor(OLE_COLOR newVal) = 0; // 1
    virtual HRESULT get_Value(double* pVal) = 0;         // 2
    virtual HRESULT put_Value(double newVal) = 0;        // 2
    virtual HRESULT get_Label(BSTR* pVal) = 0;           // 3
    virtual HRESULT put_Label(BSTR newVal) = 0;          // 3
};
PLV_DECLARE_IID(IKvChartBar, IID_IKvChartBar);
