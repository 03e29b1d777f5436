// A solid one-pixel Polyline is reduced per device column; it must paint exactly the pixels that
// drawing every segment paints. Seeded data of three kinds, with mappings and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "Canvas.h"

namespace {
using Points = std::vector<POINT>;

Points Noisy(std::mt19937& rng, int n, int width, int height) {
    Points p;
    std::normal_distribution<double> noise(0, height / 6.0);
    for (int i = 0; i < n; ++i)
        p.push_back({static_cast<LONG>(i * static_cast<long long>(width) / n),
                     static_cast<LONG>(height / 2 + noise(rng))});
    return p;
}

Points Stepped(std::mt19937& rng, int n, int width, int height) {
    Points p;
    std::uniform_int_distribution<int> level(0, height - 1), len(1, 40);
    int y = level(rng);
    for (int i = 0; i < n;) {
        int run = len(rng);
        for (int k = 0; k < run && i < n; ++k, ++i) {
            LONG x = static_cast<LONG>(i * static_cast<long long>(width) / n);
            p.push_back({x, y});
        }
        LONG x = p.back().x;
        y = level(rng);
        p.push_back({x, y}); // vertical step in the same column
    }
    return p;
}

Points Sparse(std::mt19937& rng, int n, int width, int height) {
    Points p;
    std::uniform_int_distribution<int> dx(0, 9), y(-height, 2 * height);
    LONG x = -20;
    for (int i = 0; i < n; ++i) {
        x += dx(rng) > 7 ? 0 : dx(rng); // repeated columns and repeated points now and then
        p.push_back({x, y(rng)});
        if (i % 13 == 0)
            p.push_back(p.back());
    }
    (void)width;
    return p;
}

struct DrawSetup {
    const char* name;
    bool mapped;
    bool clipped;
    bool zoomed = false; // several pixels per logical unit, x axis flipped
};

void Prepare(HDC dc, const DrawSetup& s) {
    if (s.zoomed) {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 40, 50, nullptr);
        SetViewportOrgEx(dc, 159, -30, nullptr);
        SetViewportExtEx(dc, -160, 120, nullptr);
        return;
    }
    if (s.mapped) { // 0..5000 logical onto the surface, y upward
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 5000, 5000, nullptr);
        SetViewportOrgEx(dc, 0, 119, nullptr);
        SetViewportExtEx(dc, 157, -120, nullptr);
    }
    if (s.clipped)
        IntersectClipRect(dc, s.mapped ? 700 : 20, s.mapped ? 600 : 15, s.mapped ? 4100 : 130,
                          s.mapped ? 4300 : 100);
}

PixelSurface Draw(const Points& pts, std::size_t n, const DrawSetup& s, bool reduced,
                  int width = 1) {
    Canvas cv(160, 120);
    HPEN pen = CreatePen(PS_SOLID, width, RGB(200, 0, 0));
    SelectObject(cv.dc, pen);
    Prepare(cv.dc, s);
    if (reduced) {
        Polyline(cv.dc, pts.data(), static_cast<int>(n));
    } else {
        MoveToEx(cv.dc, pts[0].x, pts[0].y, nullptr);
        for (std::size_t i = 1; i < n; ++i)
            LineTo(cv.dc, pts[i].x, pts[i].y);
    }
    SelectObject(cv.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    return cv.Surface();
}

// The shortest prefix of the points that already differs, for the failure message.
std::string SmallestDifference(const Points& pts, const DrawSetup& s) {
    std::size_t lo = 2, hi = pts.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (Draw(pts, mid, s, true) == Draw(pts, mid, s, false))
            lo = mid + 1;
        else
            hi = mid;
    }
    std::ostringstream out;
    out << "differs from " << lo << " points; last ones:";
    for (std::size_t i = lo > 8 ? lo - 8 : 0; i < lo; ++i)
        out << " (" << pts[i].x << "," << pts[i].y << ")";
    return out.str();
}

TEST(PolylineReduction, PaintsExactlyWhatEverySegmentPaints) {
    const DrawSetup setups[] = {{"pixels", false, false},
                                {"pixels clipped", false, true},
                                {"mapped", true, false},
                                {"mapped clipped", true, true}};
    using Gen = Points (*)(std::mt19937&, int, int, int);
    const std::pair<const char*, Gen> kinds[] = {
        {"noisy", Noisy}, {"stepped", Stepped}, {"sparse", Sparse}};
    for (const DrawSetup& s : setups) {
        for (const auto& [kind, gen] : kinds) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                std::mt19937 rng(seed);
                int w = s.mapped   ? 5000
                        : s.zoomed ? 40
                                   : 160,
                    h = s.mapped   ? 5000
                        : s.zoomed ? 50
                                   : 120;
                Points pts = gen(rng, 3000, w, h);
                bool same = Draw(pts, pts.size(), s, true) == Draw(pts, pts.size(), s, false);
                EXPECT_TRUE(same) << s.name << " " << kind << " seed " << seed << ": "
                                  << (same ? "" : SmallestDifference(pts, s));
            }
        }
    }
}

TEST(PolylineReduction, WidePensJoinColumnRunsWithoutChangingPixels) {
    const DrawSetup pixels{"pixels", false, false};
    for (int width : {2, 3, 5}) {
        for (unsigned seed = 1; seed <= 2; ++seed) {
            std::mt19937 rng(seed);
            for (const Points& pts : {Noisy(rng, 1500, 160, 120), Stepped(rng, 1500, 160, 120)})
                EXPECT_TRUE(Draw(pts, pts.size(), pixels, true, width) ==
                            Draw(pts, pts.size(), pixels, false, width))
                    << "width " << width << " seed " << seed;
        }
    }
}

TEST(PolylineReduction, ColumnRunsKeepTheirLastPixelRule) {
    // Runs in one column whose last point is, or is not, a new extreme.
    const Points cases[] = {
        {{5, 5}, {5, 9}},                 // last point left out
        {{5, 5}, {5, 9}, {5, 2}},         // new minimum at the end: left out
        {{5, 5}, {5, 9}, {5, 7}},         // interior end: covered by the first segment
        {{5, 5}, {5, 5}, {5, 6}, {5, 6}}, // repeated points draw nothing extra
        {{5, 5}, {5, 9}, {5, 5}, {5, 9}}, // back to an extreme already covered
        {{1, 1}, {5, 5}, {5, 1}, {9, 3}}, // runs joined by slanted segments
    };
    const DrawSetup s{"pixels", false, false};
    for (const Points& pts : cases)
        EXPECT_TRUE(Draw(pts, pts.size(), s, true) == Draw(pts, pts.size(), s, false))
            << SmallestDifference(pts, s);
}
} // namespace
