// `plotvia render` timed as a whole process, from its start to its exit, with its peak memory:
// the example day of data, one tag of 10^3, 10^6 and 10^7 rows (1-second samples of a noisy
// sine, an empty cell every 10,000 rows), and five tags of 10^6 rows.
//
// Targets on the reference machine: 10^7 rows within 0.35 s and 480 MiB, 10^6 rows within 50 ms,
// 10^3 rows within 20 ms; five tags of 10^6 rows within 0.25 s, the slowest of 10 runs within
// 1.3 times the median (the max_over_median row of that benchmark). Files of many tags with three
// rows each: 1000 tags within a second (the value axes are measured once per refresh), 10^4 tags
// well within 2 s (a chart of n tags is built in O(n)).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const std::string kDir = PLOTVIA_BENCH_DIR;
const std::string kOut = kDir + "/bench-render.png";

// Writes the file once: rows lines of `tags` value columns at 1-second spacing from
// 2026-01-01T00:00:00.
std::string GeneratedFile(long rows, int tags) {
    const std::string path =
        kDir + "/rows-" + std::to_string(rows) + "-tags-" + std::to_string(tags) + ".csv";
    if (std::filesystem::exists(path))
        return path;
    const std::string partial = path + ".partial";
    std::FILE* f = std::fopen(partial.c_str(), "w");
    std::fputs("time", f);
    for (int t = 0; t < tags; ++t)
        std::fprintf(f, ",v%d", t);
    std::fputc('\n', f);
    unsigned long long noise = 12345;
    for (long i = 0; i < rows; ++i) {
        const long s = i % 60, m = (i / 60) % 60, h = (i / 3600) % 24, day = i / 86400;
        std::fprintf(f, "2026-%02ld-%02ldT%02ld:%02ld:%02ld", 1 + day / 28, 1 + day % 28, h, m, s);
        for (int t = 0; t < tags; ++t) {
            noise = noise * 6364136223846793005ull + 1442695040888963407ull;
            const double jitter = static_cast<double>(noise >> 40) / (1 << 24) - 0.5;
            if ((i + 1234567L * t) % 10000 == 9999)
                std::fputc(',', f);
            else
                std::fprintf(f, ",%.6f", 50 + 10 * std::sin(i / 600.0 + t) + 4 * jitter);
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
    std::filesystem::rename(partial, path);
    return path;
}

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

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

// One process, waited for with its own resource accounting.
Run RenderOnce(const std::string& data) {
    std::vector<std::string> args = {PLOTVIA_EXE, "render", data, "-o", kOut};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.peakMiB = usage.ru_maxrss / 1024.0;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

void Render(benchmark::State& state, const std::string& data) {
    double peak = 0;
    for (auto _ : state) {
        const Run run = RenderOnce(data);
        if (!run.ok) {
            state.SkipWithError("plotvia render failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["peak_MiB"] = peak;
}

void BM_RenderExample(benchmark::State& state) {
    Render(state, std::string(PLOTVIA_SOURCE_DIR) + "/examples/data/process.csv");
}
void BM_RenderRows(benchmark::State& state) {
    Render(state, GeneratedFile(state.range(0), static_cast<int>(state.range(1))));
}

void BM_RenderManyTags(benchmark::State& state) {
    Render(state, ManyTagsFile(state.range(0)));
}

double MaxOverMedian(const std::vector<double>& v) {
    std::vector<double> sorted(v);
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    return median > 0 ? sorted.back() / median : 0;
}

BENCHMARK(BM_RenderExample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderRows)
    ->ArgNames({"rows", "tags"})
    ->Args({1000, 1})
    ->Args({1000000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK(BM_RenderRows)
    ->ArgNames({"rows", "tags"})
    ->Args({10000000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Ten single runs: the median, and the slowest over the median.
BENCHMARK(BM_RenderRows)
    ->ArgNames({"rows", "tags"})
    ->Args({1000000, 5})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("max_over_median", MaxOverMedian, benchmark::StatisticUnit::kPercentage);

BENCHMARK(BM_RenderManyTags)
    ->Arg(100)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
