// `plotvia render` timed as a whole process: the example day of data, a generated file of
// 10^6 rows (five tags, like the example), and files of many tags with three rows each.
// Target: 1000 tags render in under a second (the value axes are measured once per refresh).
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

// Three rows of `tags` value columns.
std::string ManyTagsFile(long tags) {
    const std::string path =
        std::string(PLOTVIA_BENCH_DIR) + "/tags-" + std::to_string(tags) + ".csv";
    if (std::filesystem::exists(path))
        return path;
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("time", f);
    for (long t = 0; t < tags; ++t)
        std::fprintf(f, ",T%ld", t);
    for (int row = 0; row < 3; ++row) {
        std::fprintf(f, "\n2026-01-01T00:00:%02d", row);
        for (long t = 0; t < tags; ++t)
            std::fprintf(f, ",%ld.%d", t * 10 + row, row);
    }
    std::fputs("\n", f);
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

void BM_RenderManyTags(benchmark::State& state) {
    Render(state, ManyTagsFile(state.range(0)));
}

BENCHMARK(BM_RenderExample)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderManyTags)
    ->Arg(100)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
