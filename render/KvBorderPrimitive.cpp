/*
 * Draws a frame as nested lines one device pixel wide. Draw turns the stored width into a number
 * of pixels, translates the edge bits to the rectangle's sides and splits the number into bands of
 * light and dark pens. DrawEdges draws a band line by line, and MoveIn carries the rectangle past
 * it before the next one.
 */
#include "render/KvBorderPrimitive.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/GdiApi.h"
#include "render/KvControlPainter.h"
#include "render/KvDeviceUnits.h"

#include <algorithm>

namespace {
constexpr DWORD kTop = 1, kBottom = 4, kLeft = 16, kRight = 64;

// Moves a rectangle in by one device pixel on every side, whatever the mapping's direction.
void ShrinkByOnePixel(CDC* pDC, RECT& rect) {
    // The step is taken in device units, since a pixel need not be a whole number of logical
    // units. Where an axis runs backwards the sign turns: left at pixel 100 and right at 20 become
    // 99 and 21.
    POINT p[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    pDC->LPtoDP(p, 2);
    int sx = p[0].x <= p[1].x ? 1 : -1;
    int sy = p[0].y <= p[1].y ? 1 : -1;
    p[0].x += sx;
    p[1].x -= sx;
    p[0].y += sy;
    p[1].y -= sy;
    pDC->DPtoLP(p, 2);
    rect = RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

void MoveIn(RECT& rect, int k, SIZE px) {
    ::InflateRect(&rect, -k * px.cx, -k * px.cy);
}

void Line(CDC* pDC, POINT a, POINT b) {
    pDC->MoveTo(a.x, a.y);
    pDC->LineTo(b.x, b.y);
}
} // namespace

KvBorderPrimitive::KvBorderPrimitive() {
    Reset();
}

KvBorderPrimitive::KvBorderPrimitive(INT_PTR tag) : KvDrawPrimitive(tag) {
    Reset();
}

void KvBorderPrimitive::Reset() {
    m_themedFrame = 0;
    m_style = 5;
    m_width = 3;
    // All four edges: 1 + 4 + 16 + 64.
    m_edges = 85;
    m_rect = RECT{};
    m_frameColor = ::GetSysColor(COLOR_WINDOWTEXT);
    m_highlightColor = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    m_shadowColor = ::GetSysColor(COLOR_BTNSHADOW);
}

COLORREF KvBorderPrimitive::GetHighlightColor() const {
    return m_highlightColor;
}
void KvBorderPrimitive::SetHighlightColor(COLORREF color) {
    m_highlightColor = color;
}
COLORREF KvBorderPrimitive::GetShadowColor() const {
    return m_shadowColor;
}
void KvBorderPrimitive::SetShadowColor(COLORREF color) {
    m_shadowColor = color;
}

void KvBorderPrimitive::SetFrame(const RECT& rect, int style, int width, DWORD edges) {
    m_rect = rect;
    m_style = style;
    m_width = width < 0 ? 0 : width;
    m_edges = edges;
}

void KvBorderPrimitive::GetFrame(RECT& rect, int& style, int& width, DWORD& edges) const {
    rect = m_rect;
    style = m_style;
    width = m_width;
    edges = m_edges;
}

COLORREF KvBorderPrimitive::FlatColor() const {
    if (m_themedFrame != 1)
        return m_frameColor;
    const KvControlPainter& painter = KvControlPainter::GetShared();
    if (painter.GetLookId() == 3402)
        return ::GetSysColor(COLOR_3DDKSHADOW);
    return painter.GetThemeFrameColor();
}

// Draws `lines` lines along each edge of `set` that is also in `onScreen` (top, right, bottom,
// left), each edge starting from rect and moving in one device pixel after each line.
void KvBorderPrimitive::DrawEdges(CDC* pDC, const RECT& rect, DWORD set, DWORD onScreen, int lines,
                                  HPEN topLeft, HPEN bottomRight) const {
    const DWORD order[4] = {kTop, kRight, kBottom, kLeft};
    for (DWORD edge : order) {
        if (!(set & edge) || !(onScreen & edge))
            continue;
        ::SelectObject(pDC->GetSafeHdc(), (edge == kTop || edge == kLeft) ? topLeft : bottomRight);
        // Each edge starts again from the full rectangle. Its lines lose a pixel at both ends as
        // they move in, so neighbouring edges meet on a diagonal.
        RECT w = rect;
        for (int i = 0; i < lines; ++i) {
            // The edges follow each other round the rectangle because LineTo leaves out its end
            // point: the corner one edge omits is the first pixel of the next.
            POINT lt{w.left, w.top}, rt{w.right, w.top};
            POINT rb{w.right, w.bottom}, lb{w.left, w.bottom};
            if (edge == kTop)
                Line(pDC, lt, rt);
            else if (edge == kRight)
                Line(pDC, rt, rb);
            else if (edge == kBottom)
                Line(pDC, rb, lb);
            else
                Line(pDC, lb, lt);
            ShrinkByOnePixel(pDC, w);
        }
    }
}

void KvBorderPrimitive::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    if (IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);
    // Width 0 still gives one pixel, and the larger of the two counts serves both axes, so the
    // sides are equally thick in pixels.
    int tx = std::max(KvDeviceUnits::HundredthsToPixelsX(pDC, m_width), 1);
    int ty = std::max(KvDeviceUnits::HundredthsToPixelsY(pDC, m_width), 1);
    int t = std::max(tx, ty);
    SIZE px = KvDeviceUnits::OnePixel(pDC);

    DWORD e = m_edges;
    // The bits name on-screen edges but DrawEdges works on the rectangle's sides, which change
    // places on a flipped axis: left alone, 16, becomes 16 ^ 80 = 64. With both or neither set a
    // swap would change nothing.
    if (KvDeviceUnits::IsFlippedX(pDC) && ((e & kLeft) != 0) != ((e & kRight) != 0))
        e ^= kLeft | kRight;
    if (KvDeviceUnits::IsFlippedY(pDC) && ((e & kTop) != 0) != ((e & kBottom) != 0))
        e ^= kTop | kBottom;

    // Width 0 makes a pen one device pixel wide under any mapping, which the line-by-line drawing
    // relies on.
    CPen highlight(PS_SOLID, 0, m_highlightColor);
    CPen shadow(PS_SOLID, 0, m_shadowColor);
    CPen frame(PS_SOLID, 0, FlatColor());
    CPen face(PS_SOLID, 0, ::GetSysColor(COLOR_BTNFACE));
    HPEN black = reinterpret_cast<HPEN>(::GetStockObject(BLACK_PEN));
    HPEN hl = highlight;
    HPEN sh = shadow;
    HPEN fc = face;
    // Selected back at the end, before the local pens are destroyed: a pen must not be deleted
    // while a device context holds it.
    HPEN previous = ::SelectObject(pDC->GetSafeHdc(), black);

    const DWORD tl = kTop | kLeft, br = kBottom | kRight, all = tl | br;
    RECT cur = m_rect;
    auto band = [&](HPEN a, HPEN b, int n) { DrawEdges(pDC, cur, all, e, n, a, b); };
    int upT = (t % 2 == 0) ? t : t + 1;
    switch (m_style) {
    case 1:
    case 2: {
        bool ridge = m_style == 1;
        // The bands take 1 + n + n + 1 lines, so the thickness is even and at least 4: t = 5 gives
        // upT = 6 and n = 2, six lines; t = 1 gives n = 1, four lines.
        int n = std::max(upT / 2, 2) - 1;
        band(ridge ? fc : black, ridge ? black : fc, 1);
        MoveIn(cur, 1, px);
        band(ridge ? hl : sh, ridge ? sh : hl, n);
        MoveIn(cur, n, px);
        band(ridge ? sh : hl, ridge ? hl : sh, n);
        MoveIn(cur, n, px);
        band(ridge ? black : fc, ridge ? fc : black, 1);
        break;
    }
    case 3:
    case 4: {
        bool raised = m_style == 4;
        // One outer line and n inner ones make t lines in all, but at least 2.
        int n = std::max(t, 2) - 1;
        band(raised ? fc : black, raised ? black : fc, 1);
        MoveIn(cur, 1, px);
        band(raised ? hl : sh, raised ? sh : hl, n);
        break;
    }
    case 5: {
        HPEN f = frame;
        band(f, f, t);
        break;
    }
    default:
        break;
    }
    ::SelectObject(pDC->GetSafeHdc(), previous);
}
