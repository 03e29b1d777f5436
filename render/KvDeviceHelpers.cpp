/*
 * Stateless conversions between screen or device measures and what drawing code needs, each
 * computed afresh from the device or desktop.
 */
#include "render/KvDeviceHelpers.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/win/WinUser.h"
#include "plotvia/OleAuto.h"

COLORREF NearestDeviceColor(CDC* pDC, COLORREF color) {
    COLORREF nearest = pDC->GetNearestColor(color);
    // The mask ignores the top byte, so a failed lookup (CLR_INVALID, 0xFFFFFFFF) also prints
    // black.
    if (pDC->IsPrinting() && (nearest & 0xFFFFFF) == 0xFFFFFF)
        return 0;
    return nearest;
}

bool CreateLogicalFont(CDC* pDC, LOGFONTW lf, CFont& font) {
    SIZE size{lf.lfWidth, lf.lfHeight};
    pDC->DPtoLP(&size);
    lf.lfWidth = size.cx;
    lf.lfHeight = size.cy;
    return font.CreateFontIndirect(&lf) != FALSE;
}

int PixelsToDecipoints(int pixels) {
    HWND desktop = ::GetDesktopWindow();
    HDC dc = ::GetDC(desktop);
    int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(desktop, dc);
    // Multiplying before dividing keeps the precision: 20 pixels at 96 dpi give 14400 / 96 = 150,
    // or 15 points.
    return dpi > 0 ? pixels * 720 / dpi : 0;
}

COLORREF PaletteDeviceColor(OLE_COLOR color) {
    COLORREF device = 0;
    OleTranslateColor(color, nullptr, &device);
    return device | 0x02000000u;
}
