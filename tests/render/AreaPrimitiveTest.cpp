/*
 * Draws filled rectangles, circles, XOR bands and borders on a small in-memory canvas and checks
 * single pixels against hand-computed positions. Most tests follow one path: set the geometry and
 * colours, call Draw with an empty clip rectangle, then read the canvas back. Several map logical
 * units so that y grows upward, which shows whether a primitive follows the screen or the raw
 * numbers of its RECT. Two parameterised suites repeat one check over border styles and over the
 * kinds of primitive.
 */
#include "render/KvBorderPrimitive.h"
#include "render/KvCirclePrimitive.h"
#include "render/KvRectanglePrimitive.h"
#include "render/KvXORRectanglePrimitive.h"
#include "tests/render/TestCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// A COLORREF holds red in its lowest byte, so 0x0000FF is red, not blue.
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kGreen = 0x00FF00;
const RECT kNoClip{};

// The null pen leaves just the fill, so a test sees the filled area without an outline. The caller
// owns the result.
KvRectanglePrimitive* FilledRect(RECT r, COLORREF colour) {
    auto* p = new KvRectanglePrimitive;
    p->SetPen(LOGPEN{PS_NULL, {0, 0}, 0});
    p->SetColor(colour);
    p->SetRect(r);
    return p;
}

// The RECT runs from 2 to 6 and pixel 6 is still painted, so right and bottom are inclusive here:
// 5 by 5 pixels, with 7 the first one outside.
TEST(RectanglePrimitive, NullPenFillsTheRectangleExtendedByOnePixel) {
    TestCanvas canvas(12, 12);
    std::unique_ptr<KvRectanglePrimitive> p(FilledRect(RECT{2, 2, 6, 6}, kBlack));
    p->Draw(&canvas.dc, kNoClip);
    EXPECT_EQ(canvas.At(2, 2), kBlack);
    EXPECT_EQ(canvas.At(6, 6), kBlack);
    EXPECT_EQ(canvas.At(7, 6), kWhite);
    EXPECT_EQ(canvas.At(6, 7), kWhite);
}

TEST(RectanglePrimitive, OutlineCoversBothEdges) {
    TestCanvas canvas(12, 12);
    KvRectanglePrimitive p;
    p.SetRect(RECT{2, 2, 6, 6});
    p.SetPen(LOGPEN{PS_SOLID, {0, 0}, kRed});
    p.SetBrush(LOGBRUSH{BS_SOLID, kGreen, 0});
    p.Draw(&canvas.dc, kNoClip);
    // The outline lies on columns 2 and 6 and on row 6 themselves, so the brush is left with
    // pixels 3 to 5.
    EXPECT_EQ(canvas.At(2, 4), kRed);
    EXPECT_EQ(canvas.At(6, 4), kRed);
    EXPECT_EQ(canvas.At(4, 6), kRed);
    EXPECT_EQ(canvas.At(4, 4), kGreen);
}

TEST(RectanglePrimitive, UpwardYAxisExtendsDownwardOnScreen) {
    TestCanvas canvas(101, 101);
    canvas.MapLogical(101, 101, true); // 50 logical units a pixel, y grows upward
    std::unique_ptr<KvRectanglePrimitive> p(FilledRect(RECT{1000, 1000, 2000, 2000}, kBlack));
    p->Draw(&canvas.dc, kNoClip);
    // Logical y 2000 is row 60, y 1000 is row 80; the extra pixel is row 80 itself.
    EXPECT_EQ(canvas.At(30, 60), kBlack);
    EXPECT_EQ(canvas.At(30, 80), kBlack);
    EXPECT_EQ(canvas.At(30, 81), kWhite);
    EXPECT_EQ(canvas.At(30, 59), kWhite);
    // Logical x 2000 / 50 is column 40, the extra column on the right; 41 is the first one
    // outside.
    EXPECT_EQ(canvas.At(40, 70), kBlack);
    EXPECT_EQ(canvas.At(41, 70), kWhite);
}

TEST(RectanglePrimitive, ThemedBackgroundIsPrintedWithPenAndBrush) {
    PixelSurface paper(20, 20, 0xFFFFFF);
    CDC printer;
    printer.Attach(CreatePrinterDC(&paper, 96, 96));
    std::unique_ptr<KvRectanglePrimitive> p(FilledRect(RECT{0, 0, 9, 9}, kRed));
    // Fill mode 1 selects the themed background, but on a printer the rectangle must come out in
    // its own colour.
    p->SetFillMode(1);
    p->Draw(&printer, kNoClip);
    EXPECT_EQ(PixelSurface::ToColorref(paper.Pixel(5, 5)), kRed);
}

TEST(XORRectanglePrimitive, DrawingTwiceRestoresEveryPixelAndEmptyDrawsNothing) {
    TestCanvas canvas(30, 30);
    // The red area ends at column 14 and the band spans columns 5 to 25, so the XOR has to cancel
    // out over two different backgrounds.
    std::unique_ptr<KvRectanglePrimitive> under(FilledRect(RECT{0, 0, 14, 29}, kRed));
    under->Draw(&canvas.dc, kNoClip);
    PixelSurface before = canvas.Surface();
    KvXORRectanglePrimitive band;
    // The band has no rectangle yet, and drawing it must not touch the surface.
    band.Draw(&canvas.dc, kNoClip);
    EXPECT_TRUE(canvas.Surface() == before) << "empty band";
    band.SetRect(RECT{5, 5, 25, 20});
    band.Draw(&canvas.dc, kNoClip);
    EXPECT_FALSE(canvas.Surface() == before);
    band.Draw(&canvas.dc, kNoClip);
    EXPECT_TRUE(canvas.Surface() == before);
}

// A ridge 3 hundredths of an inch wide at 96 dpi: t = 2, one line per band, four pixels in all.
TEST(BorderPrimitive, RidgeOfWidthThreeIsFourPixelsWide) {
    TestCanvas canvas(40, 40);
    KvBorderPrimitive b;
    // The arguments after the rectangle are style, width in hundredths of an inch and edge mask.
    // Mask 85 is 1 + 4 + 16 + 64; the checks below find all four sides drawn.
    b.SetFrame(RECT{2, 2, 30, 30}, 1, 3, 85);
    b.SetHighlightColor(kGreen);
    b.SetShadowColor(kRed);
    b.Draw(&canvas.dc, kNoClip);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(canvas.At(15, 2), face);
    EXPECT_EQ(canvas.At(15, 3), kGreen);
    EXPECT_EQ(canvas.At(15, 4), kRed);
    EXPECT_EQ(canvas.At(15, 5), kBlack);
    EXPECT_EQ(canvas.At(15, 6), kWhite);
    // The bottom edge keeps the top edge's order from top to bottom instead of mirroring it: face
    // is innermost at row 27 and black outermost at row 30. The left and right edges differ in the
    // same way, face outermost on the left and black on the right.
    EXPECT_EQ(canvas.At(15, 30), kBlack);
    EXPECT_EQ(canvas.At(15, 29), kRed);
    EXPECT_EQ(canvas.At(15, 28), kGreen);
    EXPECT_EQ(canvas.At(15, 27), face);
    EXPECT_EQ(canvas.At(2, 15), face);
    EXPECT_EQ(canvas.At(30, 15), kBlack);
}

// One border style to draw, and whether the canvas is mapped with y growing upward.
struct EdgeCase {
    int style;
    bool yUp;
};

class BorderTopEdgeOnly : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(BorderTopEdgeOnly, DrawsOnlyTheOnScreenTopEdge) {
    TestCanvas canvas(101, 101);
    RECT r{10, 10, 90, 90};
    if (GetParam().yUp) {
        canvas.MapLogical(101, 101, true);
        // At 50 units a pixel, y 500 is row 90 and y 4500 is row 10. RECT.top is therefore the
        // lower edge on screen, and edge bit 1 has to pick the other one.
        r = RECT{500, 500, 4500, 4500}; // on screen: rows 90 (logical top) to 10
    }
    KvBorderPrimitive b;
    b.SetFrame(r, GetParam().style, 3, 1);
    b.SetFrameColor(kRed);
    b.SetHighlightColor(kGreen);
    b.SetShadowColor(kRed);
    b.Draw(&canvas.dc, kNoClip);
    bool topDrawn = false;
    // The styles place their lines at different depths, so one painted pixel anywhere in rows 8 to
    // 14 is enough.
    for (int y = 8; y <= 14; ++y)
        topDrawn = topDrawn || canvas.At(50, y) != kWhite;
    EXPECT_TRUE(topDrawn);
    // The wide range around row 90 catches a bottom edge at any depth; the columns after it do the
    // same for the sides at mid height.
    for (int y = 80; y <= 95; ++y)
        EXPECT_EQ(canvas.At(50, y), kWhite) << "row " << y;
    for (int x : {9, 10, 11, 89, 90, 91})
        EXPECT_EQ(canvas.At(x, 50), kWhite) << "column " << x;
}

INSTANTIATE_TEST_SUITE_P(Styles, BorderTopEdgeOnly,
                         ::testing::Values(EdgeCase{1, false}, EdgeCase{2, false},
                                           EdgeCase{3, false}, EdgeCase{4, false},
                                           EdgeCase{5, false}, EdgeCase{5, true},
                                           EdgeCase{3, true}));

TEST(BorderPrimitive, StyleNoneDrawsNothing) {
    TestCanvas canvas(20, 20);
    PixelSurface before = canvas.Surface();
    KvBorderPrimitive b;
    // Width 30 and all four edges are set, so style 0 alone must keep the border from drawing.
    b.SetFrame(RECT{1, 1, 18, 18}, 0, 30, 85);
    b.Draw(&canvas.dc, kNoClip);
    EXPECT_TRUE(canvas.Surface() == before);
}

// The clamp happens when the frame is stored, so GetFrame already reports 0 for the -4 passed in.
TEST(BorderPrimitive, NegativeWidthIsStoredAsZero) {
    KvBorderPrimitive b;
    b.SetFrame(RECT{}, 2, -4, 85);
    RECT r;
    int style, width;
    DWORD edges;
    b.GetFrame(r, style, width, edges);
    EXPECT_EQ(width, 0);
}

// Every area primitive leaves the device as it found it and keeps no object it created.
using Maker = std::function<KvDrawPrimitive*()>;
// The parameter is a function and not a primitive, so each run builds a fresh object and the
// test's unique_ptr can delete it.
class LeavesDeviceAlone : public ::testing::TestWithParam<Maker> {};

TEST_P(LeavesDeviceAlone, UnderAnUpwardMapping) {
    TestCanvas canvas(64, 64);
    canvas.MapLogical(64, 64, true);
    // Neither value is a device default, so a primitive that put back defaults instead of the
    // previous state would fail the comparison.
    canvas.dc.SetTextColor(0x112233);
    canvas.dc.SetBkMode(TRANSPARENT);
    std::unique_ptr<KvDrawPrimitive> p(GetParam()());
    // Taken after the mapping and colours are set and just before Draw, so any difference
    // afterwards comes from the drawing.
    DeviceState before(canvas.dc);
    p->Draw(&canvas.dc, kNoClip);
    EXPECT_TRUE(DeviceState(canvas.dc) == before) << DeviceState(canvas.dc).Diff(before);
    EXPECT_FALSE(p->IsUndrawn());
}

INSTANTIATE_TEST_SUITE_P(
    All, LeavesDeviceAlone,
    ::testing::Values(
        [] {
            return static_cast<KvDrawPrimitive*>(FilledRect(RECT{100, 100, 3000, 3000}, 1));
        },
        [] {
            auto* c = new KvCirclePrimitive;
            c->SetCircle(POINT{2500, 2500}, 1000);
            return static_cast<KvDrawPrimitive*>(c);
        },
        [] {
            auto* x = new KvXORRectanglePrimitive;
            x->SetRect(RECT{100, 100, 4000, 4000});
            return static_cast<KvDrawPrimitive*>(x);
        },
        [] {
            auto* b = new KvBorderPrimitive;
            b->SetFrame(RECT{100, 100, 4900, 4900}, 1, 10, 85);
            return static_cast<KvDrawPrimitive*>(b);
        },
        [] {
            auto* b = new KvBorderPrimitive;
            b->SetFrame(RECT{100, 100, 4900, 4900}, 5, 3, 85);
            b->SetThemedFrame(1);
            return static_cast<KvDrawPrimitive*>(b);
        }));

TEST(CirclePrimitive, FillsAroundItsCentre) {
    TestCanvas canvas(30, 30);
    KvCirclePrimitive c;
    c.SetColor(kRed);
    c.SetCircle(POINT{15, 15}, 10);
    c.Draw(&canvas.dc, kNoClip);
    EXPECT_EQ(canvas.At(15, 15), kRed);
    // This pixel is 9 above the centre, so it is painted only if 10 is the radius and not the
    // diameter. Pixel (2, 2) is about 18 away, outside the circle.
    EXPECT_EQ(canvas.At(15, 6), kRed);
    EXPECT_EQ(canvas.At(2, 2), kWhite);
}
} // namespace
