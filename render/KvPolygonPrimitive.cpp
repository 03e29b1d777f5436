/*
 * Draws a filled polygon with its own outline pen and brush from a stored list of points. Pen and
 * brush are built anew for each draw from plain descriptions, so changed settings take effect at
 * the next draw and no device objects are kept between draws.
 */
#include "render/KvPolygonPrimitive.h"

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "render/KvDeviceUnits.h"

KvPolygonPrimitive::KvPolygonPrimitive() = default;
KvPolygonPrimitive::KvPolygonPrimitive(INT_PTR tag) : KvDrawPrimitive(tag) {}

COLORREF KvPolygonPrimitive::GetColor() const {
    return m_pen.lopnColor;
}

void KvPolygonPrimitive::SetColor(COLORREF color) {
    // Outline and fill change together here; SetPen and SetBrush can make them differ, and
    // GetColor then reports the outline.
    m_pen.lopnColor = color;
    m_brush.lbColor = color;
}

void KvPolygonPrimitive::Reset() {
    // Pen and brush keep their settings.
    m_points.clear();
}

LOGPEN KvPolygonPrimitive::GetPen() const {
    return m_pen;
}
void KvPolygonPrimitive::SetPen(const LOGPEN& pen) {
    m_pen = pen;
}
LOGBRUSH KvPolygonPrimitive::GetBrush() const {
    return m_brush;
}

void KvPolygonPrimitive::SetBrush(UINT style, COLORREF color, ULONG_PTR hatch) {
    m_brush.lbStyle = style;
    m_brush.lbColor = color;
    m_brush.lbHatch = hatch;
}

void KvPolygonPrimitive::CompactPoints() {
    m_points.shrink_to_fit();
}
void KvPolygonPrimitive::CopyPointsTo(Points& out) const {
    out = m_points;
}
KvPolygonPrimitive::Points& KvPolygonPrimitive::GetPoints() {
    // The caller gets the live list, so edits to it appear in the next draw.
    return m_points;
}
void KvPolygonPrimitive::SetPoints(const Points& points) {
    m_points = points;
}

void KvPolygonPrimitive::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    // The width is scaled in a copy, so m_pen stays in pixels and repeated draws do not scale it
    // again.
    LOGPEN pen = m_pen;
    pen.lopnWidth.x = KvDeviceUnits::PixelsToLogicalX(pDC, pen.lopnWidth.x);
    CPen outline;
    outline.CreatePenIndirect(&pen);
    CBrush fill;
    fill.CreateBrushIndirect(&m_brush);
    CPen* previousPen = pDC->SelectObject(&outline);
    CBrush* previousBrush = pDC->SelectObject(&fill);
    if (IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);
    // Points beyond kMaxPoints are left out, and the shape then closes from the last point used
    // back to the first.
    int n = static_cast<int>(m_points.size() < kMaxPoints ? m_points.size() : kMaxPoints);
    if (n > 0)
        pDC->Polygon(m_points.data(), n);
    pDC->SelectObject(previousBrush);
    pDC->SelectObject(previousPen);
    fill.DeleteObject();
    outline.DeleteObject();
}
