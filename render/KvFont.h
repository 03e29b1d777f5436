// The chart's font class: a platform font with nothing added.
#pragma once

#include "platform/gdi/CFont.h"

class KvFont : public CFont {
public:
    KvFont() = default;
    ~KvFont() override = default;
};
