// The chart's annotations (texts, images, lines in the nine chart areas), as the host sees them.
// Dual interface; its members join as the objects behind it are built.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvTrendAnnotations = {
    0xA99431EE, 0xB7CB, 0x4AA7, {0x88, 0x10, 0x8B, 0xD1, 0x7E, 0x1A, 0x6F, 0x04}};

class IKvTrendAnnotations : public IDispatch {
public:
};
PLV_DECLARE_IID(IKvTrendAnnotations, IID_IKvTrendAnnotations);
