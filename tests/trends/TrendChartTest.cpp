// A trend on a real (headless) chart: what it paints, how it moves the margins, and that the
// same chart driven by name through IDispatch paints the same pixels.
#include "../plots/SampleFixtures.h"
#include "axes/KvMultiAxis.h"
#include "control/KvPlotvia.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"
#include "plots/KvTrendMarkers.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaHost.h"
#include "render/KvPolylinePrimitive.h"
#include "scales/KvScale.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

// Times count in units of 100 nanoseconds, which makes kSecond ten million of them.
constexpr LONGLONG kStart = 134000000000000000LL;
constexpr LONGLONG kSecond = 10000000;
// A COLORREF keeps red in its lowest byte, so this is 0x0000FF, while the pictures are searched
// for red as 0xFF0000. The two forms must not be mixed: RGB(0, 0, 255) is found as 0x0000FF.
constexpr COLORREF kRed = RGB(255, 0, 0);

// 1 January 1601 as an automation date (days since 30 December 1899).
constexpr double kDateOfFileTimeZero = -109205.0;

// kStart is about 155092.59 days after the file time zero, which gives a DATE of about 45887.59. A
// double of this size steps by 16 ticks, or 1.6 microseconds, far less than the second between
// samples.
DATE ToDate(LONGLONG fileTime) {
    return kDateOfFileTimeZero + static_cast<double>(fileTime) / KV_TICKS_PER_DAY;
}

// n samples one second apart: a slow sine, with the samples whose index is in bad left out.
IKvSampleSource* Source(int n, std::vector<int> bad = {}) {
    // The caller owns the one reference returned and has to release it.
    std::vector<KvSample> samples;
    for (int i = 0; i < n; ++i) {
        KvSample s;
        s.time = kStart + i * kSecond;
        // A bad sample stays in the list with its time and is only marked invalid, so the source
        // still counts n samples.
        s.valid = std::find(bad.begin(), bad.end(), i) == bad.end();
        // The values stay between 10 and 90. With 100 samples the sine passes both its peak, near
        // i = 31, and its trough, near i = 94.
        s.value = 50 + 40 * std::sin(i / 20.0);
        samples.push_back(s);
    }
    IKvSampleSource* source = nullptr;
    KvMemorySampleSource::Create(std::move(samples), &source);
    return source;
}

class TrendChartTest : public ::testing::Test {
protected:
    // The registry is switched to memory before the start, so that options stored on the machine
    // cannot change what is painted.
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        ASSERT_TRUE(PlotviaStart("headless"));
    }
    // Charts are locals of the test bodies, so they are released before this stops the platform.
    void TearDown() override { PlotviaStop(); }

    struct Chart {
        HWND host = nullptr;
        IUnknown* control = nullptr;
        KvPlotvia* chart = nullptr;
        // Only control is owned; chart points into the same object and ends with it. The null
        // check covers a set-up that failed before the control was made.
        ~Chart() {
            if (control != nullptr)
                PlotviaReleaseControl(control);
        }
    };
    // Fills a Chart the caller owns, because an ASSERT needs a function without a result. The
    // ASSERT leaves only this helper, so a test would go on with a null chart.
    void MakeChart(Chart& c, int width = 400, int height = 300) {
        c.host = PlotviaCreateHostWindow(width, height);
        c.control = PlotviaCreateControl(c.host);
        c.chart = dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(c.control));
        ASSERT_NE(c.chart, nullptr);
    }
    // Goes through a PNG file, which is lossless, so exact colours can be compared afterwards. The
    // process id in the name keeps test processes running at the same time apart, and the file is
    // removed at once so that the next picture can use the same path.
    PixelSurface Picture(Chart& c) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("plotvia-trend-chart-" + std::to_string(::getpid()) + ".png"))
                                     .string();
        EXPECT_TRUE(PlotviaSaveWindowPng(PlotviaGetControlWindow(c.control), path));
        PixelSurface picture;
        EXPECT_TRUE(PixelSurface::LoadImageFile(path, &picture));
        std::filesystem::remove(path);
        return picture;
    }
    // The columns that hold at least one pixel of the colour.
    static std::vector<int> ColumnsWith(const PixelSurface& p, std::uint32_t rgb) {
        // Every column appears once, from left to right, so a difference above 1 between
        // neighbours is a gap in the painting.
        std::vector<int> columns;
        for (int x = 0; x < p.Width(); ++x)
            for (int y = 0; y < p.Height(); ++y)
                if (p.Pixel(x, y) == rgb) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    }
};

// The early-bound set-up: one red trend over the whole range of n samples, autoscaled.
KvTrend* AddRedTrend(KvPlotvia* chart, IKvSampleSource* source, int n) {
    // The range ends on the last sample, not one second after it: 200 samples span 199 seconds.
    const DATE start = ToDate(kStart);
    const DATE stop = ToDate(kStart + (n - 1) * kSecond);
    chart->GetTimeScale()->SetTimeRange(start, stop);
    KvTrend* trend = chart->GetTrends()->AddTrend(0);
    // The trend has a time scale of its own, which gets the same range as the chart's.
    trend->GetTimeScale()->SetTimeRange(start, stop);
    trend->PutForeColor(kRed);
    // Switched on while the trend is still empty; the load that follows then has to fit the scale
    // to the samples. The trend returned belongs to the chart's collection and must not be
    // released by the caller.
    trend->ApplyAutoscale(true);
    trend->InitFromSamples(source);
    return trend;
}

TEST_F(TrendChartTest, ABadSampleLeavesAGapWithBadDataMarkers) {
    IKvSampleSource* source = Source(200, {100});
    Chart c;
    MakeChart(c);
    KvTrend* trend = AddRedTrend(c.chart, source, 200);
    KvTrendMarkers* bad = trend->GetTimePlot().GetBadDataMarkers();
    // Hidden at first so that the red columns come from the line and not from markers.
    bad->SetVisible(false);
    const std::vector<int> red = ColumnsWith(Picture(c), 0xFF0000);
    // Guards the gap count, which would mean nothing in an empty picture.
    ASSERT_GT(red.size(), 100u);
    // The line stops on both sides of the bad sample: one gap of at least one column inside.
    int gaps = 0;
    // Adds one for each pair of neighbouring red columns more than one apart: 10, 11, 15 counts as
    // one gap.
    for (size_t i = 1; i < red.size(); ++i)
        gaps += red[i] - red[i - 1] > 1;
    EXPECT_EQ(gaps, 1);
    bad->SetVisible(true);
    bad->PutColor(RGB(0, 0, 255));
    c.chart->InvalidateChart(); // marker settings show at the next paint
    // One marker on each side makes 2 * 5 = 10 columns at most, and fewer where the two overlap.
    const size_t blue = ColumnsWith(Picture(c), 0x0000FF).size();
    EXPECT_GE(blue, 5u) << "markers of five pixels beside the gap";
    EXPECT_LE(blue, 10u) << "and nowhere else";
    // Samples 0 to 99 form one line and 101 to 199 the other.
    EXPECT_EQ(trend->GetTimePlot().GetPolylines().size(), 2u);
    source->Release();
}

TEST_F(TrendChartTest, AutoscaleAndTheLeftMarginFollowTheTrend) {
    IKvSampleSource* source = Source(100);
    Chart c;
    MakeChart(c);
    int left0 = 0, right0 = 0, top0 = 0, bottom0 = 0;
    // The margins before any trend exists, as the lower bound for those after it.
    c.chart->GetMarginValues(left0, right0, top0, bottom0);
    KvTrend* trend = AddRedTrend(c.chart, source, 100);
    // The samples run from about 10 to 90, which autoscaling widens to 0 to 100.
    EXPECT_EQ(trend->GetValueScale()->GetStartValue(), 0.0);
    EXPECT_EQ(trend->GetValueScale()->GetStopValue(), 100.0);
    int left = 0, right = 0, top = 0, bottom = 0;
    c.chart->GetMarginValues(left, right, top, bottom);
    EXPECT_GE(left, left0);
    EXPECT_GE(left, 60) << "labels of six characters or fewer count 60 pixels";
    EXPECT_EQ(c.chart->GetValueAxis().GetAxisKind(), 2);

    // Autoscale off still computes the range but leaves the scale alone.
    trend->GetValueScale()->SetRangeValues(-1000, 1000);
    trend->ApplyAutoscale(false);
    EXPECT_EQ(trend->GetAutoscaleMin(), 0.0);
    EXPECT_EQ(trend->GetValueScale()->GetStartValue(), -1000.0);
    source->Release();
}

TEST_F(TrendChartTest, LabelWidthsWidenTheLeftMargin) {
    Chart c;
    MakeChart(c);
    KvTrend* trend = c.chart->GetTrends()->AddTrend(0);
    // All cases measure a label of 40 pixels, for which the left margin needs 43. 30 grows to 43,
    // while 50 and 60 stay. With a fit pending the right margin is widened too, 40 to 67, but 90
    // is left alone.
    const struct {
        int left, right;
        bool pending;
        int width;
        int expectLeft, expectRight;
    } cases[] = {
        {30, 50, false, 40, 43, 50}, // only the left margin grows
        {30, 30, false, 40, 43, 43}, // equal margins stay equal
        {60, 60, false, 40, 60, 60}, // wide enough already
        {30, 40, true, 40, 43, 67},  // after an annotation: room on the right as well
        {50, 90, true, 40, 50, 90},  // the right margin is wide enough: nothing set
    };
    for (const auto& m : cases) {
        int l = 0, r = 0, t = 0, b = 0;
        c.chart->GetMarginValues(l, r, t, b);
        // Both margins and the flag are set anew for each case, so no case depends on the one
        // before; top and bottom are passed back as read.
        c.chart->ApplyMargins(m.left, m.right, t, b);
        c.chart->SetMarginFitPending(m.pending);
        trend->FitValueLabelMargin(m.width);
        c.chart->GetMarginValues(l, r, t, b);
        EXPECT_EQ(l, m.expectLeft) << m.left << "," << m.right;
        EXPECT_EQ(r, m.expectRight) << m.left << "," << m.right;
        // The fit uses up the flag, even in the last case, where no margin changes.
        EXPECT_FALSE(c.chart->IsMarginFitPending());
    }
}

TEST_F(TrendChartTest, AddingTrendsMeasuresTheirLabelsAboutOnceEach) {
    // Each trend change refreshes the value axes; a refresh measures the labels of what changed,
    // not of every trend again, so adding n trends costs about n axes of measuring.
    Chart c;
    MakeChart(c, 400, 600);
    int measured = 0;
    // The lambda captures nothing, so the counter reaches it through the void pointer. measured
    // has to live until the observer is taken off.
    GdiSetCallObserver(
        [](const GdiCall& call, void* count) {
            if (call.op == 6) // a text measured
                ++*static_cast<int*>(count);
        },
        &measured);
    constexpr int kTrends = 40;
    for (int i = 0; i < kTrends; ++i) {
        std::vector<KvSample> samples;
        // Trend i holds 1000 * i to 1000 * i + 2, so each has a range and labels of its own and
        // none can be served by another's.
        for (int k = 0; k < 3; ++k)
            samples.push_back(
                KvSample{kStart + k * kSecond, 1000.0 * i + k, KV_QUALITY_GOOD, true});
        IKvSampleSource* source = nullptr;
        KvMemorySampleSource::Create(std::move(samples), &source);
        KvTrend* trend = c.chart->GetTrends()->AddTrend(0);
        trend->PutForeColor(RGB(i, 0, 0));
        trend->ApplyAutoscale(true);
        trend->InitFromSamples(source);
        source->Release();
    }
    // Taken off before the labels are computed again for comparison, so that work is not counted.
    GdiSetCallObserver(nullptr, nullptr);
    KvMultiAxis& axes = c.chart->GetValueAxis();
    ASSERT_EQ(axes.GetAxisCount(), kTrends);
    // The limit is 160 axes of labels. Measuring every trend again at each addition would cost at
    // least 1 + 2 + ... + 40 = 820, so the two behaviours are well apart.
    EXPECT_LT(measured, 4 * kTrends * axes.GetLabelCount()) << "texts measured";
    // The labels kept are the ones a fresh computation gives.
    for (int i = 0; i < kTrends; ++i) {
        // Axis i belongs to trend i here, because all 40 trends show an axis. The comparison
        // catches labels that were kept although the range had changed.
        KvTrend* trend = c.chart->GetTrends()->GetAt(i);
        KvAxisLabels<double> fresh(trend->GetValueScale()->GetStartValue(),
                                   trend->GetValueScale()->GetStopValue(), axes.GetLabelCount());
        fresh.SetValueFormatter(trend);
        fresh.SetFormat(u"");
        EXPECT_EQ(axes.GetAxisLabels(i), fresh.GetLabels()) << "trend " << i;
    }
}

// The value axes are those of the trends that show one, in the collection's order, through
// hiding and showing a trend or its scale, moving, adding and removing trends.
TEST_F(TrendChartTest, TheValueAxesFollowWhichTrendsShowOneAndTheirOrder) {
    Chart c;
    MakeChart(c);
    std::vector<KvTrend*> trends;
    // The three stops differ, so the topmost label tells which trend an axis belongs to.
    for (double stop : {10.0, 200.0, 3000.0}) {
        KvTrend* trend = c.chart->GetTrends()->AddTrend(0);
        trend->GetValueScale()->SetRangeValues(0, stop);
        trends.push_back(trend);
    }
    // Asks the chart again on each call, so each check sees the state after the change just above
    // it.
    const auto axes = [&] {
        std::vector<std::u16string> tops;
        KvMultiAxis& axis = c.chart->GetValueAxis();
        for (int i = 0; i < axis.GetAxisCount(); ++i)
            tops.push_back(axis.GetAxisLabels(i).back());
        return tops;
    };
    using Tops = std::vector<std::u16string>;
    EXPECT_EQ(axes(), (Tops{u"10", u"200", u"3000"}));
    // Hides only the value scale; the trend itself stays visible and in the collection.
    trends[1]->GetValueScale()->GetChartScale()->put_IsVisible(VARIANT_FALSE);
    EXPECT_EQ(axes(), (Tops{u"10", u"3000"}));
    trends[1]->GetValueScale()->GetChartScale()->put_IsVisible(VARIANT_TRUE);
    EXPECT_EQ(axes(), (Tops{u"10", u"200", u"3000"}));
    // trends keeps the order of creation while the collection now runs 3000, 10, 200. Indexes
    // below refer to the vector, so trends[0] is the one that ends at 10.
    ASSERT_EQ(c.chart->GetTrends()->MoveByHandle(trends[2]->GetHandle(), 1), S_OK);
    EXPECT_EQ(axes(), (Tops{u"3000", u"10", u"200"}));
    // Two different switches take an axis away: the trend's visibility and its ShowsInfo. Only the
    // first is turned back on below, so 200 stays out.
    trends[0]->PutIsVisible(VARIANT_FALSE);
    trends[1]->PutShowsInfo(VARIANT_FALSE);
    EXPECT_EQ(axes(), (Tops{u"3000"}));
    trends[0]->PutIsVisible(VARIANT_TRUE);
    EXPECT_EQ(axes(), (Tops{u"3000", u"10"}));
    // Counts from 0 and removes the trend that was moved to the front, the one that ends at 3000.
    // trends[2] must not be used after this.
    c.chart->GetTrends()->RemoveTrendAt(0);
    c.chart->GetTrends()->AddTrend(0)->GetValueScale()->SetRangeValues(0, 40);
    EXPECT_EQ(axes(), (Tops{u"10", u"40"}));
}

TEST_F(TrendChartTest, ARemovedTrendTheHostHoldsOutlivesTheChart) {
    IKvTrend* held = nullptr;
    {
        Chart c;
        MakeChart(c);
        IKvTrends* trends = c.chart->GetTrends()->GetTrendsInterface();
        // Add hands out a reference, and held is what keeps the trend alive once Remove has taken
        // it out of the collection.
        ASSERT_EQ(trends->Add(0, &held), S_OK);
        ASSERT_EQ(trends->Remove(1), S_OK);
        IDispatch* chart = nullptr;
        EXPECT_EQ(held->get_Chart(&chart), E_NOINTERFACE) << "it left the chart";
    }
    LONG width = -1;
    // The chart is gone at the closing brace above. Setting a property now must work without one,
    // though the trend was once attached.
    EXPECT_EQ(held->put_LineWidth(2), S_OK);
    EXPECT_EQ(held->get_LineWidth(&width), S_OK);
    EXPECT_EQ(width, 2);
    held->Release();
}

TEST_F(TrendChartTest, AutoscaleWithoutDataUsesTheNoDataRange) {
    Chart c;
    MakeChart(c);
    KvTrend* trend = c.chart->GetTrends()->AddTrend(0);
    trend->ApplyAutoscale(true);
    // Without samples the scale gets the finite range -5 to 5, not the inverted limits that a
    // trend without data reports as its data range.
    EXPECT_EQ(trend->GetValueScale()->GetStartValue(), -5.0);
    EXPECT_EQ(trend->GetValueScale()->GetStopValue(), 5.0);
}

TEST_F(TrendChartTest, AValueScaleChangeRemapsWithoutReadingTheSource) {
    std::vector<SampleRow> rows;
    for (int i = 0; i < 100; ++i)
        rows.push_back({kStart + i * kSecond, 50 + 40 * std::sin(i / 20.0), true});
    CountingSource source(rows);
    Chart c;
    MakeChart(c);
    KvTrend* trend = AddRedTrend(c.chart, &source, 100);
    // A copy on purpose: the points are mapped again below, and a reference would compare the new
    // points with themselves.
    const auto before = trend->GetTimePlot().GetPolylines().at(0)->GetPoints();
    const int reads = source.reads;
    trend->GetValueScale()->SetRangeValues(-100, 200);
    const auto& after = trend->GetTimePlot().GetPolylines().at(0)->GetPoints();
    EXPECT_EQ(source.reads, reads);
    ASSERT_EQ(after.size(), before.size());
    // Sample 10 has the value 50 + 40 * sin(0.5), about 69.2. That is 69 percent of the way up a
    // scale from 0 to 100 but 56 percent of one from -100 to 200, so y moves and x, which depends
    // on time, does not.
    EXPECT_NE(after[10].y, before[10].y);
    EXPECT_EQ(after[10].x, before[10].x);
    trend->InitFromSamples(nullptr); // lets the source go before it does
}

// Invokes a member by name; returns the status and the result.
HRESULT Call(IDispatch* target, const char16_t* name, WORD flags, std::vector<VARIANT> args,
             VARIANT* result = nullptr) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    // For SetTimeRange(start, stop) the array has to hold stop, then start; unreversed, the two
    // would arrive swapped.
    std::reverse(args.begin(), args.end()); // dispatch arguments come last first
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    // Takes a result the caller did not ask for and is cleared here, so a returned object is not
    // leaked. The arguments are not cleared and stay the caller's.
    VARIANT ignored;
    VariantInit(&ignored);
    hr = target->Invoke(id, IID_NULL, 0, flags, &params, result ? result : &ignored, nullptr,
                        nullptr);
    VariantClear(&ignored);
    return hr;
}

VARIANT Number(double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}

TEST_F(TrendChartTest, LateBoundCallsPaintTheSamePixels) {
    const int n = 300;
    // Two neighbouring bad samples and a single one, so gaps of both widths are part of the
    // comparison.
    IKvSampleSource* source = Source(n, {40, 41, 200});
    Chart early, late;
    MakeChart(early);
    MakeChart(late);
    // The late chart below has to repeat every step of AddRedTrend in the same order, plus
    // Stepped; a step missing on one side would show as different pixels.
    AddRedTrend(early.chart, source, n)->PutStepped(VARIANT_TRUE);

    const DATE start = ToDate(kStart);
    const DATE stop = ToDate(kStart + (n - 1) * kSecond);
    late.chart->GetTimeScale()->SetTimeRange(start, stop);
    IDispatch* trends = late.chart->GetTrends()->GetTrendsInterface();
    VARIANT added;
    VariantInit(&added);
    ASSERT_EQ(Call(trends, u"Add", DISPATCH_METHOD, {}, &added), S_OK);
    ASSERT_EQ(added.vt, VT_DISPATCH);
    // Borrowed from added. It stays valid until added is cleared, after the last call on it.
    IDispatch* trend = added.pdispVal;
    VARIANT timeScale;
    VariantInit(&timeScale);
    ASSERT_EQ(Call(trend, u"TimeScale", DISPATCH_PROPERTYGET, {}, &timeScale), S_OK);
    ASSERT_EQ(
        Call(timeScale.pdispVal, u"SetTimeRange", DISPATCH_METHOD, {Number(start), Number(stop)}),
        S_OK);
    VARIANT color;
    VariantInit(&color);
    color.vt = VT_I4;
    color.lVal = static_cast<LONG>(kRed);
    // A property put has to name its value argument with this id. Call passes no named arguments,
    // so the two puts build their parameters by hand.
    DISPID named = DISPID_PROPERTYPUT;
    LPOLESTR foreColor[] = {const_cast<LPOLESTR>(u"ForeColor")};
    DISPID colorId = 0;
    ASSERT_EQ(trend->GetIDsOfNames(IID_NULL, foreColor, 1, 0, &colorId), S_OK);
    DISPPARAMS put{&color, &named, 1, 1};
    ASSERT_EQ(
        trend->Invoke(colorId, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
        S_OK);
    ASSERT_EQ(Call(trend, u"Autoscale", DISPATCH_METHOD, {}), S_OK) << "Autoscale defaults true";
    VARIANT samples;
    VariantInit(&samples);
    samples.vt = VT_UNKNOWN;
    // Lent without a reference and not cleared, so the single release at the end settles the
    // test's own count.
    samples.punkVal = source;
    ASSERT_EQ(Call(trend, u"InitFromSamples", DISPATCH_METHOD, {samples}), S_OK);
    VARIANT on;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    LPOLESTR stepped[] = {const_cast<LPOLESTR>(u"Stepped")};
    DISPID steppedId = 0;
    trend->GetIDsOfNames(IID_NULL, stepped, 1, 0, &steppedId);
    DISPPARAMS putStepped{&on, &named, 1, 1};
    ASSERT_EQ(trend->Invoke(steppedId, IID_NULL, 0, DISPATCH_PROPERTYPUT, &putStepped, nullptr,
                            nullptr, nullptr),
              S_OK);
    // Drops the scale and the trend obtained by name; the chart's collection still holds the trend
    // for the painting below.
    VariantClear(&timeScale);
    VariantClear(&added);

    const PixelSurface a = Picture(early);
    const PixelSurface b = Picture(late);
    // Two empty pictures would also be equal, so the trend has to be seen in one of them first.
    EXPECT_FALSE(ColumnsWith(a, 0xFF0000).empty());
    EXPECT_TRUE(a == b);
    source->Release();
}

} // namespace
