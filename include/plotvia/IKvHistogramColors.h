// The colours of a trend's histogram bars, reached by QueryInterface on its histogram settings
// (IKvTrend::get_Histogram): every bar the trend bins its values into is filled and outlined in
// them. They start as a bar's own colours, a mid grey fill and a black outline, and take effect
// when the trend next bins its samples, as a new NumBins does. Colours are automation colours
// (an RGB value, or a system colour as a negative number).
#pragma once

#include "plotvia/IUnknown.h"
#include "plotvia/WinTypes.h"

// {F3C27261-7893-479C-A274-2E574E5FE547}
inline constexpr IID IID_IKvHistogramColors = {
    0xF3C27261, 0x7893, 0x479C, {0xA2, 0x74, 0x2E, 0x57, 0x4E, 0x5F, 0xE5, 0x47}};

class IKvHistogramColors : public IUnknown {
public:
    virtual HRESULT get_FillColor(OLE_COLOR* pVal) = 0;
    virtual HRESULT put_FillColor(OLE_COLOR newVal) = 0;
    virtual HRESULT get_LineColor(OLE_COLOR* pVal) = 0;
    virtual HRESULT put_LineColor(OLE_COLOR newVal) = 0;
};
PLV_DECLARE_IID(IKvHistogramColors, IID_IKvHistogramColors);
