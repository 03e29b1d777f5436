// Styled and exclusive-or one-pixel polylines are resolved per run of pixels along a column or
// row; they must paint exactly what drawing the segments one by one (MoveTo, LineTo ...) paints,
// and leave the pattern's position where those leave it. Seeded random polylines, every pattern,
// the toggling operations, both background modes, mappings and clipping.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "Canvas.h"
#include "platform/gdi/DeviceContext.h"

namespace {
using Points = std::vector<POINT>;
constexpr int kW = 96, kH = 72;

struct Pen {
    int style, rop, bkMode;
};

struct DrawSetup {
    const char* name;
    bool mapped, clipped;
};

// Dense noise (thousands of points per column), steps, a random walk along rows, points
// scattered in and far outside the surface, and segments thousands of pixels long.
Points Generate(int kind, std::mt19937& rng, int n, int span) {
    Points p;
    std::normal_distribution<double> noise(0, span / 5.0);
    std::uniform_int_distribution<int> any(-span, 2 * span), small(-3, 3), coin(0, 3);
    std::uniform_int_distribution<int> far(-200 * span, 200 * span);
    LONG x = 0, y = span / 2;
    for (int i = 0; i < n; ++i) {
        switch (kind) {
        case 0:
            p.push_back({static_cast<LONG>(i * static_cast<long long>(span) / n),
                         static_cast<LONG>(span / 2 + noise(rng))});
            break;
        case 1: // along columns with jumps, now and then repeated points
            if (coin(rng) == 0)
                x += 1 + coin(rng);
            p.push_back({x, coin(rng) == 0 ? y : (y = any(rng))});
            break;
        case 2: // along rows
            if (coin(rng) == 0)
                y += small(rng);
            p.push_back({x += small(rng) * 7, y});
            break;
        case 3:
            p.push_back({any(rng), any(rng)});
            break;
        default: // long runs along a few columns and rows
            if (coin(rng) == 0)
                x = any(rng) / 2, y = any(rng) / 2;
            p.push_back(coin(rng) < 2 ? POINT{x, far(rng)} : POINT{far(rng), y});
            p.push_back(coin(rng) < 2 ? POINT{x, y} : POINT{x, far(rng)});
        }
    }
    return p;
}

void Prepare(HDC dc, const DrawSetup& s, const Pen& pen) {
    if (s.mapped) { // 0..1000 logical onto the surface, y upward
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 1000, 1000, nullptr);
        SetViewportOrgEx(dc, 0, kH - 1, nullptr);
        SetViewportExtEx(dc, kW - 3, -(kH - 2), nullptr);
    }
    if (s.clipped)
        IntersectClipRect(dc, s.mapped ? 150 : 10, s.mapped ? 200 : 9, s.mapped ? 800 : 70,
                          s.mapped ? 700 : 50);
    SetROP2(dc, pen.rop);
    SetBkMode(dc, pen.bkMode);
    SetBkColor(dc, RGB(20, 200, 90));
}

struct Result {
    PixelSurface pixels;
    int style; // where the pattern was left
    bool operator==(const Result& o) const { return pixels == o.pixels && style == o.style; }
};

// Draws the points as one Polyline, or segment by segment. The background is seeded noise, so
// toggled pixels show.
Result Draw(const Points& pts, const DrawSetup& s, const Pen& pen, bool whole) {
    Canvas cv(kW, kH);
    std::mt19937 rng(99);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            cv.Surface().SetPixel(x, y, rng() & 0xFFFFFF);
    HPEN h = CreatePen(pen.style, 1, RGB(200, 30, 0));
    SelectObject(cv.dc, h);
    Prepare(cv.dc, s, pen);
    if (whole) {
        Polyline(cv.dc, pts.data(), static_cast<int>(pts.size()));
    } else {
        MoveToEx(cv.dc, pts[0].x, pts[0].y, nullptr);
        for (std::size_t i = 1; i < pts.size(); ++i)
            LineTo(cv.dc, pts[i].x, pts[i].y);
    }
    Result out{cv.Surface(), DeviceContext::From(cv.dc)->styleCounter};
    SelectObject(cv.dc, GetStockObject(BLACK_PEN));
    DeleteObject(h);
    return out;
}

bool Same(const Points& pts, const DrawSetup& s, const Pen& pen) {
    return pts.size() < 2 || Draw(pts, s, pen, true) == Draw(pts, s, pen, false);
}

// The smallest input found that still differs: the shortest differing prefix, then the latest
// start, then single points left out while it keeps differing.
std::string SmallestDifference(Points pts, const DrawSetup& s, const Pen& pen) {
    std::size_t lo = 2, hi = pts.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        Same(Points(pts.begin(), pts.begin() + mid), s, pen) ? lo = mid + 1 : hi = mid;
    }
    pts.resize(lo);
    std::size_t first = 0, last = pts.size() - 2;
    while (first < last) {
        std::size_t mid = (first + last + 1) / 2;
        Same(Points(pts.begin() + mid, pts.end()), s, pen) ? last = mid - 1 : first = mid;
    }
    pts.erase(pts.begin(), pts.begin() + first);
    for (std::size_t i = 0; pts.size() <= 64 && i < pts.size();) {
        Points fewer = pts;
        fewer.erase(fewer.begin() + i);
        if (!Same(fewer, s, pen))
            pts = fewer;
        else
            ++i;
    }
    std::ostringstream out;
    out << pts.size() << " points:";
    for (const POINT& p : pts)
        out << " (" << p.x << "," << p.y << ")";
    return out.str();
}

TEST(StyledPolyline, PaintsExactlyWhatTheSegmentsPaint) {
    const DrawSetup setups[] = {{"pixels", false, false},
                                {"pixels clipped", false, true},
                                {"mapped", true, false},
                                {"mapped clipped", true, true}};
    const int styles[] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_SOLID};
    const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_NOTXORPEN, R2_NOT};
    unsigned seed = 0;
    for (const DrawSetup& s : setups)
        for (int style : styles)
            for (int rop : rops)
                for (int bkMode : {OPAQUE, TRANSPARENT}) {
                    if (style == PS_SOLID && (rop == R2_COPYPEN || bkMode == TRANSPARENT))
                        continue; // the solid copy has its own reduction; gaps need a pattern
                    const Pen pen{style, rop, bkMode};
                    for (int kind = 0; kind < 5; ++kind) {
                        std::mt19937 rng(++seed);
                        const Points pts =
                            Generate(kind, rng, kind == 0 ? 4000 : 300, s.mapped ? 1000 : kW);
                        const bool same = Same(pts, s, pen);
                        EXPECT_TRUE(same)
                            << s.name << ", style " << style << ", rop " << rop << ", bk mode "
                            << bkMode << ", kind " << kind << ", seed " << seed << ": "
                            << (same ? "" : SmallestDifference(pts, s, pen));
                    }
                }
}

TEST(StyledPolyline, PolygonOutlinesCloseTheRing) {
    const Points ring = {{10, 10}, {10, 40}, {10, 20}, {60, 20}, {60, 5}, {30, 5}};
    for (int rop : {R2_COPYPEN, R2_XORPEN}) {
        Canvas polygon(kW, kH), lines(kW, kH);
        for (Canvas* cv : {&polygon, &lines}) {
            HPEN pen = CreatePen(PS_DASHDOT, 1, RGB(0, 0, 200));
            SelectObject(cv->dc, pen);
            SelectObject(cv->dc, GetStockObject(NULL_BRUSH));
            SetROP2(cv->dc, rop);
            if (cv == &polygon) {
                Polygon(cv->dc, ring.data(), static_cast<int>(ring.size()));
            } else {
                MoveToEx(cv->dc, ring[0].x, ring[0].y, nullptr);
                for (std::size_t i = 1; i <= ring.size(); ++i)
                    LineTo(cv->dc, ring[i % ring.size()].x, ring[i % ring.size()].y);
            }
            SelectObject(cv->dc, GetStockObject(BLACK_PEN));
            DeleteObject(pen);
        }
        EXPECT_TRUE(polygon.Surface() == lines.Surface()) << "rop " << rop;
    }
}
} // namespace
