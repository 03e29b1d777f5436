/*
 * Converts pixels and physical lengths using the mapping and resolution the device reports at each
 * call; nothing is cached, so a result holds only while the mapping stays the same.
 */
#include "render/KvDeviceUnits.h"

#include "platform/gdi/CDC.h"
#include "platform/win/WinUser.h"

SIZE KvDeviceUnits::OnePixel(CDC* pDC) {
    SIZE d{1, 1};
    pDC->DPtoLP(&d);
    return d;
}

int KvDeviceUnits::PixelsToLogicalX(CDC* pDC, int pixels) {
    SIZE s{pixels, 0};
    pDC->DPtoLP(&s);
    return s.cx;
}

bool KvDeviceUnits::IsFlippedX(CDC* pDC) {
    return (pDC->GetViewportExt().cx < 0) != (pDC->GetWindowExt().cx < 0);
}

bool KvDeviceUnits::IsFlippedY(CDC* pDC) {
    return (pDC->GetViewportExt().cy < 0) != (pDC->GetWindowExt().cy < 0);
}

void KvDeviceUnits::ExtendByOnePixel(CDC* pDC, RECT& rect) {
    SIZE d = OnePixel(pDC);
    // On a flipped axis smaller logical values lie lower on screen, so the on-screen bottom edge
    // is rect.top. This relies on top <= bottom and left <= right.
    if (IsFlippedY(pDC))
        rect.top -= d.cy;
    else
        rect.bottom += d.cy;
    if (IsFlippedX(pDC))
        rect.left -= d.cx;
    else
        rect.right += d.cx;
}

int KvDeviceUnits::HundredthsToPixelsX(CDC* pDC, int hundredths) {
    // Dividing last keeps the precision, and the result truncates: 10 hundredths at 96 dpi give 9
    // pixels.
    return pDC->GetDeviceCaps(LOGPIXELSX) * hundredths / 100;
}

int KvDeviceUnits::HundredthsToPixelsY(CDC* pDC, int hundredths) {
    return hundredths * pDC->GetDeviceCaps(LOGPIXELSY) / 100;
}

int KvDeviceUnits::ScreenCaps(int index) {
    HDC screen = GetDC(nullptr);
    int value = GetDeviceCaps(screen, index);
    ReleaseDC(nullptr, screen);
    return value;
}
