#include "render/KvPolylinePrimitive.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "platform/sys/RectOps.h"
#include "platform/win/WinUser.h"
#include "render/KvDeviceUnits.h"

#include <algorithm>

namespace {

// Counts the right and bottom edges as inside, unlike PtInRect, so a dot lying exactly on the clip
// edge is still drawn.
bool InsideInclusive(const RECT& r, POINT p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

} // namespace

KvPolylinePrimitive::KvPolylinePrimitive() = default;
KvPolylinePrimitive::KvPolylinePrimitive(INT_PTR tag) : KvDrawPrimitive(tag) {}

COLORREF KvPolylinePrimitive::GetColor() const {
    return m_pen.lopnColor;
}
void KvPolylinePrimitive::SetColor(COLORREF color) {
    m_pen.lopnColor = color;
}
void KvPolylinePrimitive::Reset() {
    m_points.clear();
}

LOGPEN KvPolylinePrimitive::GetPen() const {
    return m_pen;
}
void KvPolylinePrimitive::SetPen(const LOGPEN& pen) {
    m_pen = pen;
}
COLORREF KvPolylinePrimitive::GetBackColor() const {
    return m_backColor;
}
void KvPolylinePrimitive::SetBackColor(COLORREF color) {
    m_backColor = color;
}
void KvPolylinePrimitive::CompactPoints() {
    m_points.shrink_to_fit();
}
KvPolylinePrimitive::Points& KvPolylinePrimitive::GetPoints() {
    return m_points;
}
void KvPolylinePrimitive::CopyPointsTo(Points& out) const {
    out = m_points;
}
void KvPolylinePrimitive::SetPoints(const Points& points) {
    m_points = points;
}

// Pen width in logical units. A printer scales widths above one pixel by its resolution over the
// screen's, so that a wide line keeps its physical width; thin pens stay one device pixel.
int KvPolylinePrimitive::ConvertedPenWidth(CDC* pDC) const {
    int width = m_pen.lopnWidth.x;
    if (pDC->IsPrinting()) {
        if (width <= 1)
            return width;
        // With a width of 3, a 600 dpi printer and a 96 dpi screen, MulDiv rounds 18.75 to 19
        // device pixels.
        int printer = pDC->GetDeviceCaps(LOGPIXELSX);
        int screen = KvDeviceUnits::ScreenCaps(LOGPIXELSX);
        if (printer != screen && screen != 0)
            width = MulDiv(width, printer, screen);
    }
    return KvDeviceUnits::PixelsToLogicalX(pDC, width);
}

void KvPolylinePrimitive::Draw(CDC* pDC, const RECT& clip) {
    if (m_points.empty()) {
        if (IsVisible() && IsUndrawn() && IsCoveredBy(clip))
            SetUndrawn(false);
        return;
    }
    DrawRange(pDC, clip, 0, m_points.size() - 1);
}

void KvPolylinePrimitive::DrawRange(CDC* pDC, const RECT& clip, size_t first, size_t last) {
    if (!IsVisible())
        return;
    LOGPEN pen = m_pen;
    pen.lopnWidth.x = ConvertedPenWidth(pDC);
    CPen linePen;
    linePen.CreatePenIndirect(&pen);
    CPen* previousPen = pDC->SelectObject(&linePen);
    COLORREF previousBack = pDC->SetBkColor(m_backColor);
    if (IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);
    last = std::min(last, m_points.size() - 1);
    if (!m_points.empty() && first <= last) {
        // Only a solid line copied onto the device paints the same pixels from any start.
        const UINT style = pen.lopnStyle & PS_STYLE_MASK;
        const bool solid = style == PS_SOLID || style == PS_INSIDEFRAME || pen.lopnWidth.x > 1;
        const bool anyStart = solid && pDC->GetROP2() == R2_COPYPEN;
        DrawChunks(pDC, pen.lopnWidth.x > 1 ? kMaxWideChunk : kMaxThinChunk, first, last, anyStart);
        if (m_points.size() > 1 && last == m_points.size() - 1)
            DrawLastPixel(pDC, clip);
    }
    pDC->SetBkColor(previousBack);
    pDC->SelectObject(previousPen);
    linePen.DeleteObject();
}

// Consecutive chunks share two points, so the joining segment is drawn by both and the line stays
// continuous across calls. A pen's pattern (and an exclusive-or's double visit of the joining
// segment) starts again with each chunk: a part of the line is drawn from the start of its chunk,
// so that it looks as in the whole line, unless anyStart says the start does not matter.
void KvPolylinePrimitive::DrawChunks(CDC* pDC, int chunk, size_t first, size_t last,
                                     bool anyStart) {
    const long long total = static_cast<long long>(m_points.size());
    if (total <= 1)
        return;
    const long long step = chunk - 2;
    long long offset =
        anyStart ? static_cast<long long>(first) : static_cast<long long>(first) / step * step;
    const long long end = static_cast<long long>(last) + 1; // points before end are drawn
    long long n = total - offset;
    do {
        const long long k = n < chunk ? n : chunk;
        const long long drawn = std::min(k, end - offset);
        if (drawn > 1)
            pDC->Polyline(m_points.data() + offset, static_cast<int>(drawn));
        offset += k - 2;
        n -= k - 2;
    } while (n > 2 && offset + 1 < end);
}

void KvPolylinePrimitive::DrawLastPixel(CDC* pDC, const RECT& clip) {
    POINT last = m_points.back();
    SIZE pixel = KvDeviceUnits::OnePixel(pDC);
    // LineTo leaves out its end point, so a line to the diagonal neighbour paints just the last
    // vertex. Saturation keeps a vertex at the coordinate limit from wrapping round.
    POINT next{AddSaturated(last.x, pixel.cx), AddSaturated(last.y, pixel.cy)};
    if (!InsideInclusive(clip, last) && !InsideInclusive(clip, next))
        return;
    pDC->MoveTo(last);
    pDC->LineTo(next);
}
