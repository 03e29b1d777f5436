// Trends on an XY chart: each trend's samples paired with the master's by time, the regression
// and its figures as IKvTrendStatistics reports them, the mean and deviation, the XY plot and the
// regression curve that follow the scales, and the painted chart.
#include "DispatchDriver.h"
#include "control/KvPlotvia.h"
#include "tests/control/GoldenImage.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/sys/Locale.h"
#include "platform/sys/RegistryStore.h"
#include "plots/KvTrendMarkers.h"
#include "plotvia/IKvTrendStatistics.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"
#include "render/KvPolylinePrimitive.h"
#include "scales/KvScale.h"
#include "scales/KvTimeScale.h"
#include "tests/plots/SampleFixtures.h"
#include "trends/KvRegistryOption.h"
#include "trends/KvTrend.h"
#include "trends/KvTrendStats.h"
#include "trends/KvTrends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <string>

namespace {

// Runs a real chart control on the headless platform and checks what its trends compute when they
// are plotted against the master. A test builds samples with At, Text and Empty, passes them to
// Add, and reads the paired points, the fitted curve or the statistics back from the trend. The
// master has to be added before the trends that pair with it. After a change of regression type
// the fit figures come back only once RebuildXYPlots has run. The fixture keeps the sample sources
// and their strings, since the trends work on them for the length of a test.
constexpr LONGLONG kStart = 134000000000000000LL;
// File times count units of 100 ns, so ten million of them make a second: At(2, v) lies at kStart
// + 20000000.
constexpr LONGLONG kSecond = 10000000;

// A sample at second s of the test's time line.
tagSampleStruct At(int s, double value, bool valid = true, LONG quality = -1) {
    tagSampleStruct sample = MakeSample(kStart + s * kSecond, value, true);
    sample.isValid = valid ? VARIANT_TRUE : VARIANT_FALSE;
    sample.quality = quality;
    return sample;
}

// The string is allocated here and freed elsewhere: Add notes it in texts, and TearDown frees it.
tagSampleStruct Text(int s, const char16_t* text) {
    tagSampleStruct sample = At(s, 0);
    sample.value.vt = VT_BSTR;
    sample.value.bstrVal = SysAllocString(text);
    return sample;
}

// The sample stays valid and keeps its time, but its variant holds nothing. That differs from an
// invalid sample, which has a number and isValid false.
tagSampleStruct Empty(int s) {
    tagSampleStruct sample = At(s, 0);
    sample.value.vt = VT_EMPTY;
    return sample;
}

class XYChart : public ::testing::Test {
protected:
    void SetUp() override {
        SetLocaleOverride("en_US.UTF-8"); // the same axis labels everywhere
        RegistryStore::Instance().UseMemory();
        ASSERT_TRUE(PlotviaStart("headless"));
        host = PlotviaCreateHostWindow(480, 360);
        control = PlotviaCreateControl(host);
        // The tests work on the C++ object behind the control. What a host would do goes through
        // GetPlotviaInterface or a trend's own interface.
        chart = dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control));
        ASSERT_NE(chart, nullptr);
        // The plot type is set before any trend is filled, because the pairing and the mean belong
        // to the XY chart; a standard chart answers get_Mean with E_FAIL.
        chart->GetPlotviaInterface()->put_PlotType(kvcXYChart);
    }
    void TearDown() override {
        for (BSTR text : texts)
            SysFreeString(text);
        // The fixture's members are destroyed after TearDown, so the sources still exist while the
        // control lets go of its trends.
        PlotviaReleaseControl(control);
        PlotviaStop();
    }

    // A trend on the chart with these samples (the first trend added is the master).
    KvTrend* Add(std::vector<tagSampleStruct> samples, int regression = kvcRegressionNone) {
        CountingSource& source = sources.emplace_back(std::vector<SampleRow>{});
        // The source starts without rows and gets finished samples instead, so a test can choose
        // validity, quality and variant type for each one.
        source.samples = std::move(samples);
        for (const tagSampleStruct& s : source.samples)
            if (s.value.vt == VT_BSTR)
                texts.push_back(s.value.bstrVal);
        KvTrend* trend = chart->GetTrends()->AddTrend(0);
        // The type goes in before the samples. Set afterwards, it would count as not computed
        // until the next RebuildXYPlots.
        trend->SetRegressionType(regression);
        trend->InitFromSamples(&source);
        return trend;
    }
    // Takes the way a host takes: the trend's interface hands out an IDispatch, which is then
    // queried for IKvTrendStatistics. The check is an EXPECT because gtest's ASSERT macros work
    // only in functions that return void.
    static PlotviaPtr<IKvTrendStatistics> Stats(KvTrend* trend) {
        PlotviaPtr<IDispatch> d;
        EXPECT_EQ(trend->GetTrendInterface()->get_Statistics(d.Out()), S_OK);
        return PlotviaPtr<IKvTrendStatistics>::Query(d.Get());
    }

    HWND host = nullptr;
    IUnknown* control = nullptr;
    // Borrowed from control, with no reference of its own; it must not be used once TearDown has
    // released the control.
    KvPlotvia* chart = nullptr;
    // A deque, because emplace_back leaves references to its earlier elements valid. A growing
    // vector could move the sources away from the addresses given to InitFromSamples.
    std::deque<CountingSource> sources; // outlive the trends that hold them
    std::vector<BSTR> texts;
};

// The master's values at seconds 0..n-1: 1, 2, 3, ...
std::vector<tagSampleStruct> Master(int n) {
    // Value and second differ by one: an x of 3 in an expected list means the master's sample at
    // second 2.
    std::vector<tagSampleStruct> v;
    for (int s = 0; s < n; ++s)
        v.push_back(At(s, s + 1));
    return v;
}

// master and trend are the input. x, y and good are the expected result, three parallel lists with
// one entry per pair: the master's value, the trend's value and whether the point is good.
struct PairingCase {
    const char* name;
    std::vector<tagSampleStruct> master, trend;
    std::vector<double> x, y;
    std::vector<std::uint8_t> good;
};

TEST_F(XYChart, SamplesPairWithTheMastersAtTheSameTime) {
    // In the second case the trend has samples at seconds 2 and 4, where the master holds 3 and 5,
    // so those become the x values. In the third the trend's second 2 lies between two master
    // samples and still gives no pair: nothing is interpolated.
    const PairingCase cases[] = {
        {"in step",
         Master(3),
         {At(0, 10), At(1, 20), At(2, 30)},
         {1, 2, 3},
         {10, 20, 30},
         {1, 1, 1}},
        // A walk in lock step (both positions moving on together after a miss) pairs nothing
        // here: the master's extra first sample would put it out of step for good.
        {"the master has samples the trend has not",
         Master(5),
         {At(2, 30), At(4, 50)},
         {3, 5},
         {30, 50},
         {1, 1}},
        {"the trend has samples the master has not",
         {At(1, 2), At(3, 4)},
         {At(0, 5), At(1, 20), At(2, 7), At(3, 40), At(9, 9)},
         {2, 4},
         {20, 40},
         {1, 1}},
        {"no time in common", Master(3), {At(5, 1), At(6, 2)}, {}, {}, {}},
        {"empty values pair with nothing; invalid ones pair as bad points",
         Master(4),
         {At(0, 10), Empty(1), At(2, 30, false), At(3, 40)},
         {1, 3, 4},
         {10, 30, 40},
         {1, 0, 1}},
        {"a text that reads as a number pairs; one that does not is no value",
         Master(3),
         {Text(0, u"12.5"), Text(1, u"n/a"), At(2, 30)},
         {1, 3},
         {12.5, 30},
         {1, 1}},
    };
    for (const PairingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The chart is emptied so that the next trend added is the master again; otherwise this
        // case would pair with the master of the case before.
        chart->GetTrends()->RemoveAll();
        Add(c.master);
        // Asking for a linear regression sends each case through the fit as well, including the
        // one with no pairs and the one with a bad point.
        KvTrend* trend = Add(c.trend, kvcRegressionLinear);
        const KvDatasetDrawObj& plot = trend->GetXYPlot();
        EXPECT_EQ(plot.GetXValues(), c.x);
        EXPECT_EQ(plot.GetYValues(), c.y);
        EXPECT_EQ(plot.GetGoodFlags(), c.good);
    }
}

// The trend's time scale may start elsewhere than the master's: its samples pair with the
// master's at the same offset into the two scales.
TEST_F(XYChart, PairingFollowsTheOffsetOfTheTimeScales) {
    KvTrend* master = Add(Master(5));
    // Add would load the samples at once. Here the trend is made by hand, so that both time ranges
    // are in place before its samples are paired.
    KvTrend* trend = chart->GetTrends()->AddTrend(0);
    master->GetTimeScale()->SetFileTimeRange(kStart, kStart + 100 * kSecond);
    trend->GetTimeScale()->SetFileTimeRange(kStart + 10 * kSecond, kStart + 110 * kSecond);
    CountingSource& source = sources.emplace_back(std::vector<SampleRow>{});
    source.samples = {At(11, 20), At(13, 40)}; // 10 s after the master's second and fourth
    trend->InitFromSamples(&source);
    // Second 11 is 1 s into the trend's scale, where the master holds 2; second 13 is 3 s into it,
    // where the master holds 4. By absolute time nothing would match, since the master's samples
    // end at second 4.
    EXPECT_EQ(trend->GetXYPlot().GetXValues(), (std::vector<double>{2, 4}));
}

TEST_F(XYChart, TheExcludeInvalidOptionLeavesOutPairsOfBadQuality) {
    for (const char16_t* option : {u"0", u"-1"}) {
        // For u"0" the second unit copied is the terminating null, which still belongs to the
        // literal.
        SCOPED_TRACE(std::string(option, option + 2));
        HKEY key = nullptr;
        // The option is stored before the trends are filled, because the pairs are formed then.
        // The second round also shows that the value is read again and not kept from the first.
        RegCreateKeyExW(HKEY_CURRENT_USER, KvRegistryOption::kXYOptionsKey, 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
        const std::u16string text(option);
        // The size of a REG_SZ value is in bytes and includes the terminating null: (2 + 1) * 2 =
        // 6 for u"-1".
        RegSetValueExW(key, KvRegistryOption::kXYExcludeValue, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2));
        RegCloseKey(key);
        chart->GetTrends()->RemoveAll();
        // The three pairs have the qualities -1 and -1, 192 and -1, and -1 and 0, so one pair is
        // marked on the master's side and another on the trend's. One pair is left when the option
        // is on.
        Add({At(0, 1), At(1, 2, true, 192), At(2, 3)});
        KvTrend* trend = Add({At(0, 10), At(1, 20), At(2, 30, true, 0)});
        EXPECT_EQ(trend->GetXYPlot().GetXValues().size(), option[0] == u'0' ? 3u : 1u);
    }
}

TEST_F(XYChart, StatisticsReportTheFitAgainstTheMaster) {
    KvTrend* master = Add(Master(3));
    // 3, 5 and 7 lie exactly on 2x + 1 over the master's 1, 2 and 3, so R and R2 are both 1. A is
    // the constant term and B the slope, while the equation text writes the slope first.
    KvTrend* trend = Add({At(0, 3), At(1, 5), At(2, 7)}, kvcRegressionLinear);
    auto stats = Stats(trend);
    ASSERT_TRUE(stats);
    double a = 0, b = 0, r = 0, r2 = 0;
    LONG count = 0;
    EXPECT_EQ(stats->get_RegressionCoefficientA(&a), S_OK);
    EXPECT_EQ(stats->get_RegressionCoefficientB(&b), S_OK);
    EXPECT_EQ(stats->get_LinearCorrelationR(&r), S_OK);
    EXPECT_EQ(stats->get_CoefficientOfDeterminationR2(&r2), S_OK);
    EXPECT_EQ(stats->get_RegressionSampleCount(&count), S_OK);
    EXPECT_DOUBLE_EQ(a, 1.0);
    EXPECT_DOUBLE_EQ(b, 2.0);
    EXPECT_DOUBLE_EQ(r, 1.0);
    EXPECT_DOUBLE_EQ(r2, 1.0);
    EXPECT_EQ(count, 3);
    BSTR equation = nullptr;
    ASSERT_EQ(stats->get_RegressionEquation(&equation), S_OK);
    EXPECT_EQ(BstrToU16(equation), u"y = 2.00000x + 1.00000");
    // A string handed out by a getter belongs to the caller, so it is freed before the variable is
    // used for the next one.
    SysFreeString(equation);

    // The master reports itself against itself.
    auto own = Stats(master);
    ASSERT_EQ(own->get_RegressionEquation(&equation), S_OK);
    EXPECT_EQ(BstrToU16(equation), u"y = x");
    SysFreeString(equation);
    EXPECT_EQ(own->get_RegressionSampleCount(&count), S_OK);
    EXPECT_EQ(count, 3);

    // A new type counts as not computed until the pairing runs again.
    EXPECT_EQ(stats->put_RegressionType(kvcRegressionQuadratic), S_OK);
    // A failing getter still writes its result: b held 2.0 from the linear fit and comes back as
    // 0.0. The sample count succeeds and reports 0.
    EXPECT_EQ(stats->get_RegressionCoefficientB(&b), E_FAIL);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(stats->get_RegressionSampleCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    // Pairs and fits again, now with the quadratic, for which three points are just enough.
    chart->RebuildXYPlots();
    EXPECT_EQ(stats->get_RegressionCoefficientB(&b), S_OK);
}

// A fit the pairs cannot make fails every member that needs one, with 0 (and no equation); a
// trend without a single pair has the fit of zeros, which succeeds.
TEST_F(XYChart, AFitThatCannotBeMadeFailsAndNoPairsGiveZeros) {
    const struct {
        const char* name;
        std::vector<tagSampleStruct> master;
        int type;
        HRESULT expected;
    } cases[] = {
        {"logarithm where every x <= 0",
         {At(0, 0), At(1, -1), At(2, -2)},
         kvcRegressionLogarithmic,
         E_FAIL},
        {"a line through one x", {At(0, 4), At(1, 4), At(2, 4)}, kvcRegressionLinear, E_FAIL},
        {"no pairs at all", {At(7, 1), At(8, 2)}, kvcRegressionLinear, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chart->GetTrends()->RemoveAll();
        Add(c.master);
        KvTrend* trend = Add({At(0, 3), At(1, 5), At(2, 7)}, c.type);
        auto stats = Stats(trend);
        using Member = HRESULT (IKvTrendStatistics::*)(double*);
        for (Member member : {&IKvTrendStatistics::get_LinearCorrelationR,
                              &IKvTrendStatistics::get_CoefficientOfDeterminationR2,
                              &IKvTrendStatistics::get_RegressionCoefficientA,
                              &IKvTrendStatistics::get_RegressionCoefficientB,
                              &IKvTrendStatistics::get_RegressionCoefficientC}) {
            double value = 7;
            EXPECT_EQ((stats.Get()->*member)(&value), c.expected);
            EXPECT_EQ(value, 0.0);
        }
        BSTR equation = nullptr;
        EXPECT_EQ(stats->get_RegressionEquation(&equation), c.expected);
        EXPECT_EQ(BstrToU16(equation), u"");
        SysFreeString(equation);
        LONG count = 7;
        EXPECT_EQ(stats->get_RegressionSampleCount(&count), S_OK);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(trend->GetRegressionLine().GetList().empty());
    }
}

// A pair with a bad sample is kept as a bad point of the plot but is no part of the fit, as a bad
// value is no part of the mean; the master counts its good samples.
TEST_F(XYChart, TheFitTakesOnlyThePairsItDraws) {
    KvTrend* master = Add({At(0, 1), At(1, 2), At(2, 3), At(3, 4, false), At(4, 5)});
    KvTrend* trend =
        Add({At(0, 3), At(1, 999, false), At(2, 7), At(3, 9), At(4, 11)}, kvcRegressionLinear);
    EXPECT_EQ(trend->GetXYPlot().GetGoodFlags(), (std::vector<std::uint8_t>{1, 0, 1, 0, 1}));
    auto stats = Stats(trend);
    double a = 0, b = 0, r = 0;
    LONG count = 0;
    EXPECT_EQ(stats->get_RegressionCoefficientA(&a), S_OK);
    EXPECT_EQ(stats->get_RegressionCoefficientB(&b), S_OK);
    EXPECT_EQ(stats->get_LinearCorrelationR(&r), S_OK);
    EXPECT_EQ(stats->get_RegressionSampleCount(&count), S_OK);
    EXPECT_DOUBLE_EQ(a, 1.0);
    EXPECT_DOUBLE_EQ(b, 2.0);
    EXPECT_DOUBLE_EQ(r, 1.0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Stats(master)->get_RegressionSampleCount(&count), S_OK);
    EXPECT_EQ(count, 4);
}

TEST_F(XYChart, WithoutARegressionTheFitFiguresFail) {
    Add(Master(3));
    KvTrend* trend = Add({At(0, 3), At(1, 5), At(2, 7)}, kvcRegressionNone);
    auto stats = Stats(trend);
    // Starting from 7 shows that the zeros below were written by the getters and were not there
    // before.
    double r = 7;
    LONG count = 7;
    BSTR equation = nullptr;
    EXPECT_EQ(stats->get_LinearCorrelationR(&r), E_FAIL);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(stats->get_RegressionEquation(&equation), E_FAIL);
    EXPECT_EQ(equation, nullptr);
    EXPECT_EQ(stats->get_RegressionSampleCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(trend->GetRegressionLine().GetList().empty());
}

// valid tells whether both getters succeed. Where it is false, mean and deviation are the zeros
// written along with E_FAIL.
struct MeanCase {
    const char* name;
    std::vector<tagSampleStruct> samples;
    bool valid;
    double mean, deviation;
};

TEST_F(XYChart, MeanAndDeviationCountTheGoodValuesOnly) {
    // The deviation divides by n - 1: around 2.5 the squares of 1, 2, 3, 4 add up to 5, and the
    // root of 5 / 3 is 1.29099. A single value gives 0. The text "7" is left out here, although a
    // text that reads as a number does take part in the pairing.
    const MeanCase cases[] = {
        {"1, 2, 3, 4", {At(0, 1), At(1, 2), At(2, 3), At(3, 4)}, true, 2.5, 1.2909944487358056},
        {"texts and invalid samples do not count",
         {At(0, 1), Text(1, u"7"), At(2, 2), At(3, 100, false), At(4, 3), Empty(5), At(6, 4)},
         true,
         2.5,
         1.2909944487358056},
        {"one value", {At(0, 42)}, true, 42, 0},
        {"no value", {At(0, 1, false)}, false, 0, 0},
    };
    for (const MeanCase& c : cases) {
        SCOPED_TRACE(c.name);
        chart->GetTrends()->RemoveAll();
        // The trend is alone on the chart and so is the master itself; the mean needs no second
        // trend.
        auto stats = Stats(Add(c.samples));
        double mean = -1, deviation = -1;
        EXPECT_EQ(stats->get_Mean(&mean), c.valid ? S_OK : E_FAIL);
        EXPECT_EQ(stats->get_StdDeviation(&deviation), c.valid ? S_OK : E_FAIL);
        EXPECT_DOUBLE_EQ(mean, c.mean);
        EXPECT_DOUBLE_EQ(deviation, c.deviation);
    }
    // A standard chart computes neither.
    chart->GetTrends()->RemoveAll();
    chart->GetPlotviaInterface()->put_PlotType(kvcStandardChart);
    auto stats = Stats(Add({At(0, 1), At(1, 2)}));
    double mean = 0;
    EXPECT_EQ(stats->get_Mean(&mean), E_FAIL);
}

TEST_F(XYChart, StatisticsHeldByTheHostOutliveTheirTrend) {
    KvTrend* trend = Add(Master(3));
    // This pointer keeps the statistics object alive after the trend has gone. Calls on it must
    // then fail cleanly and not reach for the trend.
    auto stats = Stats(trend);
    double v = 0;
    EXPECT_EQ(stats->get_MinValue(&v), S_OK);
    EXPECT_EQ(v, 1.0);
    chart->GetTrends()->RemoveAll(); // the last reference on the trend
    EXPECT_EQ(stats->get_MinValue(&v), E_FAIL);
    EXPECT_EQ(stats->put_RegressionType(kvcRegressionLinear), E_FAIL);
}

// The XY plot maps x through the master's value range and y through the trend's; a change of
// either re-maps the points and the regression curve.
TEST_F(XYChart, ThePlotAndTheCurveFollowTheScales) {
    KvTrend* master = Add(Master(11));
    std::vector<tagSampleStruct> quadratic;
    for (int s = 0; s < 11; ++s)
        quadratic.push_back(At(s, (s + 1) * (s + 1)));
    KvTrend* trend = Add(quadratic, kvcRegressionQuadratic);
    // Both ranges are set after the samples were paired and fitted, so the positions checked below
    // come from the re-mapping.
    master->GetValueScale()->SetRangeValues(0, 20);
    trend->GetValueScale()->SetRangeValues(0, 200);
    const KvDatasetDrawObj& plot = trend->GetXYPlot();
    EXPECT_EQ(plot.GetXLeftValue(), 0.0);
    EXPECT_EQ(plot.GetXRightValue(), 20.0);
    EXPECT_EQ(plot.GetYTopValue(), 200.0);
    // The curve spans the master's data, 1..11, in 101 points of one polyline.
    ASSERT_EQ(trend->GetCurveX().size(), 101u);
    EXPECT_DOUBLE_EQ(trend->GetCurveX().front(), 1.0);
    EXPECT_DOUBLE_EQ(trend->GetCurveX().back(), 11.0);
    const auto& runs = trend->GetRegressionLine().GetList();
    ASSERT_EQ(runs.size(), 1u);
    const auto& line = static_cast<KvPolylinePrimitive*>(runs.front())->GetPoints();
    ASSERT_EQ(line.size(), 101u);
    // x = 11, y = 121 at logical (2750, 1975): 11/20 of the width, 79/200 below the top.
    EXPECT_NEAR(line.back().x, 2750, 1);
    EXPECT_NEAR(line.back().y, 1975, 1);
    // The samples are exact squares, so the fitted curve passes through the last pair, and its
    // marker lands where the curve ends.
    const POINT marker = plot.GetMarkers()->GetPoints().back();
    EXPECT_NEAR(marker.x, 2750, 1);
    EXPECT_NEAR(marker.y, 1975, 1);
}

// Zooming an XY chart narrows the master's range along x and every other trend's along y, and
// moves the points with them; unzooming gives back the ranges exactly.
TEST_F(XYChart, ZoomNarrowsTheMastersXAndTheOthersYAndUnzoomRestoresThem) {
    KvTrend* master = Add(Master(11));
    std::vector<tagSampleStruct> squares;
    for (int s = 0; s < 11; ++s)
        squares.push_back(At(s, (s + 1) * (s + 1)));
    KvTrend* trend = Add(squares);
    master->GetValueScale()->SetRangeValues(0, 20);
    trend->GetValueScale()->SetRangeValues(0, 200);
    IKvPlotvia* plotvia = chart->GetPlotviaInterface();
    ASSERT_EQ(plotvia->put_AllowSelection(VARIANT_TRUE), S_OK);
    const std::vector<POINT> before = trend->GetXYPlot().GetMarkers()->GetPoints();

    ASSERT_EQ(plotvia->Zoom(75, 25, 25, 75), S_OK); // top, bottom, left, right in percent
    LONG level = 0;
    EXPECT_EQ(plotvia->get_ZoomLevel(&level), S_OK);
    EXPECT_EQ(level, 1);
    EXPECT_DOUBLE_EQ(master->GetValueScale()->GetStartValue(), 5);
    EXPECT_DOUBLE_EQ(master->GetValueScale()->GetStopValue(), 15);
    EXPECT_DOUBLE_EQ(trend->GetValueScale()->GetStartValue(), 50);
    EXPECT_DOUBLE_EQ(trend->GetValueScale()->GetStopValue(), 150);
    EXPECT_EQ(trend->GetXYPlot().GetXLeftValue(), master->GetValueScale()->GetStartValue());
    // The point (10, 100) sat at logical (2500, 2500) of 5000 and now sits in the middle too;
    // (1, 1) moved left and down out of the plot.
    const std::vector<POINT> after = trend->GetXYPlot().GetMarkers()->GetPoints();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NEAR(after[9].x, 2500, 1);
    EXPECT_NEAR(after[9].y, 2500, 1);
    EXPECT_LT(after[0].x, 0);
    EXPECT_GT(after[0].y, 5000);

    ASSERT_EQ(plotvia->Zoom(100, 0, 0, 50), S_OK);
    ASSERT_EQ(plotvia->UnZoom(1), S_OK);
    EXPECT_EQ(master->GetValueScale()->GetStartValue(), 5.0);
    EXPECT_EQ(trend->GetValueScale()->GetStopValue(), 150.0);
    ASSERT_EQ(plotvia->UnZoom(1), S_OK);
    EXPECT_EQ(master->GetValueScale()->GetStartValue(), 0.0);
    EXPECT_EQ(master->GetValueScale()->GetStopValue(), 20.0);
    EXPECT_EQ(trend->GetValueScale()->GetStartValue(), 0.0);
    EXPECT_EQ(trend->GetValueScale()->GetStopValue(), 200.0);
    const std::vector<POINT> restored = trend->GetXYPlot().GetMarkers()->GetPoints();
    ASSERT_EQ(restored.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(restored[i].x == before[i].x && restored[i].y == before[i].y) << i;
}

// Histogram and custom charts do not zoom: the level stays 0 and no range moves.
TEST_F(XYChart, HistogramAndCustomChartsIgnoreZoom) {
    KvTrend* trend = Add(Master(11));
    trend->GetValueScale()->SetRangeValues(0, 20);
    IKvPlotvia* plotvia = chart->GetPlotviaInterface();
    ASSERT_EQ(plotvia->put_AllowSelection(VARIANT_TRUE), S_OK);
    for (kvcChartTypeEnum type : {kvcHistogramChart, kvcCustomChart}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(plotvia->put_PlotType(type), S_OK);
        const double start = trend->GetValueScale()->GetStartValue();
        const double stop = trend->GetValueScale()->GetStopValue();
        EXPECT_EQ(plotvia->Zoom(75, 25, 25, 75), S_OK);
        LONG level = -1;
        EXPECT_EQ(plotvia->get_ZoomLevel(&level), S_OK);
        EXPECT_EQ(level, 0);
        EXPECT_EQ(trend->GetValueScale()->GetStartValue(), start);
        EXPECT_EQ(trend->GetValueScale()->GetStopValue(), stop);
    }
}

TEST_F(XYChart, ACurveBreaksWhereTheModelHasNoValue) {
    // Master values from -5 to 5: the logarithm has values right of 0 only, 1/x on both sides.
    std::vector<tagSampleStruct> m, logTrend, inverseTrend;
    for (int s = 0; s <= 10; ++s) {
        const double x = s - 5;
        m.push_back(At(s, x));
        // log has no finite value for x at or below 0, nor has 3 / x at 0, so those samples get a
        // plain number and still form pairs.
        logTrend.push_back(At(s, x > 0 ? 2 * std::log(x) + 1 : -1));
        inverseTrend.push_back(At(s, x != 0 ? 3 / x : 0));
    }
    Add(m);
    KvTrend* log = Add(logTrend, kvcRegressionLogarithmic);
    KvTrend* inverse = Add(inverseTrend, kvcRegressionInverse);
    EXPECT_EQ(log->GetRegressionLine().GetList().size(), 1u);
    EXPECT_EQ(inverse->GetRegressionLine().GetList().size(), 2u) << "one branch each side of 0";
    // Close to 0 both models grow without limit, and a double beyond the range of LONG has no
    // defined conversion, so the points have to be bounded. y becomes a double before abs because
    // the smallest LONG has no positive counterpart.
    for (KvTrend* t : {log, inverse})
        for (KvDrawPrimitive* p : t->GetRegressionLine().GetList())
            for (const POINT& pt : static_cast<KvPolylinePrimitive*>(p)->GetPoints())
                EXPECT_LE(std::abs(static_cast<double>(pt.y)), 67108864.0);
}

// The statistics by name, as a script reaches them.
TEST_F(XYChart, StatisticsByName) {
    Add(Master(4));
    // The values are 2 to the power of the master's 1, 2, 3 and 4, so the exponential fit is
    // exact, with factor 1 and base 2.
    KvTrend* trend = Add({At(0, 2), At(1, 4), At(2, 8), At(3, 16)});
    DispatchDriver t(trend->GetTrendInterface());
    IDispatch* s = nullptr;
    ASSERT_EQ(t.GetObject(u"Statistics", &s), S_OK);
    DispatchDriver stats(s);
    // The driver holds its own reference, so the one received from GetObject is given back at
    // once.
    s->Release();
    ASSERT_EQ(stats.Put(u"RegressionType", DispatchDriver::Integer(kvcRegressionExponential)),
              S_OK);
    chart->RebuildXYPlots();
    VARIANT v{};
    ASSERT_EQ(stats.Get(u"RegressionEquation", &v), S_OK);
    EXPECT_EQ(BstrToU16(v.bstrVal), u"y = 1.00000 * pow(2.00000, x)");
    // Frees the equation's string before v receives the next property.
    VariantClear(&v);
    ASSERT_EQ(stats.Get(u"ShowRegressionLine", &v), S_OK);
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, 1) << "1, not -1";
    ASSERT_EQ(stats.Get(u"Mean", &v), S_OK);
    EXPECT_DOUBLE_EQ(v.dblVal, 7.5);
}

// The picture a reader sees: markers, the fitted curve, and a bad point breaking the line.
TEST_F(XYChart, PaintsMarkersTheCurveAndAGapAtABadPoint) {
    KvTrend* master = Add(Master(20));
    std::vector<tagSampleStruct> samples;
    for (int s = 0; s < 20; ++s)
        samples.push_back(At(s, 0.2 * (s + 1) * (s + 1) + 3 * std::sin(s), s != 9));
    KvTrend* trend = Add(samples, kvcRegressionQuadratic);
    trend->PutForeColor(RGB(200, 0, 0));
    trend->GetXYPlot().SetLineStyle(PS_DOT); // the line hidden by default, to show the gap
    trend->GetXYPlot().GetMarkers()->SetStyle(kvCircleMarker);
    master->ApplyAutoscale(true);
    trend->ApplyAutoscale(true);
    const std::string path = std::string(PLOTVIA_BINARY_DIR) + "/xy-chart.png";
    ASSERT_TRUE(PlotviaSaveWindowPng(PlotviaGetControlWindow(control), path));
    PixelSurface picture;
    ASSERT_TRUE(PixelSurface::LoadImageFile(path, &picture));
    int red = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            red += picture.Pixel(x, y) == 0xC80000;
    EXPECT_GT(red, 400) << "markers, line and curve in the trend's colour";
    EXPECT_EQ(trend->GetXYPlot().GetPolylines().size(), 2u) << "split at the bad point";
    EXPECT_EQ(trend->GetXYPlot().GetMarkers()->GetPoints().size(), 19u);
    const GoldenResult golden = CompareWithGolden(picture, "xy-chart");
    EXPECT_TRUE(golden.passed) << golden.message;
}

} // namespace
