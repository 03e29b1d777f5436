#include "plots/KvBarsDrawObj.h"

#include "render/KvRectanglePrimitive.h"
#include "tests/render/TestCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kGrey = 0x808080;
constexpr COLORREF kRed = 0x0000FF;

std::vector<KvBarLook> Bars(std::vector<double> values) {
    std::vector<KvBarLook> bars;
    for (double v : values)
        bars.push_back({v, kBlack, kGrey});
    return bars;
}

std::vector<RECT> Rects(const KvBarsDrawObj& plot) {
    std::vector<RECT> rects;
    for (const KvRectanglePrimitive* r : plot.GetRectangles())
        rects.push_back(r->GetRect());
    return rects;
}

std::string Show(const std::vector<RECT>& rects) {
    std::string s;
    for (const RECT& r : rects)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    return s;
}

// Values 0 to 5000 map one to one onto logical y from the bottom (5000) to the top (0).
void UseIdentityRange(KvBarsDrawObj& plot) {
    plot.SetValueRange(0, 5000);
}

TEST(KvBarsDrawObj, BarsStandSideBySideFromTheBase) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double base;
        std::vector<RECT> rects;
    } cases[] = {
        {"three bars leave the last two units empty",
         {1000, 2000, 3000},
         0,
         {{0, 4000, 1666, 5000}, {1666, 3000, 3332, 5000}, {3332, 2000, 4998, 5000}}},
        {"a bar at the base has no height",
         {0, 500},
         0,
         {{0, 5000, 2500, 5000}, {2500, 4500, 5000, 5000}}},
        {"bars below the base hang from it",
         {1000, 3000},
         2000,
         {{0, 3000, 2500, 4000}, {2500, 2000, 5000, 3000}}},
        {"no number stays at the base", {NAN}, 100, {{0, 4900, 5000, 4900}}},
        {"no bars", {}, 0, {}},
    };
    for (const Case& c : cases) {
        KvBarsDrawObj plot;
        UseIdentityRange(plot);
        plot.SetBaseValue(c.base);
        plot.BuildBars(Bars(c.values));
        const std::vector<RECT> got = Rects(plot);
        EXPECT_EQ(Show(got), Show(c.rects)) << c.name;
        EXPECT_EQ(plot.GetBarCount(), static_cast<int>(c.values.size())) << c.name;
    }
}

// Before any range is set, 0 is at the bottom and 100 at the top, as the range says.
TEST(KvBarsDrawObj, TheInitialRangeIsTheOneItReports) {
    KvBarsDrawObj plot;
    EXPECT_EQ(plot.GetBottomValue(), 0.0);
    EXPECT_EQ(plot.GetTopValue(), 100.0);
    plot.BuildBars(Bars({100, 50}));
    EXPECT_EQ(Show(Rects(plot)), Show({{0, 0, 2500, 5000}, {2500, 2500, 5000, 5000}}));
}

TEST(KvBarsDrawObj, MinimumAndMaximumIncludeTheBase) {
    struct Case {
        std::vector<double> values;
        double base;
        double min, max;
    } cases[] = {
        {{-5, 20}, 0, -5, 20},
        {{3, 7}, 0, 0, 7},
        {{3, 7}, 5, 3, 7},
        {{2, 2}, 2, 2, 2},
    };
    for (const Case& c : cases) {
        KvBarsDrawObj plot;
        plot.SetBaseValue(c.base);
        plot.BuildBars(Bars(c.values));
        EXPECT_EQ(plot.GetMinValue(), c.min);
        EXPECT_EQ(plot.GetMaxValue(), c.max);
    }
}

// Round ranges: a round step of the spread over the divisions, from the minimum rounded down;
// and where equal values or a step just above the data's would leave values outside, a range
// that holds them.
TEST(KvBarsDrawObj, RoundRangesHoldTheirValues) {
    struct Case {
        double min, max;
        int divisions;
        double low, high;
    } cases[] = {
        {-5, 20, 4, -10, 30},     // step 6.25 -> 10
        {0, 0, 4, 0, 4},          // all bars at the base
        {0, 1, 4, 0, 8},          // step 0.25: magnitude 1, step 2
        {3, 3, 5, 0, 5},          // equal values inside (0, n): 0 to n
        {7, 7, 5, 0, 10},         // equal values beyond n: from 0, holding them
        {-3, -3, 5, -4, 6},       // equal negative values
        {0, 7, 5, 0, 10},         // the same bars with the base at 0
        {-0.5, 19.4, 10, -5, 45}, // step 1.99 -> 2 would end at 18; 5 holds the maximum
        {0, 100, 0, 0, 200},      // no divisions count as one
    };
    for (const Case& c : cases) {
        double low = NAN, high = NAN;
        KvBarsDrawObj::ComputeNiceRange(c.min, c.max, c.divisions, low, high);
        EXPECT_NEAR(low, c.low, 1e-9) << c.min << ".." << c.max << " / " << c.divisions;
        EXPECT_NEAR(high, c.high, 1e-9) << c.min << ".." << c.max << " / " << c.divisions;
        EXPECT_LE(low, c.min);
        EXPECT_GE(high, c.max);
    }
}

// Without a chart the division count is the chart's default for y, 10.
TEST(KvBarsDrawObj, AutoscaleForcesTheBaseToZeroAndARoundRange) {
    KvBarsDrawObj plot;
    plot.SetBaseValue(3);
    plot.SetAutoscale(true);
    plot.BuildBars(Bars({12, 47}));
    EXPECT_EQ(plot.GetBaseValue(), 0.0);
    EXPECT_EQ(plot.GetBottomValue(), 0.0);
    EXPECT_EQ(plot.GetTopValue(), 50.0);
    EXPECT_EQ(Rects(plot)[1].top, 300); // 47 of 50 on 5000 units
}

// Re-mapping in place (range, then base) gives the rectangles a fresh build gives.
TEST(KvBarsDrawObj, RemappingInPlaceMatchesARebuild) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-300, 900);
    for (int round = 0; round < 20; ++round) {
        std::vector<double> values(1 + round % 7);
        for (double& v : values)
            v = value(random);
        const double a = value(random) - 400, b = a + 50 + round * 60, base = value(random) / 3;
        KvBarsDrawObj moved, fresh;
        moved.BuildBars(Bars(values));
        moved.SetValueRange(a, b);
        moved.SetBaseValue(base);
        fresh.SetValueRange(a, b);
        fresh.SetBaseValue(base);
        fresh.BuildBars(Bars(values));
        ASSERT_EQ(Show(Rects(moved)), Show(Rects(fresh))) << "round " << round;
    }
}

TEST(KvBarsDrawObj, RangesThatAreNoRangeAndFarValuesKeepCoordinatesValid) {
    KvBarsDrawObj plot;
    UseIdentityRange(plot);
    plot.SetValueRange(10, 10);
    plot.SetValueRange(0, NAN);
    plot.SetValueRange(0, INFINITY);
    EXPECT_EQ(plot.GetBottomValue(), 0.0);
    EXPECT_EQ(plot.GetTopValue(), 5000.0);
    plot.BuildBars(Bars({1e300, -INFINITY, INFINITY}));
    const std::vector<RECT> rects = Rects(plot);
    EXPECT_EQ(rects[0].top, -67108864);
    EXPECT_EQ(rects[1].bottom, 67108863);
    EXPECT_EQ(rects[2].top, -67108864);
}

// More bars than logical units still get a place each.
TEST(KvBarsDrawObj, MoreBarsThanUnitsShareTheWidthExactly) {
    KvBarsDrawObj plot;
    plot.BuildBars(Bars(std::vector<double>(10000, 1.0)));
    EXPECT_EQ(plot.GetBarWidth(), 0.5);
    EXPECT_EQ(plot.BarAtX(4999), 9998);
    EXPECT_EQ(Rects(plot).back().right, 5000);
}

// Three bars of 1666 units: the last two units and everything outside L belong to no bar.
TEST(KvBarsDrawObj, BarAtXFindsTheBarUnderALogicalX) {
    KvBarsDrawObj plot;
    plot.BuildBars(Bars({1, 2, 3}));
    const std::pair<int, int> cases[] = {{0, 0},    {1665, 0},  {1666, 1},  {3332, 2},
                                         {4997, 2}, {4998, -1}, {5000, -1}, {-1, -1}};
    for (auto [x, bar] : cases)
        EXPECT_EQ(plot.BarAtX(x), bar) << x;
    KvBarsDrawObj empty;
    EXPECT_EQ(empty.BarAtX(0), -1);
}

// SetForeColor paints outline and fill of every bar until the next build brings their own.
TEST(KvBarsDrawObj, ForeColorRecoloursUntilTheNextBuild) {
    KvBarsDrawObj plot;
    plot.BuildBars(Bars({10, 20}));
    plot.SetForeColor(kRed, false);
    for (const KvRectanglePrimitive* r : plot.GetRectangles()) {
        EXPECT_EQ(r->GetPen().lopnColor, kRed);
        EXPECT_EQ(r->GetBrush().lbColor, kRed);
    }
    plot.BuildBars(Bars({10, 20}));
    EXPECT_EQ(plot.GetRectangles()[0]->GetBrush().lbColor, kGrey);
}

// On a 51 x 51 canvas a logical unit of 100 is one pixel: each bar is outlined in its line
// colour, filled with its fill colour, and a bar at the base shows as a one-pixel line.
TEST(KvBarsDrawObj, PaintsOutlinedFilledBars) {
    TestCanvas canvas(51, 51);
    KvBarsDrawObj plot;
    plot.SetWindowRect(RECT{0, 0, 51, 51});
    UseIdentityRange(plot);
    const std::vector<KvBarLook> bars = {{2500, kRed, kGrey}, {0, kRed, kGrey}};
    plot.BuildBars(bars);
    const DeviceState before(canvas.dc);
    plot.Draw(&canvas.dc, RECT{});
    EXPECT_TRUE(before == DeviceState(canvas.dc));
    EXPECT_EQ(canvas.At(0, 40), kRed);   // left outline of the first bar
    EXPECT_EQ(canvas.At(10, 25), kRed);  // its top at half height
    EXPECT_EQ(canvas.At(10, 40), kGrey); // its fill
    EXPECT_EQ(canvas.At(10, 20), 0xFFFFFFu);
    EXPECT_EQ(canvas.At(40, 50), kRed); // the bar at the base: one pixel high
    EXPECT_EQ(canvas.At(40, 49), 0xFFFFFFu);
}

} // namespace
