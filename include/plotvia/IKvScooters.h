// The chart's scooters (cursor lines with value bubbles), as the host sees them. Dual interface;
// its members join as the objects behind it are built.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvScooters = {
    0xBFC0D110, 0x12BA, 0x4DAD, {0x8D, 0x54, 0x9A, 0x88, 0xD6, 0x88, 0xEB, 0x7B}};

class IKvScooters : public IDispatch {
public:
};
PLV_DECLARE_IID(IKvScooters, IID_IKvScooters);
