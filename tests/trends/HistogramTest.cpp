// Histogram charts as a host drives them: the histogram settings and their events, which values
// count in which bin, autoscale from mean and deviation, the bins as bars with their labels, the
// scooter bubble over a bin, and the same chart set up by member names.
#include "tests/control/ChartFixture.h"
#include "tests/plots/SampleFixtures.h"

#include "DispatchDriver.h"
#include "datasets/KvBar.h"
#include "datasets/KvBars.h"
#include "plots/KvScooterPrimitive.h"
#include "plots/KvScooters.h"
#include "plots/KvVertScooterMgrObject.h"
#include "plotvia/IConnectionPoint.h"
#include "plotvia/IKvHistogram.h"
#include "plotvia/IKvHistogramColors.h"
#include "plotvia/IKvHistogramEvents.h"
#include "plotvia/IKvTrendStatistics.h"
#include "plotvia/PlotviaPtr.h"
#include "trends/KvTrend.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kBlue = RGB(0, 90, 200);

struct HistogramEventSink : IKvHistogramEvents {
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IKvHistogramEvents)
            return E_NOINTERFACE;
        *ppv = static_cast<IKvHistogramEvents*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT ScaleChanged() override {
        events += "S";
        return S_OK;
    }
    HRESULT BinCountChanged(LONG count) override {
        events += "B" + std::to_string(count);
        return S_OK;
    }
    std::string events;
    ULONG refs = 1;
};

struct Histogram : ChartFixture {
    void SetUp() override {
        ChartFixture::SetUp();
        CreateChart();
        control = PlotviaPtr<IKvPlotvia>::Query(unknown);
        ASSERT_EQ(control->put_PlotType(kvcHistogramChart), S_OK);
        ASSERT_EQ(control->get_Trends(trends.Out()), S_OK);
        ASSERT_EQ(trends->Add(0, trend.Out()), S_OK);
        ASSERT_EQ(trend->put_ForeColor(kBlue), S_OK);
        PlotviaPtr<IDispatch> settings;
        ASSERT_EQ(trend->get_Histogram(settings.Out()), S_OK);
        histogram = PlotviaPtr<IKvHistogram>::Query(settings.Get());
        ASSERT_TRUE(histogram);
    }
    void TearDown() override {
        histogram = {};
        trend = {};
        trends = {};
        control = {};
        ChartFixture::TearDown();
    }
    KvTrend* Trend() { return KvTrend::FromInterface(trend.Get()); }
    KvBars* Bars() { return Trend()->GetHistogramBars(); }
    void SetValueRange(double start, double stop) {
        PlotviaPtr<IKvChartScale> scale;
        ASSERT_EQ(trend->get_ValueScale(scale.Out()), S_OK);
        VARIANT a{}, b{};
        a.vt = b.vt = VT_R8;
        a.dblVal = start;
        b.dblVal = stop;
        ASSERT_EQ(scale->SetRange(a, b), S_OK);
    }
    // Loads values one second apart (NaN: no value) through the chart's own sample source.
    void Load(const std::vector<double>& values) {
        std::vector<double> times;
        for (size_t i = 0; i < values.size(); ++i)
            times.push_back(1772409600.0 + static_cast<double>(i));
        PlotviaPtr<IKvSampleSource> source(
            PlotviaCreateSampleSource(times.data(), values.data(), times.size()));
        ASSERT_EQ(trend->InitFromSamples(source.Get()), S_OK);
    }
    std::vector<double> Counts() {
        std::vector<double> counts;
        for (int i = 0; i < Bars()->GetCount(); ++i)
            counts.push_back(Bars()->GetAt(i)->GetValue());
        return counts;
    }
    std::vector<std::u16string> Labels() {
        std::vector<std::u16string> labels;
        for (int i = 0; i < Bars()->GetCount(); ++i)
            labels.push_back(Bars()->GetAt(i)->GetLabel());
        return labels;
    }
    static double Number(const VARIANT& v) {
        VARIANT d{};
        VariantChangeType(&d, &v, 0, VT_R8);
        return d.dblVal;
    }
    void ScaleRange(IKvChartScale* scale, double& start, double& stop) {
        VARIANT a{}, b{};
        scale->get_Start(&a);
        scale->get_Stop(&b);
        start = Number(a);
        stop = Number(b);
    }

    PlotviaPtr<IKvPlotvia> control;
    PlotviaPtr<IKvTrends> trends;
    PlotviaPtr<IKvTrend> trend;
    PlotviaPtr<IKvHistogram> histogram;
};

// NumBins is stored as given and announced every time; the binning holds it to 4..1000.
TEST_F(Histogram, BinCountsAreStoredAsGivenAndHeldWhenBinning) {
    auto container = PlotviaPtr<IConnectionPointContainer>::Query(histogram.Get());
    ASSERT_TRUE(container);
    PlotviaPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(IID_IKvHistogramEvents, point.Out()), S_OK);
    HistogramEventSink sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

    SetValueRange(0, 10);
    LONG n = 0;
    ASSERT_EQ(histogram->get_NumBins(&n), S_OK);
    EXPECT_EQ(n, 10);
    const std::pair<LONG, int> cases[] = {{10, 10}, {0, 4}, {-3, 4}, {5000, 1000}, {7, 7}};
    for (auto [requested, used] : cases) {
        ASSERT_EQ(histogram->put_NumBins(requested), S_OK);
        ASSERT_EQ(histogram->get_NumBins(&n), S_OK);
        EXPECT_EQ(n, requested);
        Load({1, 2, 3});
        EXPECT_EQ(Bars()->GetCount(), used) << requested;
    }
    EXPECT_EQ(sink.events, "B10B0B-3B5000B7"); // also for the 10 already set
    point->Unadvise(cookie);
}

// The bars are grey with a black outline until the host gives them colours of their own, which
// the next binning paints; a system colour is taken as the colour it stands for.
TEST_F(Histogram, BarsTakeTheColoursTheHostGivesAtTheNextBinning) {
    auto colors = PlotviaPtr<IKvHistogramColors>::Query(histogram.Get());
    ASSERT_TRUE(colors);
    OLE_COLOR fill = 0, line = 0;
    ASSERT_EQ(colors->get_FillColor(&fill), S_OK);
    ASSERT_EQ(colors->get_LineColor(&line), S_OK);
    EXPECT_EQ(fill, 0x2808080u);
    EXPECT_EQ(line, 0x2000000u);
    const auto count = [&](std::uint32_t rgb) {
        const PixelSurface picture = Capture(host);
        int n = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                n += (picture.Pixel(x, y) & 0xFFFFFF) == rgb;
        return n;
    };
    SetValueRange(0, 10);
    ASSERT_EQ(histogram->put_NumBins(5), S_OK);
    Load({1, 1, 1, 5, 9});
    const int grey = count(0x808080), red = count(0xC80000); // red: none in the bars
    EXPECT_GT(grey, 1000);
    ASSERT_EQ(colors->put_FillColor(RGB(200, 0, 0)), S_OK);
    ASSERT_EQ(colors->put_LineColor(0x80000005), S_OK); // the window colour, white
    EXPECT_EQ(count(0xC80000), red) << "before the next binning";
    Load({1, 1, 1, 5, 9});
    EXPECT_GT(count(0xC80000), red + 1000);
    EXPECT_LT(count(0x808080), grey - 1000);
    ASSERT_EQ(colors->get_FillColor(&fill), S_OK);
    EXPECT_EQ(fill & 0xFFFFFF, static_cast<OLE_COLOR>(RGB(200, 0, 0)));
    for (int i = 0; i < Bars()->GetCount(); ++i)
        EXPECT_EQ(Bars()->GetAt(i)->GetLineColor() & 0xFFFFFF, 0xFFFFFFu);
}

// Bins of 0 to 10 in five: the lower edge counts in the first bin, every other value in the bin
// whose upper edge it does not pass, and values outside count nowhere.
TEST_F(Histogram, ValuesCountInTheBinTheyFallInto) {
    SetValueRange(0, 10);
    ASSERT_EQ(histogram->put_NumBins(5), S_OK);
    struct Case {
        std::vector<double> values;
        std::vector<double> counts;
    } cases[] = {
        {{0}, {1, 0, 0, 0, 0}},   {{2}, {1, 0, 0, 0, 0}},        {{2.1}, {0, 1, 0, 0, 0}},
        {{10}, {0, 0, 0, 0, 1}},  {{10.5}, {0, 0, 0, 0, 0}},     {{-0.1}, {0, 0, 0, 0, 0}},
        {{NAN}, {0, 0, 0, 0, 0}}, {{INFINITY}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Load(c.values);
        EXPECT_EQ(Counts(), c.counts) << c.values[0];
    }
    EXPECT_EQ(Labels(),
              (std::vector<std::u16string>{u" 0 \u2013 2 ", u" 2 \u2013 4 ", u" 4 \u2013 6 ",
                                           u" 6 \u2013 8 ", u" 8 \u2013 10 "}));
}

// A range of no width holds its one value in the first bin; a range so narrow that bins per unit
// is no longer a number still puts its upper end in the last bin.
TEST_F(Histogram, ARangeWithoutWidthCountsItsValueInTheFirstBin) {
    ASSERT_EQ(histogram->put_NumBins(4), S_OK);
    const struct {
        double lo, hi;
        std::vector<double> values, counts;
    } cases[] = {
        {5, 5, {5, 5, 6, 4}, {2, 0, 0, 0}},
        {0, 5e-324, {0, 5e-324, 1e-300}, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SetValueRange(c.lo, c.hi);
        Load(c.values);
        EXPECT_EQ(Counts(), c.counts) << c.lo << ".." << c.hi;
    }
}

// Values on and between the bin edges of awkward ranges land where the formula puts them:
// bin ceil((v - lo) / (hi - lo) * bins) - 1, lo in the first.
TEST_F(Histogram, BinsFollowTheFormulaAtAndBetweenTheirEdges) {
    struct Range {
        double lo, hi;
        int bins;
    } ranges[] = {{0, 10, 5}, {17, 82, 10}, {0.1, 0.7, 7}, {-3.3, 1e6, 999}, {1e-9, 3e-9, 4}};
    std::mt19937 random(11);
    for (const Range& r : ranges) {
        SetValueRange(r.lo, r.hi);
        ASSERT_EQ(histogram->put_NumBins(r.bins), S_OK);
        std::vector<double> values;
        std::uniform_real_distribution<double> anywhere(r.lo, r.hi);
        for (int i = 0; i <= r.bins; ++i) {
            const double edge = r.lo + (r.hi - r.lo) / r.bins * i;
            values.insert(values.end(), {edge, std::nextafter(edge, -INFINITY),
                                         std::nextafter(edge, INFINITY), anywhere(random)});
        }
        std::vector<double> expected(static_cast<size_t>(r.bins), 0.0);
        for (double v : values) {
            if (v < r.lo || v > r.hi)
                continue;
            const double k = v == r.lo ? 1 : std::ceil((v - r.lo) / (r.hi - r.lo) * r.bins);
            expected[static_cast<size_t>(std::max(k, 1.0)) - 1] += 1;
        }
        Load(values);
        EXPECT_EQ(Counts(), expected) << r.lo << ".." << r.hi << " in " << r.bins;
    }
}

// Samples that are not valid, null values and texts that are no number are not counted; a
// number as text is.
TEST_F(Histogram, OnlyValidNumbersCount) {
    SetValueRange(0, 10);
    ASSERT_EQ(histogram->put_NumBins(5), S_OK);
    CountingSource source({{0, 1, true}, {1, 3, false}, {2, 0, true}, {3, 0, true}, {4, 0, true}});
    source.samples[2].value.vt = VT_NULL;
    source.samples[3].value.vt = VT_BSTR;
    source.samples[3].value.bstrVal = SysAllocString(u"no number");
    source.samples[4].value.vt = VT_BSTR;
    source.samples[4].value.bstrVal = SysAllocString(u"5");
    ASSERT_EQ(trend->InitFromSamples(&source), S_OK);
    EXPECT_EQ(Counts(), (std::vector<double>{1, 0, 1, 0, 0}));
    ASSERT_EQ(trend->InitFromSamples(nullptr), S_OK); // the trend lets go of the source
    VariantClear(&source.samples[3].value);
    VariantClear(&source.samples[4].value);
}

// Mean 50 and deviation 10: the bins span 17 to 82 (50 -+ 32, rounded out), and the counts axis
// is autoscaled over the bars, the histogram's scale and the bars' scale alike.
TEST_F(Histogram, AutoscaleSpansThreeDeviationsAndScalesTheCounts) {
    const double a = 10.0 / std::sqrt(2.0); // two values 50 -+ a have deviation 10
    ASSERT_EQ(trend->Autoscale(VARIANT_TRUE), S_OK);
    Load({50 - a, 50 + a});
    PlotviaPtr<IKvChartScale> values, counts, barsScale;
    ASSERT_EQ(trend->get_ValueScale(values.Out()), S_OK);
    double start = 0, stop = 0;
    ScaleRange(values.Get(), start, stop);
    EXPECT_EQ(start, 17.0);
    EXPECT_EQ(stop, 82.0);
    ASSERT_EQ(histogram->get_Scale(counts.Out()), S_OK);
    ScaleRange(counts.Get(), start, stop);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(stop, 2.0); // counts of at most 1 over the 10 y divisions: steps of 0.2
    ASSERT_EQ(Bars()->GetBarsInterface()->get_ValueScale(barsScale.Out()), S_OK);
    double barsStart = -1, barsStop = -1;
    ScaleRange(barsScale.Get(), barsStart, barsStop);
    EXPECT_EQ(barsStart, start);
    EXPECT_EQ(barsStop, stop);
    EXPECT_EQ(Bars()->GetPlot().GetTopValue(), stop);
    const std::vector<std::u16string> axis = chart->GetValueAxis().GetAxisLabels(0);
    ASSERT_FALSE(axis.empty());
    EXPECT_EQ(axis.back(), u"2");
}

// Values that are all equal have no deviation; the bins still get a range that holds them.
TEST_F(Histogram, EqualValuesGetARangeThatHoldsThem) {
    ASSERT_EQ(trend->Autoscale(VARIANT_TRUE), S_OK);
    Load({7, 7, 7, 7});
    double start = 0, stop = 0, base = 0;
    PlotviaPtr<IKvChartScale> values;
    ASSERT_EQ(trend->get_ValueScale(values.Out()), S_OK);
    ScaleRange(values.Get(), start, stop);
    EXPECT_LT(start, 7.0);
    EXPECT_GT(stop, 7.0);
    double total = 0;
    for (double c : Counts())
        total += c;
    EXPECT_EQ(total, 4.0);
    Trend()->GetHistogramScaleValues(start, stop, base);
    EXPECT_GE(stop, 4.0);
}

// The figures of the bins reach the statistics; ClearData takes the bars away.
TEST_F(Histogram, StatisticsReportTheBinExtremesAndClearDataEmptiesTheBins) {
    SetValueRange(0, 10);
    ASSERT_EQ(histogram->put_NumBins(5), S_OK);
    Load({1, 1, 1, 5});
    PlotviaPtr<IDispatch> statsObject;
    ASSERT_EQ(trend->get_Statistics(statsObject.Out()), S_OK);
    auto stats = PlotviaPtr<IKvTrendStatistics>::Query(statsObject.Get());
    double min = -1, max = -1;
    ASSERT_EQ(stats->get_MinBinValue(&min), S_OK);
    ASSERT_EQ(stats->get_MaxBinValue(&max), S_OK);
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(max, 3.0);
    ASSERT_EQ(trend->ClearData(), S_OK);
    EXPECT_EQ(Bars()->GetCount(), 0);
    EXPECT_TRUE(Bars()->GetPlot().GetRectangles().empty());
}

// A scooter over a bin names the bin and shows its count in the trend's colour.
TEST_F(Histogram, AScooterOverABinShowsItsLabelAndCount) {
    SetValueRange(0, 10);
    ASSERT_EQ(histogram->put_NumBins(5), S_OK);
    Load({1, 3, 3, 3, 9});
    PlotviaPtr<IKvScooters> scooters;
    ASSERT_EQ(control->get_Scooters(scooters.Out()), S_OK);
    LONG handle = 0;
    ASSERT_EQ(scooters->AddAtLocation(30, &handle), S_OK); // inside the second bin
    PlotviaPumpMessages();
    KvScooterPrimitive* scooter = chart->GetScooters()->GetManager().FindScooter(handle);
    ASSERT_NE(scooter, nullptr);
    EXPECT_EQ(scooter->label, u" 2 \u2013 4 ");
    std::vector<std::u16string> texts;
    std::vector<COLORREF> colours;
    scooter->GetPositionAndTexts(nullptr, &texts, &colours);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], u"3");
    EXPECT_EQ(colours[0] & 0xFFFFFF, kBlue);
}

// The same histogram set up by name paints bars whose heights follow the counts, over the bins'
// range on the x axis, with the counts' axis in the trend's colour.
TEST_F(Histogram, ByNameTheBinsStandAsBars) {
    auto late = PlotviaPtr<IDispatch>::Query(trend.Get());
    DispatchDriver trendByName(late.Get());
    IDispatch* settings = nullptr;
    ASSERT_EQ(trendByName.GetObject(u"Histogram", &settings), S_OK);
    DispatchDriver histogramByName(settings);
    settings->Release();
    ASSERT_EQ(histogramByName.Put(u"NumBins", DispatchDriver::Integer(4)), S_OK);
    IDispatch* countsObject = nullptr;
    ASSERT_EQ(histogramByName.GetObject(u"Scale", &countsObject), S_OK);
    DispatchDriver counts(countsObject);
    countsObject->Release();
    ASSERT_EQ(counts.Call(u"SetRange", {DispatchDriver::Number(0), DispatchDriver::Number(4)}),
              S_OK);
    IDispatch* valuesObject = nullptr;
    ASSERT_EQ(trendByName.GetObject(u"ValueScale", &valuesObject), S_OK);
    DispatchDriver values(valuesObject);
    valuesObject->Release();
    ASSERT_EQ(values.Call(u"SetRange", {DispatchDriver::Number(0), DispatchDriver::Number(8)}),
              S_OK);
    Load({1, 3, 3, 5, 5, 5, 7, 7, 7, 7}); // 1, 2, 3 and 4 in the four bins
    PlotviaPumpMessages();

    const PixelSurface picture = Capture(PlotviaGetControlWindow(unknown));
    RECT plot{};
    chart->GetPlotArea()->GetWindowRect(plot);
    const double w = plot.right - plot.left - 1, h = plot.bottom - plot.top - 1;
    const std::uint32_t grey = Rgb(0x808080);
    for (int bin = 0; bin < 4; ++bin) {
        const int x = plot.left + static_cast<int>((bin + 0.5) * 1250 * w / 5000);
        auto y = [&](double count) {
            return plot.top + static_cast<int>((5000 - count * 1250) * h / 5000);
        };
        EXPECT_EQ(picture.Pixel(x, y(bin + 0.9)), grey) << "bin " << bin;
        EXPECT_NE(picture.Pixel(x, y(bin + 1.1)), grey) << "bin " << bin;
    }
    EXPECT_EQ(chart->GetXAxis().GetAxisLabels(0).back(), u"8.00"); // as the source writes values
    EXPECT_EQ(chart->GetValueAxis().GetAxisLabels(0).back(), u"4");
}

} // namespace
