// How the plot layers draw their retained primitives: in the layer's own logical coordinates,
// mapped onto its client rectangle.
#pragma once

#include "layout/KvMapRect.h"
#include "layout/KvStdDrawObject.h"
#include "platform/gdi/GdiDefs.h"
#include "render/KvStdDCHelper.h"

// Maps the logical rectangle L of layer onto its client rectangle (clipped, with the standard
// palette), calls paint(logical clip, L) and restores the device. The logical clip is the given
// one converted, or all zero as given.
template <typename Paint>
void DrawMapped(KvStdDrawObject& layer, CDC* pDC, const RECT& clip, Paint paint) {
    KvStdDCHelper helper(pDC);
    helper.SelectStdPalette();
    RECT client;
    layer.GetClientRect(client);
    client.right -= 1;
    client.bottom -= 1;
    RECT L;
    layer.GetLogicalRect(L);
    KvMapRect mapping(pDC, client, L, true, MM_ANISOTROPIC, layer.GetOrigin(), true);
    RECT logical = clip;
    if (logical.left != 0 || logical.top != 0 || logical.right != 0 || logical.bottom != 0)
        mapping.ClipToLogical(logical);
    paint(logical, L);
    mapping.Restore();
    helper.RestorePalette();
}
