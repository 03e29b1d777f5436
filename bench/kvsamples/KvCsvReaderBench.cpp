// CSV reading speed: a million rows of ISO times and four tags, as `plotvia render` reads them.
// Target: well under a second per million rows.
#include "kvsamples/KvCsvReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

std::string MakeCsv(int rows, bool serialTimes) {
    std::string text = "time,TI101,PI201,FI301,ZV401\n";
    text.reserve(static_cast<std::size_t>(rows) * 48);
    char line[128];
    for (int i = 0; i < rows; ++i) {
        const int day = i / 86400, s = i % 86400;
        if (serialTimes)
            std::snprintf(line, sizeof line, "%.8f", 46083.0 + i / 86400.0);
        else
            std::snprintf(line, sizeof line, "2026-03-%02dT%02d:%02d:%02d", 2 + day % 20, s / 3600,
                          s / 60 % 60, s % 60);
        text += line;
        std::snprintf(line, sizeof line, ",%.1f,%.2f,%s,%d\n", 180.0 + (i % 97) * 0.1,
                      12.0 + (i % 13) * 0.01, i % 1000 == 0 ? "" : "42.5", 40 + i % 7);
        text += line;
    }
    return text;
}

void ReadMillionRows(benchmark::State& state) {
    const std::string text = MakeCsv(1000000, state.range(0) != 0);
    KvCsvReader::Options options;
    options.localTime = false;
    KvCsvReader reader(options);
    std::vector<KvTagSamples> tags;
    for (auto _ : state) {
        if (!reader.ReadText(text, "bench.csv", tags))
            state.SkipWithError(reader.LastError().ToString().c_str());
        benchmark::DoNotOptimize(tags.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Local times pay for the zone lookups.
void ReadMillionRowsLocal(benchmark::State& state) {
    const std::string text = MakeCsv(1000000, false);
    KvCsvReader reader;
    std::vector<KvTagSamples> tags;
    for (auto _ : state) {
        if (!reader.ReadText(text, "bench.csv", tags))
            state.SkipWithError(reader.LastError().ToString().c_str());
        benchmark::DoNotOptimize(tags.data());
    }
}
BENCHMARK(ReadMillionRowsLocal)->Unit(benchmark::kMillisecond);

} // namespace
