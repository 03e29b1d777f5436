// Lines, shapes, fills and block transfers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/VectorPainter.h"

namespace {
using i64 = std::int64_t;

DeviceContext* Dc(HDC h) {
    return DeviceContext::From(h);
}

// Edges are 64-bit because mapped coordinates can lie far outside the surface, and adding origins
// or pen widths to them must not overflow.
struct Box {
    i64 l, t, r, b; // surface pixels, half-open
};

// A logical rectangle in surface pixels, normalised.
Box SurfaceBox(const DeviceContext& dc, int l, int t, int r, int b) {
    // Mapping gives device units and adding the origin turns them into surface pixels. The corners
    // are sorted afterwards, since a mapping may flip either axis.
    i64 x0 = dc.MapX(l) + dc.origin.x, x1 = dc.MapX(r) + dc.origin.x;
    i64 y0 = dc.MapY(t) + dc.origin.y, y1 = dc.MapY(b) + dc.origin.y;
    return Box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// Rows of the box worth computing: those inside the clip plus one on either side, so that the
// outline rule sees the true neighbours of every visible row.
void RowRange(const Raster& r, const Box& b, i64* y0, i64* y1) {
    *y0 = std::max<i64>(b.t, r.Clip().top - 1);
    *y1 = std::min<i64>(b.b - 1, r.Clip().bottom);
}

// Row buffers are reused from call to call: shapes are drawn by the thousand.
std::vector<RowSpan>& Buffer(int which) {
    // Indices keep lists apart that are needed at the same time: DrawShape uses 0 for the outer or
    // only shape, 1 for the inner one and 2 as an empty list. A returned reference loses its
    // contents on the next call with the same index on that thread.
    thread_local std::vector<RowSpan> buffers[3];
    buffers[which].clear();
    return buffers[which];
}

std::vector<RowSpan>& RectRows(const Raster& ras, const Box& b, int buf) {
    std::vector<RowSpan>& rows = Buffer(buf);
    i64 y0, y1;
    // Both ends of this range are included. A box with rows 0 to 999 under a clip of 100 up to 200
    // yields rows 99 to 200, so work depends on the visible part and not on the size of the shape.
    RowRange(ras, b, &y0, &y1);
    for (i64 y = y0; y <= y1; ++y)
        rows.push_back({y, b.l, b.r - 1});
    return rows;
}

// Span of an ellipse filling the box on row y (pixel centres inside the ellipse).
struct EllipseShape {
    // The factor inv is one over the vertical radius, so Row can scale a distance from the centre
    // to the range -1 to 1 without dividing on each row.
    explicit EllipseShape(const Box& b)
        : cx((b.l + b.r) / 2.0), cy((b.t + b.b) / 2.0), rx((b.r - b.l) / 2.0),
          inv(2.0 / double(b.b - b.t)) {}
    RowSpan Row(i64 y) const {
        // Spans include both ends, so 1 to 0 stands for an empty row. It is returned when the row
        // misses the ellipse or the box has no width.
        RowSpan s{y, 1, 0};
        double d = (y + 0.5 - cy) * inv;
        if (rx <= 0 || inv <= 0 || d * d > 1)
            return s;
        double half = rx * std::sqrt(1 - d * d);
        // A pixel counts when its centre, at x + 0.5, lies inside. For a box 10 wide and 4 high,
        // row 0 has d = -0.75 and half about 3.31, giving columns 2 to 7. The tiny tolerance keeps
        // a centre lying exactly on the curve from being lost to rounding.
        s.x0 = static_cast<i64>(std::ceil(cx - half - 0.5 - 1e-9));
        s.x1 = static_cast<i64>(std::floor(cx + half - 0.5 + 1e-9));
        return s;
    }
    double cx, cy, rx, inv;
};
// For a single row, as RoundRows needs for its corners; EllipseRows builds the shape once and
// reuses it.
RowSpan EllipseRow(const Box& b, i64 y) {
    return EllipseShape(b).Row(y);
}

std::vector<RowSpan>& EllipseRows(const Raster& ras, const Box& b, int buf) {
    std::vector<RowSpan>& rows = Buffer(buf);
    i64 y0, y1;
    RowRange(ras, b, &y0, &y1);
    EllipseShape e(b);
    // Rows that miss the ellipse are added as empty spans, so the list holds one entry for each
    // row of the range, in order.
    for (i64 y = y0; y <= y1; ++y)
        rows.push_back(e.Row(y));
    return rows;
}

std::vector<RowSpan>& RoundRows(const Raster& ras, const Box& b, i64 ew, i64 eh, int buf) {
    // The corner sizes are full ellipse diameters and can't exceed the box. The box itself must
    // not be reversed, because std::clamp needs its lower bound to be no greater than its upper
    // one.
    ew = std::clamp<i64>(ew, 0, b.r - b.l);
    eh = std::clamp<i64>(eh, 0, b.b - b.t);
    std::vector<RowSpan>& rows = Buffer(buf);
    i64 y0, y1;
    RowRange(ras, b, &y0, &y1);
    for (i64 y = y0; y <= y1; ++y) {
        RowSpan s{y, b.l, b.r - 1};
        double c = y + 0.5;
        Box corner{b.l, b.t, b.l + ew, b.t + eh};
        // Only rows whose centre falls in the upper or lower half of a corner ellipse are curved;
        // the rows between keep the full width.
        bool top = c<b.t + eh / 2.0, bottom = c> b.b - eh / 2.0;
        if (bottom)
            corner = Box{b.l, b.b - eh, b.l + ew, b.b};
        if ((top || bottom) && ew > 0 && eh > 0) {
            RowSpan e = EllipseRow(corner, y);
            if (e.x0 > e.x1) {
                s.x0 = 1, s.x1 = 0;
            } else {
                // Only the left corner is computed and its inset is mirrored to the right, which
                // keeps the shape symmetric. For a box from 0 to 100 and an inset of 3, the row
                // covers columns 3 to 96.
                i64 inset = e.x0 - b.l;
                s.x0 = b.l + inset;
                s.x1 = b.r - 1 - inset;
            }
        }
        rows.push_back(s);
    }
    return rows;
}

enum class ShapeKind { Rect, Ellipse, Round };

// The result refers to the shared buffer chosen by buf, so two shapes needed together must use
// different numbers. The corner sizes matter only for the round kind.
const std::vector<RowSpan>& Rows(ShapeKind k, const Raster& ras, const Box& b, i64 ew, i64 eh,
                                 int buf = 0) {
    switch (k) {
    case ShapeKind::Ellipse:
        return EllipseRows(ras, b, buf);
    case ShapeKind::Round:
        return RoundRows(ras, b, ew, eh, buf);
    default:
        return RectRows(ras, b, buf);
    }
}

BOOL DrawShape(HDC hdc, ShapeKind kind, int l, int t, int r, int b, int ew = 0, int eh = 0) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    Box box = SurfaceBox(*dc, l, t, r, b);
    i64 cw = 0, ch = 0;
    if (kind == ShapeKind::Round) {
        // Corner sizes are lengths, not positions, so they take the scale but no origin, and the
        // sign of a flipped axis is dropped.
        cw = std::llround(std::fabs(ew * dc->ScaleX()));
        ch = std::llround(std::fabs(eh * dc->ScaleY()));
    }
    if (dc->vector) {
        auto shape = kind == ShapeKind::Rect      ? VectorPainter::Shape::Rect
                     : kind == ShapeKind::Ellipse ? VectorPainter::Shape::Ellipse
                                                  : VectorPainter::Shape::Round;
        VectorPainter(*dc).DrawShape(shape, {box.l, box.t, box.r, box.b}, cw, ch);
        return TRUE;
    }
    Raster ras(*dc);
    // Nothing to draw is not an error, so a flat box or an empty clip still reports success.
    if (box.r <= box.l || box.b <= box.t || ras.Empty())
        return TRUE;
    if (ras.PenIsNull()) { // without an outline the shape is one pixel smaller
        Box inner{box.l, box.t, box.r - 1, box.b - 1};
        ras.BrushRows(Rows(kind, ras, inner, cw, ch));
        return TRUE;
    }
    int w = ras.PenWidth();
    if (w <= 1) {
        // Up to one pixel of pen width, a single row list covering the whole box serves for both
        // the fill and the outline.
        ras.Shape(Rows(kind, ras, box, cw, ch));
        return TRUE;
    }
    // A wide pen straddles the box edge, with the spare pixel of an even width going right and
    // down. For width 4 and a box of columns 10 to 20, a is 1 and c is 2, so the outer box is 9 to
    // 22 and the inner one 13 to 18.
    i64 a = (w - 1) / 2, c = w / 2;
    Box outer{box.l - a, box.t - a, box.r + c, box.b + c};
    Box inner{outer.l + w, outer.t + w, outer.r - w, outer.b - w};
    // Used when the pen is so wide that no interior is left: the brush then paints nothing and the
    // ring has no hole.
    std::vector<RowSpan>& empty = Buffer(2);
    const std::vector<RowSpan>& in =
        inner.r > inner.l && inner.b > inner.t
            ? Rows(kind, ras, inner, std::max<i64>(cw - 2 * w, 0), std::max<i64>(ch - 2 * w, 0), 1)
            : empty;
    ras.BrushRows(in);
    // The outer rows go to buffer 0 while the inner ones stay in buffer 1, because Ring reads both
    // lists at once.
    ras.Ring(Rows(kind, ras, outer, cw + w, ch + w, 0), in);
    return TRUE;
}

// Fills a surface box with a brush under a fixed raster operation.
void FillBox(Raster& ras, const Box& b, int rop) {
    // Rows are cut to the clip before the loop, so a box much taller than the visible area costs
    // only its visible rows. The last column is r - 1 because spans include their end.
    i64 y0 = std::max<i64>(b.t, ras.Clip().top), y1 = std::min<i64>(b.b, ras.Clip().bottom);
    for (i64 y = y0; y < y1; ++y)
        ras.BrushSpanRop(y, b.l, b.r - 1, rop);
}

// A brush handle, or the system-colour index plus one that window classes use as a brush.
GdiObject* BrushOf(HBRUSH h) {
    // Adding one to the colour index keeps 0 free for a null handle. COLOR_WINDOW is 5, so a
    // handle value of 6 selects the system brush for index 5; larger values are taken as real
    // handles.
    auto v = reinterpret_cast<std::uintptr_t>(h);
    if (v > 0 && v <= static_cast<std::uintptr_t>(COLOR_MENUBAR) + 1)
        h = GetSysColorBrush(static_cast<int>(v) - 1);
    return GdiObject::From(OBJ_BRUSH, reinterpret_cast<HGDIOBJ>(h));
}

// Ternary raster operation on one pixel: bit i of the code's truth table answers pattern,
// source and destination bits (P S D) equal to those of index i.
std::uint32_t Rop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    // These common codes reduce to one simple operation and skip the bit-by-bit evaluation below.
    switch (rop) {
    case SRCCOPY:
        return s;
    case SRCINVERT:
        return s ^ d;
    case PATINVERT:
        return p ^ d;
    case PATCOPY:
        return p;
    default:
        break;
    }
    // The truth table sits in bits 16 to 23 of the code. For SRCAND it is 0x88, so entries 3 and 7
    // are set; they contribute ~p & s & d and p & s & d, which together make s & d.
    unsigned table = (rop >> 16) & 0xFF;
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((table >> i) & 1))
            continue;
        // The constants list the indices at which an input is 1: 0xF0 for pattern at 4 to 7, 0xCC
        // for source at 2, 3, 6 and 7, 0xAA for destination at the odd ones.
        std::uint32_t pp = (0xF0 >> i) & 1 ? p : ~p;
        std::uint32_t ss = (0xCC >> i) & 1 ? s : ~s;
        std::uint32_t dd = (0xAA >> i) & 1 ? d : ~d;
        r |= pp & ss & dd;
    }
    // Inverted inputs can set bits in the top byte, so only the 24 colour bits are kept.
    return r & 0xFFFFFF;
}
// The pattern operations of PatBlt on a vector device.
BOOL VectorPatBlt(DeviceContext& dc, const Box& b, DWORD rop) {
    // Only these five operations can be expressed as fills here; any other code returns FALSE with
    // nothing drawn. The two pattern codes keep the painter's current brush, while the others set
    // a solid colour first.
    VectorPainter vp(dc);
    VectorPainter::Box box{b.l, b.t, b.r, b.b};
    switch (rop) {
    case PATCOPY:
        vp.FillBox(box, R2_COPYPEN);
        return TRUE;
    case PATINVERT:
        vp.FillBox(box, R2_XORPEN);
        return TRUE;
    case DSTINVERT:
        vp.UseSolid(0);
        vp.FillBox(box, R2_NOT);
        return TRUE;
    case BLACKNESS:
    case WHITENESS:
        vp.UseSolid(rop == BLACKNESS ? 0 : 0xFFFFFF);
        vp.FillBox(box, R2_COPYPEN);
        return TRUE;
    default:
        return FALSE;
    }
}

bool UsesSource(DWORD rop) {
    // Compares the table entries where the source bit is 1 with those where it is 0; if they
    // agree, the source has no influence. PATCOPY, 0xF0, gives 0x30 on both sides, while SRCCOPY,
    // 0xCC, gives 0x33 against 0.
    unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 2) & 0x33) != (t & 0x33);
}
} // namespace

// ---- observing ----------------------------------------------------------------------------------

namespace {
GdiCallObserver gObserver = nullptr;
void* gObserverContext = nullptr;
} // namespace

// There is one observer at a time: setting another replaces it together with its context, and null
// turns notification off.
void GdiSetCallObserver(GdiCallObserver observer, void* context) {
    gObserver = observer;
    gObserverContext = context;
}

// Codes are 1 for Polyline, 2 for Polygon, 3 for MoveToEx and 4 for LineTo. Those functions notify
// before checking their arguments, so an observer may see an unknown handle, null points or a
// count that is later refused. The points must be read during the call, since they may be a local
// of the caller.
void GdiNotifyCall(int op, HDC hdc, const POINT* pts, int count) {
    if (gObserver)
        gObserver(GdiCall{op, hdc, pts, count}, gObserverContext);
}

// ---- lines
// ------------------------------------------------------------------------------------------

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    POINT at{x, y};
    GdiNotifyCall(3, hdc, &at, 1);
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.pos;
    dc->st.pos = POINT{x, y};
    // Starts the style count afresh for a new figure. LineTo doesn't reset it, so a run of LineTo
    // calls can carry on with one count.
    dc->styleCounter = 0;
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* p) {
    DeviceContext* dc = Dc(hdc);
    if (!dc || !p)
        return FALSE;
    *p = dc->st.pos;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    POINT at{x, y};
    GdiNotifyCall(4, hdc, &at, 1);
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    if (dc->vector) {
        // The current position is kept in logical units and mapped only now, so a change of
        // mapping since the last call also moves the start of the line.
        i64 ox = dc->origin.x, oy = dc->origin.y;
        VectorPainter(*dc).Line(dc->MapX(dc->st.pos.x) + ox, dc->MapY(dc->st.pos.y) + oy,
                                dc->MapX(x) + ox, dc->MapY(y) + oy);
        dc->st.pos = POINT{x, y};
        return TRUE;
    }
    Raster ras(*dc);
    i64 ox = ras.OriginX(), oy = ras.OriginY();
    ras.PenLine(dc->MapX(dc->st.pos.x) + ox, dc->MapY(dc->st.pos.y) + oy, dc->MapX(x) + ox,
                dc->MapY(y) + oy);
    dc->st.pos = POINT{x, y};
    return TRUE;
}

static std::vector<i64> SurfacePoints(const DeviceContext& dc, const POINT* pts, int count) {
    // Coordinates are stored flat as x0, y0, x1, y1 and so on. The count must not be negative, as
    // it would turn into a huge size; Polyline and Polygon refuse anything below 2 first.
    std::vector<i64> xy(static_cast<std::size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        xy[2 * i] = dc.MapX(pts[i].x) + dc.origin.x;
        xy[2 * i + 1] = dc.MapY(pts[i].y) + dc.origin.y;
    }
    return xy;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
    GdiNotifyCall(1, hdc, pts, count);
    DeviceContext* dc = Dc(hdc);
    if (!dc || !pts || count < 2)
        return FALSE;
    // A polyline is a figure of its own, so its style count starts at zero. The current position
    // is neither used nor moved.
    dc->styleCounter = 0;
    if (dc->vector) {
        VectorPainter(*dc).Polyline(pts, count);
        return TRUE;
    }
    Raster ras(*dc);
    if (ras.PenIsNull())
        return TRUE;
    // The two specialised paths are tried first and take the logical points directly; only the
    // general one needs them converted to surface pixels beforehand.
    if (ras.CanReducePolyline())
        ras.SolidColumnPolyline(pts, count);
    else if (ras.CanRunPolyline())
        ras.RunPolyline(pts, count);
    else
        ras.PenPolyline(SurfacePoints(*dc, pts, count), false);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
    GdiNotifyCall(2, hdc, pts, count);
    DeviceContext* dc = Dc(hdc);
    if (!dc || !pts || count < 2)
        return FALSE;
    // The points are converted once and shared by fill and outline, so both follow exactly the
    // same edges.
    std::vector<i64> xy = SurfacePoints(*dc, pts, count);
    if (dc->vector) {
        VectorPainter(*dc).Polygon(xy, dc->st.fillMode);
        return TRUE;
    }
    Raster ras(*dc);
    // The fill comes first so that the outline is drawn over its edge and not covered by it.
    ras.FillPolygon(xy, dc->st.fillMode);
    dc->styleCounter = 0;
    ras.PenPolyline(xy, true);
    return TRUE;
}

// ---- shapes
// -----------------------------------------------------------------------------------------

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
    return DrawShape(hdc, ShapeKind::Rect, l, t, r, b);
}
BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
    return DrawShape(hdc, ShapeKind::Ellipse, l, t, r, b);
}
// The last two arguments are the full width and height of the corner ellipse, not its radii.
BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int ew, int eh) {
    return DrawShape(hdc, ShapeKind::Round, l, t, r, b, ew, eh);
}

int FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
    DeviceContext* dc = Dc(hdc);
    GdiObject* b = BrushOf(brush);
    if (!dc || !r || !b)
        return 0;
    Box x = SurfaceBox(*dc, r->left, r->top, r->right, r->bottom);
    if (dc->vector) {
        VectorPainter vp(*dc);
        vp.UseBrush(b);
        vp.FillBox({x.l, x.t, x.r, x.b}, R2_COPYPEN);
        return 1;
    }
    Raster ras(*dc);
    // The brush is handed to the painter for this call instead of being selected into the context,
    // so the caller has nothing to restore.
    ras.UseBrush(b);
    FillBox(ras, x, R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
    DeviceContext* dc = Dc(hdc);
    GdiObject* b = BrushOf(brush);
    if (!dc || !r || !b)
        return 0;
    Box x = SurfaceBox(*dc, r->left, r->top, r->right, r->bottom);
    // Without this exit a flat box would still get its one-pixel strips, drawn outside the
    // rectangle.
    if (x.r <= x.l || x.b <= x.t)
        return 1;
    if (dc->vector) {
        VectorPainter vp(*dc);
        vp.UseBrush(b);
        for (Box side : {Box{x.l, x.t, x.r, x.t + 1}, Box{x.l, x.b - 1, x.r, x.b},
                         Box{x.l, x.t + 1, x.l + 1, x.b - 1}, Box{x.r - 1, x.t + 1, x.r, x.b - 1}})
            vp.FillBox({side.l, side.t, side.r, side.b}, R2_COPYPEN);
        return 1;
    }
    Raster ras(*dc);
    ras.UseBrush(b);
    // The frame is one surface pixel thick whatever the mapping. The side strips leave out the
    // rows already covered by top and bottom: for rows 0 to 6 the top is row 0, the bottom row 5
    // and the sides rows 1 to 4.
    FillBox(ras, Box{x.l, x.t, x.r, x.t + 1}, R2_COPYPEN);
    FillBox(ras, Box{x.l, x.b - 1, x.r, x.b}, R2_COPYPEN);
    FillBox(ras, Box{x.l, x.t + 1, x.l + 1, x.b - 1}, R2_COPYPEN);
    FillBox(ras, Box{x.r - 1, x.t + 1, x.r, x.b - 1}, R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* r) { // the destination inverted
    DeviceContext* dc = Dc(hdc);
    if (!dc || !r)
        return FALSE;
    Box x = SurfaceBox(*dc, r->left, r->top, r->right, r->bottom);
    if (dc->vector) {
        VectorPainter vp(*dc);
        vp.UseSolid(0);
        vp.FillBox({x.l, x.t, x.r, x.b}, R2_NOT);
        return TRUE;
    }
    Raster ras(*dc);
    // R2_NOT depends on the destination alone, so the colour given here doesn't show in the
    // result.
    ras.UseSolid(0);
    FillBox(ras, x, R2_NOT);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    // The colour is converted for the device first, and that converted value is returned even when
    // the point lies outside the clip. It can therefore differ from the colour passed in.
    std::uint32_t rgb = dc->PixelColor(c);
    if (dc->vector) {
        VectorPainter(*dc).SetPixel(dc->MapX(x) + dc->origin.x, dc->MapY(y) + dc->origin.y, rgb);
        return PixelSurface::ToColorref(rgb);
    }
    Raster ras(*dc);
    ras.Plot(dc->MapX(x) + ras.OriginX(), dc->MapY(y) + ras.OriginY(), rgb, R2_COPYPEN);
    return PixelSurface::ToColorref(rgb);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    RECT c = dc->SurfaceClip();
    i64 px = dc->MapX(x) + dc->origin.x, py = dc->MapY(y) + dc->origin.y;
    // The test runs on 64-bit values before they are narrowed to int, so a distant point gives
    // CLR_INVALID and never reaches the pixel lookup.
    if (px < c.left || px >= c.right || py < c.top || py >= c.bottom)
        return CLR_INVALID;
    return PixelSurface::ToColorref(
        dc->Surface()->Pixel(static_cast<int>(px), static_cast<int>(py)));
}

// ---- block transfers
// --------------------------------------------------------------------------------

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    // A negative width or height is allowed, because the box is sorted after mapping.
    Box b = SurfaceBox(*dc, x, y, x + w, y + h);
    if (dc->vector)
        return VectorPatBlt(*dc, b, rop);
    Raster ras(*dc);
    switch (rop) {
    case PATCOPY:
        FillBox(ras, b, R2_COPYPEN);
        break;
    case PATINVERT:
        FillBox(ras, b, R2_XORPEN);
        break;
    case DSTINVERT:
        ras.UseSolid(0);
        FillBox(ras, b, R2_NOT);
        break;
    case BLACKNESS:
        ras.UseSolid(0);
        FillBox(ras, b, R2_COPYPEN);
        break;
    case WHITENESS:
        ras.UseSolid(0xFFFFFF);
        FillBox(ras, b, R2_COPYPEN);
        break;
    default:
        // Codes without a fill equivalent are refused before any pixel changes.
        return FALSE;
    }
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop) {
    DeviceContext* s = Dc(src);
    // Tested before the source handle, so operations such as BLACKNESS work with a null source.
    if (!UsesSource(rop))
        return PatBlt(dst, x, y, w, h, rop);
    if (!s)
        return FALSE;
    // Same device size on both sides is a plain copy; otherwise it is a stretch.
    i64 sw = s->MapX(xSrc + w) - s->MapX(xSrc), sh = s->MapY(ySrc + h) - s->MapY(ySrc);
    // The size is turned back into the source's logical units because StretchBlt maps it again;
    // under MM_TEXT a width of 50 stays 50.
    int swl = static_cast<int>(s->UnmapX(s->MapX(xSrc) + sw) - xSrc);
    int shl = static_cast<int>(s->UnmapY(s->MapY(ySrc) + sh) - ySrc);
    return StretchBlt(dst, x, y, w, h, src, xSrc, ySrc, swl, shl, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
    DeviceContext *d = Dc(dst), *s = Dc(src);
    if (!d)
        return FALSE;
    if (!UsesSource(rop))
        return PatBlt(dst, x, y, w, h, rop);
    if (!s || !s->Surface())
        return FALSE;
    // Both corners are mapped, not the sizes, so each edge lands on the pixel its own coordinate
    // maps to and flipped axes show up as reversed edges.
    i64 dx0 = d->MapX(x) + d->origin.x, dx1 = d->MapX(x + w) + d->origin.x;
    i64 dy0 = d->MapY(y) + d->origin.y, dy1 = d->MapY(y + h) + d->origin.y;
    i64 sx0 = s->MapX(xSrc) + s->origin.x, sx1 = s->MapX(xSrc + wSrc) + s->origin.x;
    i64 sy0 = s->MapY(ySrc) + s->origin.y, sy1 = s->MapY(ySrc + hSrc) + s->origin.y;
    if (dx1 < dx0) // mirror both so that the destination runs left to right, top to bottom
        std::swap(dx0, dx1), std::swap(sx0, sx1);
    if (dy1 < dy0)
        std::swap(dy0, dy1), std::swap(sy0, sy1);
    i64 dw = dx1 - dx0, dh = dy1 - dy0;
    // Besides having nothing to draw, a zero size would cause a division by zero in srcCoord.
    if (dw == 0 || dh == 0)
        return TRUE;
    if (d->vector) { // the pixels become a picture on the page; only a plain copy is kept
        if (rop != SRCCOPY)
            return FALSE;
        VectorPainter(*d).Image(*s->Surface(), nullptr, double(sx0), double(sy0), double(sx1),
                                double(sy1), {dx0, dy0, dx1, dy1});
        return TRUE;
    }
    Raster ras(*d);
    if (ras.Empty())
        return TRUE;
    const PixelSurface& from = *s->Surface();
    PixelSurface* to = d->Surface();
    const RECT& c = ras.Clip();
    i64 ya = std::max<i64>(dy0, c.top), yb = std::min<i64>(dy1, c.bottom);
    i64 xa = std::max<i64>(dx0, c.left), xb = std::min<i64>(dx1, c.right);
    // Also keeps the row buffer below from being given a negative width.
    if (xa >= xb)
        return TRUE;
    // The destination runs forward by now, so equal signed sizes also mean that the source isn't
    // mirrored; a mirrored one takes the slower path.
    if (rop == SRCCOPY && dx1 - dx0 == sx1 - sx0 && dy1 - dy0 == sy1 - sy0) {
        // Same size: whole rows move at once (memmove keeps overlapping copies right).
        i64 sxa = sx0 + (xa - dx0), sxb = sx0 + (xb - dx0);
        // Counts the pixels to skip where the source runs out. If sxa is -3, the first 3 are left
        // alone; if sxb is 105 for a source 100 wide, so are the last 5.
        i64 cut0 = std::max<i64>(0, -sxa), cut1 = std::max<i64>(0, sxb - from.Width());
        for (i64 yy = ya; yy < yb && xa + cut0 < xb - cut1; ++yy) {
            i64 sy = sy0 + (yy - dy0);
            if (sy < 0 || sy >= from.Height())
                continue;
            const std::uint32_t* in = from.Row(static_cast<int>(sy)) + sxa + cut0;
            std::uint32_t* out = to->Row(static_cast<int>(yy)) + xa + cut0;
            std::memmove(out, in, static_cast<std::size_t>(xb - cut1 - xa - cut0) * 4);
        }
        return TRUE;
    }
    // One row is collected before it is written, and has marks which pixels came from inside the
    // source; the rest keep their old value.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(xb - xa));
    std::vector<char> has(row.size());
    auto srcCoord = [](i64 dpos, i64 d0, i64 dlen, i64 s0, i64 s1) { // nearest source pixel
        i64 slen = s1 - s0;
        // Samples at pixel centres using integers only. Stretching 2 source pixels over 4 gives
        // offsets 0, 0, 1, 1; with the source mirrored, s0 being 2 and s1 being 0, the pixels read
        // are 1, 1, 0, 0.
        i64 off = (2 * (dpos - d0) + 1) * (slen < 0 ? -slen : slen) / (2 * dlen);
        return slen < 0 ? s0 - 1 - off : s0 + off;
    };
    for (i64 yy = ya; yy < yb; ++yy) {
        i64 sy = srcCoord(yy, dy0, dh, sy0, sy1);
        bool rowIn = sy >= 0 && sy < from.Height();
        for (i64 xx = xa; xx < xb;
             ++xx) { // read the whole row first: source and target may overlap
            i64 sx = srcCoord(xx, dx0, dw, sx0, sx1);
            bool in = rowIn && sx >= 0 && sx < from.Width();
            has[xx - xa] = in;
            row[xx - xa] = in ? from.Pixel(static_cast<int>(sx), static_cast<int>(sy)) : 0;
        }
        std::uint32_t* out = to->Row(static_cast<int>(yy));
        for (i64 xx = xa; xx < xb; ++xx) {
            if (!has[xx - xa])
                continue;
            // Starts at zero so that the pattern has a defined value even where the brush supplies
            // none.
            std::uint32_t pat = 0;
            ras.BrushAt(xx, yy, &pat);
            out[xx] = Rop3(rop, pat, row[xx - xa], out[xx]);
        }
    }
    return TRUE;
}
