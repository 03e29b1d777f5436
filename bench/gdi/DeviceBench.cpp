// Speed of the drawing device on chart-sized work: long trend polylines, fills, axis labels and
// the copy of a whole off-screen picture to a window.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"

namespace {
// Measures GDI-style drawing calls with Google Benchmark. Each benchmark builds a Device, an
// off-screen bitmap selected into its own device context, then creates pens, brushes, fonts or
// strings before the timed loop, so only drawing or copying is measured. The polyline and marker
// runs also switch to chart coordinates and take their points from Trend, which keeps them between
// runs; the others work in plain pixels. Selected tools are swapped for stock ones before being
// deleted.
constexpr int kW = 800, kH = 600;

// A noisy trend across the chart's logical space (0..5000 on both axes).
const std::vector<POINT>& Trend(int n) {
    static std::vector<POINT> cache[2];
    // Two slots: one for sizes up to 1,000,000 and one for larger, so the 10^7 run doesn't evict
    // the 10^6 points other benchmarks share. A different size in the same slot refills it,
    // changing what earlier references see.
    std::vector<POINT>& p = cache[n > 1000000];
    if (static_cast<int>(p.size()) != n) {
        p.clear();
        // The fixed seed gives the same curve whenever a slot is filled, keeping runs comparable.
        std::mt19937 rng(42);
        std::normal_distribution<double> noise(0, 400);
        double level = 2500;
        for (int i = 0; i < n; ++i) {
            level += noise(rng) * 0.05;
            // Only the slowly drifting level is clamped; the noise added to each point below can
            // still carry it past these limits.
            level = std::min(4500.0, std::max(500.0, level));
            // The product needs 64 bits: at i = 9,999,999 it is about 5 * 10^10, and dividing by n
            // gives x = 4999.
            p.push_back({static_cast<LONG>(static_cast<long long>(i) * 5000 / n),
                         static_cast<LONG>(level + noise(rng))});
        }
    }
    return p;
}

struct Device {
    Device() {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(dc, kW, kH);
        old = SelectObject(dc, bmp);
    }
    ~Device() {
        // The bitmap must be out of the context before it is deleted.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    void ChartMapping() {
        // The mode comes first because the extents take effect only in a scalable mapping mode.
        // The negative height makes y grow upwards: logical (0, 0) lands on pixel (0, 600) and
        // (5000, 5000) on (800, 0).
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 5000, 5000, nullptr);
        SetViewportOrgEx(dc, 0, kH, nullptr);
        SetViewportExtEx(dc, kW, -kH, nullptr);
    }
    HDC dc;
    HBITMAP bmp, old;
};

void PolylineWith(benchmark::State& state, int style, int width, int rop) {
    int n = static_cast<int>(state.range(0));
    const std::vector<POINT>& pts = Trend(n);
    Device d;
    d.ChartMapping();
    // Converts pixels to logical units by the x scale, rounding down: 3 becomes 18, about 2.9
    // pixels. Width 0 stays 0, the one-pixel pen that dash and dot styles need.
    HPEN pen = CreatePen(style, width * 5000 / kW, RGB(0, 0, 200)); // width in pixels
    SelectObject(d.dc, pen);
    SetROP2(d.dc, rop);
    for (auto _ : state) {
        Polyline(d.dc, pts.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    SelectObject(d.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

void BM_PolylineSolid(benchmark::State& s) {
    PolylineWith(s, PS_SOLID, 0, R2_COPYPEN);
}
void BM_PolylineDash(benchmark::State& s) {
    PolylineWith(s, PS_DASH, 0, R2_COPYPEN);
}
void BM_PolylineDot(benchmark::State& s) {
    PolylineWith(s, PS_DOT, 0, R2_COPYPEN);
}
void BM_PolylineWide3(benchmark::State& s) {
    PolylineWith(s, PS_SOLID, 3, R2_COPYPEN);
}
void BM_PolylineXor(benchmark::State& s) {
    PolylineWith(s, PS_SOLID, 0, R2_XORPEN);
}
void BM_PolylineXorDash(benchmark::State& s) {
    PolylineWith(s, PS_DASH, 0, R2_XORPEN);
}
BENCHMARK(BM_PolylineSolid)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
// Styled and exclusive-or lines of 10^6 points: within 5 times the solid one.
BENCHMARK(BM_PolylineDash)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylineDot)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylineXor)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylineXorDash)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylineWide3)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_RectangleAndFillRect(benchmark::State& state) {
    Device d;
    HBRUSH brush = CreateSolidBrush(RGB(200, 220, 240));
    SelectObject(d.dc, brush);
    RECT r{10, 10, kW - 10, kH - 10};
    for (auto _ : state) {
        Rectangle(d.dc, 0, 0, kW, kH);
        FillRect(d.dc, &r, brush);
        benchmark::ClobberMemory();
    }
    SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}
BENCHMARK(BM_RectangleAndFillRect)->Unit(benchmark::kMicrosecond);

// Trend markers: many small filled squares and circles, as a markers layer draws them.
void BM_Markers(benchmark::State& state) {
    Device d;
    d.ChartMapping();
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 200));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 200));
    SelectObject(d.dc, pen);
    SelectObject(d.dc, brush);
    // Must hold at least as many points as the marker count. The first 100,000 reach only x = 499,
    // so the markers crowd into the leftmost 80 pixels and overlap heavily.
    const std::vector<POINT>& pts = Trend(1000000);
    int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            const POINT& p = pts[i];
            // Either shape spans 31 by 41 logical units, which the unequal axis scales turn into
            // roughly 5 by 5 pixels.
            if (i & 1)
                Rectangle(d.dc, p.x - 12, p.y - 16, p.x + 19, p.y + 25);
            else
                Ellipse(d.dc, p.x - 12, p.y - 16, p.x + 19, p.y + 25);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    SelectObject(d.dc, GetStockObject(BLACK_PEN));
    SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}
BENCHMARK(BM_Markers)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TextOut200Labels(benchmark::State& state) {
    Device d;
    LOGFONTW lf;
    lf.lfHeight = -11;
    std::u16string face = u"Arial";
    face.copy(lf.lfFaceName, face.size());
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(d.dc, font);
    SetBkMode(d.dc, TRANSPARENT);
    SetTextAlign(d.dc, TA_RIGHT | TA_BASELINE);
    std::vector<std::u16string> labels;
    // Alternates times and values, such as "12:31:00" for i = 1 and "1225.5" for i = 2.
    for (int i = 0; i < 200; ++i)
        labels.push_back(i % 2 ? u"12:3" + std::u16string(1, char16_t(u'0' + i % 10)) + u":00"
                               : std::u16string(u"1") + char16_t(u'0' + i % 10) + u"25.5");
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            SIZE sz;
            // The size is not used; measuring is timed together with drawing.
            GetTextExtentPoint32W(d.dc, labels[i].c_str(), static_cast<int>(labels[i].size()), &sz);
            TextOutW(d.dc, 60 + (i % 10) * 70, 20 + (i / 10) * 28, labels[i].c_str(),
                     static_cast<int>(labels[i].size()));
        }
        benchmark::ClobberMemory();
    }
    SelectObject(d.dc, GetStockObject(DEFAULT_GUI_FONT));
    DeleteObject(font);
}
BENCHMARK(BM_TextOut200Labels)->Unit(benchmark::kMicrosecond);

void BM_BitBlt800x600(benchmark::State& state) {
    Device src;
    PixelSurface window(kW, kH);
    HDC dst = CreateSurfaceDC(&window, nullptr, POINT{0, 0}, nullptr);
    for (auto _ : state) {
        BitBlt(dst, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    // The context refers to window's pixels, so it goes while window still exists.
    DeleteDC(dst);
}
BENCHMARK(BM_BitBlt800x600)->Unit(benchmark::kMicrosecond);
} // namespace
