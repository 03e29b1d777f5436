// The process-wide standard font: the default GUI font's description with the face "Arial".
// Created once by the module and shared read-only.
#pragma once

#include "render/KvFont.h"

class KvStdFont : public KvFont {
public:
    // Builds the font from the default GUI font with the face replaced by "Arial".
    KvStdFont();
    ~KvStdFont() override;

    // The shared instance (created on first use; destroyed by ReleaseShared or at exit).
    static KvStdFont* GetShared();
    static void ReleaseShared();
};

// The shared standard font.
KvStdFont* GetStdFont();
