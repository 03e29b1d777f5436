// `plotvia render` of a database table, timed as a whole process with its peak memory, side by
// side with the same data as a CSV file and with a client that fetches every row: one tag of
// 10^7 and of 10^8 samples a second apart (a slow sine with noise, a sample without a value
// every 10,000), as a SQLite file and a PostgreSQL table of (tag, time, value, quality) with the
// index README asks for. The server is a cluster of the benchmark's own under the build folder,
// started for the run and stopped after it; the data are made on the first run (10^8 rows take
// some minutes) and kept for the next.
//
// Targets: 10^8 rows from PostgreSQL within 3 s and 100 MB, at least 20 times as fast as
// fetching every row (BM_PostgresEveryRow); from SQLite within 5 s; at 10^7 rows neither
// slower than the CSV file.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kDir = std::string(PLOTVIA_BENCH_DIR) + "/data";
const std::string kOut = std::string(PLOTVIA_BENCH_DIR) + "/bench-table.png";
constexpr long long kStart = 1767225600; // 2026-01-01 00:00:00 UTC
constexpr int kPort = 55431;

// The value of sample i: the same in every form of the data.
double ValueAt(long long i) {
    const double jitter = static_cast<double>((i * 2654435761LL) % 1000) / 1000.0 - 0.5;
    return std::round((50 + 10 * std::sin(static_cast<double>(i) / 600.0) + 4 * jitter) * 1e3) /
           1e3;
}
bool HasValue(long long i) {
    return i % 10000 != 9999;
}

std::string Iso(long long seconds) {
    const time_t t = static_cast<time_t>(seconds);
    std::tm f{};
    gmtime_r(&t, &f);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.tm_year + 1900,
                  f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
    return text;
}

std::string CsvFile(long long rows) {
    fs::create_directories(kDir);
    const std::string path = kDir + "/rows-" + std::to_string(rows) + ".csv";
    if (fs::exists(path))
        return path;
    const std::string partial = path + ".partial";
    std::FILE* f = std::fopen(partial.c_str(), "w");
    std::fputs("time,T\n", f);
    for (long long i = 0; i < rows; ++i) {
        if (HasValue(i))
            std::fprintf(f, "%s,%.3f\n", Iso(kStart + i).c_str(), ValueAt(i));
        else
            std::fprintf(f, "%s,\n", Iso(kStart + i).c_str());
    }
    std::fclose(f);
    fs::rename(partial, path);
    return path;
}

// A SQLite file of one long table, clustered by (tag, time).
std::string SqliteFile(long long rows) {
    fs::create_directories(kDir);
    const std::string path = kDir + "/rows-" + std::to_string(rows) + ".db";
    if (fs::exists(path))
        return path;
    const std::string partial = path + ".partial";
    fs::remove(partial);
    sqlite3* db = nullptr;
    sqlite3_open(partial.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                 "CREATE TABLE samples (tag TEXT, time INTEGER, value REAL, quality INTEGER,"
                 " PRIMARY KEY (tag, time)) WITHOUT ROWID; BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO samples VALUES ('T', ?, ?, -1)", -1, &insert, nullptr);
    for (long long i = 0; i < rows; ++i) {
        sqlite3_bind_int64(insert, 1, kStart + i);
        if (HasValue(i))
            sqlite3_bind_double(insert, 2, ValueAt(i));
        else
            sqlite3_bind_null(insert, 2);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    fs::rename(partial, path);
    return path;
}

// The benchmark's own PostgreSQL cluster, kept under the build folder; run as postgres when the
// benchmark runs as root.
class Server {
public:
    static Server& Shared() {
        static Server server;
        return server;
    }
    bool ok = false;
    std::string Url() const {
        return "postgresql://postgres@/postgres?host=" + kDir + "&port=" + std::to_string(kPort);
    }
    // The table samples_N with N rows and its index, made once; samples_N_every_row reads it
    // through an expression of its times, which no index serves.
    std::string Table(long long rows) {
        const std::string table = "samples_" + std::to_string(rows);
        if (Exists(table))
            return table;
        const std::string n = std::to_string(rows - 1);
        // One statement at a time: VACUUM runs outside a transaction.
        Exec("CREATE UNLOGGED TABLE " + table +
             " (tag text, time timestamptz, value double precision, quality integer)");
        Exec("INSERT INTO " + table + " SELECT 'T', to_timestamp(" + std::to_string(kStart) +
             " + i), CASE WHEN i % 10000 = 9999 THEN NULL ELSE round((50 + 10 * sin(i / 600.0) "
             "+ 4 * (((i * 2654435761) % 1000) / 1000.0 - 0.5))::numeric * 1000) / 1000 END, -1 "
             "FROM generate_series(0::bigint, " +
             n + ") i");
        Exec("SET maintenance_work_mem = '1GB'; CREATE INDEX ON " + table +
             " (tag, time) INCLUDE (value, quality)");
        Exec("VACUUM ANALYZE " + table);
        Exec("CREATE VIEW " + table +
             "_every_row AS SELECT tag, time + interval '0' AS time, "
             "value, quality FROM " +
             table);
        return table;
    }
    ~Server() {
        if (ok && m_started)
            Run(m_bin + "/pg_ctl -D '" + kDir + "/pg' -m fast -w stop");
    }

private:
    Server() {
        for (int v = 30; v >= 10 && m_bin.empty(); --v)
            if (fs::exists("/usr/lib/postgresql/" + std::to_string(v) + "/bin/pg_ctl"))
                m_bin = "/usr/lib/postgresql/" + std::to_string(v) + "/bin";
        fs::create_directories(kDir);
        if (geteuid() == 0) {
            m_runAs = "runuser -u postgres -- ";
            const passwd* p = getpwnam("postgres");
            if (p == nullptr || chown(kDir.c_str(), p->pw_uid, p->pw_gid) != 0)
                return;
        }
        if (!fs::exists(kDir + "/pg") &&
            !Run(m_bin + "/initdb -D '" + kDir + "/pg' -A trust -U postgres --no-sync"))
            return;
        // A cluster left running (a run that was stopped) is used as it is, and left running.
        if (Run(m_bin + "/pg_ctl -D '" + kDir + "/pg' status")) {
            ok = true;
            m_started = false;
            return;
        }
        ok = Run(m_bin + "/pg_ctl -D '" + kDir + "/pg' -l '" + kDir +
                 "/pg.log' -w -t 120 -o \"-p " + std::to_string(kPort) + " -k '" + kDir +
                 "' -c listen_addresses='' -c shared_buffers=512MB\" start");
    }
    bool Run(const std::string& command) {
        return std::system((m_runAs + command + " >/dev/null 2>&1").c_str()) == 0;
    }
    bool Exists(const std::string& table) {
        PGconn* c = PQconnectdb(Url().c_str());
        PGresult* r = PQexec(c, ("SELECT 1 FROM pg_class WHERE relname = '" + table + "'").c_str());
        const bool found = PQntuples(r) == 1;
        PQclear(r);
        PQfinish(c);
        return found;
    }
    void Exec(const std::string& sql) {
        PGconn* c = PQconnectdb(Url().c_str());
        PQclear(PQexec(c, sql.c_str()));
        PQfinish(c);
    }
    std::string m_bin, m_runAs;
    bool m_started = true;
};

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

Run RenderOnce(std::vector<std::string> args) {
    args.insert(args.begin(), {PLOTVIA_EXE, "render"});
    args.insert(args.end(), {"-o", kOut, "--utc"});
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
            run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The data made (outside the timing), then one untimed run so every form starts from the
// system's cache (warm), then the timed runs.
void Render(benchmark::State& state, const std::vector<std::string>& args, bool warm = true) {
    if (warm)
        RenderOnce(args);
    double peak = 0;
    for (auto _ : state) {
        const Run run = RenderOnce(args);
        if (!run.ok) {
            state.SkipWithError("plotvia render failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["peak_MiB"] = peak;
}

void BM_Csv(benchmark::State& state) {
    Render(state, {CsvFile(state.range(0))});
}
void BM_Sqlite(benchmark::State& state) {
    Render(state, {"sqlite:" + SqliteFile(state.range(0)), "--table", "samples"});
}
void BM_Postgres(benchmark::State& state) {
    Server& server = Server::Shared();
    if (!server.ok) {
        state.SkipWithError("the PostgreSQL cluster did not start");
        return;
    }
    Render(state, {server.Url(), "--table", server.Table(state.range(0))});
}
// The same chart through a view that no index serves: every row comes to the client, which
// reduces it to the same picture.
void BM_PostgresEveryRow(benchmark::State& state) {
    Server& server = Server::Shared();
    if (!server.ok) {
        state.SkipWithError("the PostgreSQL cluster did not start");
        return;
    }
    Render(state, {server.Url(), "--table", server.Table(state.range(0)) + "_every_row"}, false);
}

BENCHMARK(BM_Csv)
    ->ArgName("rows")
    ->Arg(10000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Sqlite)
    ->ArgName("rows")
    ->Arg(10000000)
    ->Arg(100000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Postgres)
    ->ArgName("rows")
    ->Arg(10000000)
    ->Arg(100000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PostgresEveryRow)
    ->ArgName("rows")
    ->Arg(10000000)
    ->Arg(100000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
