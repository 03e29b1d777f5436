/*
 * Each create method obtains a brush handle from the global GDI functions and returns what Attach
 * makes of it.
 */
#include "platform/gdi/CBrush.h"

#include "platform/gdi/CBitmap.h"

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    return Attach(ToGdiObj(::CreateSolidBrush(color)));
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) {
    return Attach(ToGdiObj(::CreateHatchBrush(hatch, color)));
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) {
    return Attach(ToGdiObj(::CreateBrushIndirect(lb)));
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    // A null bitmap ends here as FALSE, before it is dereferenced.
    return bitmap && Attach(ToGdiObj(::CreatePatternBrush(*bitmap)));
}

BOOL CBrush::CreateSysColorBrush(int index) {
    // The colour is read once, so a later change of the system colour does not reach this brush.
    return Attach(ToGdiObj(::CreateSolidBrush(::GetSysColor(index))));
}

int CBrush::GetLogBrush(LOGBRUSH* lb) const {
    return GetObject(sizeof(LOGBRUSH), lb);
}

CBrush* CBrush::FromHandle(HBRUSH brush) {
    return static_cast<CBrush*>(CGdiObject::FromHandle(ToGdiObj(brush)));
}
