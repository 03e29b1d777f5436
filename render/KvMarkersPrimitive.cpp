#include "render/KvMarkersPrimitive.h"

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"

namespace {

bool IsFilled(int style) {
    return style >= kvSquareMarker && style <= kvDownTriangleMarker;
}

// Styles 1-3, 6 and 8-10 use a box one pixel larger than the marker extent; the triangle, cross
// and star styles use the extent itself.
bool UsesWideBox(int style) {
    switch (style) {
    case kvSquareMarker:
    case kvDiamondMarker:
    case kvCircleMarker:
    case kvPlusMarker:
    case kvEmptySquareMarker:
    case kvEmptyDiamondMarker:
    case kvEmptyCircleMarker:
        return true;
    default:
        return false;
    }
}

bool Intersects(const RECT& box, const RECT& area) {
    return box.left < area.right && box.right > area.left && box.top < area.bottom &&
           box.bottom > area.top;
}

void Line(CDC* pDC, int x0, int y0, int x1, int y1) {
    pDC->MoveTo(x0, y0);
    pDC->LineTo(x1, y1);
}

} // namespace

KvMarkersPrimitive::KvMarkersPrimitive(INT_PTR tag) : KvDrawPrimitive(tag) {}

COLORREF KvMarkersPrimitive::GetColor() const {
    return m_pen.lopnColor;
}
void KvMarkersPrimitive::SetColor(COLORREF color) {
    m_pen.lopnColor = color;
    m_brush.lbColor = color;
}
void KvMarkersPrimitive::Reset() {
    m_points.clear();
}

int KvMarkersPrimitive::GetStyle() const {
    return m_style;
}
void KvMarkersPrimitive::SetStyle(int style) {
    m_style = style;
}
int KvMarkersPrimitive::GetSize() const {
    return m_size;
}
void KvMarkersPrimitive::SetSize(int size) {
    m_size = size <= 0 ? 1 : size;
}
void KvMarkersPrimitive::CompactPoints() {
    m_points.shrink_to_fit();
}
KvMarkersPrimitive::Points& KvMarkersPrimitive::GetPoints() {
    return m_points;
}
void KvMarkersPrimitive::CopyPointsTo(Points& out) const {
    out = m_points;
}
void KvMarkersPrimitive::SetPoints(const Points& points) {
    m_points = points;
}

KvMarkersPrimitive::Extent KvMarkersPrimitive::MeasureExtent(CDC* pDC) const {
    SIZE size{pDC->GetDeviceCaps(LOGPIXELSX) * m_size / 100,
              pDC->GetDeviceCaps(LOGPIXELSY) * m_size / 100};
    pDC->DPtoLP(&size);
    SIZE pixel{1, 1};
    pDC->DPtoLP(&pixel);
    return Extent{size.cx, size.cy, POINT{pixel.cx, pixel.cy}};
}

void KvMarkersPrimitive::DrawMarkers(CDC* pDC, const RECT& clip, const RECT& area) {
    if (!IsVisible())
        return;
    LOGPEN pen = m_pen;
    SIZE width{pen.lopnWidth.x, pen.lopnWidth.y};
    pDC->DPtoLP(&width);
    pen.lopnWidth.x = width.cx;
    CPen markerPen;
    markerPen.CreatePenIndirect(&pen);
    CPen* previousPen = pDC->SelectObject(&markerPen);
    CBrush markerBrush;
    markerBrush.CreateBrushIndirect(&m_brush);
    CGdiObject* previousBrush = pDC->SelectStockObject(NULL_BRUSH);
    Extent extent = MeasureExtent(pDC);
    if (IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);
    if (IsFilled(m_style))
        pDC->SelectObject(&markerBrush);
    for (const POINT& pt : m_points)
        DrawOne(pDC, pt, extent, area);
    pDC->SelectObject(previousBrush);
    pDC->SelectObject(previousPen);
    markerPen.DeleteObject();
    markerBrush.DeleteObject();
}

// Draws the marker at pt unless its box misses the area; returns whether it was drawn.
bool KvMarkersPrimitive::DrawOne(CDC* pDC, POINT pt, const Extent& e, const RECT& area) {
    if (m_style <= kvNullMarker || m_style > kvStarMarker)
        return false;
    const int x = pt.x;
    const int y = pt.y;
    const int left = x - e.sx / 2;
    const int top = y - e.sy / 2;
    RECT box{left, top, left + e.sx, top + e.sy};
    if (UsesWideBox(m_style)) {
        box.right += e.p.x;
        box.bottom += e.p.y;
    }
    if (!Intersects(box, area))
        return false;
    const RECT& b = box;
    switch (m_style) {
    case kvSquareMarker:
    case kvEmptySquareMarker:
        pDC->Rectangle(b.left, b.top, b.right, b.bottom);
        break;
    case kvDiamondMarker:
    case kvEmptyDiamondMarker: {
        POINT d[4] = {{b.left, y}, {x, b.top}, {b.right, y}, {x, b.bottom}};
        pDC->Polygon(d, 4);
        break;
    }
    case kvCircleMarker:
    case kvEmptyCircleMarker:
        pDC->Ellipse(b.left, b.top, b.right, b.bottom);
        break;
    case kvUpTriangleMarker:
    case kvEmptyUpTriangleMarker: {
        POINT t[3] = {{b.left, b.bottom}, {x, b.top}, {b.right, b.bottom}};
        pDC->Polygon(t, 3);
        break;
    }
    case kvDownTriangleMarker:
    case kvEmptyDownTriangleMarker: {
        POINT t[3] = {{b.left, b.top}, {x, b.bottom}, {b.right, b.top}};
        pDC->Polygon(t, 3);
        break;
    }
    case kvPlusMarker:
        Line(pDC, b.left, y, b.right, y);
        Line(pDC, x, b.top, x, b.bottom);
        break;
    case kvXMarker:
        Line(pDC, b.left, b.top, b.right + e.p.x, b.bottom + e.p.y);
        Line(pDC, b.left, b.bottom, b.right + e.p.x, b.top - e.p.y);
        break;
    case kvStarMarker:
        Line(pDC, b.left, y, b.right + 1, y);
        Line(pDC, x, b.top, x, b.bottom);
        Line(pDC, b.left + e.p.x, b.top + e.p.y, b.right, b.bottom);
        Line(pDC, b.left + e.p.x, b.bottom - e.p.y, b.right, b.top);
        break;
    }
    return true;
}
