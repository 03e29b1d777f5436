// Speed of a histogram chart from the host's samples to the picture: the load (sample copy, mean
// and deviation, autoscale, binning, the bars) and the paint that follows. One trend of N samples
// (normally distributed, a bad sample every 10,000) held by the in-memory source, which lends its
// records to the trend, in an 800 x 600 window; 10 bins (the default) or 1000 (the most).
#include "control/KvPlotvia.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/win/WinUser.h"
#include "plotvia/PlotviaHost.h"
#include "trends/KvHistogram.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr LONGLONG kStart = 134000000000000000LL; // a file time in 2025
constexpr LONGLONG kSecond = 10000000;

IKvSampleSource* MakeSource(long n) {
    std::vector<KvSample> samples(static_cast<size_t>(n));
    std::mt19937 random(42);
    std::normal_distribution<double> value(50.0, 10.0);
    for (long i = 0; i < n; ++i) {
        KvSample& s = samples[static_cast<size_t>(i)];
        s.time = kStart + i * kSecond;
        s.valid = i % 10000 != 9999;
        s.quality = s.valid ? -1 : 0;
        s.value = value(random);
    }
    IKvSampleSource* source = nullptr;
    KvMemorySampleSource::Create(std::move(samples), &source);
    return source;
}

// A headless 800 x 600 histogram chart with one autoscaled trend.
struct Chart {
    HWND host = nullptr;
    IUnknown* control = nullptr;
    KvPlotvia* chart = nullptr;
    KvTrend* trend = nullptr;
    HWND window = nullptr;

    explicit Chart(LONG bins) {
        PlotviaStart("headless");
        host = PlotviaCreateHostWindow(800, 600);
        control = PlotviaCreateControl(host);
        chart = dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control));
        window = PlotviaGetControlWindow(control);
        chart->GetPlotviaInterface()->put_PlotType(kvcHistogramChart);
        trend = chart->GetTrends()->AddTrend(0);
        trend->PutForeColor(RGB(0, 90, 200));
        trend->GetHistogram()->GetHistogramInterface()->put_NumBins(bins);
        trend->ApplyAutoscale(true);
        Paint();
    }
    ~Chart() {
        PlotviaReleaseControl(control);
        PlotviaStop();
    }
    void Paint() { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
};

// Args: samples, bins.
void BM_BinAndPaint(benchmark::State& state) {
    const long n = static_cast<long>(state.range(0));
    IKvSampleSource* source = MakeSource(n);
    Chart chart(static_cast<LONG>(state.range(1)));
    for (auto _ : state) {
        chart.trend->InitFromSamples(source);
        chart.Paint();
    }
    source->Release();
}

// The paint alone, to split the figure.
void BM_Repaint(benchmark::State& state) {
    IKvSampleSource* source = MakeSource(static_cast<long>(state.range(0)));
    Chart chart(static_cast<LONG>(state.range(1)));
    chart.trend->InitFromSamples(source);
    for (auto _ : state)
        chart.Paint();
    source->Release();
}

BENCHMARK(BM_BinAndPaint)
    ->Args({1000000, 10})
    ->Args({10000000, 10})
    ->Args({10000000, 1000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint)->Args({10000000, 10})->Args({10000000, 1000})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
