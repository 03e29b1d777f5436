// A trend's histogram settings as the host sees it (IKvTrend::get_Histogram hands it out as its
// IDispatch): the number of bins and the scale of the counts axis. The bins span the trend's
// value scale; a new bin count takes effect when the trend next receives samples on a histogram
// chart. Dual interface; members in their published order.
#pragma once

#include "plotvia/IDispatch.h"
#include "plotvia/IKvChartScale.h"

inline constexpr IID IID_IKvHistogram = {
    0xE29EBBF3, 0xB625, 0x49DE, {0x87, 0x31, 0x4A, 0x65, 0xAC, 0x6F, 0xCF, 0x78}};
// The creatable class, programmatic identifier "Norvane.HistogramInfo.1".
inline constexpr CLSID CLSID_KvHistogram = {
    0x44ED22B3, 0x97CC, 0x42C9, {0xA8, 0x3E, 0x41, 0xB7, 0xDC, 0xBF, 0xD6, 0x6A}};

class IKvHistogram : public IDispatch {
public:
    virtual HRESULT get_NumBins(LONG* pVal) = 0; // DISPID 1
    // Stored as given; the binning uses 4 to 1000 bins.
    virtual HRESULT put_NumBins(LONG newVal) = 0;        // 1
    virtual HRESULT get_Scale(IKvChartScale** pVal) = 0; // 2
};
PLV_DECLARE_IID(IKvHistogram, IID_IKvHistogram);
