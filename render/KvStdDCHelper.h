// The device helper callers construct on the stack: standard font and standard palette.
#pragma once

#include "render/KvDCHelper.h"

class KvStdDCHelper : public KvDCHelper<KvStdFont, KvStdPalette> {
public:
    explicit KvStdDCHelper(CDC* pDC);
    ~KvStdDCHelper() override;
};
