/*
 * Checks which pixels DrawMarkers paints for different styles, sizes and positions, and that it
 * leaves the device context as it found it. Most tests follow one path: make a fresh Canvas,
 * configure a KvMarkersPrimitive, add points, draw, then let InkBox count and bound the pixels
 * that are no longer white. Ink is recognised by colour alone, so a canvas has to start white and
 * serve a single drawing case. The last test skips InkBox and compares two whole surfaces under a
 * scaled mapping, which holds a large set of markers to the result of drawing them singly.
 */
#include "render/KvMarkersPrimitive.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "render/KvGraphic.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// A 200 x 200 white surface with a screen-like device over it (96 dots per inch, identity
// mapping).
struct Canvas {
    PixelSurface surface{200, 200, kWhite};
    CDC dc;
    Canvas() { dc.Attach(CreateSurfaceDC(&surface, nullptr, POINT{0, 0}, nullptr)); }

    // Scans the whole surface and returns the inclusive box of the non-white pixels, with their
    // number in count. Without ink the box stays inverted at (1000, 1000, -1, -1), so only count
    // means anything then.
    RECT InkBox(int& count) const {
        RECT box{1000, 1000, -1, -1};
        count = 0;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                if (surface.Pixel(x, y) != kWhite) {
                    ++count;
                    // The explicit LONG is needed because std::min and std::max deduce one type,
                    // and x is an int while the RECT edges are LONG.
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x);
                    box.bottom = std::max<LONG>(box.bottom, y);
                }
        return box;
    }
};

const RECT kEverywhere{0, 0, 200, 200};

// The box is an outer limit for every style. Its left and bottom edges must be met exactly only
// where count is given.
struct StyleCase {
    int style;
    RECT ink;  // inclusive bounding box of the painted pixels
    int count; // painted pixels, or -1 when only the box is checked
};

// The exact counts follow from the 5 x 5 box: a solid square has 25 pixels, its rim 25 - 9 = 16,
// and a plus or an X is two strokes of 5 that share the centre, 5 + 5 - 1 = 9.
TEST(KvMarkersPrimitive, DrawsEachStyleInItsBox) {
    // Size 5 at 96 dpi gives a 4 x 4 extent: a marker at (100, 100) spans 98..102.
    const StyleCase cases[] = {
        {kvSquareMarker, {98, 98, 102, 102}, 25},
        {kvEmptySquareMarker, {98, 98, 102, 102}, 16},
        {kvPlusMarker, {98, 98, 102, 102}, 9},
        {kvXMarker, {98, 98, 102, 102}, 9},
        {kvStarMarker, {98, 98, 102, 101}, -1},
        {kvDiamondMarker, {98, 98, 103, 103}, -1}, // corners on the box edges, drawn by the pen
        {kvCircleMarker, {98, 98, 102, 102}, -1},
        {kvUpTriangleMarker, {98, 98, 102, 102}, -1},
        {kvEmptyDownTriangleMarker, {98, 98, 102, 102}, -1},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.style);
        Canvas canvas;
        KvMarkersPrimitive markers;
        markers.SetStyle(c.style);
        // A COLORREF holds red in its low byte, while the surface reads red back as 0xFF0000,
        // hence the other constant in the centre check.
        markers.SetColor(0x0000FF);
        markers.GetPoints().push_back(POINT{100, 100});
        markers.DrawMarkers(&canvas.dc, kEverywhere, kEverywhere);
        int count = 0;
        RECT ink = canvas.InkBox(count);
        EXPECT_GE(ink.left, c.ink.left);
        EXPECT_GE(ink.top, c.ink.top);
        EXPECT_LE(ink.right, c.ink.right);
        EXPECT_LE(ink.bottom, c.ink.bottom);
        EXPECT_GT(count, 0);
        if (c.count >= 0) {
            EXPECT_EQ(ink.left, c.ink.left);
            EXPECT_EQ(ink.bottom, c.ink.bottom);
            EXPECT_EQ(count, c.count);
        }
        // This range test relies on the outline styles having consecutive values, from the empty
        // square to the empty down triangle. The centre stays unpainted for those and is painted
        // for the solid shapes and for the strokes that cross there.
        const bool outline = c.style >= kvEmptySquareMarker && c.style <= kvEmptyDownTriangleMarker;
        EXPECT_EQ(canvas.surface.Pixel(100, 100) == 0xFF0000, !outline) << "the centre";
    }
}

TEST(KvMarkersPrimitive, NullAndUnknownStylesDrawNothingAndLeakNothing) {
    for (int style : {0, 14, 20, -3}) {
        Canvas canvas;
        // Taken after the canvas exists, so that its own objects are in the baseline. The
        // primitive is still alive at the second count, so it may not hold on to a pen or brush
        // either.
        const int objects = GdiLiveObjectCount();
        CPen* pen = canvas.dc.GetCurrentPen();
        CBrush* brush = canvas.dc.GetCurrentBrush();
        KvMarkersPrimitive markers;
        markers.SetStyle(style);
        markers.GetPoints().push_back(POINT{100, 100});
        markers.DrawMarkers(&canvas.dc, kEverywhere, kEverywhere);
        int count = 0;
        canvas.InkBox(count);
        EXPECT_EQ(count, 0) << style;
        EXPECT_EQ(GdiLiveObjectCount(), objects) << style;
        EXPECT_EQ(canvas.dc.GetCurrentPen(), pen);
        EXPECT_EQ(canvas.dc.GetCurrentBrush(), brush);
    }
}

// Adding half of the size to a centre at the largest LONG, or subtracting it at the smallest,
// would wrap round and could bring the box back over the canvas. Each style is tried with 5 points
// and with 5 x 600 = 3000.
TEST(KvMarkersPrimitive, MarkersAtTheEdgesOfTheCoordinateRangeDrawNothing) {
    // Far time ranges put markers at the ends of the coordinate range; their boxes saturate.
    constexpr LONG kMax = std::numeric_limits<LONG>::max(), kMin = std::numeric_limits<LONG>::min();
    const POINT far[] = {{kMax, 100}, {kMin, 100}, {100, kMax}, {100, kMin}, {kMax, kMin}};
    for (int style = kvSquareMarker; style <= kvStarMarker; ++style) {
        for (size_t copies : {size_t{1}, size_t{600}}) { // 600: through the repeat check
            Canvas canvas;
            KvMarkersPrimitive markers;
            markers.SetStyle(style);
            markers.SetSize(30);
            for (size_t i = 0; i < copies; ++i)
                markers.GetPoints().insert(markers.GetPoints().end(), std::begin(far),
                                           std::end(far));
            markers.DrawMarkers(&canvas.dc, kEverywhere, kEverywhere);
            int count = 0;
            canvas.InkBox(count);
            EXPECT_EQ(count, 0) << "style " << style << ", " << copies;
        }
    }
}

// The box of this marker reaches far past the surface on all sides, so all 40000 pixels must be
// painted. An overflow in its extent would leave some or all of them white.
TEST(KvMarkersPrimitive, TheLargestSizeCoversTheAreaWithoutOverflowing) {
    Canvas canvas;
    KvMarkersPrimitive markers;
    markers.SetStyle(kvSquareMarker);
    markers.SetSize(std::numeric_limits<int>::max());
    markers.GetPoints().push_back(POINT{100, 100});
    markers.DrawMarkers(&canvas.dc, kEverywhere, kEverywhere);
    int count = 0;
    canvas.InkBox(count);
    EXPECT_EQ(count, 200 * 200);
}

// A size below 1 is raised to 1. With a count of 1, the left and top edges alone fix the painted
// pixel at (50, 60).
TEST(KvMarkersPrimitive, SizeOneIsASinglePixel) {
    Canvas canvas;
    KvMarkersPrimitive markers;
    markers.SetSize(0);
    EXPECT_EQ(markers.GetSize(), 1);
    markers.GetPoints().push_back(POINT{50, 60});
    markers.DrawMarkers(&canvas.dc, kEverywhere, kEverywhere);
    int count = 0;
    RECT ink = canvas.InkBox(count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ink.left, 50);
    EXPECT_EQ(ink.top, 60);
}

// RECT edges are half open, so an area that starts at 103, or ends at 98, shares no pixel with the
// box and the marker is skipped. Only the last argument of DrawMarkers varies here. No style or
// size is set, so the test also relies on the defaults giving a solid 5 x 5 square.
TEST(KvMarkersPrimitive, MarkersOutsideTheAreaAreSkipped) {
    // The square at (100, 100) has the box (98, 98, 103, 103).
    const RECT touching[] = {
        {103, 0, 200, 200}, {0, 0, 98, 200}, {0, 103, 200, 200}, {0, 0, 200, 98}};
    for (const RECT& area : touching) {
        Canvas canvas;
        KvMarkersPrimitive markers;
        markers.GetPoints().push_back(POINT{100, 100});
        markers.DrawMarkers(&canvas.dc, kEverywhere, area);
        int count = 0;
        canvas.InkBox(count);
        EXPECT_EQ(count, 0) << area.left << "," << area.top;
    }
    Canvas canvas;
    KvMarkersPrimitive markers;
    markers.GetPoints().push_back(POINT{100, 100});
    // Area and box share just the pixel (102, 102), yet all 25 are expected: the area selects
    // markers and does not clip them.
    markers.DrawMarkers(&canvas.dc, kEverywhere, RECT{102, 102, 200, 200});
    int count = 0;
    canvas.InkBox(count);
    EXPECT_EQ(count, 25) << "a marker that overlaps the area is drawn whole";
}

// The same point with the same defaults paints 25 pixels through DrawMarkers, so a count of zero
// shows that the graphic's ordinary drawing pass does not paint markers.
TEST(KvMarkersPrimitive, DrawsNothingThroughAGraphic) {
    Canvas canvas;
    KvGraphic graphic;
    auto* markers = new KvMarkersPrimitive;
    markers->GetPoints().push_back(POINT{100, 100});
    graphic.AddPrimitive(markers);
    graphic.Draw(&canvas.dc, kEverywhere);
    int count = 0;
    canvas.InkBox(count);
    EXPECT_EQ(count, 0);
}

} // namespace

namespace {

// Dense markers under a chart-like mapping (5000 logical units onto 180 pixels, y upward), also
// many on one logical x: one set of many markers must paint exactly what the same markers drawn
// one by one paint.
TEST(KvMarkersPrimitive, DenseSetsPaintWhatSingleMarkersPaint) {
    // The fixed seed makes every run use the same points. The generator lives outside the style
    // loop, so each style gets a different set.
    std::mt19937 random(3);
    for (int style : {kvSquareMarker, kvCircleMarker, kvEmptyDiamondMarker, kvUpTriangleMarker,
                      kvPlusMarker, kvXMarker}) {
        std::vector<POINT> points;
        // One pixel covers 5000 / 180, or about 28, logical units. These x values are 1 or 2 units
        // apart, so many neighbouring markers fall on the same pixel column.
        for (int i = 0; i < 3000; ++i) // one x each, then several markers on one x
            points.push_back(POINT{static_cast<LONG>(i * 5000 / 3000),
                                   static_cast<LONG>(2500 + random() % 700)});
        // Integer division gives six successive markers the same x: i = 0..5 give 0, i = 6..11
        // give 10, up to 4990.
        for (int i = 0; i < 3000; ++i)
            points.push_back(
                POINT{static_cast<LONG>(i / 6 * 10), static_cast<LONG>(2500 + random() % 700)});
        // Logical (0, 0) lands on pixel (10, 190) and (5000, 5000) on (190, 10). The negative
        // viewport extent turns y upward. Both canvases need this same mapping for their pixels to
        // be comparable.
        auto map = [](CDC& dc) {
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowOrg(0, 0);
            dc.SetWindowExt(5000, 5000);
            dc.SetViewportOrg(10, 190);
            dc.SetViewportExt(180, -180);
        };
        const RECT area{0, 0, 5000, 5000};
        Canvas together, apart;
        map(together.dc);
        map(apart.dc);
        KvMarkersPrimitive set;
        set.SetStyle(style);
        set.SetPoints(points);
        set.DrawMarkers(&together.dc, area, area);
        for (const POINT& p : points) {
            KvMarkersPrimitive one;
            one.SetStyle(style);
            one.GetPoints().push_back(p);
            one.DrawMarkers(&apart.dc, area, area);
        }
        // Compares every pixel, so a marker wrongly dropped as a repeat shows up unless others
        // cover it completely.
        EXPECT_TRUE(together.surface == apart.surface) << "style " << style;
    }
}

} // namespace
