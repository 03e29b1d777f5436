// Speed of plotvia::Chart against the automation path it wraps, from a host's columns to the
// picture: one trend of N samples at 1-second spacing (a noisy sine, no value every 10,000th
// sample) in an 800 x 600 chart laid out with the look. "Automation": the steps by hand, a
// control in a host window, an in-memory sample source of the columns (filled on several
// threads, as the chart fills it), the look's layout (ChartLayout::Fill) and the window's
// pixels; "Chart": plotvia::Chart(800, 600).addTrend(...) and image(). Targets: Chart within
// 5 % of the automation path, and 10^7 samples from the columns to the picture within 0.3 s.
#include "kvsamples/KvMemorySampleSource.h"
#include "look/ChartLayout.h"
#include "look/PictureFile.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/WinUser.h"
#include "plotvia/Chart.h"
#include "plotvia/PlotviaHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>

namespace {

constexpr double kStart = 1772409600.0; // 2026-03-02 00:00 UTC

struct Columns {
    std::vector<double> times, values;
};

const Columns& ColumnsOf(long n) {
    static std::map<long, Columns> made;
    Columns& c = made[n];
    if (c.times.empty()) {
        std::mt19937 random(42);
        std::normal_distribution<double> noise(0.0, 0.05);
        for (long i = 0; i < n; ++i) {
            c.times.push_back(kStart + static_cast<double>(i));
            c.values.push_back(i % 10000 == 9999 ? NAN
                                                 : std::sin(i * 2 * M_PI / 3600.0) + noise(random));
        }
    }
    return c;
}

// The records of the columns, written by several threads as the chart writes them.
void FillSource(KvMemorySampleSource& source, const Columns& c) {
    constexpr double kEpochTicks = 116444736000000000.0;
    source.AssignRecords(
        c.times.size(),
        [&](tagSampleStruct* run, std::size_t first, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                tagSampleStruct& r = run[i];
                r = tagSampleStruct{};
                r.time = static_cast<LONGLONG>(kEpochTicks + c.times[first + i] * 1e7);
                const double v = c.values[first + i];
                r.isValid = std::isfinite(v) ? VARIANT_TRUE : VARIANT_FALSE;
                r.quality = r.isValid ? KV_QUALITY_GOOD : KV_QUALITY_BAD;
                if (r.isValid) {
                    r.value.vt = VT_R8;
                    r.value.dblVal = v;
                }
            }
            return true;
        },
        true);
}

void Automation(benchmark::State& state) {
    const Columns& c = ColumnsOf(state.range(0));
    PlotviaStart("headless");
    for (auto _ : state) {
        HWND host = PlotviaCreateHostWindow(800, 600);
        IUnknown* control = PlotviaCreateControl(host);
        auto* source = new KvMemorySampleSource;
        FillSource(*source, c);
        const std::vector<ChartTrends::HeldTag> tags{{"TI101", "", source}};
        ChartOptions options;
        ChartLayout layout(options);
        LONGLONG first = 0, last = 0;
        ChartLayout::DataRange(tags, first, last);
        layout.PlanTime(first, last, {}, {});
        if (FAILED(layout.Fill(control, tags)))
            state.SkipWithError("the layout failed");
        PixelSurface picture;
        PictureFile::CaptureClient(PlotviaGetControlWindow(control), picture);
        benchmark::DoNotOptimize(picture.Row(0));
        PlotviaReleaseControl(control);
        DestroyWindow(host);
        source->ExternalRelease();
    }
    PlotviaStop();
}

void Chart(benchmark::State& state) {
    const Columns& c = ColumnsOf(state.range(0));
    plotvia::Session session("headless");
    for (auto _ : state) {
        plotvia::Chart chart(800, 600);
        chart.addTrend(c.times, c.values, {.name = "TI101"});
        const plotvia::Image image = chart.image();
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

} // namespace

BENCHMARK(Automation)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(Chart)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    RegistryStore::Instance().UseMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
