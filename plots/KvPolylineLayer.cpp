/*
 * Keeps a list of polylines alike in pen and background, so that a derived layer only has to fill
 * in points and draw. The line style, width and colour live in the layer and are turned into one
 * pen, which new polylines receive on creation and listed ones whenever a setter changes it. A
 * polyline must be in the list to get later changes and to be deleted with the layer.
 */
#include "plots/KvPolylineLayer.h"

#include "render/KvPolylinePrimitive.h"

KvPolylineLayer::KvPolylineLayer() {
    m_lineColor = GetForeColor();
}

KvPolylineLayer::~KvPolylineLayer() {
    DeletePolylines();
}

LOGPEN KvPolylineLayer::LinePen() const {
    return LOGPEN{static_cast<UINT>(m_lineStyle), POINT{m_lineWidth, 0}, m_lineColor};
}

KvPolylinePrimitive* KvPolylineLayer::NewPolyline() {
    auto* line = new KvPolylinePrimitive();
    line->SetPen(LinePen());
    line->SetBackColor(GetBackColor());
    return line;
}

void KvPolylineLayer::DeletePolylines() {
    for (KvPolylinePrimitive* line : m_polylines)
        delete line;
    m_polylines.clear();
}

void KvPolylineLayer::ApplyPenToAll() {
    const LOGPEN pen = LinePen();
    for (KvPolylinePrimitive* line : m_polylines)
        line->SetPen(pen);
}

// Relies on points sorted by ascending x. Where several points share an x, the first one gives y.
bool KvPolylineLayer::LineYAtX(int x, long long& y) const {
    for (KvPolylinePrimitive* line : m_polylines) {
        const auto& pts = line->GetPoints();
        if (pts.empty() || pts.front().x > x || pts.back().x < x)
            continue;
        for (size_t i = 0; i < pts.size(); ++i) {
            if (pts[i].x < x)
                continue;
            y = pts[i].y;
            // Here a.x < x < b.x, so the divisor is positive. From (0, 0) to (10, 5), x = 4 gives
            // 0 + 4 * 5 / 10 = 2. The product is formed in 64 bits, since coordinate differences
            // multiplied can exceed 32.
            if (pts[i].x != x && i > 0) {
                const POINT a = pts[i - 1];
                const POINT b = pts[i];
                y = a.y + static_cast<long long>(x - a.x) * (b.y - a.y) / (b.x - a.x);
            }
            return true;
        }
        return false;
    }
    return false;
}

void KvPolylineLayer::SetForeColor(COLORREF color, bool propagate) {
    KvStdDrawObject::SetForeColor(color, propagate);
    m_lineColor = color;
    for (KvPolylinePrimitive* line : m_polylines)
        line->SetColor(color);
}

void KvPolylineLayer::SetBackColor(COLORREF color, bool propagate) {
    KvStdDrawObject::SetBackColor(color, propagate);
    for (KvPolylinePrimitive* line : m_polylines)
        line->SetBackColor(color);
    Invalidate(true);
}

bool KvPolylineLayer::IsLayerVisible() {
    return IsVisible();
}
int KvPolylineLayer::GetLineStyle() {
    return m_lineStyle;
}
int KvPolylineLayer::GetLineWidth() {
    return m_lineWidth;
}
int KvPolylineLayer::HitTest(int, int, int) {
    return 0;
}

void KvPolylineLayer::SetLineStyle(int style) {
    if (style != m_lineStyle) {
        m_lineStyle = style;
        ApplyPenToAll();
    }
    Invalidate(true);
}

void KvPolylineLayer::SetLineWidth(int width) {
    if (width != m_lineWidth) {
        m_lineWidth = width;
        ApplyPenToAll();
    }
    Invalidate(true);
}
