// A colour scheme for tag data, declared by the chart's type library (as the hidden class
// ColorScheme) for hosts written against it. No object implements it: a trend's ColorScheme
// member answers E_NOTIMPL.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvTagDataColors = {
    0x5C0E8D21, 0x7B4F, 0x4A63, {0x9E, 0x2D, 0x61, 0xB8, 0x3F, 0x0A, 0xC4, 0x97}};

class IKvTagDataColors : public IDispatch {
public:
};
PLV_DECLARE_IID(IKvTagDataColors, IID_IKvTagDataColors);
