// The process-wide standard palette: 77 entries, 11 groups of six shades of one hue followed by a
// grey. It matters only on palette-based displays; on true colour selecting it changes nothing.
#pragma once

#include "platform/gdi/CPalette.h"

class KvStdPalette : public CPalette {
public:
    KvStdPalette();
    ~KvStdPalette() override;

    static KvStdPalette* GetShared();
    static void ReleaseShared();
};

KvStdPalette* GetStdPalette();
