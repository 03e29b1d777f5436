/*
 * Stores a pen, a brush and a rectangle, and paints them through one of three routes chosen by
 * fill mode, printing and pen style. Both constructors start from Reset, and Draw works on copies,
 * so drawing leaves the stored geometry as it was.
 */
#include "render/KvRectanglePrimitive.h"

#include "platform/gdi/CDC.h"
#include "render/KvControlPainter.h"
#include "render/KvDeviceUnits.h"
#include "render/KvSelectedPenBrush.h"

KvRectanglePrimitive::KvRectanglePrimitive() {
    Reset();
}

KvRectanglePrimitive::KvRectanglePrimitive(INT_PTR tag) : KvDrawPrimitive(tag) {
    Reset();
}

// The fill mode is not restored here, so it survives a Reset.
void KvRectanglePrimitive::Reset() {
    m_pen = LOGPEN{PS_SOLID, POINT{0, 0}, 0};
    m_brush = LOGBRUSH{BS_SOLID, 0, 4};
    m_rect = RECT{};
}

COLORREF KvRectanglePrimitive::GetColor() const {
    return m_pen.lopnColor;
}

void KvRectanglePrimitive::SetColor(COLORREF color) {
    m_pen.lopnColor = color;
    m_brush.lbColor = color;
}

LOGPEN KvRectanglePrimitive::GetPen() const {
    return m_pen;
}
void KvRectanglePrimitive::SetPen(const LOGPEN& pen) {
    m_pen = pen;
}
LOGBRUSH KvRectanglePrimitive::GetBrush() const {
    return m_brush;
}
void KvRectanglePrimitive::SetBrush(const LOGBRUSH& brush) {
    m_brush = brush;
}
RECT KvRectanglePrimitive::GetRect() const {
    return m_rect;
}
void KvRectanglePrimitive::SetRect(const RECT& rect) {
    m_rect = rect;
}

void KvRectanglePrimitive::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    // Extending m_rect itself would make it one pixel larger with each draw.
    RECT r = m_rect;
    KvSelectedPenBrush objects(pDC, m_pen, m_brush);
    if (IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);

    KvDeviceUnits::ExtendByOnePixel(pDC, r);
    if (m_fillMode == 1 && !pDC->IsPrinting())
        KvControlPainter::GetShared().FillThemedBackground(pDC, r);
    else if (m_pen.lopnStyle == PS_NULL)
        pDC->FillRect(&r, objects.Brush());
    else
        pDC->Rectangle(&r);
}
