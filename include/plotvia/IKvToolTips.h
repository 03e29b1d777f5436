// The chart's tool tips at host-defined points, as the host sees them. Dual interface; its members
// join as the objects behind it are built.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvToolTips = {
    0xFBBD67E6, 0x2FEC, 0x4B0B, {0xAA, 0xA1, 0x3A, 0x25, 0x63, 0x9D, 0x1E, 0x5D}};

class IKvToolTips : public IDispatch {
public:
};
PLV_DECLARE_IID(IKvToolTips, IID_IKvToolTips);
