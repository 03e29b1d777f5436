// plotvia render of a database table: the same 10^6 rows as a CSV file, a SQLite table and a
// PostgreSQL table, long and wide, give byte-identical pictures, also zoomed, with bad quality,
// outages and several tags, while each tag's table source hands out only a few rows per pixel
// column; and what is wrong with a database ends the command with status 2 and its message.
#include "PostgresServer.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/Platform.h"
#include "plotvia/IKvTableSampleSource.h"
#include "plotvia/IKvTrends.h"
#include "plotvia/PlotviaHost.h"
#include "tools/plotvia/ChartSetup.h"
#include "tools/plotvia/RenderCommand.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr long long kStart = 1767225600; // 2026-01-01 00:00:00 UTC
// In the order of their names, which is the order a table's tags of one first time take.
const char* const kTags[] = {"FI301", "PI201", "TI101"};
constexpr int kTimes = 333334; // three tags of 333,334 samples, 10^6 in all
// Tags with a quality column beside one without, as a wide table may hold them.
const char* const kMixedColumns =
    "SELECT time, \"FI301\", \"FI301.quality\", \"PI201\", \"PI201.quality\", \"TI101\" FROM wide";

// The samples: every 2 s a value of each tag, some of bad quality (alone and in runs), and two
// outages with no rows at all.
struct Sample {
    long long time;
    double value[3];
    int quality[3];
};

std::vector<Sample> MakeSamples() {
    std::vector<Sample> samples;
    unsigned long long noise = 2026;
    long long t = kStart;
    for (int i = 0; i < kTimes; ++i) {
        t += 2;
        if (i == 100000 || i == 250000)
            t += 3 * 3600; // an outage
        Sample s{t, {}, {}};
        for (int k = 0; k < 3; ++k) {
            noise = noise * 6364136223846793005ull + 1442695040888963407ull;
            const double jitter = static_cast<double>(noise >> 40) / (1 << 24) - 0.5;
            s.value[k] =
                std::round((50 + 30 * std::sin(i / 4000.0 + k) + 6 * jitter) * 1000) / 1000;
            const bool bad = (i + 7919 * k) % 9973 == 0 || (i >= 180000 + k && i < 180040 + k);
            s.quality[k] = bad ? 0 : -1;
        }
        samples.push_back(s);
    }
    return samples;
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

// The data once per run, in every form: CSV files, a SQLite file and PostgreSQL tables, long
// (tag, time, value, quality) and wide (time and a column and quality column per tag), each
// with the index README asks for.
class Data {
public:
    static Data& Shared() {
        static Data data;
        return data;
    }
    std::string dir, longCsv, wideCsv, mixedCsv, sqlite, error, sqliteError;

private:
    Data() {
        dir = (fs::temp_directory_path() / ("plotvia-db-" + std::to_string(::getpid()))).string();
        fs::create_directories(dir);
        longCsv = dir + "/long.csv";
        wideCsv = dir + "/wide.csv";
        mixedCsv = dir + "/mixed.csv";
        sqlite = dir + "/plant.db";
        const std::vector<Sample> samples = MakeSamples();
        std::string longText = "tag,time,value,quality\n", wideText = "time", copyLong, copyWide;
        for (const char* tag : kTags)
            wideText += std::string(",") + tag + "," + tag + ".quality";
        wideText += "\n";
        // The wide table without TI101's quality column.
        std::string mixedText = "time,FI301,FI301.quality,PI201,PI201.quality,TI101\n";
        char cell[64];
        for (const Sample& s : samples) {
            const std::string time = Iso(s.time);
            wideText += time;
            mixedText += time;
            copyWide += std::to_string(s.time);
            for (int k = 0; k < 3; ++k) {
                std::snprintf(cell, sizeof cell, "%.3f,%d", s.value[k], s.quality[k]);
                longText += std::string(kTags[k]) + "," + time + "," + cell + "\n";
                copyLong += std::string(kTags[k]) + "," + time + "," + cell + "\n";
                wideText += std::string(",") + cell;
                copyWide += std::string(",") + cell;
                const std::string both = cell;
                mixedText += "," + (k < 2 ? both : both.substr(0, both.find(',')));
            }
            wideText += "\n";
            mixedText += "\n";
            copyWide += "\n";
        }
        std::ofstream(longCsv) << longText;
        std::ofstream(wideCsv) << wideText;
        std::ofstream(mixedCsv) << mixedText;
        // The SQLite file is written while the server takes its rows.
        std::thread sqliteWriter([&] { WriteSqlite(samples); });
        PostgresServer& pg = PostgresServer::Shared();
        const std::string wideColumns =
            "time bigint, \"FI301\" double precision, \"FI301.quality\" integer, \"PI201\" double "
            "precision, \"PI201.quality\" integer, \"TI101\" double precision, \"TI101.quality\" "
            "integer";
        if (!pg.Running() ||
            !pg.Execute("CREATE UNLOGGED TABLE samples (tag text, time timestamptz, value double "
                        "precision, quality integer); CREATE UNLOGGED TABLE wide (" +
                        wideColumns + ")") ||
            !pg.Copy("samples", copyLong) || !pg.Copy("wide", copyWide) ||
            !pg.Execute("SET maintenance_work_mem = '256MB'; CREATE INDEX ON samples (tag, time) "
                        "INCLUDE (value, quality); "
                        "CREATE INDEX ON wide (time); ANALYZE") ||
            // A table of its own: other tests of the server drop and make tables named wide.
            !pg.Execute(std::string("CREATE UNLOGGED TABLE mixed AS ") + kMixedColumns +
                        "; CREATE INDEX ON mixed (time); ANALYZE mixed"))
            error = pg.Running() ? pg.Error() : "PostgreSQL: " + pg.Error();
        sqliteWriter.join();
    }
    ~Data() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    bool WriteSqlite(const std::vector<Sample>& samples) {
        sqlite3* db = nullptr;
        sqlite3_open(sqlite.c_str(), &db);
        // Long with text times, wide with Unix seconds.
        const char* schema = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                             "CREATE TABLE samples (tag TEXT, time TEXT, value REAL, quality "
                             "INTEGER, PRIMARY KEY (tag, time)) WITHOUT ROWID;"
                             "CREATE TABLE wide (time INTEGER PRIMARY KEY, FI301 REAL, "
                             "\"FI301.quality\" INTEGER, PI201 REAL, \"PI201.quality\" INTEGER, "
                             "TI101 REAL, \"TI101.quality\" INTEGER);"
                             // SQLite keeps the text in a column declared for numbers.
                             "CREATE TABLE odd (tag TEXT, time INTEGER, value REAL);"
                             "INSERT INTO odd VALUES ('A', 1767225600, 1.5), ('A', 1767225601, "
                             "'n/a');";
        bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, (std::string("CREATE VIEW mixed AS ") + kMixedColumns).c_str(),
                               nullptr, nullptr, nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt *l = nullptr, *w = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO samples VALUES (?, ?, ?, ?)", -1, &l, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO wide VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &w, nullptr);
        for (const Sample& s : samples) {
            const std::string time = Iso(s.time);
            sqlite3_bind_int64(w, 1, s.time);
            for (int k = 0; k < 3; ++k) {
                sqlite3_bind_text(l, 1, kTags[k], -1, SQLITE_STATIC);
                sqlite3_bind_text(l, 2, time.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(l, 3, s.value[k]);
                sqlite3_bind_int(l, 4, s.quality[k]);
                ok = ok && sqlite3_step(l) == SQLITE_DONE;
                sqlite3_reset(l);
                sqlite3_bind_double(w, 2 + 2 * k, s.value[k]);
                sqlite3_bind_int(w, 3 + 2 * k, s.quality[k]);
            }
            ok = ok && sqlite3_step(w) == SQLITE_DONE;
            sqlite3_reset(w);
        }
        sqlite3_finalize(l);
        sqlite3_finalize(w);
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
            sqliteError = std::string("SQLite: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return ok;
    }
};

class DatabaseInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        ASSERT_EQ(Data::Shared().error, "");
        ASSERT_EQ(Data::Shared().sqliteError, "");
    }
    static std::string Postgres() { return PostgresServer::Shared().Url(); }
    static std::string Sqlite() { return "sqlite:" + Data::Shared().sqlite; }
    int Render(std::vector<std::string> args, std::string* error = nullptr) {
        RenderOptions options;
        std::string parseError;
        EXPECT_TRUE(options.Parse(args, parseError)) << parseError;
        RenderCommand command(options);
        const int status = command.Run();
        if (error != nullptr)
            *error = command.Error();
        return status;
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(DatabaseInputTest, TablesDrawTheCsvFilesPicture) {
    const Data& data = Data::Shared();
    struct Range {
        const char* name;
        std::vector<std::string> options;
        bool mixed = false; // the table with a tag without quality too
    };
    const std::vector<Range> ranges = {
        {"all", {}, true},
        {"stepped and zoomed across an outage",
         {"--stepped", "--from", "2026-01-03T10:00:00", "--to", "2026-01-03T19:30:00"},
         true},
        // Drawn again at a finer resolution, the picture holds what every row shows there.
        {"at 250 dots per inch", {"--dpi", "250"}},
        // A row and the outage after it: the tag's typical interval is not the outage's.
        {"one row before an outage",
         {"--from", "2026-01-03T07:33:19", "--to", "2026-01-03T09:00:00"}},
        // A histogram counts the rows of the range alone, not the nearest on either side.
        {"a histogram of a part",
         {"--chart", "histogram", "--from", "2026-01-02T00:00:01", "--to", "2026-01-02T00:00:09"}},
        // No row between from and to, but the line across them.
        {"between two rows",
         {"--from", "2026-01-01T00:10:00.500", "--to", "2026-01-01T00:10:01.500"}},
    };
    for (const Range& range : ranges) {
        SCOPED_TRACE(range.name);
        std::vector<std::string> common = {"--utc", "--size", "800x500"};
        common.insert(common.end(), range.options.begin(), range.options.end());
        // The picture, and the chart as data (--describe): the same counts of samples, bad
        // ones and outages.
        auto render = [&](std::vector<std::string> input, const std::string& out) {
            input.push_back("-o");
            input.push_back(data.dir + "/" + out);
            input.push_back("--describe");
            input.push_back(data.dir + "/" + out + ".json");
            input.insert(input.end(), common.begin(), common.end());
            std::string error;
            EXPECT_EQ(Render(input, &error), RenderCommand::kOk) << out << ": " << error;
            return Bytes(data.dir + "/" + out) + Bytes(data.dir + "/" + out + ".json");
        };
        const std::string csv = render({data.longCsv}, "csv.png");
        ASSERT_GT(csv.size(), 1000u);
        // Compared as a whole: a failure names the case, not the picture's bytes.
        EXPECT_TRUE(render({Sqlite(), "--table", "samples"}, "sqlite.png") == csv) << "SQLite long";
        EXPECT_TRUE(render({Sqlite(), "--table", "wide"}, "sqlite-wide.png") == csv)
            << "SQLite wide";
        EXPECT_TRUE(render({Postgres(), "--table", "samples"}, "pg.png") == csv)
            << "PostgreSQL long";
        EXPECT_TRUE(render({Postgres(), "--table", "public.wide"}, "pg-wide.png") == csv)
            << "PostgreSQL wide";
        if (!range.mixed)
            continue;
        const std::string mixed = render({data.mixedCsv}, "mixed.png");
        EXPECT_TRUE(render({Sqlite(), "--table", "mixed"}, "sqlite-mixed.png") == mixed)
            << "SQLite, a tag without quality";
        EXPECT_TRUE(render({Postgres(), "--table", "mixed"}, "pg-mixed.png") == mixed)
            << "PostgreSQL, a tag without quality";
    }
}

// Per tag, at most four rows per pixel column and run of good samples leave the database, and
// a bad run's first row, whatever the number of rows behind them.
TEST_F(DatabaseInputTest, AFewRowsPerPixelColumnLeaveTheDatabase) {
    for (const std::string& url : {Sqlite(), Postgres()}) {
        SCOPED_TRACE(url);
        RenderOptions options;
        std::string error;
        ASSERT_TRUE(options.Parse({url, "--table", "samples", "-o", "x.png", "--utc"}, error));
        ASSERT_TRUE(PlotviaStart("headless"));
        HWND host = PlotviaCreateHostWindow(options.width, options.height);
        {
            ChartSetup setup(options);
            ASSERT_TRUE(setup.Load()) << setup.Error();
            IUnknown* control = setup.CreateChart(host);
            ASSERT_NE(control, nullptr) << setup.Error();
            PlotviaPtr<IKvPlotvia> chart = PlotviaPtr<IKvPlotvia>::Query(control);
            PlotviaPumpMessages();
            PixelSurface picture;
            ASSERT_TRUE(CaptureWindow(host, &picture)); // paints: every view is read by now
            for (IKvTableSampleSource* source : setup.TableSourcesForTest()) {
                double rows = 0;
                LONG held = 0;
                ASSERT_EQ(source->get_RowsFetched(&rows), S_OK);
                ASSERT_EQ(source->get_Count(&held), S_OK);
                // The plot is narrower than the picture; bad runs: about 34 a tag, the
                // outages break no line here.
                EXPECT_LE(rows, 4 * (options.width + 2 * 40) + 40 + 4) << "of 333,334 samples";
                EXPECT_GT(held, 2 * 600) << "the plot's columns";
            }
            PlotviaReleaseControl(control);
        }
        PlotviaStop();
    }
}

TEST_F(DatabaseInputTest, WhatIsWrongEndsWithStatus2AndTheDatabasesMessage) {
    const std::string out = Data::Shared().dir + "/never.png";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a server that is not there",
         {"postgresql://plant:s3cret@127.0.0.1:1/historian", "--table", "samples"},
         "postgresql://plant@127.0.0.1:1/historian: connection to server at \"127.0.0.1\""},
        {"no such table", {Postgres(), "--table", "sample"}, "relation \"sample\" does not exist"},
        {"no such column",
         {Sqlite(), "--table", "samples", "--value-column", "val"},
         "--value-column val: the table has no such column (its columns: tag, time, value, "
         "quality)"},
        {"a column that cannot hold numbers",
         {Sqlite(), "--table", "samples", "--value-column", "time"},
         "column time is of type TEXT, which cannot be a number"},
        {"text in a value column",
         {Sqlite(), "--table", "odd"},
         "the value \"n/a\" is text, not a number"},
        {"an empty range",
         {Postgres(), "--table", "samples", "--utc", "--from", "2027-01-01", "--to", "2027-01-02"},
         "no samples of FI301, PI201, TI101 between 2027-01-01 00:00 and 2027-01-02 00:00; the "
         "data span 2026-01-01 00:00:02 to 2026-01-08 23:11:08"},
        {"a range inside an outage",
         {Sqlite(), "--table", "wide", "--utc", "--from", "2026-01-03T08:00", "--to",
          "2026-01-03T09:00"},
         "no samples of FI301, PI201, TI101 between 2026-01-03 08:00 and 2026-01-03 09:00"},
        {"nothing but bad rows",
         {Sqlite(), "--table", "samples", "--tags", "TI101", "--utc", "--from",
          "2026-01-05T07:00:20", "--to", "2026-01-05T07:01:00"},
         "no samples of TI101 between 2026-01-05 07:00:20 and 2026-01-05 07:01"},
        {"a histogram between two rows",
         {Sqlite(), "--table", "samples", "--chart", "histogram", "--utc", "--from",
          "2026-01-01T00:10:00.500", "--to", "2026-01-01T00:10:01.500"},
         "no samples of FI301, PI201, TI101 between 2026-01-01 00:10:00 and 2026-01-01 00:10:01"},
        {"a tag the table lacks",
         {Postgres(), "--table", "samples", "--tags", "PI201,TI10"},
         "did you mean \"TI101\"? the tags are FI301, PI201, TI101"},
        {"a tag the wide table lacks",
         {Sqlite(), "--table", "wide", "--tags", "PI20"},
         "no tag PI20 (the tag columns are FI301, PI201, TI101); did you mean \"PI201\"?"},
        {"a table option for a file",
         {Data::Shared().longCsv, "--table", "samples"},
         "--table belongs to a database"},
        {"a file's option for a table",
         {Sqlite(), "--table", "samples", "--parse-time", "%d.%m.%Y %H:%M:%S"},
         "--parse-time belongs to a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.push_back("-o");
        args.push_back(out);
        RenderOptions options;
        std::string error;
        if (!options.Parse(args, error)) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            continue;
        }
        RenderCommand command(options);
        EXPECT_EQ(command.Run(), RenderCommand::kBadInput);
        EXPECT_NE(command.Error().find(c.message), std::string::npos) << command.Error();
        EXPECT_EQ(command.Error().find("s3cret"), std::string::npos) << command.Error();
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
