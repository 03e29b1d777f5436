// Speed of an XY chart: three trends of N samples each against a master trend of N samples, in
// an 800 x 600 window. The timed load gives the four trends their samples (master first), which
// pairs every trend with the master by time, computes mean and deviation, fits its regression
// (quadratic, exponential and power: the costliest models), builds the XY plots and regression
// curves, autoscales, and paints the chart once. Further figures: the pairing and plot rebuild
// alone at several sizes (it must grow linearly), and each of the six fits on N pairs.
#include "control/KvPlotvia.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/win/WinUser.h"
#include "plotvia/PlotviaHost.h"
#include "trends/FitRegression.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

constexpr LONGLONG kStart = 134000000000000000LL; // a file time in 2025
constexpr LONGLONG kSecond = 10000000;

// The master's value at a fraction of the way through its samples: 1 to 1001, with noise.
double MasterValue(double fraction, double noise) {
    return 1.0 + 1000.0 * fraction + noise;
}

IKvSampleSource* MakeSource(long n, const std::function<double(double)>& of, unsigned seed) {
    std::vector<KvSample> samples(static_cast<size_t>(n));
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 0.02);
    std::mt19937 masterRandom(1);
    for (long i = 0; i < n; ++i) {
        KvSample& s = samples[static_cast<size_t>(i)];
        s.time = kStart + i * kSecond;
        s.valid = i % 10000 != 9999;
        s.quality = s.valid ? -1 : 0;
        const double x = MasterValue(static_cast<double>(i) / n, noise(masterRandom));
        s.value = of(x) * (1.0 + noise(random));
    }
    IKvSampleSource* source = nullptr;
    KvMemorySampleSource::Create(std::move(samples), &source);
    return source;
}

struct Series {
    std::function<double(double)> of;
    int regression;
};

const Series kSeries[] = {
    {[](double x) { return x; }, kvcRegressionNone}, // the master
    {[](double x) { return 0.002 * x * x - x + 300; }, kvcRegressionQuadratic},
    {[](double x) { return 5 * std::pow(1.003, x); }, kvcRegressionExponential},
    {[](double x) { return 3 * std::pow(x, 0.6); }, kvcRegressionPower},
};

// A headless 800 x 600 XY chart with the master and three trends, autoscaled, without data.
struct XYChart {
    HWND host = nullptr;
    IUnknown* control = nullptr;
    KvPlotvia* chart = nullptr;
    HWND window = nullptr;
    std::vector<KvTrend*> trends;
    std::vector<IKvSampleSource*> sources;

    explicit XYChart(long n) {
        PlotviaStart("headless");
        host = PlotviaCreateHostWindow(800, 600);
        control = PlotviaCreateControl(host);
        chart = dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control));
        window = PlotviaGetControlWindow(control);
        chart->GetPlotviaInterface()->put_PlotType(kvcXYChart);
        const COLORREF colours[] = {0, RGB(0, 90, 200), RGB(200, 40, 0), RGB(0, 140, 60)};
        unsigned seed = 7;
        for (const Series& s : kSeries) {
            KvTrend* trend = chart->GetTrends()->AddTrend(0);
            trend->SetRegressionType(s.regression);
            trend->PutForeColor(colours[trends.size()]);
            trend->ApplyAutoscale(true);
            trends.push_back(trend);
            sources.push_back(MakeSource(n, s.of, seed++));
        }
        Paint();
    }
    ~XYChart() {
        PlotviaReleaseControl(control);
        PlotviaStop();
        for (IKvSampleSource* s : sources)
            s->Release();
    }
    void Load() {
        for (size_t i = 0; i < trends.size(); ++i)
            trends[i]->InitFromSamples(sources[i]);
    }
    void Paint() { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
};

void BM_XYChartLoadAndFirstPaint(benchmark::State& state) {
    const long n = static_cast<long>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            XYChart chart(n);
            state.ResumeTiming();
            chart.Load();
            chart.Paint();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

// Pairing, fits and plot rebuild of the three trends, without a paint.
void BM_XYRebuild(benchmark::State& state) {
    const long n = static_cast<long>(state.range(0));
    XYChart chart(n);
    chart.Load();
    for (auto _ : state)
        chart.chart->RebuildXYPlots();
    state.SetComplexityN(n);
}

// A paint of the loaded chart: the markers of the three trends and their curves.
void BM_XYRepaint(benchmark::State& state) {
    const long n = static_cast<long>(state.range(0));
    XYChart chart(n);
    chart.Load();
    chart.Paint();
    for (auto _ : state)
        chart.Paint();
}

void BM_FitRegression(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const long n = static_cast<long>(state.range(1));
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (long i = 0; i < n; ++i) {
        x[static_cast<size_t>(i)] = MasterValue(static_cast<double>(i) / n, noise(random));
        y[static_cast<size_t>(i)] = 3 * std::pow(x[static_cast<size_t>(i)], 0.6) + noise(random);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FitRegression(type, x, y));
}

} // namespace

BENCHMARK(BM_XYChartLoadAndFirstPaint)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XYRepaint)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XYRebuild)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitRegression)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6}, {1000000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
