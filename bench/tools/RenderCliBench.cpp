// `plotvia render` timed as a whole process: the example day of data, and a generated file of
// 10^6 rows (five tags, like the example).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string kOut = std::string(PLOTVIA_BENCH_DIR) + "/bench-render.png";

// Writes rows lines of five tags at 1-second spacing (times from 2026-01-01) once.
std::string GeneratedFile(long rows) {
    const std::string path =
        std::string(PLOTVIA_BENCH_DIR) + "/rows-" + std::to_string(rows) + ".csv";
    if (std::filesystem::exists(path))
        return path;
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("time,A,B,C,D,E\n", f);
    for (long i = 0; i < rows; ++i) {
        const long s = i % 60, m = (i / 60) % 60, h = (i / 3600) % 24, d = 1 + i / 86400;
        const double x = i / 3600.0;
        std::fprintf(f, "2026-01-%02ldT%02ld:%02ld:%02ld,%.1f,%.1f,%.2f,%.1f,%d\n", d, h, m, s,
                     180 + 5 * std::sin(x), 35 + 2 * std::cos(x), 12 + 0.3 * std::sin(3 * x),
                     50 + 20 * std::sin(x / 5), static_cast<int>(i / 7200 % 5) * 25);
    }
    std::fclose(f);
    return path;
}

void Render(benchmark::State& state, const std::string& data) {
    const std::string command =
        std::string(PLOTVIA_EXE) + " render " + data + " -o " + kOut + " 2>/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("plotvia render failed");
            break;
        }
    }
}

void BM_RenderExample(benchmark::State& state) {
    Render(state, std::string(PLOTVIA_SOURCE_DIR) + "/examples/data/process.csv");
}
void BM_RenderMillionRows(benchmark::State& state) {
    Render(state, GeneratedFile(1000000));
}

BENCHMARK(BM_RenderExample)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
