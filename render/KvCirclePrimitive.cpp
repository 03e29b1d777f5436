/*
 * Stores a centre, a radius, a pen and a brush, and draws them as an ellipse with equal half axes.
 * The setters only store; Draw reads the values.
 */
#include "render/KvCirclePrimitive.h"

#include "platform/gdi/CDC.h"
#include "render/KvSelectedPenBrush.h"

KvCirclePrimitive::KvCirclePrimitive() {
    Reset();
    m_pen = LOGPEN{PS_SOLID, POINT{0, 0}, 0};
    // The third field, the hatch, is ignored for a solid brush.
    m_brush = LOGBRUSH{BS_SOLID, 0, 4};
}

KvCirclePrimitive::KvCirclePrimitive(INT_PTR tag) : KvCirclePrimitive() {
    SetTag(tag);
}

// Reports the pen's colour; after SetBrush the fill may differ from it.
COLORREF KvCirclePrimitive::GetColor() const {
    return m_pen.lopnColor;
}

void KvCirclePrimitive::SetColor(COLORREF color) {
    m_pen.lopnColor = color;
    m_brush.lbColor = color;
}

// Clears the geometry only. Pen and brush keep their settings, which is why the constructor sets
// them itself.
void KvCirclePrimitive::Reset() {
    m_centre = POINT{};
    m_radius = 0;
}

LOGPEN KvCirclePrimitive::GetPen() const {
    return m_pen;
}
void KvCirclePrimitive::SetPen(const LOGPEN& pen) {
    m_pen = pen;
}
LOGBRUSH KvCirclePrimitive::GetBrush() const {
    return m_brush;
}
void KvCirclePrimitive::SetBrush(const LOGBRUSH& brush) {
    m_brush = brush;
}

void KvCirclePrimitive::GetCircle(POINT& centre, int& radius) const {
    centre = m_centre;
    radius = m_radius;
}

void KvCirclePrimitive::SetCircle(const POINT& centre, int radius) {
    m_centre = centre;
    m_radius = radius;
}

void KvCirclePrimitive::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    // Stays in scope until after Ellipse, which draws with the selected objects.
    KvSelectedPenBrush objects(pDC, m_pen, m_brush);
    if (IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);
    pDC->Ellipse(m_centre.x - m_radius, m_centre.y - m_radius, m_centre.x + m_radius,
                 m_centre.y + m_radius);
}
