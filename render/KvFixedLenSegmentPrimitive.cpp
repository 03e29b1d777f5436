/*
 * Draws one straight line whose printed or displayed length stays the same whatever the device
 * resolution or mapping. The length is kept in hundredths of an inch and converted at each draw,
 * first to pixels and then to logical units, after which Ends turns anchor, direction and length
 * into two points. Nothing computed for one device is kept for the next.
 */
#include "render/KvFixedLenSegmentPrimitive.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "render/KvDeviceUnits.h"

namespace {

// The segment's two ends for a logical length L. The extra unit makes LineTo, which stops before
// its end point, still cover L + 1 units. False for an unknown direction.
bool Ends(POINT a, int direction, int L, POINT& from, POINT& to) {
    // Halving truncates, so an odd length puts the spare unit on the side of the smaller
    // coordinate. With L = 10 a centred tick runs from +5 to -6 and covers +5 to -5, 11 units;
    // with L = 5 it runs from +2 to -4 and covers +2 to -3.
    int h = L / 2;
    switch (direction) {
    case KvFixedLenSegmentPrimitive::kUp:
        from = a, to = {a.x, a.y - L - 1};
        return true;
    case KvFixedLenSegmentPrimitive::kDown:
        from = a, to = {a.x, a.y + L + 1};
        return true;
    case KvFixedLenSegmentPrimitive::kVerticalCentred:
        from = {a.x, a.y + h}, to = {a.x, a.y + h - L - 1};
        return true;
    case KvFixedLenSegmentPrimitive::kLeft:
        from = a, to = {a.x - L - 1, a.y};
        return true;
    case KvFixedLenSegmentPrimitive::kRight:
        from = a, to = {a.x + L + 1, a.y};
        return true;
    case KvFixedLenSegmentPrimitive::kHorizontalCentred:
        from = {a.x + h, a.y}, to = {a.x + h - L - 1, a.y};
        return true;
    default:
        return false;
    }
}

bool IsVertical(int direction) {
    return direction == KvFixedLenSegmentPrimitive::kUp ||
           direction == KvFixedLenSegmentPrimitive::kDown ||
           direction == KvFixedLenSegmentPrimitive::kVerticalCentred;
}

} // namespace

KvFixedLenSegmentPrimitive::KvFixedLenSegmentPrimitive() = default;
KvFixedLenSegmentPrimitive::KvFixedLenSegmentPrimitive(INT_PTR tag) : KvDrawPrimitive(tag) {}

COLORREF KvFixedLenSegmentPrimitive::GetColor() const {
    return m_pen.lopnColor;
}
void KvFixedLenSegmentPrimitive::SetColor(COLORREF color) {
    m_pen.lopnColor = color;
}

void KvFixedLenSegmentPrimitive::Reset() {
    // The pen is left as it was; only the geometry goes back to its defaults.
    SetGeometry({0, 0}, 100, kRight);
}

LOGPEN KvFixedLenSegmentPrimitive::GetPen() const {
    return m_pen;
}
void KvFixedLenSegmentPrimitive::SetPen(const LOGPEN& pen) {
    m_pen = pen;
}

void KvFixedLenSegmentPrimitive::GetGeometry(POINT& anchor, int& length, int& direction) const {
    anchor = m_anchor;
    length = m_length;
    direction = m_direction;
}

void KvFixedLenSegmentPrimitive::SetGeometry(POINT anchor, int length, int direction) {
    m_anchor = anchor;
    m_length = length;
    m_direction = direction;
}

void KvFixedLenSegmentPrimitive::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    CPen tickPen;
    // The width is stored in pixels, but CreatePen takes logical units. The default width 0 gives
    // a pen one pixel wide under any mapping.
    tickPen.CreatePen(static_cast<int>(m_pen.lopnStyle),
                      KvDeviceUnits::PixelsToLogicalX(pDC, m_pen.lopnWidth.x), m_pen.lopnColor);
    CPen* previousPen = pDC->SelectObject(&tickPen);
    if (IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);
    // Both axes are converted because resolution and scale may differ between them; the direction
    // then picks one. At 600 dpi the default length of 100 is 600 pixels.
    SIZE length{KvDeviceUnits::HundredthsToPixelsX(pDC, m_length),
                KvDeviceUnits::HundredthsToPixelsY(pDC, m_length)};
    pDC->DPtoLP(&length);
    POINT from, to;
    // With an unknown direction from and to stay unset, so they may be used only when Ends
    // succeeds; the pen is still restored below.
    if (Ends(m_anchor, m_direction, IsVertical(m_direction) ? length.cy : length.cx, from, to)) {
        pDC->MoveTo(from);
        pDC->LineTo(to);
    }
    // The old pen goes back first, because GDI does not delete a pen that is still selected into a
    // device.
    pDC->SelectObject(previousPen);
    tickPen.DeleteObject();
}
