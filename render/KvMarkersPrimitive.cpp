#include "render/KvMarkersPrimitive.h"

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "platform/sys/RectOps.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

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

bool CanSkipRepeats(int style) {
    return style != kvXMarker && style != kvStarMarker;
}

// Below this many markers the repeat check is not worth its set-up.
constexpr size_t kRepeatCheckMin = 512;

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

// The size is in hundredths of an inch; a size beyond any picture gives the largest extent.
KvMarkersPrimitive::Extent KvMarkersPrimitive::MeasureExtent(CDC* pDC) const {
    const auto pixels = [this](int dpi) {
        return static_cast<int>(std::min<long long>(2147483647LL, 1LL * dpi * m_size / 100));
    };
    SIZE size{pixels(pDC->GetDeviceCaps(LOGPIXELSX)), pixels(pDC->GetDeviceCaps(LOGPIXELSY))};
    pDC->DPtoLP(&size);
    SIZE pixel{1, 1};
    pDC->DPtoLP(&pixel);
    return Extent{size.cx, size.cy, POINT{pixel.cx, pixel.cy}};
}

void KvMarkersPrimitive::DrawMarkers(CDC* pDC, const RECT& clip, const RECT& area) {
    if (!m_points.empty())
        DrawMarkerRange(pDC, clip, area, 0, m_points.size() - 1);
    else if (IsVisible() && IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);
}

void KvMarkersPrimitive::DrawMarkerRange(CDC* pDC, const RECT& clip, const RECT& area, size_t first,
                                         size_t last) {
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
    last = std::min(last, m_points.size() - 1);
    if (m_style > kvNullMarker && m_style <= kvStarMarker && first <= last && !m_points.empty()) {
        const POINT* points = m_points.data() + first;
        const size_t count = last - first + 1;
        if (CanSkipRepeats(m_style) && count >= kRepeatCheckMin && pDC->GetROP2() == R2_COPYPEN)
            DrawDistinct(pDC, extent, area, points, count);
        else
            for (size_t i = 0; i < count; ++i) {
                const RECT box = Box(points[i], extent);
                if (Intersects(box, area))
                    DrawShape(pDC, points[i], box, extent);
            }
    }
    pDC->SelectObject(previousBrush);
    pDC->SelectObject(previousPen);
    markerPen.DeleteObject();
    markerBrush.DeleteObject();
}

LONG KvMarkersPrimitive::ReachX(CDC* pDC) const {
    const Extent extent = MeasureExtent(pDC);
    const RECT unit = Box(POINT{0, 0}, extent);
    const long long reach =
        std::max(std::llabs(unit.left), std::llabs(unit.right)) + 2LL * std::abs(extent.p.x);
    return static_cast<LONG>(std::min<long long>(reach, INT_MAX / 2));
}

// The marker's box: styles 1-3, 6 and 8-10 are one pixel larger than the marker extent; the
// triangle, cross and star styles use the extent itself.
// Markers far outside the picture keep boxes at the ends of the coordinate range.
RECT KvMarkersPrimitive::Box(POINT pt, const Extent& e) const {
    const int left = AddSaturated(pt.x, -(e.sx / 2));
    const int top = AddSaturated(pt.y, -(e.sy / 2));
    RECT box{left, top, AddSaturated(left, e.sx), AddSaturated(top, e.sy)};
    if (UsesWideBox(m_style)) {
        box.right = AddSaturated(box.right, e.p.x);
        box.bottom = AddSaturated(box.bottom, e.p.y);
    }
    return box;
}

// Every marker of a set has the same colour, shape and pen, so with the copy raster operation a
// marker whose device centre and device box equal those of one drawn before paints exactly the
// same pixels again and can be left out. Dense trends put thousands of samples on each pixel
// column; this draws each distinct marker once. (The cross and star styles also use coordinates
// one pixel beyond the box, so they are always drawn.)
void KvMarkersPrimitive::DrawDistinct(CDC* pDC, const Extent& e, const RECT& area,
                                      const POINT* points, size_t count) {
    RECT bounds = area;
    pDC->LPtoDP(&bounds);
    const int gx = std::min(bounds.left, bounds.right) - 1;
    const int gy = std::min(bounds.top, bounds.bottom) - 1;
    const int gw = std::abs(bounds.right - bounds.left) + 3;
    const int gh = std::abs(bounds.bottom - bounds.top) + 3;
    const bool useGrid = gw > 0 && gh > 0 && static_cast<long long>(gw) * gh <= (1LL << 24);
    // Per device centre the last few device boxes drawn there: the boxes of markers a fraction of
    // a pixel apart round to a few different offsets from the same centre.
    constexpr size_t kKeys = 4;
    std::vector<std::uint32_t> drawn(useGrid ? static_cast<size_t>(gw) * gh * kKeys : 0, 0);
    // The device mapping works on each axis alone, so the device x of a marker's centre and box
    // follow from its logical x, and the device y from its logical y. Dense markers share them:
    // a table of recent values per axis saves converting each marker again (a plot's logical
    // range of 0..5000 fits the tables whole). Each entry also keeps its half of the marker's
    // key: the box's start and end as offsets from the centre, a byte each (0: they do not fit).
    struct Mapped {
        long long key = LLONG_MIN; // no logical coordinate
        LONG c = 0;
        std::uint32_t half = 0;
    };
    constexpr size_t kTable = 8192;
    std::vector<Mapped> xs(kTable), ys(kTable);
    // The box of a marker at (x, y) runs from (x + x0, y + y0) to (x + x1, y + y1).
    const RECT unit = Box(POINT{0, 0}, e);
    auto map = [&](Mapped& m, LONG v, LONG lo, LONG hi, bool alongX) {
        POINT d[3] = {POINT{v, v}, POINT{lo, lo}, POINT{hi, hi}};
        pDC->LPtoDP(d, 3);
        const LONG c = alongX ? d[0].x : d[0].y;
        const long long dl = 0LL + (alongX ? d[1].x : d[1].y) - c;
        const long long dh = 0LL + (alongX ? d[2].x : d[2].y) - c;
        const bool fits = dl >= -127 && dl <= 127 && dh >= -127 && dh <= 127;
        m = Mapped{v, c, fits ? static_cast<std::uint32_t>((dl + 128) << 8 | (dh + 128)) : 0u};
    };
    for (size_t i = 0; i < count; ++i) {
        const POINT& pt = points[i];
        // Far markers keep boxes at the ends of the coordinate range.
        const LONG left = AddSaturated(pt.x, unit.left), right = AddSaturated(pt.x, unit.right);
        const LONG top = AddSaturated(pt.y, unit.top), bottom = AddSaturated(pt.y, unit.bottom);
        if (!(left < area.right && right > area.left && top < area.bottom && bottom > area.top))
            continue;
        Mapped& mx = xs[static_cast<std::uint32_t>(pt.x) & (kTable - 1)];
        if (mx.key != pt.x)
            map(mx, pt.x, left, right, true);
        Mapped& my = ys[static_cast<std::uint32_t>(pt.y) & (kTable - 1)];
        if (my.key != pt.y)
            map(my, pt.y, top, bottom, false);
        const std::uint32_t key = mx.half != 0 && my.half != 0 ? mx.half << 16 | my.half : 0u;
        const long long cx = 0LL + mx.c - gx;
        const long long cy = 0LL + my.c - gy;
        std::uint32_t* slot = nullptr;
        if (key != 0 && useGrid && cx >= 0 && cy >= 0 && cx < gw && cy < gh)
            slot = &drawn[(static_cast<size_t>(cy) * gw + cx) * kKeys];
        if (slot != nullptr && std::find(slot, slot + kKeys, key) != slot + kKeys)
            continue; // the same pixels again
        DrawShape(pDC, pt, RECT{left, top, right, bottom}, e);
        if (slot != nullptr) { // the newest first, the oldest forgotten
            std::copy_backward(slot, slot + kKeys - 1, slot + kKeys);
            slot[0] = key;
        }
    }
}

void KvMarkersPrimitive::DrawShape(CDC* pDC, POINT pt, const RECT& b, const Extent& e) {
    const int x = pt.x;
    const int y = pt.y;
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
    case kvXMarker: {
        const int right = AddSaturated(b.right, e.p.x);
        Line(pDC, b.left, b.top, right, AddSaturated(b.bottom, e.p.y));
        Line(pDC, b.left, b.bottom, right, AddSaturated(b.top, -e.p.y));
        break;
    }
    case kvStarMarker: {
        const int left = AddSaturated(b.left, e.p.x);
        Line(pDC, b.left, y, AddSaturated(b.right, 1), y);
        Line(pDC, x, b.top, x, b.bottom);
        Line(pDC, left, AddSaturated(b.top, e.p.y), b.right, b.bottom);
        Line(pDC, left, AddSaturated(b.bottom, -e.p.y), b.right, b.top);
        break;
    }
    default:
        break;
    }
}
