// The picture of one trend of 10^7 samples (1-second spacing, a noisy sine) in an 800 x 600
// chart, as each output writes it: the PNG of the screen (a full repaint, then the file), the PNG
// at 300 dots per inch, and the PDF and SVG documents (drawn again on the vector device, trends
// reduced to what a 300-dpi dot shows). The counter file_KiB is the file's size.
//
// Targets: the PDF and the SVG under 1 MB each, and written within twice the PNG's time.
#include "plotvia/Chart.h"

#include "platform/sys/RegistryStore.h"
#include "platform/win/WinUser.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>

namespace {

constexpr long kSamples = 10'000'000;
const std::string kDir = PLOTVIA_BENCH_DIR;

// The chart, made once for every benchmark: loading it is not what is measured.
plotvia::Chart& TheChart() {
    static std::unique_ptr<plotvia::Session> session;
    static std::unique_ptr<plotvia::Chart> chart;
    if (!chart) {
        RegistryStore::Instance().UseMemory();
        session = std::make_unique<plotvia::Session>("headless");
        chart = std::make_unique<plotvia::Chart>(800, 600);
        std::vector<double> times(kSamples), values(kSamples);
        std::mt19937 random(42);
        std::normal_distribution<double> noise(0.0, 0.05);
        for (long i = 0; i < kSamples; ++i) {
            times[static_cast<std::size_t>(i)] = 1767225600.0 + static_cast<double>(i);
            values[static_cast<std::size_t>(i)] = std::sin(i * 2 * M_PI / 86400.0) + noise(random);
        }
        chart->addTrend(times, values, {.name = "TI101", .unit = "degC"});
        chart->pump();
    }
    return *chart;
}

void Picture(benchmark::State& state, const std::string& name,
             void (*save)(plotvia::Chart&, const std::string&)) {
    plotvia::Chart& chart = TheChart();
    const std::string path = kDir + "/" + name;
    for (auto _ : state)
        save(chart, path);
    state.counters["file_KiB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
}

void BM_ScreenPng(benchmark::State& state) {
    Picture(state, "vector-bench.png", [](plotvia::Chart& c, const std::string& p) {
        RedrawWindow(c.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        c.savePng(p);
    });
}
void BM_Png300Dpi(benchmark::State& state) {
    Picture(state, "vector-bench-300.png",
            [](plotvia::Chart& c, const std::string& p) { c.savePng(p, 300); });
}
void BM_Pdf(benchmark::State& state) {
    Picture(state, "vector-bench.pdf",
            [](plotvia::Chart& c, const std::string& p) { c.savePdf(p); });
}
void BM_Svg(benchmark::State& state) {
    Picture(state, "vector-bench.svg",
            [](plotvia::Chart& c, const std::string& p) { c.saveSvg(p); });
}

BENCHMARK(BM_ScreenPng)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Png300Dpi)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pdf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Svg)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
