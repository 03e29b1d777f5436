// How the plot layers draw their retained primitives: in the layer's own logical coordinates,
// mapped onto its client rectangle.
#pragma once

#include "layout/KvMapRect.h"
#include "layout/KvStdDrawObject.h"
#include "platform/gdi/GdiDefs.h"
#include "render/KvStdDCHelper.h"

// Maps the logical rectangle L of layer onto its client rectangle (clipped, with the standard
// palette), calls paint(logical clip, L) and restores the device. The logical clip is the given
// one converted, or all zero as given. A layer whose points are stored shiftX units less than
// their logical x has L moved by as much, so that the points land where the true ones would.
template <typename Paint>
void DrawMapped(KvStdDrawObject& layer, CDC* pDC, const RECT& clip, Paint paint, LONG shiftX = 0) {
    KvStdDCHelper helper(pDC);
    helper.SelectStdPalette();
    RECT client;
    layer.GetClientRect(client);
    client.right -= 1;
    client.bottom -= 1;
    RECT L;
    layer.GetLogicalRect(L);
    const RECT unshifted = L;
    L.left -= shiftX;
    L.right -= shiftX;
    KvMapRect mapping(pDC, client, L, true, MM_ANISOTROPIC, layer.GetOrigin(), true);
    RECT logical = clip;
    if (logical.left != 0 || logical.top != 0 || logical.right != 0 || logical.bottom != 0) {
        // Converted as for the true points, then moved as they are.
        mapping.SetLogicalRect(unshifted);
        mapping.ClipToLogical(logical);
        mapping.SetLogicalRect(L);
        logical.left -= shiftX;
        logical.right -= shiftX;
    }
    paint(logical, L);
    mapping.Restore();
    helper.RestorePalette();
}
