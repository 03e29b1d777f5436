// Speed of one trend from the host's samples to the picture: load (sample copy, autoscale, plot
// build) and the first paint, a re-paint, a time-range change with its re-paint, and a first
// paint with a marker at every sample. One trend of N samples at 1-second spacing, a noisy sine
// with a bad sample every 10,000, held by the in-memory source, in an 800 x 600 window. The
// in-memory source lends its records to the trend; the "Copied" load hides that from the trend,
// which then copies every record through the bulk read, as it does for any other source.
#include "control/KvPlotvia.h"
#include "plotvia/PlotviaHost.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/win/WinUser.h"
#include "plots/KvTrendMarkers.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sys/resource.h>

namespace {

constexpr LONGLONG kStart = 134000000000000000LL; // a file time in 2025
constexpr LONGLONG kSecond = 10000000;

IKvSampleSource* MakeSource(long n) {
    std::vector<KvSample> samples(static_cast<size_t>(n));
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (long i = 0; i < n; ++i) {
        KvSample& s = samples[static_cast<size_t>(i)];
        s.time = kStart + i * kSecond;
        s.valid = i % 10000 != 9999;
        s.quality = s.valid ? -1 : 0;
        s.value = std::sin(i * 2 * M_PI / 3600.0) + noise(random);
    }
    IKvSampleSource* source = nullptr;
    KvMemorySampleSource::Create(std::move(samples), &source);
    return source;
}

// Forwards to a source but answers neither the share extension nor anything else beyond
// IKvSampleSource and the bulk read, so the trend copies the samples into records of its own.
class CopiedSource final : public IKvSampleSource, public IKvSampleBulkRead {
public:
    explicit CopiedSource(IKvSampleSource* inner) : m_inner(inner) {
        inner->QueryInterface(IID_IKvSampleBulkRead, reinterpret_cast<void**>(&m_bulk));
    }
    ~CopiedSource() {
        m_bulk->Release();
        m_inner->Release();
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IKvSampleSource)
            *ppv = static_cast<IKvSampleSource*>(this);
        else if (riid == IID_IKvSampleBulkRead)
            *ppv = static_cast<IKvSampleBulkRead*>(this);
        else
            return *ppv = nullptr, E_NOINTERFACE;
        return S_OK; // lives as long as the benchmark: no count kept
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetCount(LONG* p) override { return m_inner->GetCount(p); }
    HRESULT GetItem(LONG i, tagSampleStruct* p) override { return m_inner->GetItem(i, p); }
    HRESULT GetSampleForTime(LONGLONG t, VARIANT_BOOL i, tagSampleStruct* p) override {
        return m_inner->GetSampleForTime(t, i, p);
    }
    HRESULT GetPositionForTime(LONGLONG t, LONG* p) override {
        return m_inner->GetPositionForTime(t, p);
    }
    HRESULT GetMinValue(double* p) override { return m_inner->GetMinValue(p); }
    HRESULT GetMaxValue(double* p) override { return m_inner->GetMaxValue(p); }
    HRESULT GetSample(LONG i, tagSampleStruct* p) override { return m_inner->GetSample(i, p); }
    HRESULT FormatValue(VARIANT v, BSTR* p) override { return m_inner->FormatValue(v, p); }
    HRESULT GetSamples(LONG first, LONG count, tagSampleStruct* p) override {
        return m_bulk->GetSamples(first, count, p);
    }

private:
    IKvSampleSource* m_inner;
    IKvSampleBulkRead* m_bulk = nullptr;
};

// A headless 800 x 600 chart with one trend over the whole time range of n samples.
struct Chart {
    HWND host = nullptr;
    IUnknown* control = nullptr;
    KvPlotvia* chart = nullptr;
    KvTrend* trend = nullptr;
    HWND window = nullptr;

    Chart(long n, bool markers) {
        PlotviaStart("headless");
        host = PlotviaCreateHostWindow(800, 600);
        control = PlotviaCreateControl(host);
        chart = dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control));
        window = PlotviaGetControlWindow(control);
        const LONGLONG end = kStart + (n - 1) * kSecond;
        chart->GetTimeScale()->SetFileTimeRange(kStart, end);
        trend = chart->GetTrends()->AddTrend(0);
        trend->GetTimeScale()->SetFileTimeRange(kStart, end);
        trend->PutForeColor(RGB(0, 90, 200));
        trend->GetTimePlot().GetMarkers()->SetVisible(markers);
        trend->ApplyAutoscale(true);
        Paint();
    }
    ~Chart() {
        PlotviaReleaseControl(control);
        PlotviaStop();
    }
    void Paint() { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
};

void ReportPeak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void LoadAndFirstPaint(benchmark::State& state, bool markers, bool paint = true,
                       bool copied = false) {
    const long n = static_cast<long>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        IKvSampleSource* source = MakeSource(n);
        {
            CopiedSource hiding(source); // takes the reference
            Chart chart(n, markers);
            state.ResumeTiming();
            chart.trend->InitFromSamples(copied ? &hiding : source);
            if (paint)
                chart.Paint();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    ReportPeak(state);
}

void BM_LoadAndFirstPaint(benchmark::State& state) {
    LoadAndFirstPaint(state, false);
}
void BM_FirstPaintDefaultMarkers(benchmark::State& state) {
    LoadAndFirstPaint(state, true);
}

void BM_LoadAndFirstPaintCopied(benchmark::State& state) {
    LoadAndFirstPaint(state, false, true, true);
}

// The load alone (sample copy, autoscale, plot build), to split the first figure.
void BM_LoadOnly(benchmark::State& state) {
    LoadAndFirstPaint(state, false, false);
}

void BM_Repaint(benchmark::State& state) {
    const long n = static_cast<long>(state.range(0));
    IKvSampleSource* source = MakeSource(n);
    {
        Chart chart(n, false);
        chart.trend->InitFromSamples(source);
        chart.Paint();
        for (auto _ : state)
            chart.Paint();
    }
    source->Release();
}

// A host refreshing a trend from a source that does not share: the same trend loads again and
// re-paints, its records' memory reused.
void BM_ReloadCopiedAndRepaint(benchmark::State& state) {
    const long n = static_cast<long>(state.range(0));
    CopiedSource hiding(MakeSource(n));
    Chart chart(n, false);
    chart.trend->InitFromSamples(&hiding);
    chart.Paint();
    for (auto _ : state) {
        chart.trend->InitFromSamples(&hiding);
        chart.Paint();
    }
}

// Each change pans the trend's time range by a tenth of its width, back and forth, so the
// stored points are re-mapped in place.
void BM_TimeRangeChangeAndRepaint(benchmark::State& state) {
    const long n = static_cast<long>(state.range(0));
    IKvSampleSource* source = MakeSource(n);
    {
        Chart chart(n, false);
        chart.trend->InitFromSamples(source);
        chart.Paint();
        const LONGLONG span = (n - 1) * kSecond;
        bool shifted = false;
        for (auto _ : state) {
            shifted = !shifted;
            const LONGLONG offset = shifted ? span / 10 : 0;
            chart.trend->GetTimeScale()->SetFileTimeRange(kStart + offset, kStart + offset + span);
            chart.Paint();
        }
    }
    source->Release();
}

BENCHMARK(BM_LoadAndFirstPaint)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndFirstPaintCopied)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOnly)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadCopiedAndRepaint)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeRangeChangeAndRepaint)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaintDefaultMarkers)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
