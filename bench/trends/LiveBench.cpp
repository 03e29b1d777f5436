// Live data: what adding samples to long trends and painting the chart again costs.
//
// BM_AppendAndRepaint: one trend with N samples of history at 10 Hz (a line without markers, as
// the chart look draws it), in an 800 x 600 chart that follows a 10-minute window; each iteration
// adds 10 samples to its in-memory source (which tells the trend) and paints. The figure should not
// grow with N. BM_TwentyTagsFollowing: twenty such trends of 10^6 samples each; each iteration is
// 100 ms of plant time: one sample for every tag and one paint. core_percent is the chart's share
// of one core at 10 updates a second; max_ms the slowest update.
#include "control/KvChartFollow.h"
#include "control/KvPlotvia.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/win/WinUser.h"
#include "plots/KvTrendMarkers.h"
#include "plotvia/Chart.h"
#include "plotvia/IKvChartFollow.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr LONGLONG kStart = 134000000000000000LL; // a file time in 2025
constexpr LONGLONG kTenth = 1000000;              // 100 ms
constexpr double kWindow = 600.0;                 // seconds

double ValueAt(long i, int tag) {
    return std::sin(i * 2 * M_PI / 36000.0 + tag) + 0.05 * std::sin(i * 0.7 + tag);
}

KvSample SampleAt(long i, int tag) {
    KvSample s;
    s.time = kStart + i * kTenth;
    s.valid = i % 10000 != 9999;
    s.quality = s.valid ? -1 : 0;
    s.value = ValueAt(i, tag);
    return s;
}

// A headless 800 x 600 chart of `tags` trends with n samples each, following a 10-minute window.
struct LiveChart {
    HWND host = nullptr;
    IUnknown* control = nullptr;
    KvPlotvia* chart = nullptr;
    std::vector<KvMemorySampleSource*> sources;
    long count = 0;

    LiveChart(int tags, long n) : count(n) {
        PlotviaStart("headless");
        host = PlotviaCreateHostWindow(800, 600);
        control = PlotviaCreateControl(host);
        chart = dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control));
        for (int tag = 0; tag < tags; ++tag) {
            auto* source = new KvMemorySampleSource;
            source->AssignRecords(
                static_cast<size_t>(n),
                [tag](tagSampleStruct* r, size_t first, size_t k) {
                    for (size_t j = 0; j < k; ++j) {
                        const KvSample s = SampleAt(static_cast<long>(first + j), tag);
                        r[j] = tagSampleStruct{};
                        r[j].time = s.time;
                        r[j].quality = s.quality;
                        r[j].isValid = s.valid ? VARIANT_TRUE : VARIANT_FALSE;
                        if (s.valid) {
                            r[j].value.vt = VT_R8;
                            r[j].value.dblVal = s.value;
                        }
                    }
                    return true;
                },
                true); // on several threads, as the C++ and Python hosts fill their sources
            KvTrend* trend = chart->GetTrends()->AddTrend(0);
            trend->PutForeColor(RGB(40 * tag % 256, 90, 200));
            // As the chart look lays trends out: lines without markers (bad data still marked).
            trend->GetTimePlot().GetMarkers()->SetVisible(false);
            trend->PutMarkerFrequency(-1);
            trend->ApplyAutoscale(true);
            trend->InitFromSamples(source->SampleSource());
            sources.push_back(source);
        }
        PlotviaPtr<IKvChartFollow>::Query(control)->Follow(kWindow, VARIANT_FALSE);
        Paint();
    }
    ~LiveChart() {
        PlotviaReleaseControl(control);
        for (KvMemorySampleSource* s : sources)
            s->ExternalRelease();
        PlotviaStop();
    }
    void Add(int perTag) {
        for (int tag = 0; tag < static_cast<int>(sources.size()); ++tag)
            for (int k = 0; k < perTag; ++k)
                sources[static_cast<size_t>(tag)]->Append(SampleAt(count + k, tag));
        count += perTag;
    }
    void Paint() {
        RedrawWindow(PlotviaGetControlWindow(control), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_UPDATENOW);
    }
};

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_AppendAndRepaint(benchmark::State& state) {
    LiveChart live(1, static_cast<long>(state.range(0)));
    const auto t0 = std::chrono::steady_clock::now();
    live.Add(10); // the source moves to a block with room once; the trend follows it
    live.Paint();
    state.counters["first_ms"] = Ms(std::chrono::steady_clock::now() - t0);
    for (auto _ : state) {
        live.Add(10);
        live.Paint();
    }
}

void BM_TwentyTagsFollowing(benchmark::State& state) {
    LiveChart live(20, 1000000);
    live.Add(1);
    live.Paint();
    double slowest = 0, total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        live.Add(1);
        live.Paint();
        const double ms = Ms(std::chrono::steady_clock::now() - t0);
        slowest = std::max(slowest, ms);
        total += ms;
    }
    state.counters["max_ms"] = slowest;
    // The time per update over the 100 ms between updates, in percent.
    state.counters["core_percent"] =
        total / static_cast<double>(state.iterations()) / 100.0 * 100.0;
}

// The same twenty tags through plotvia::Chart, as a host (the Qt widget, Python) lays them out
// with the look, whose time axis is planned again as the followed range moves: one append per
// tag (Trend::append) and a paint per update.
void BM_TwentyTagsFollowingLaidOut(benchmark::State& state) {
    PlotviaStart("headless");
    {
        plotvia::Chart chart(800, 600);
        const long n = 1000000;
        std::vector<double> times(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        for (int tag = 0; tag < 20; ++tag) {
            for (long i = 0; i < n; ++i) {
                times[static_cast<size_t>(i)] = 1772409600.0 + 0.1 * static_cast<double>(i);
                values[static_cast<size_t>(i)] = ValueAt(i, tag);
            }
            chart.addTrend(times, values, {.name = "tag" + std::to_string(tag)});
        }
        chart.follow(std::chrono::minutes(10));
        long count = n;
        auto update = [&] {
            const std::vector<double> t{1772409600.0 + 0.1 * static_cast<double>(count)};
            for (int tag = 0; tag < 20; ++tag) {
                const std::vector<double> v{ValueAt(count, tag)};
                chart.trend(static_cast<size_t>(tag)).append(t, v);
            }
            ++count;
            RedrawWindow(chart.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        };
        update();
        double slowest = 0, total = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            update();
            const double ms = Ms(std::chrono::steady_clock::now() - t0);
            slowest = std::max(slowest, ms);
            total += ms;
        }
        state.counters["max_ms"] = slowest;
        state.counters["core_percent"] =
            total / static_cast<double>(state.iterations()) / 100.0 * 100.0;
    }
    PlotviaStop();
}

BENCHMARK(BM_AppendAndRepaint)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyTagsFollowing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyTagsFollowingLaidOut)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
