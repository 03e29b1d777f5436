// What a histogram tells its trend: its scale changed (range or display), or NumBins was set.
// Delivered synchronously to every connected sink.
#pragma once

#include "plotvia/IUnknown.h"

inline constexpr IID IID_IKvHistogramEvents = {
    0xDE5DC1FC, 0x2440, 0x4842, {0x91, 0xF8, 0x92, 0x1F, 0xE5, 0xC9, 0xAB, 0x50}};

class IKvHistogramEvents : public IUnknown {
public:
    virtual HRESULT ScaleChanged() = 0;
    virtual HRESULT BinCountChanged(LONG Count) = 0;
};
PLV_DECLARE_IID(IKvHistogramEvents, IID_IKvHistogramEvents);
