// Exact-pixel rules of lines, shapes, pens, brushes and raster operations on small surfaces.
#include <gtest/gtest.h>

#include <random>

#include "Canvas.h"

namespace {
// Draws lines, shapes and patterns on tiny canvases and compares the painted pixels with exact
// expectations: row pictures, colour counts, ink bounds or single pixels. Each test builds its own
// Canvas, sends GDI calls to its dc and reads the result back from the surface, so no drawing
// state passes between tests. In a row picture '|' separates rows and '#' marks the colour asked
// for; the right and bottom of an ink box are exclusive. Where a test creates a pen or brush and
// selects it, it selects another object before DeleteObject, since GDI objects must not be deleted
// while selected.
const COLORREF kBlack = 0, kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0);

struct LineCase {
    POINT a, b;
    const char* rows;
};

// The same segment covers different pixels in its two directions: (0,1) to (4,1) paints x 0..3,
// the way back paints x 4..1. On the slanted case, y rises by 2/3 per column, so x 1 and 2 both
// round to row 1 and (3,2) is left out.
TEST(LineRules, EndPointIsLeftOut) {
    const LineCase cases[] = {
        {{0, 1}, {4, 1}, ".....|####.|....."}, {{4, 1}, {0, 1}, ".....|.####|....."},
        {{1, 0}, {1, 3}, ".#...|.#...|.#..."}, {{0, 0}, {3, 2}, "#....|.##..|....."},
        {{2, 1}, {2, 1}, ".....|.....|....."}, // a zero-length segment draws nothing
    };
    for (const LineCase& c : cases) {
        Canvas cv(5, 3);
        MoveToEx(cv.dc, c.a.x, c.a.y, nullptr);
        LineTo(cv.dc, c.b.x, c.b.y);
        EXPECT_EQ(cv.Rows(), c.rows) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
    }
}

TEST(ShapeRules, RightAndBottomEdgesAreLeftOut) {
    Canvas cv(7, 6);
    HBRUSH red = CreateSolidBrush(kRed);
    HBRUSH old = SelectObject(cv.dc, red);
    // Covers columns and rows 1..4. The 4 x 4 square has 12 border pixels from the pen, which
    // leaves 2 x 2 = 4 for the brush; those show as '.' in the row picture because they are not
    // black.
    Rectangle(cv.dc, 1, 1, 5, 5);
    SelectObject(cv.dc, old);
    DeleteObject(red);
    EXPECT_EQ(cv.Rows(), ".......|.####..|.#..#..|.#..#..|.####..|.......");
    EXPECT_EQ(cv.Count(kRed), 4); // the interior takes the brush

    Canvas fill(6, 4);
    RECT r{1, 1, 4, 3};
    FillRect(fill.dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(fill.Rows(), "......|.###..|.###..|......");
    // The solid fill goes through the background colour, which it leaves changed.
    fill.Surface().Fill(0xFFFFFF);
    CDC::FromHandle(fill.dc)->FillSolidRect(&r, kRed);
    EXPECT_EQ(fill.Rows(kRed), "......|.###..|.###..|......");
    EXPECT_EQ(GetBkColor(fill.dc), kRed);

    Canvas el(9, 7);
    Ellipse(el.dc, 1, 1, 8, 6);
    // The box equals the bounds given to Ellipse, so the curve must touch columns 1 and 7 and rows
    // 1 and 5.
    RECT ink = el.InkBox();
    EXPECT_EQ(ink.left, 1);
    EXPECT_EQ(ink.top, 1);
    EXPECT_EQ(ink.right, 8);
    EXPECT_EQ(ink.bottom, 6);
}

// With a pen these bounds would cover columns 1..4 and rows 1..3. Without one the last column and
// row go too, which leaves 3 x 2 pixels.
TEST(ShapeRules, NullPenShapesAreOnePixelSmaller) {
    Canvas cv(6, 5);
    SelectObject(cv.dc, GetStockObject(NULL_PEN));
    SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(cv.dc, 1, 1, 5, 4);
    EXPECT_EQ(cv.Rows(), "......|.###..|.###..|......|......");
}

TEST(ShapeRules, RoundRectCornersAreCut) {
    Canvas cv(12, 10);
    SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    RoundRect(cv.dc, 0, 0, 12, 10, 6, 6);
    EXPECT_EQ(cv.At(0, 0), kWhite);
    EXPECT_EQ(cv.At(11, 9), kWhite);
    EXPECT_EQ(cv.At(0, 5), kBlack);
    EXPECT_EQ(cv.At(6, 0), kBlack);
    EXPECT_EQ(cv.InkBox().right, 12);
}

TEST(RasterOps, DrawingTwiceRestoresEveryPixel) {
    Canvas cv(40, 30);
    std::mt19937 rng(7);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            cv.Surface().SetPixel(x, y, rng() & 0xFFFFFF);
    // Reference for every round below. A round has to end on this state, because the next one
    // starts from whatever pixels it leaves.
    PixelSurface before = cv.Surface();
    const POINT zig[] = {{2, 2}, {30, 5}, {5, 25}, {38, 28}, {20, 1}};
    for (int rop : {R2_XORPEN, R2_NOTXORPEN, R2_NOT}) {
        for (int width : {1, 4}) {
            HPEN pen = CreatePen(PS_SOLID, width, RGB(10, 200, 90));
            HPEN oldPen = SelectObject(cv.dc, pen);
            SetROP2(cv.dc, rop);
            // Exclusive-or with the same pen cancels itself, and so do its negated form and plain
            // inversion. A pixel the path crosses k times in one pass is toggled 2k times over
            // both, an even number, provided both passes hit the same pixels.
            for (int pass = 0; pass < 2; ++pass) {
                Polyline(cv.dc, zig, 5); // a path crossing itself
                Rectangle(cv.dc, 3, 4, 35, 20);
            }
            SetROP2(cv.dc, R2_COPYPEN);
            SelectObject(cv.dc, oldPen);
            DeleteObject(pen);
            EXPECT_TRUE(cv.Surface() == before) << "rop " << rop << " width " << width;
        }
    }
    // The rubber band: a halftone rectangle drawn with exclusive-or, and its block form.
    CDC* dc = CDC::FromHandle(cv.dc);
    CBrush* oldBrush = dc->SelectObject(CDC::GetHalftoneBrush());
    // The halftone brush takes its two colours from the dc. Exclusive-or with white inverts a
    // pixel and with black leaves it alone, so this pair makes the band a pattern of inverted
    // pixels.
    dc->SetTextColor(kWhite);
    dc->SetBkColor(kBlack);
    dc->SetROP2(R2_XORPEN);
    dc->Rectangle(5, 5, 30, 25);
    // Without this check a band that painted nothing would also pass the final comparison.
    EXPECT_FALSE(cv.Surface() == before);
    dc->Rectangle(5, 5, 30, 25);
    // PATINVERT carries its own exclusive-or with the brush, so two equal blocks cancel just as
    // the two rectangles do.
    dc->PatBlt(1, 1, 20, 12, PATINVERT);
    dc->PatBlt(1, 1, 20, 12, PATINVERT);
    dc->SetROP2(R2_COPYPEN);
    dc->SelectObject(oldBrush);
    EXPECT_TRUE(cv.Surface() == before);
}

TEST(RasterOps, AllSixteenBinaryOperations) {
    // The upper two bytes of P and D contain all four pairings of a pen bit with a surface bit, so
    // the sixteen operations give sixteen different results and none can pass for another. For
    // example P & D is 0x124800 and P ^ D is 0x6996FF. M clears the top byte that ~ sets.
    const std::uint32_t P = 0x33CC0F, D = 0x5A5AF0, M = 0xFFFFFF;
    struct Case {
        int rop;
        std::uint32_t expect; // pixels 0x00RRGGBB
    };
    const Case cases[] = {
        {R2_BLACK, 0},
        {R2_NOTMERGEPEN, ~(P | D) & M},
        {R2_MASKNOTPEN, ~P & D & M},
        {R2_NOTCOPYPEN, ~P & M},
        {R2_MASKPENNOT, P & ~D & M},
        {R2_NOT, ~D & M},
        {R2_XORPEN, P ^ D},
        {R2_NOTMASKPEN, ~(P & D) & M},
        {R2_MASKPEN, P & D},
        {R2_NOTXORPEN, ~(P ^ D) & M},
        {R2_NOP, D},
        {R2_MERGENOTPEN, (~P | D) & M},
        {R2_COPYPEN, P},
        {R2_MERGEPENNOT, (P | ~D) & M},
        {R2_MERGEPEN, P | D},
        {R2_WHITE, M},
    };
    for (const Case& c : cases) {
        Canvas cv(3, 1);
        cv.Surface().Fill(D);
        // A COLORREF keeps red in its low byte while surface pixels are 0x00RRGGBB, so P is
        // converted for the pen but compared unconverted.
        HPEN pen = CreatePen(PS_SOLID, 1, PixelSurface::ToColorref(P));
        SelectObject(cv.dc, pen);
        SetROP2(cv.dc, c.rop);
        MoveToEx(cv.dc, 0, 0, nullptr);
        LineTo(cv.dc, 2, 0);
        EXPECT_EQ(cv.Surface().Pixel(1, 0), c.expect) << "rop " << c.rop;
        // The line to x = 2 stops at pixel 1, so the operation must not reach this one.
        EXPECT_EQ(cv.Surface().Pixel(2, 0), D) << "rop " << c.rop;
        SelectObject(cv.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

TEST(RasterOps, HalftoneBandInvertsEveryOtherPixel) {
    Canvas cv(6, 4, kBlack);
    CDC* dc = CDC::FromHandle(cv.dc);
    dc->SelectObject(CDC::GetHalftoneBrush());
    dc->SetTextColor(kWhite);
    dc->SetBkColor(kBlack);
    dc->PatBlt(0, 0, 6, 4, PATINVERT);
    EXPECT_EQ(cv.Rows(kWhite), "#.#.#.|.#.#.#|#.#.#.|.#.#.#");
}

TEST(Pens, CosmeticStylesFollowTheirPatterns) {
    struct Case {
        int style;
        const char* row; // the first 30 pixels of a horizontal line
    };
    // The dash patterns repeat after 24 pixels, for example 18 on and 6 off for PS_DASH, or 9, 6,
    // 3, 6 for PS_DASHDOT. Thirty pixels therefore also show the start of the second period.
    const Case cases[] = {
        {PS_DOT, "###...###...###...###...###..."},
        {PS_DASH, "##################......######"},
        {PS_DASHDOT, "#########......###......######"},
        {PS_DASHDOTDOT, "#########...###...###...######"},
        {PS_SOLID, "##############################"},
    };
    for (const Case& c : cases) {
        Canvas cv(30, 1);
        HPEN pen = CreatePen(c.style, 1, kBlack);
        SelectObject(cv.dc, pen);
        SetBkMode(cv.dc, TRANSPARENT);
        MoveToEx(cv.dc, 0, 0, nullptr);
        LineTo(cv.dc, 30, 0);
        EXPECT_EQ(cv.Rows(), c.row) << "style " << c.style;
        // Opaque background fills the gaps with the background colour.
        cv.Surface().Fill(0x00FF00);
        SetBkMode(cv.dc, OPAQUE);
        SetBkColor(cv.dc, kRed);
        MoveToEx(cv.dc, 0, 0, nullptr);
        LineTo(cv.dc, 30, 0);
        // Proves that no green is left, though not which pixels are pen and which are gap.
        EXPECT_EQ(cv.Count(kBlack) + cv.Count(kRed), 30);
        SelectObject(cv.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

TEST(Pens, StylePatternContinuesAcrossPolylineSegments) {
    Canvas cv(12, 6);
    HPEN pen = CreatePen(PS_DOT, 0, kBlack);
    SelectObject(cv.dc, pen);
    SetBkMode(cv.dc, TRANSPARENT);
    // The segments paint 4 and 5 pixels. The corner (4,0) belongs to the second one alone, so it
    // moves the pattern on once.
    const POINT pts[] = {{0, 0}, {4, 0}, {4, 5}};
    Polyline(cv.dc, pts, 3);
    // 3 on, 3 off: pixels 0..2 on, 3..5 off (x 3, then (4,0),(4,1)), 6..8 on ((4,2)..(4,4)).
    EXPECT_EQ(cv.Rows(), "###.........|............|....#.......|....#.......|....#.......|"
                         "............");
    // A part clipped away still moves the pattern on.
    cv.Surface().Fill(0xFFFFFF);
    IntersectClipRect(cv.dc, 4, 0, 12, 6);
    // The pattern also starts afresh here: carried on from the 9 pixels of the first Polyline,
    // (4,0) would be at position 13, one into a dot, and painted.
    Polyline(cv.dc, pts, 3);
    EXPECT_EQ(cv.Rows(), "............|............|....#.......|....#.......|....#.......|"
                         "............");
    SelectObject(cv.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(Pens, WidePensCoverTheirWidthWithRoundEnds) {
    Canvas cv(24, 20);
    HPEN pen = CreatePen(PS_DASH, 3, kBlack); // wide pens draw solid
    SelectObject(cv.dc, pen);
    MoveToEx(cv.dc, 5, 10, nullptr);
    LineTo(cv.dc, 15, 10);
    RECT ink = cv.InkBox();
    // A width of 3 reaches 1.5 pixels from the centre line: rows 9..11, and one column beyond both
    // end points, 4..16. The last point is thus covered, unlike with a one-pixel pen. (4,9) is
    // about 1.41 from the end and painted, (3,10) is 2 away and not.
    EXPECT_EQ(ink.top, 9);
    EXPECT_EQ(ink.bottom, 12);
    EXPECT_EQ(ink.left, 4);
    EXPECT_EQ(ink.right, 17);
    EXPECT_EQ(cv.At(4, 9), kBlack); // corners of the round end at distance sqrt(2)
    EXPECT_EQ(cv.At(3, 10), kWhite);
    for (int x = 5; x <= 15; ++x)
        EXPECT_EQ(cv.At(x, 9) == kBlack && cv.At(x, 10) == kBlack && cv.At(x, 11) == kBlack, true);

    Canvas even(10, 10);
    HPEN two = CreatePen(PS_SOLID, 2, kBlack);
    SelectObject(even.dc, two);
    MoveToEx(even.dc, 2, 5, nullptr);
    LineTo(even.dc, 8, 5);
    // An even width has no centre row, so the thickness alone is checked, not the side the extra
    // row falls on.
    EXPECT_EQ(even.InkBox().bottom - even.InkBox().top, 2);
    SelectObject(even.dc, GetStockObject(BLACK_PEN));
    SelectObject(cv.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteObject(two);
}

TEST(Brushes, HatchesAndBackgroundMode) {
    struct Case {
        int hatch;
        int inkPerTile; // pixels of the hatch colour in one 8 x 8 tile
    };
    // The two lines of HS_CROSS share one pixel, 8 + 8 - 1 = 15. The diagonals of an 8 x 8 tile
    // share none, hence 16.
    const Case cases[] = {{HS_HORIZONTAL, 8}, {HS_VERTICAL, 8}, {HS_FDIAGONAL, 8},
                          {HS_BDIAGONAL, 8},  {HS_CROSS, 15},   {HS_DIAGCROSS, 16}};
    for (const Case& c : cases) {
        Canvas cv(16, 16, RGB(0, 255, 0));
        HBRUSH b = CreateHatchBrush(c.hatch, kBlack);
        SetBkMode(cv.dc, TRANSPARENT);
        RECT r{0, 0, 16, 16};
        FillRect(cv.dc, &r, b);
        // The surface holds four tiles, so HS_CROSS gives 60 black pixels and leaves 196 green.
        EXPECT_EQ(cv.Count(kBlack), 4 * c.inkPerTile) << "hatch " << c.hatch;
        EXPECT_EQ(cv.Count(RGB(0, 255, 0)), 256 - 4 * c.inkPerTile);
        SetBkMode(cv.dc, OPAQUE);
        SetBkColor(cv.dc, kRed);
        // Drawn over the first fill without clearing: the hatch falls on the same pixels and the
        // background colour replaces the green between them.
        FillRect(cv.dc, &r, b);
        EXPECT_EQ(cv.Count(kRed), 256 - 4 * c.inkPerTile);
        DeleteObject(b);
    }
}

TEST(Polygons, AlternateAndWindingFill) {
    // A five-pointed star: its centre is inside twice.
    const POINT star[] = {{20, 2}, {32, 38}, {2, 15}, {38, 15}, {8, 38}};
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas cv(40, 40);
        SelectObject(cv.dc, GetStockObject(NULL_PEN));
        SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
        SetPolyFillMode(cv.dc, mode);
        Polygon(cv.dc, star, 5);
        // The outline winds twice around the centre. Alternate filling counts an even number of
        // crossings and leaves it empty; winding filling needs a non-zero count and paints it.
        EXPECT_EQ(cv.At(20, 22) == kBlack, mode == WINDING);
        EXPECT_EQ(cv.At(20, 8), kBlack); // a point of the star
        EXPECT_EQ(cv.At(2, 2), kWhite);
    }
    // Right and bottom edges of a filled square are left out; the outline closes the shape.
    Canvas sq(8, 8);
    SelectObject(sq.dc, GetStockObject(NULL_PEN));
    SelectObject(sq.dc, GetStockObject(BLACK_BRUSH));
    const POINT box[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
    Polygon(sq.dc, box, 4);
    // Filled without a pen, corners 1 and 5 give columns and rows 1..4, 4 x 4 = 16 pixels. The
    // outline below does paint column and row 5, so its ink box ends at 6.
    EXPECT_EQ(sq.Count(kBlack), 16);
    EXPECT_EQ(sq.InkBox().right, 5);
    Canvas outl(8, 8);
    Polygon(outl.dc, box, 4);
    EXPECT_EQ(outl.InkBox().right, 6);
    EXPECT_EQ(outl.InkBox().bottom, 6);
}

TEST(Clipping, FarOutsideCoordinatesAreClippedNotWrapped) {
    // Coordinate differences reach 2^28 here, and a product of two of them 2^56, far beyond 32
    // bits. Even 3 * kFar, used below, still fits an int.
    const int kFar = 1 << 27;
    Canvas cv(20, 20);
    MoveToEx(cv.dc, -kFar, -kFar, nullptr);
    LineTo(cv.dc, kFar, kFar);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(cv.At(i, i), kBlack) << i;
    EXPECT_EQ(cv.Count(kBlack), 20);

    // A shallow line from far away enters the surface where its slope puts it.
    Canvas shallow(20, 20);
    // x = 0 is exactly halfway, so y is 10 there, and over the 20 visible columns it changes by
    // less than 0.00001.
    MoveToEx(shallow.dc, -kFar, 0, nullptr);
    LineTo(shallow.dc, kFar, 20);
    EXPECT_EQ(shallow.Count(kBlack), 20);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(shallow.At(x, 10), kBlack) << x;

    // Shapes far beyond the surface cover it and nothing wraps around.
    Canvas shapes(10, 10);
    SelectObject(shapes.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(shapes.dc, -kFar, -kFar, kFar, kFar);
    EXPECT_EQ(shapes.Count(kBlack), 100);
    shapes.Surface().Fill(0xFFFFFF);
    Ellipse(shapes.dc, -kFar, -kFar, kFar, kFar);
    EXPECT_EQ(shapes.Count(kBlack), 100);
    shapes.Surface().Fill(0xFFFFFF);
    // At the height of the surface the slanted side lies near x = kFar / 2, so the surface is well
    // inside the triangle.
    const POINT tri[] = {{-kFar, -kFar}, {kFar, -kFar}, {-kFar, 3 * kFar}};
    Polygon(shapes.dc, tri, 3);
    EXPECT_EQ(shapes.At(0, 0), kBlack);
    EXPECT_EQ(shapes.At(9, 9), kBlack);
    shapes.Surface().Fill(0xFFFFFF);
    // x stays between kFar and kFar + 5 all the way; ink could appear only if a coordinate
    // wrapped.
    MoveToEx(shapes.dc, kFar, kFar, nullptr);
    LineTo(shapes.dc, kFar + 5, -kFar);
    EXPECT_EQ(shapes.Count(kBlack), 0);
}

TEST(Clipping, ClipRectangleAndSurfaceEdge) {
    Canvas cv(10, 8);
    SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    IntersectClipRect(cv.dc, 2, 1, 6, 5);
    // The outline runs outside the clip rectangle, so what shows is the brush, in columns 2..5 and
    // rows 1..4.
    Rectangle(cv.dc, -3, -3, 20, 20);
    EXPECT_EQ(cv.Rows(), "..........|..####....|..####....|..####....|..####....|.........."
                         "|..........|..........");
    // A null region removes the clipping; with it still in place the line below would paint 4
    // pixels instead of 10.
    SelectClipRgn(cv.dc, nullptr);
    cv.Surface().Fill(0xFFFFFF);
    MoveToEx(cv.dc, -5, 3, nullptr);
    LineTo(cv.dc, 15, 3); // crosses both surface edges
    EXPECT_EQ(cv.Count(kBlack), 10);
}
} // namespace
