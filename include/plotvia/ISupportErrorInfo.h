// Whether an object's interface reports error information (S_OK) or not (S_FALSE).
#pragma once

#include "plotvia/IUnknown.h"

inline constexpr IID IID_ISupportErrorInfo = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

class ISupportErrorInfo : public IUnknown {
public:
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};
PLV_DECLARE_IID(ISupportErrorInfo, IID_ISupportErrorInfo);
