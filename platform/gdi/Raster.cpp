#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/gdi/PixelSurface.h"
#include "platform/gdi/PolylineRuns.h"

__extension__ typedef __int128 Int128;

namespace {
using i64 = std::int64_t;

StylePattern MakePattern(std::initializer_list<int> runs) {
    StylePattern p{};
    bool draw = true;
    for (int run : runs) {
        for (int i = 0; i < run; ++i)
            p.on[p.length++] = draw;
        draw = !draw;
    }
    return p;
}

bool HatchBit(int hatch, int x, int y) {
    switch (hatch) {
    case HS_HORIZONTAL:
        return y == 7;
    case HS_VERTICAL:
        return x == 0;
    case HS_FDIAGONAL:
        return x == y;
    case HS_BDIAGONAL:
        return x + y == 7;
    case HS_CROSS:
        return x == 0 || y == 7;
    case HS_DIAGCROSS:
        return x == y || x + y == 7;
    default:
        return false;
    }
}

i64 FloorDiv(Int128 a, Int128 b) { // b > 0
    Int128 q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return static_cast<i64>(q);
}
i64 CeilDiv(Int128 a, Int128 b) {
    return -FloorDiv(-a, b);
}
} // namespace

const StylePattern* Raster::Pattern(int style) {
    static const StylePattern dash = MakePattern({18, 6});
    static const StylePattern dot = MakePattern({3, 3});
    static const StylePattern dashDot = MakePattern({9, 6, 3, 6});
    static const StylePattern dashDotDot = MakePattern({9, 3, 3, 3, 3, 3});
    switch (style) {
    case PS_DASH:
        return &dash;
    case PS_DOT:
        return &dot;
    case PS_DASHDOT:
        return &dashDot;
    case PS_DASHDOTDOT:
        return &dashDotDot;
    default:
        return nullptr;
    }
}

Raster::Raster(DeviceContext& dc) : dc_(dc) {
    PixelSurface* s = dc.Surface();
    clip_ = dc.SurfaceClip();
    if (s && !s->Empty()) {
        px_ = s->Data();
        stride_ = s->Width();
    } else {
        clip_ = RECT{};
    }
    ox_ = dc.origin.x;
    oy_ = dc.origin.y;
    rop_ = dc.st.rop2;
    textColor_ = dc.PixelColor(dc.st.textColor);
    bkColor_ = dc.PixelColor(dc.st.bkColor);
    opaque_ = dc.st.bkMode == OPAQUE;
    if (GdiObject* pen = dc.st.pen) {
        penStyle_ = static_cast<int>(pen->pen.lopnStyle & PS_STYLE_MASK);
        penColor_ = dc.PixelColor(pen->pen.lopnColor);
        double w = std::fabs(pen->pen.lopnWidth.x * dc.ScaleX());
        penWidth_ = w < 1.5 ? 1 : static_cast<int>(std::min(w, 4096.0) + 0.5); // at least 1
        if (penStyle_ > PS_INSIDEFRAME)
            penStyle_ = PS_SOLID;
    } else {
        penStyle_ = PS_NULL;
    }
    UseBrush(dc.st.brush);
}

void Raster::SetExtraClip(const RECT& d) {
    RECT r{static_cast<LONG>(d.left + ox_), static_cast<LONG>(d.top + oy_),
           static_cast<LONG>(d.right + ox_), static_cast<LONG>(d.bottom + oy_)};
    clip_.left = std::max(clip_.left, r.left);
    clip_.top = std::max(clip_.top, r.top);
    clip_.right = std::min(clip_.right, r.right);
    clip_.bottom = std::min(clip_.bottom, r.bottom);
}

std::uint32_t Raster::Rop2Table(int rop, std::uint32_t p, std::uint32_t d) {
    unsigned t = static_cast<unsigned>(rop - 1) & 15;
    std::uint32_t r = 0;
    if (t & 8)
        r |= p & d;
    if (t & 4)
        r |= p & ~d;
    if (t & 2)
        r |= ~p & d;
    if (t & 1)
        r |= ~p & ~d;
    return r & 0xFFFFFF;
}

bool Raster::Idempotent(int rop) {
    for (std::uint32_t p = 0; p < 2; ++p)
        for (std::uint32_t d = 0; d < 2; ++d) {
            std::uint32_t once = Rop2(rop, p * 0xFFFFFF, d * 0xFFFFFF);
            if (Rop2(rop, p * 0xFFFFFF, once) != once)
                return false;
        }
    return true;
}

void Raster::UseBrush(GdiObject* b) {
    pattern_ = nullptr;
    if (!b || b->brush.lbStyle == BS_NULL) {
        brushKind_ = BrushKind::Null;
        return;
    }
    brushColor_ = dc_.PixelColor(b->brush.lbColor);
    if (b->halftone) {
        brushKind_ = BrushKind::Halftone;
    } else if (b->brush.lbStyle == BS_HATCHED) {
        brushKind_ = BrushKind::Hatch;
        hatch_ = static_cast<int>(b->brush.lbHatch);
    } else if (b->brush.lbStyle == BS_PATTERN && b->pixels && !b->pixels->Empty()) {
        brushKind_ = BrushKind::Pattern;
        pattern_ = b->pixels.get();
    } else {
        brushKind_ = BrushKind::Solid;
    }
}

void Raster::UseSolid(std::uint32_t rgb) {
    brushKind_ = BrushKind::Solid;
    brushColor_ = rgb;
}

// ---- pixels
// ---------------------------------------------------------------------------------------

void Raster::Plot(i64 x, i64 y, std::uint32_t rgb, int rop) {
    if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom)
        return;
    std::uint32_t* p = At(x, y);
    *p = Rop2(rop, rgb, *p);
}

void Raster::Blend(i64 x, i64 y, std::uint32_t c, unsigned a) {
    if (a == 0 || x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom)
        return;
    std::uint32_t* p = At(x, y);
    if (a >= 255) {
        *p = c;
        return;
    }
    std::uint32_t d = *p, out = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
        unsigned cc = (c >> sh) & 0xFF, dd = (d >> sh) & 0xFF;
        unsigned v = (cc * a + dd * (255 - a) + 127) / 255;
        out |= v << sh;
    }
    *p = out;
}

bool Raster::BrushPixel(i64 x, i64 y, std::uint32_t* out) const {
    int bx = static_cast<int>((x - ox_) & 7), by = static_cast<int>((y - oy_) & 7);
    switch (brushKind_) {
    case BrushKind::Solid:
        *out = brushColor_;
        return true;
    case BrushKind::Hatch:
        if (HatchBit(hatch_, bx, by)) {
            *out = brushColor_;
            return true;
        }
        *out = bkColor_;
        return opaque_;
    case BrushKind::Halftone:
        *out = ((bx + by) & 1) ? bkColor_ : textColor_;
        return true;
    case BrushKind::Pattern: {
        i64 w = pattern_->Width(), h = pattern_->Height();
        i64 px = ((x - ox_) % w + w) % w, py = ((y - oy_) % h + h) % h;
        *out = pattern_->Pixel(static_cast<int>(px), static_cast<int>(py));
        return true;
    }
    default:
        return false;
    }
}

void Raster::BrushRun(i64 y, i64 x0, i64 x1, int rop) {
    std::uint32_t* p = At(x0, y);
    for (i64 x = x0; x <= x1; ++x, ++p) {
        std::uint32_t c;
        if (BrushPixel(x, y, &c))
            *p = Rop2(rop, c, *p);
    }
}

void Raster::PenRun(i64 y, i64 x0, i64 x1) {
    std::uint32_t* p = At(x0, y);
    for (i64 x = x0; x <= x1; ++x, ++p)
        *p = Rop2(rop_, penColor_, *p);
}

// ---- one-pixel lines
// -------------------------------------------------------------------------------

// Pixel i of a line from (x0, y0) runs along the major axis; the minor offset is
// floor((2 i minor + n) / 2n) with n the major length. The last pixel (i = n) is left out. Only the
// pixels inside the clip are visited, starting straight at the first of them.
namespace {
// A one-pixel line as steps along its major axis, limited to the steps inside a clip rectangle.
struct LineSteps {
    bool xMajor;
    i64 maj0, min0; // start on the major and minor axis
    int smaj, smin; // directions
    i64 n, amin;    // major length, minor length
    i64 iLo, iHi;   // first and last step inside the clip
};

bool ClipSteps(i64 x0, i64 y0, i64 x1, i64 y1, const RECT& clip, LineSteps* s) {
    i64 dx = x1 - x0, dy = y1 - y0;
    i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    s->n = std::max(adx, ady);
    s->xMajor = adx >= ady;
    s->maj0 = s->xMajor ? x0 : y0, s->min0 = s->xMajor ? y0 : x0;
    s->smaj = (s->xMajor ? dx : dy) < 0 ? -1 : 1;
    s->smin = (s->xMajor ? dy : dx) < 0 ? -1 : 1;
    s->amin = s->xMajor ? ady : adx;
    i64 majLo = s->xMajor ? clip.left : clip.top,
        majHi = (s->xMajor ? clip.right : clip.bottom) - 1;
    i64 minLo = s->xMajor ? clip.top : clip.left,
        minHi = (s->xMajor ? clip.bottom : clip.right) - 1;
    s->iLo = std::max<i64>(s->smaj > 0 ? majLo - s->maj0 : s->maj0 - majHi, 0);
    s->iHi = std::min<i64>(s->smaj > 0 ? majHi - s->maj0 : s->maj0 - majLo, s->n - 1);
    // Minor offset of step i: floor((2 i amin + n) / 2n); keep the steps whose offset is inside.
    i64 mLo = s->smin > 0 ? minLo - s->min0 : s->min0 - minHi;
    i64 mHi = s->smin > 0 ? minHi - s->min0 : s->min0 - minLo;
    if (s->amin == 0)
        return mLo <= 0 && mHi >= 0 && s->iLo <= s->iHi;
    Int128 twoN = static_cast<Int128>(2) * s->n, twoM = static_cast<Int128>(2) * s->amin;
    s->iLo = std::max<i64>(s->iLo, CeilDiv(twoN * mLo - s->n, twoM));
    s->iHi =
        std::min<i64>(s->iHi, FloorDiv(twoN * (static_cast<Int128>(mHi) + 1) - s->n - 1, twoM));
    return s->iLo <= s->iHi;
}
} // namespace

// Pixel i of a line from (x0, y0) runs along the major axis; the minor offset is
// floor((2 i minor + n) / 2n) with n the major length. The last pixel (i = n) is left out. Only the
// pixels inside the clip are visited, starting straight at the first of them.
void Raster::CosmeticLine(i64 x0, i64 y0, i64 x1, i64 y1) {
    LineSteps s{};
    bool visible = ClipSteps(x0, y0, x1, y1, clip_, &s) && !Empty();
    const StylePattern* pat = Pattern(penStyle_);
    i64 styleBase = dc_.styleCounter;
    dc_.styleCounter = static_cast<int>((styleBase + s.n) % 2520); // the pattern runs on
    if (!visible || s.n == 0)
        return;
    Int128 num = static_cast<Int128>(2) * s.iLo * s.amin + s.n;
    i64 twoN = 2 * s.n, step = 2 * s.amin;
    i64 m = FloorDiv(num, twoN);
    i64 rem = static_cast<i64>(num - static_cast<Int128>(m) * twoN);
    // Walk the pixels by pointer: one step along the major axis each time, one along the minor
    // axis when the error term wraps.
    std::ptrdiff_t along = s.xMajor ? s.smaj : s.smaj * static_cast<std::ptrdiff_t>(stride_);
    std::ptrdiff_t across = s.xMajor ? s.smin * static_cast<std::ptrdiff_t>(stride_) : s.smin;
    i64 a = s.maj0 + s.smaj * s.iLo, b = s.min0 + s.smin * m;
    std::uint32_t* p = s.xMajor ? At(a, b) : At(b, a);
    int pos = pat ? static_cast<int>((styleBase + s.iLo) % pat->length) : 0;
    for (i64 i = s.iLo; i <= s.iHi; ++i, p += along) {
        if (!pat)
            *p = rop_ == R2_COPYPEN ? penColor_ : Rop2(rop_, penColor_, *p);
        else if (pat->on[pos])
            *p = Rop2(rop_, penColor_, *p);
        else if (opaque_)
            *p = Rop2(rop_, bkColor_, *p);
        if (pat && ++pos == pat->length)
            pos = 0;
        rem += step;
        if (rem >= twoN)
            rem -= twoN, p += across;
    }
}

// ---- wide lines: round-ended capsules
// --------------------------------------------------------------

void Raster::WideSegment(double x0, double y0, double x1, double y1, std::vector<RowSpan>* out) {
    double r = penWidth_ / 2.0;
    if (penWidth_ % 2 == 0) { // even widths sit on the upper-left side of the path
        x0 -= 0.5, y0 -= 0.5, x1 -= 0.5, y1 -= 0.5;
    }
    double top = std::min(y0, y1) - r, bottom = std::max(y0, y1) + r;
    i64 yA = std::max<i64>(static_cast<i64>(std::ceil(top)), clip_.top);
    i64 yB = std::min<i64>(static_cast<i64>(std::floor(bottom)), clip_.bottom - 1);
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    double nx = len > 0 ? -dy / len * r : 0, ny = len > 0 ? dx / len * r : 0;
    double qx[4] = {x0 + nx, x1 + nx, x1 - nx, x0 - nx};
    double qy[4] = {y0 + ny, y1 + ny, y1 - ny, y0 - ny};
    for (i64 y = yA; y <= yB; ++y) {
        double lo = 1e300, hi = -1e300;
        for (int e = 0; e < 2; ++e) { // end circles
            double cx = e ? x1 : x0, cy = e ? y1 : y0, h = r * r - (y - cy) * (y - cy);
            if (h >= 0) {
                double s = std::sqrt(h);
                lo = std::min(lo, cx - s), hi = std::max(hi, cx + s);
            }
        }
        if (len > 0) { // the band between them
            for (int e = 0; e < 4; ++e) {
                double ax = qx[e], ay = qy[e], bx = qx[(e + 1) & 3], by = qy[(e + 1) & 3];
                if ((ay <= y && by >= y) || (by <= y && ay >= y)) {
                    if (ay == by) {
                        lo = std::min({lo, ax, bx}), hi = std::max({hi, ax, bx});
                    } else {
                        double x = ax + (y - ay) * (bx - ax) / (by - ay);
                        lo = std::min(lo, x), hi = std::max(hi, x);
                    }
                }
            }
        }
        if (lo > hi)
            continue;
        i64 xa = static_cast<i64>(std::ceil(lo - 1e-9)),
            xb = static_cast<i64>(std::floor(hi + 1e-9));
        if (xa > xb)
            continue;
        if (out)
            out->push_back({y, xa, xb});
        else
            PenSpan(y, xa, xb);
    }
}

void Raster::PaintMerged(std::vector<RowSpan>& spans) {
    std::sort(spans.begin(), spans.end(), [](const RowSpan& a, const RowSpan& b) {
        return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
    });
    for (std::size_t i = 0; i < spans.size();) {
        RowSpan cur = spans[i++];
        while (i < spans.size() && spans[i].y == cur.y && spans[i].x0 <= cur.x1 + 1)
            cur.x1 = std::max(cur.x1, spans[i++].x1);
        PenSpan(cur.y, cur.x0, cur.x1);
    }
}

void Raster::PenLine(i64 x0, i64 y0, i64 x1, i64 y1) {
    if (penStyle_ == PS_NULL)
        return;
    if (penWidth_ <= 1) {
        CosmeticLine(x0, y0, x1, y1);
        return;
    }
    std::vector<RowSpan> spans;
    WideSegment(double(x0), double(y0), double(x1), double(y1),
                Idempotent(rop_) ? nullptr : &spans);
    PaintMerged(spans);
}

void Raster::PenPolyline(const std::vector<i64>& xy, bool closed) {
    std::size_t n = xy.size() / 2;
    if (penStyle_ == PS_NULL || n < 2)
        return;
    if (CanRunPolyline()) {
        PolylineRuns(*this).Draw(xy, closed);
        return;
    }
    if (penWidth_ <= 1) {
        for (std::size_t i = 0; i + 1 < n; ++i)
            CosmeticLine(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3]);
        if (closed)
            CosmeticLine(xy[2 * n - 2], xy[2 * n - 1], xy[0], xy[1]);
        return;
    }
    // Wide: the union of the segments' capsules, painted once per pixel unless the raster
    // operation makes repeated painting harmless. Consecutive segments in one device column join
    // into one vertical segment from the lowest to the highest point: the same union of capsules.
    bool direct = Idempotent(rop_);
    std::vector<RowSpan> spans;
    std::vector<RowSpan>* collect = direct ? nullptr : &spans;
    auto capsule = [&](i64 ax, i64 ay, i64 bx, i64 by) {
        WideSegment(double(ax), double(ay), double(bx), double(by), collect);
    };
    i64 col = xy[0], lo = xy[1], hi = xy[1], last = xy[1];
    for (std::size_t i = 1; i < n; ++i) {
        i64 x = xy[2 * i], y = xy[2 * i + 1];
        if (x == col) {
            lo = std::min(lo, y), hi = std::max(hi, y), last = y;
            continue;
        }
        if (hi > lo)
            capsule(col, lo, col, hi);
        capsule(col, last, x, y);
        col = x, lo = hi = last = y;
    }
    if (hi > lo || n == 1)
        capsule(col, lo, col, hi);
    if (closed)
        capsule(xy[2 * n - 2], xy[2 * n - 1], xy[0], xy[1]);
    PaintMerged(spans);
}

// ---- polygons
// ------------------------------------------------------------------------------------

void Raster::FillPolygon(const std::vector<i64>& xy, int fillMode) {
    std::size_t n = xy.size() / 2;
    if (n < 3 || brushKind_ == BrushKind::Null || Empty())
        return;
    i64 minY = xy[1], maxY = xy[1];
    for (std::size_t i = 0; i < n; ++i)
        minY = std::min(minY, xy[2 * i + 1]), maxY = std::max(maxY, xy[2 * i + 1]);
    i64 yA = std::max<i64>(minY, clip_.top), yB = std::min<i64>(maxY, clip_.bottom);
    std::vector<std::pair<double, int>> xs;
    for (i64 y = yA; y < yB; ++y) {
        xs.clear();
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t j = (i + 1) % n;
            i64 ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
            if (ay == by)
                continue;
            int dir = ay < by ? 1 : -1;
            if (ay > by)
                std::swap(ax, bx), std::swap(ay, by);
            if (y < ay || y >= by)
                continue;
            double x = double(ax) + double(y - ay) * double(bx - ax) / double(by - ay);
            xs.push_back({x, dir});
        }
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
            wind += xs[k].second;
            bool inside = fillMode == WINDING ? wind != 0 : (k % 2) == 0;
            if (!inside)
                continue;
            i64 xa = static_cast<i64>(std::ceil(xs[k].first - 1e-9));
            i64 xb = static_cast<i64>(std::ceil(xs[k + 1].first - 1e-9)) - 1;
            BrushSpan(y, xa, xb);
        }
    }
}

// ---- shapes from row spans
// -----------------------------------------------------------------------

void Raster::BrushRows(const std::vector<RowSpan>& rows) {
    for (const RowSpan& r : rows)
        if (r.x0 <= r.x1)
            BrushSpan(r.y, r.x0, r.x1);
}

void Raster::Shape(const std::vector<RowSpan>& rows) {
    auto empty = [&](std::size_t k) { return rows[k].x0 > rows[k].x1; };
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const RowSpan& r = rows[k];
        if (empty(k) || r.y < clip_.top - 1 || r.y > clip_.bottom)
            continue;
        bool edgeRow = k == 0 || k + 1 == rows.size() || empty(k - 1) || empty(k + 1);
        if (edgeRow) {
            if (penStyle_ != PS_NULL)
                PenSpan(r.y, r.x0, r.x1);
            else
                BrushSpan(r.y, r.x0, r.x1);
            continue;
        }
        i64 leftEnd = std::max(r.x0, std::min(rows[k - 1].x0, rows[k + 1].x0) - 1);
        i64 rightStart = std::min(r.x1, std::max(rows[k - 1].x1, rows[k + 1].x1) + 1);
        if (penStyle_ == PS_NULL) {
            BrushSpan(r.y, r.x0, r.x1);
            continue;
        }
        if (rightStart <= leftEnd) {
            PenSpan(r.y, r.x0, r.x1);
            continue;
        }
        PenSpan(r.y, r.x0, leftEnd);
        BrushSpan(r.y, leftEnd + 1, rightStart - 1);
        PenSpan(r.y, rightStart, r.x1);
    }
}

void Raster::Ring(const std::vector<RowSpan>& outer, const std::vector<RowSpan>& inner) {
    std::size_t j = 0;
    for (const RowSpan& o : outer) {
        if (o.x0 > o.x1)
            continue;
        while (j < inner.size() && inner[j].y < o.y)
            ++j;
        if (j < inner.size() && inner[j].y == o.y && inner[j].x0 <= inner[j].x1) {
            PenSpan(o.y, o.x0, std::min(o.x1, inner[j].x0 - 1));
            PenSpan(o.y, std::max(o.x0, inner[j].x1 + 1), o.x1);
        } else {
            PenSpan(o.y, o.x0, o.x1);
        }
    }
}

// ---- solid polyline reduced per device column
// ------------------------------------------------------

bool Raster::CanReducePolyline() const {
    return penStyle_ != PS_NULL && penWidth_ <= 1 && rop_ == R2_COPYPEN && !Pattern(penStyle_);
}

void Raster::VerticalRun(i64 x, i64 y0, i64 y1) {
    if (x < clip_.left || x >= clip_.right)
        return;
    y0 = std::max<i64>(y0, clip_.top);
    y1 = std::min<i64>(y1, clip_.bottom - 1);
    for (i64 y = y0; y <= y1; ++y)
        *At(x, y) = penColor_;
}

// With one colour copied, the result is the union of the segments' pixels. Inside a run of points
// in one device column the vertical segments cover every row between the run's lowest and highest
// point, except the run's last row when it is a new extreme reached only by the last segment (a
// segment leaves out its end point). Segments between columns are drawn as they are.
//
// Mapping is monotonic, so a run is followed in logical units (the column as a range of logical x,
// the rows as logical extremes) and only its extremes are mapped when it ends.
namespace {
// The logical values that map onto the same device value as `x0` on one axis.
template <class Map> void SameDeviceRange(const Map& map, i64 x0, i64* lo, i64* hi) {
    i64 d = map(x0);
    auto edge = [&](int dir) {
        i64 step = 1;
        while (step < (1LL << 40) && map(x0 + dir * step) == d)
            step *= 2;
        i64 in = x0 + dir * (step / 2), out = x0 + dir * step; // map(in) == d, map(out) != d
        if (step == 1)
            return x0;
        while ((out - in) * dir > 1) {
            i64 mid = in + (out - in) / 2;
            (map(mid) == d ? in : out) = mid;
        }
        return in;
    };
    *lo = edge(-1);
    *hi = edge(1);
}
} // namespace

void Raster::SameColumn(i64 x, i64* lo, i64* hi) const {
    SameDeviceRange([&](i64 v) { return dc_.MapX(v) + ox_; }, x, lo, hi);
}

bool Raster::CanRunPolyline() const {
    return PolylineRuns::Applies(*this);
}

void Raster::RunPolyline(const POINT* pts, int count) {
    PolylineRuns(*this).Draw(pts, count);
}

void Raster::SolidColumnPolyline(const POINT* pts, int count) {
    auto mapX = [&](i64 x) { return dc_.MapX(x) + ox_; };
    auto mapY = [&](i64 y) { return dc_.MapY(y) + oy_; };
    int start = 0;         // first point of the current run
    i64 xlo = 0, xhi = -1; // logical x of the current device column
    i64 col = 0;
    i64 minY = 0, maxY = 0, prevMin = 0, prevMax = 0; // logical; prev* leave out the latest point
    auto begin = [&](int i) {
        start = i;
        col = mapX(pts[i].x);
        SameColumn(pts[i].x, &xlo, &xhi);
        minY = maxY = prevMin = prevMax = pts[i].y;
    };
    auto span = [&](i64 a, i64 b, i64* lo, i64* hi) {
        i64 da = mapY(a), db = mapY(b);
        *lo = std::min(da, db), *hi = std::max(da, db);
    };
    // Paints the run's vertical coverage and answers the device row of its last point.
    auto flush = [&](int end) {
        i64 last = mapY(pts[end].y);
        if (end == start)
            return last;
        int k = end - 1; // the last point before the final stretch of equal device rows
        while (k >= start && mapY(pts[k].y) == last)
            --k;
        if (k < start)
            return last; // every point on one row: nothing but zero-length segments
        i64 preLo, preHi;
        if (k == end - 1) {
            span(prevMin, prevMax, &preLo, &preHi);
        } else {
            i64 a = pts[start].y, b = a;
            for (int i = start; i <= k; ++i)
                a = std::min<i64>(a, pts[i].y), b = std::max<i64>(b, pts[i].y);
            span(a, b, &preLo, &preHi);
        }
        i64 lo, hi;
        span(minY, maxY, &lo, &hi);
        if (last < preLo)
            ++lo;
        else if (last > preHi)
            --hi;
        VerticalRun(col, lo, hi);
        return last;
    };
    begin(0);
    for (int i = 1; i < count; ++i) {
        i64 x = pts[i].x, y = pts[i].y;
        if (x >= xlo && x <= xhi) {
            prevMin = minY, prevMax = maxY;
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            continue;
        }
        i64 lastRow = flush(i - 1);
        CosmeticLine(col, lastRow, mapX(x), mapY(y));
        begin(i);
    }
    flush(count - 1);
}
