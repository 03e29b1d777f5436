// What a scale tells its owners: the range changed (everything mapped through the scale must be
// mapped again) or only how the scale is shown changed. The argument is the scale's own
// dispatch interface, passed without an added reference, so that an owner of several scales can
// tell which one fired by comparing it with the pointers it keeps.
#pragma once

#include "plotvia/IDispatch.h"

inline constexpr IID IID_IKvChartScaleEvents = {
    0xBEF0F80D, 0xD150, 0x4C8C, {0xA8, 0xD4, 0xFA, 0x68, 0xD8, 0xAF, 0x6B, 0x52}};

class IKvChartScaleEvents : public IUnknown {
public:
    virtual HRESULT ValueChanged(IDispatch* Dispatch) = 0;
    virtual HRESULT DisplayChanged(IDispatch* Dispatch) = 0;
};
PLV_DECLARE_IID(IKvChartScaleEvents, IID_IKvChartScaleEvents);
