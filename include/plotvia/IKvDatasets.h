// The chart's collection of XY datasets for custom charts, as the host sees it. Dual interface; its
// members join as the objects behind it are built.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvDatasets = {
    0xFE66A927, 0xC0AB, 0x41A0, {0x97, 0xFB, 0xA2, 0x4C, 0xE3, 0xD6, 0x13, 0x85}};

class IKvDatasets : public IDispatch {
public:
};
PLV_DECLARE_IID(IKvDatasets, IID_IKvDatasets);
