/*
 * Inverts a halftone pattern of pixels over a stored rectangle, then puts the device's brush,
 * raster mode and colours back.
 */
#include "render/KvXORRectanglePrimitive.h"

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "render/KvDeviceUnits.h"

KvXORRectanglePrimitive::KvXORRectanglePrimitive() = default;

KvXORRectanglePrimitive::KvXORRectanglePrimitive(INT_PTR tag) : KvDrawPrimitive(tag) {}

void KvXORRectanglePrimitive::Reset() {
    m_rect = RECT{};
}
RECT KvXORRectanglePrimitive::GetRect() const {
    return m_rect;
}
void KvXORRectanglePrimitive::SetRect(const RECT& rect) {
    m_rect = rect;
}

void KvXORRectanglePrimitive::Draw(CDC* pDC, const RECT& clip) {
    // Tested before the extension by a pixel, which could turn an empty rectangle into a visible
    // one.
    if (!IsVisible() || ::IsRectEmpty(&m_rect))
        return;
    CBrush* oldBrush = pDC->SelectObject(CDC::GetHalftoneBrush());
    int oldRop = pDC->SetROP2(R2_XORPEN);
    if (IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);
    RECT r = m_rect;
    KvDeviceUnits::ExtendByOnePixel(pDC, r);
    // A monochrome pattern brush takes its two colours from the text and background colours: under
    // exclusive-or, white inverts a pixel and black leaves it alone.
    COLORREF oldText = pDC->SetTextColor(0xFFFFFF);
    COLORREF oldBk = pDC->SetBkColor(0);
    pDC->Rectangle(&r);
    pDC->SetTextColor(oldText);
    pDC->SetBkColor(oldBk);
    pDC->SetROP2(oldRop);
    pDC->SelectObject(oldBrush);
}
