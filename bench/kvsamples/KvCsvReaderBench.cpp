// CSV reading speed, in bytes of file per second.
// - ReadFile: a file as `plotvia render` reads it (one tag, UTC times with "Z", six decimals,
//   an empty cell every 10,000 rows: 10^7 rows, 309 MB), on one thread and on the threads the
//   reader chooses. Targets: >= 600 MB/s on one core, >= 1.5 GB/s on this machine's cores.
// - ReadText: text already in memory, four tags, local or UTC times, ISO or serial days, and the
//   slower paths (quoted fields, decimal commas with thousands separators, a time format, long
//   files), single-threaded, to show what each costs.
#include "kvsamples/KvCsvReader.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

// The peer harness's workload: one tag, 1 s samples of a noisy sine from 2024-01-01.
std::string PeerRow(long i) {
    char line[64];
    const std::time_t t = 1704067200 + i;
    std::tm tm{};
    gmtime_r(&t, &tm);
    const int n = static_cast<int>(std::strftime(line, sizeof line, "%Y-%m-%dT%H:%M:%SZ", &tm));
    if (i % 10000 == 9999)
        std::snprintf(line + n, sizeof line - n, ",\n");
    else
        std::snprintf(line + n, sizeof line - n, ",%.6f\n",
                      50 + 45 * std::sin(i * 0.001) + (i * 7919 % 1000) * 0.01);
    return line;
}

// The file is kept between runs (written once under a temporary name, then renamed), so an
// interrupted run leaves no half-written copy and later runs do not write 300 MB again.
const std::string& PeerFile() {
    static const std::string path = [] {
        const std::string p = "/tmp/kvsamples-bench-1e7-v1.csv";
        if (FILE* existing = std::fopen(p.c_str(), "rb")) {
            std::fclose(existing);
            return p;
        }
        const std::string part = p + "." + std::to_string(getpid());
        FILE* f = std::fopen(part.c_str(), "w");
        std::fputs("time,v0\n", f);
        for (long i = 0; i < 10000000; ++i)
            std::fputs(PeerRow(i).c_str(), f);
        std::fclose(f);
        std::rename(part.c_str(), p.c_str());
        return p;
    }();
    return path;
}

void ReadFile(benchmark::State& state) {
    const std::string& path = PeerFile();
    KvCsvReader::Options options;
    options.threads = static_cast<int>(state.range(0));
    KvCsvReader reader(options);
    std::vector<KvTagSamples> tags;
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (!reader.ReadFile(path, tags))
            state.SkipWithError(reader.LastError().ToString().c_str());
        benchmark::DoNotOptimize(tags.data());
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        bytes = static_cast<std::size_t>(std::ftell(f));
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
// 1: one thread; 0: as many as the reader chooses.
// A warm-up read first: the file was just written, and its pages are still being flushed.
BENCHMARK(ReadFile)
    ->Arg(1)
    ->Arg(0)
    ->MinWarmUpTime(1.0)
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

enum Shape { kIso, kSerial, kQuoted, kGrouped, kFormat, kLong };

std::string MakeCsv(int rows, Shape shape) {
    const char* headers[] = {"time,TI101,PI201,FI301,ZV401\n", "time,TI101,PI201,FI301,ZV401\n",
                             "time,TI101,PI201,FI301,ZV401\n", "Zeit;TI101;PI201;FI301;ZV401\n",
                             "time,TI101,PI201,FI301,ZV401\n", "tag,time,value\n"};
    std::string text = headers[shape];
    text.reserve(static_cast<std::size_t>(rows) * 56);
    char line[160], time[48];
    for (int i = 0; i < rows; ++i) {
        const int day = i / 86400, s = i % 86400;
        if (shape == kSerial)
            std::snprintf(time, sizeof time, "%.8f", 46083.0 + i / 86400.0);
        else if (shape == kFormat)
            std::snprintf(time, sizeof time, "%02d.03.2026 %02d:%02d:%02d", 2 + day % 20, s / 3600,
                          s / 60 % 60, s % 60);
        else
            std::snprintf(time, sizeof time, "2026-03-%02dT%02d:%02d:%02d", 2 + day % 20, s / 3600,
                          s / 60 % 60, s % 60);
        const double a = 1180.0 + (i % 97) * 0.1, b = 12.0 + (i % 13) * 0.01;
        const char* c = i % 1000 == 0 ? "" : "42.5";
        if (shape == kQuoted)
            std::snprintf(line, sizeof line, "\"%s\",\"%.1f\",\"%.2f\",\"%s\",\"%d\"\n", time, a, b,
                          c, 40 + i % 7);
        else if (shape == kGrouped) // decimal commas, thousands grouped by points
            std::snprintf(line, sizeof line, "%s;1.%03d,%d;12,%02d;%s;%d\n", time,
                          180 + i % 97 / 10, i % 97 % 10, i % 13, i % 1000 == 0 ? "" : "42,5",
                          40 + i % 7);
        else if (shape == kLong)
            std::snprintf(line, sizeof line, "TI101,%s,%.1f\nPI201,%s,%.2f\n", time, a, time, b);
        else
            std::snprintf(line, sizeof line, "%s,%.1f,%.2f,%s,%d\n", time, a, b, c, 40 + i % 7);
        text += line;
    }
    return text;
}

void ReadText(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const std::string text = MakeCsv(1000000, shape);
    KvCsvReader::Options options;
    options.localTime = state.range(1) != 0;
    options.threads = 1;
    if (shape == kFormat)
        options.timeFormat = "%d.%m.%Y %H:%M:%S";
    KvCsvReader reader(options);
    std::vector<KvTagSamples> tags;
    for (auto _ : state) {
        if (!reader.ReadText(text, "bench.csv", tags))
            state.SkipWithError(reader.LastError().ToString().c_str());
        benchmark::DoNotOptimize(tags.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// (shape, local time)
BENCHMARK(ReadText)
    ->Args({kIso, 0})
    ->Args({kIso, 1})
    ->Args({kSerial, 0})
    ->Args({kQuoted, 0})
    ->Args({kGrouped, 0})
    ->Args({kFormat, 0})
    ->Args({kLong, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
