/*
 * Tests how KvDatasetDrawObj turns x, y and good-flag arrays into polylines and markers on a
 * logical square of 5000 units, and how it paints them. Most tests set the ranges, build the plot
 * and compare logical points, written out as text so that a failure shows the coordinates. Others
 * change the ranges after the build and expect the existing objects to be moved rather than
 * replaced. The painting tests share PlotCanvas, which draws onto a small bitmap and counts pixels
 * by colour.
 */
#include "plots/KvDatasetDrawObj.h"

#include "platform/gdi/GdiApi.h"
#include "plots/KvTrendMarkers.h"
#include "render/KvPolylinePrimitive.h"
#include "tests/render/TestCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using Points = std::vector<POINT>;
using Flags = std::vector<std::uint8_t>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Brackets enclose each polyline, so two plots with the same points but a different split into
// lines give different text.
std::string Show(const std::vector<Points>& lines) {
    std::string s;
    for (const Points& pts : lines) {
        s += "[";
        for (const POINT& p : pts)
            s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        s += "]";
    }
    return s;
}

// Copies the points, so the result stays as it was when the plot is mapped again.
std::vector<Points> Lines(KvDatasetDrawObj& plot) {
    std::vector<Points> lines;
    for (KvPolylinePrimitive* line : plot.GetPolylines())
        lines.push_back(line->GetPoints());
    return lines;
}

// x 0..10 across the plot, y 0..100 from the bottom (5000) to the top (0): x = 1 is 500 logical
// units right of the left edge, y = 10 is 500 units above the bottom.
void UseTenByHundred(KvDatasetDrawObj& plot) {
    plot.SetXRange(0, 10);
    plot.SetYRange(0, 100);
}

// x, y and good run in parallel. Each inner vector of lines is one unbroken run, which may be a
// single point, and markers counts the data points that should carry a marker.
struct BuildCase {
    const char* name;
    std::vector<double> x, y;
    Flags good;
    bool stepped;
    std::vector<Points> lines;
    size_t markers;
};

TEST(KvDatasetDrawObj, GoodPointsFormRunsAndBadOrMissingValuesSplitThem) {
    // In the stepped case the line goes from (500, 4500) level to x = 1000 and then up to 4000.
    // The corner is part of the polyline but not a data point, so three good points give three
    // markers.
    const BuildCase cases[] = {
        {"all good",
         {1, 2, 3},
         {10, 30, 20},
         {1, 1, 1},
         false,
         {{{500, 4500}, {1000, 3500}, {1500, 4000}}},
         3},
        {"a bad point splits the line; a good point between two bad ones stands alone",
         {1, 2, 3, 4, 5, 6},
         {10, 20, 30, 40, 50, 60},
         {1, 1, 0, 1, 0, 1},
         false,
         {{{500, 4500}, {1000, 4000}}, {{2000, 3000}}, {{3000, 2000}}},
         4},
        {"stepped: a corner at the next good point's x",
         {1, 2, 3, 4},
         {10, 20, 30, 40},
         {1, 1, 0, 1},
         true,
         {{{500, 4500}, {1000, 4500}, {1000, 4000}}, {{2000, 3000}}},
         3},
        {"a value that is not a number is a gap",
         {1, 2, kNaN, 4},
         {10, 20, 30, kNaN},
         {1, 1, 1, 1},
         false,
         {{{500, 4500}, {1000, 4000}}},
         2},
        {"no points", {}, {}, {}, false, {}, 0},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        KvDatasetDrawObj plot;
        UseTenByHundred(plot);
        plot.SetStepped(c.stepped);
        EXPECT_TRUE(plot.BuildXYPlot(c.x, c.y, c.good));
        EXPECT_EQ(Show(Lines(plot)), Show(c.lines));
        EXPECT_EQ(plot.GetMarkers()->GetPoints().size(), c.markers);
    }
}

TEST(KvDatasetDrawObj, ArraysOfDifferentLengthsLeaveThePlotEmpty) {
    KvDatasetDrawObj plot;
    const std::vector<double> x{1, 2, 3}, y{1, 2, 3};
    // A successful build comes first, so the checks below show that a refused one also removes
    // what was there before.
    ASSERT_TRUE(plot.BuildXYPlot(x, y, Flags{1, 1, 1}));
    EXPECT_FALSE(plot.BuildXYPlot(x, std::vector<double>{1, 2}, Flags{1, 1, 1}));
    EXPECT_TRUE(plot.GetPolylines().empty());
    EXPECT_TRUE(plot.GetMarkers()->GetPoints().empty());
    EXPECT_FALSE(plot.BuildXYPlot(x, y, Flags{1, 1}));
    EXPECT_TRUE(plot.GetXValues().empty());
}

// Far-off and infinite values stay valid coordinates, beyond the plot on their own side.
TEST(KvDatasetDrawObj, FarValuesStayBeyondThePlotOnTheirSide) {
    // The four flags name the sides of the plot beyond which the point must lie; all false means
    // inside.
    const struct {
        double x, y;
        bool left, right, above, below;
    } cases[] = {
        {1e300, 50, false, true, false, false},  {-1e300, 50, true, false, false, false},
        {kInf, 50, false, true, false, false},   {-kInf, 50, true, false, false, false},
        {5, 1e300, false, false, true, false},   {5, -kInf, false, false, false, true},
        {1e12, -1e12, false, true, false, true}, {5, 50, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        KvDatasetDrawObj plot;
        UseTenByHundred(plot);
        // A single good point still gets a marker, and its position is the mapped coordinate to
        // check.
        ASSERT_TRUE(plot.BuildXYPlot(std::vector<double>{c.x}, std::vector<double>{c.y}, {1}));
        ASSERT_EQ(plot.GetMarkers()->GetPoints().size(), 1u);
        const POINT p = plot.GetMarkers()->GetPoints()[0];
        EXPECT_EQ(p.x < 0, c.left);
        EXPECT_EQ(p.x > 5000, c.right);
        EXPECT_EQ(p.y < 0, c.above); // logical top is 0, where the largest y lies
        EXPECT_EQ(p.y > 5000, c.below);
        // The bound is 2 to the power 26, well within a 32-bit LONG. Converting 1e300 or infinity
        // straight to an integer would be undefined, so mapping has to limit the value first.
        EXPECT_LE(std::abs(static_cast<double>(p.x)), 67108864.0);
        EXPECT_LE(std::abs(static_cast<double>(p.y)), 67108864.0);
        // The same after a re-map to a range a million times narrower.
        plot.SetXRange(4.999999, 5.000001);
        // In the narrow range x = 5 is in the middle and stays inside, while 1e12 would map to
        // about 2.5e21 without the limit. Both must keep their side.
        const POINT q = plot.GetMarkers()->GetPoints()[0];
        EXPECT_LE(std::abs(static_cast<double>(q.x)), 67108864.0);
        EXPECT_EQ(q.x > 5000, c.right);
        EXPECT_EQ(q.x < 0, c.left);
    }
}

// Re-mapped in place after range changes, the points are those of a fresh build at the new
// ranges, in the same polyline objects.
TEST(KvDatasetDrawObj, RemappedPointsMatchAFreshBuild) {
    // The fixed seed gives the same data on each run. Values from -50 to 150 put points both
    // inside and outside the ranges below.
    std::mt19937 random(13);
    std::uniform_real_distribution<double> value(-50, 150);
    std::vector<double> x, y;
    Flags good;
    for (int i = 0; i < 500; ++i) {
        x.push_back(value(random));
        y.push_back(value(random));
        // About one point in seven is bad, which splits the data into many runs.
        good.push_back(random() % 7 != 0);
    }
    // Covers a narrow range, a very wide one and a reversed x axis, 150 down to -50.
    const struct {
        double x0, x1, y0, y1;
    } ranges[] = {{0, 100, 0, 100}, {20, 21, -3, 7}, {-1e6, 1e6, 99, 100}, {150, -50, 0, 1}};
    for (bool stepped : {false, true}) {
        KvDatasetDrawObj plot;
        plot.SetStepped(stepped);
        // Built before a range is set, so each range below is reached by re-mapping alone.
        ASSERT_TRUE(plot.BuildXYPlot(x, y, good));
        const std::vector<KvPolylinePrimitive*> objects = plot.GetPolylines();
        // The ranges are applied to the same plot in turn. Re-mapping from already rounded points
        // instead of the data values would add up errors and differ from the fresh build.
        for (const auto& r : ranges) {
            plot.SetXRange(r.x0, r.x1);
            plot.SetYRange(r.y0, r.y1);
            KvDatasetDrawObj fresh;
            fresh.SetStepped(stepped);
            fresh.SetXRange(r.x0, r.x1);
            fresh.SetYRange(r.y0, r.y1);
            ASSERT_TRUE(fresh.BuildXYPlot(x, y, good));
            EXPECT_EQ(Show(Lines(plot)), Show(Lines(fresh))) << r.x0 << ".." << r.x1;
            EXPECT_EQ(plot.GetMarkers()->GetPoints().size(),
                      fresh.GetMarkers()->GetPoints().size());
            // Compares the pointers themselves, so polylines that were deleted and rebuilt with
            // equal points would not pass unless they landed at the same addresses.
            EXPECT_EQ(plot.GetPolylines(), objects) << "re-mapped in place";
        }
    }
}

TEST(KvDatasetDrawObj, TheRangeAlreadySetOrNoRangeChangesNothing) {
    KvDatasetDrawObj plot;
    UseTenByHundred(plot);
    ASSERT_TRUE(plot.BuildXYPlot(std::vector<double>{5}, std::vector<double>{50}, {1}));
    const double xFactor = plot.GetXFactor(), yFactor = plot.GetYFactor();
    plot.SetXRange(0, 10);
    plot.SetYRange(0, 100);
    // A range of no width would mean dividing by zero, and one with an end that is not finite has
    // no usable scale, so the old range must stay.
    plot.SetXRange(3, 3);
    plot.SetYRange(7, 7);
    plot.SetXRange(kNaN, 10);
    plot.SetYRange(0, kInf);
    // Both ends are finite doubles, but their difference, 2e308, overflows to infinity. Checking
    // the ends alone would let this through.
    plot.SetXRange(-1e308, 1e308); // a span beyond the doubles
    EXPECT_EQ(plot.GetXFactor(), xFactor);
    EXPECT_EQ(plot.GetYFactor(), yFactor);
    EXPECT_EQ(plot.GetXLeftValue(), 0.0);
    EXPECT_EQ(plot.GetYTopValue(), 100.0);
    EXPECT_EQ(plot.GetMarkers()->GetPoints()[0].x, 2500);
}

TEST(KvDatasetDrawObj, NearestPointAndValueAtX) {
    KvDatasetDrawObj plot;
    double xv = -1, yv = -1;
    // The output values keep their -1 as well when there is nothing to find.
    EXPECT_EQ(plot.NearestPoint(1234, xv, yv), 1234) << "no polylines: x unchanged";
    EXPECT_EQ(xv, -1);
    UseTenByHundred(plot);
    // Points at logical x 1000, 2000 (y 4000, 3000) and, after a gap, 3000 and 4000.
    ASSERT_TRUE(plot.BuildXYPlot(std::vector<double>{2, 4, 5, 6, 8},
                                 std::vector<double>{20, 40, 0, 60, 80}, Flags{1, 1, 0, 1, 1}));
    // 1500 is 500 units from both 1000 and 2000, which makes it a tie.
    EXPECT_EQ(plot.NearestPoint(1500, xv, yv), 1000) << "equally near: the first";
    EXPECT_DOUBLE_EQ(xv, 2.0);
    EXPECT_DOUBLE_EQ(yv, 20.0);
    EXPECT_EQ(plot.NearestPoint(3900, xv, yv), 4000);
    EXPECT_DOUBLE_EQ(yv, 80.0);
    double y = 0;
    ASSERT_TRUE(plot.ValueAtX(1500, y));
    // Halfway between the first two points the value is interpolated: 20 + 0.5 * (40 - 20) = 30.
    EXPECT_DOUBLE_EQ(y, 30.0);
    EXPECT_FALSE(plot.ValueAtX(2500, y)) << "in the gap";
    EXPECT_FALSE(plot.ValueAtX(4500, y)) << "beyond the last point";
}

// A 101 x 101 canvas maps logical 0..5000 onto pixels 0..100 (50 logical units a pixel).
struct PlotCanvas {
    TestCanvas canvas{101, 101};
    KvDatasetDrawObj plot;
    PlotCanvas() {
        plot.SetWindowless(true);
        plot.SetWindowRect(RECT{0, 0, 101, 101});
        plot.SetBackColor(0xFFFFFF, false);
        // COLORREF keeps red in the low byte. Lines and markers get different colours so that
        // their pixels can be counted apart.
        plot.SetForeColor(0x0000FF, false); // red
        plot.GetMarkers()->SetStyle(kvSquareMarker);
        plot.GetMarkers()->SetColor(0xFF0000); // blue
        UseTenByHundred(plot);
    }
    // Counts the pixels of exactly this colour in columns x0 to x1, both included, over the full
    // height.
    int Count(COLORREF colour, int x0, int x1) {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            for (int y = 0; y < 101; ++y)
                n += canvas.At(x, y) == colour;
        return n;
    }
    // Whitens the bitmap first, so pixels left by an earlier paint are not counted again.
    void Paint() {
        RECT all{0, 0, 101, 101};
        canvas.dc.FillSolidRect(&all, 0xFFFFFF);
        plot.Draw(&canvas.dc, RECT{});
    }
};

TEST(KvDatasetDrawObj, NullLineStyleHidesTheLinesButKeepsTheMarkers) {
    PlotCanvas c;
    // Two points at pixel (20, 80) and (80, 20): a diagonal between them.
    ASSERT_TRUE(c.plot.BuildXYPlot(std::vector<double>{2, 8}, std::vector<double>{20, 80}, {1, 1}));
    // Without markers, a coloured pixel can only come from the line.
    c.plot.GetMarkers()->SetPoints({}); // the line alone first
    DeviceState before(c.canvas.dc);
    c.Paint();
    // Painting must leave the device context as it found it, with the pen and other settings
    // restored.
    EXPECT_TRUE(DeviceState(c.canvas.dc) == before) << DeviceState(c.canvas.dc).Diff(before);
    EXPECT_EQ(c.canvas.At(50, 50), 0x0000FFu) << "the line passes the centre";
    c.plot.SetLineStyle(PS_NULL);
    c.Paint();
    EXPECT_EQ(c.Count(0x0000FF, 0, 100), 0) << "no line";
    c.plot.SetLineStyle(PS_DOT);
    // The range has to differ from the present one, since setting the same range does nothing.
    // This change moves the points by less than a pixel, so the columns checked below still fit.
    c.plot.SetXRange(0, 10.0001); // a re-map also places the markers again
    c.Paint();
    // Columns 30 to 70 lie between the two points, and the low threshold allows for the gaps of a
    // dotted line.
    EXPECT_GT(c.Count(0x0000FF, 30, 70), 10) << "a dotted line again";
    EXPECT_GT(c.Count(0xFF0000, 15, 25), 10) << "a marker at the first point";
    c.plot.SetLineStyle(PS_NULL);
    c.Paint();
    EXPECT_EQ(c.Count(0x0000FF, 0, 100), 0);
    // Columns 75 to 85 surround the second point, at pixel 80.
    EXPECT_GT(c.Count(0xFF0000, 75, 85), 10) << "the markers stay";
}

// No data is built here, so the green line is the only thing drawn on the white background.
TEST(KvDatasetDrawObj, TheOwnersPrimitivesAreDrawnInTheSameCoordinates) {
    PlotCanvas c;
    auto* line = new KvPolylinePrimitive;
    line->SetPen(LOGPEN{PS_SOLID, {0, 0}, 0x00FF00});
    // MapPoint gives (0, 2500) and (5000, 2500), which at 50 units a pixel is row 50 across the
    // full width.
    line->SetPoints({c.plot.MapPoint(0, 50), c.plot.MapPoint(10, 50)});
    c.plot.GetGraphic()->AddPrimitive(line);
    c.Paint();
    EXPECT_EQ(c.canvas.At(50, 50), 0x00FF00u) << "y = 50 across the middle";
    EXPECT_EQ(c.canvas.At(50, 40), 0xFFFFFFu);
}

} // namespace
