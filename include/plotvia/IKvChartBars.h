// The chart's collection of bars, as the host sees it. Dual interface; its members join as the
// objects behind it are built.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvChartBars = {
    0x3E2325C1, 0xF8AA, 0x4DEF, {0xA4, 0x78, 0x93, 0x9B, 0x45, 0xE1, 0x6F, 0x6B}};

class IKvChartBars : public IDispatch {
public:
};
PLV_DECLARE_IID(IKvChartBars, IID_IKvChartBars);
