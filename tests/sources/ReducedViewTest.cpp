// What a trend on a time chart paints from a table source, which reads only the samples its
// pixel columns show, is what it paints from every sample: pixel for pixel, across random data
// with bad samples, stepped and wide lines, zoomed views and a zoom that asks the table again.
// The rows the database hands out stay within four per pixel column and run of good samples.
#include "TableFixture.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "look/TrendGaps.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/Platform.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/IKvTrendMarkers.h"
#include "plotvia/IKvTrends.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"
#include "sources/KvGapBreaker.h"
#include "sources/KvTableReader.h"
#include "sources/KvTableSampleSource.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace {

constexpr LONGLONG kUnixEpoch = 116444736000000000LL;
constexpr long long kStart = 1767225600; // 2026-01-01 00:00:00 UTC, Unix seconds
constexpr int kWidth = 420, kHeight = 260;

struct Series {
    std::vector<long long> seconds;
    std::vector<double> values;
    std::vector<bool> good;
    int badRuns = 0;
    int outages = 0;
};

// A random walk at random intervals; bad samples alone and in runs; now and then an outage.
// alternate: spacings of 10 and 30 s in turn, so that every second spacing has another median
// than all of them, and outages of 100 s.
Series MakeSeries(std::mt19937& rng, int count, double badShare, bool alternate = false) {
    Series s;
    std::uniform_int_distribution<int> step(1, 40);
    std::normal_distribution<double> walk(0.0, 4.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    long long t = kStart;
    double v = 50;
    int badLeft = 0;
    for (int i = 0; i < count; ++i) {
        const bool outage = unit(rng) < 0.002;
        s.outages += outage;
        // Alternating, an outage of 100 s is one only by the median of every second spacing.
        t += alternate ? (outage       ? 100
                          : i % 2 == 1 ? 10
                                       : 30)
                       : step(rng) + (outage ? 300 + static_cast<int>(unit(rng) * 3000) : 0);
        v += walk(rng);
        if (badLeft == 0 && unit(rng) < badShare)
            badLeft = unit(rng) < 0.7 ? 1 : 1 + static_cast<int>(unit(rng) * 30);
        const bool good = badLeft == 0;
        if (!good) {
            --badLeft;
            if (s.good.empty() || s.good.back())
                ++s.badRuns;
        }
        s.seconds.push_back(t);
        s.values.push_back(std::round(v * 1000) / 1000);
        s.good.push_back(good);
    }
    return s;
}

LONGLONG FileTimeOf(long long seconds) {
    return kUnixEpoch + seconds * 10000000LL;
}

// The samples a chart of the range from..to keeps of every sample, as the chart look cuts
// them: those inside and the nearest one on either side, so that lines reach the edges.
KvTagSamples Kept(const std::vector<KvSample>& samples, LONGLONG from, LONGLONG to) {
    KvTagSamples kept;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool inside = samples[i].time >= from && samples[i].time <= to;
        const bool before =
            i + 1 < samples.size() && samples[i + 1].time >= from && samples[i].time < from;
        const bool after = i > 0 && samples[i - 1].time <= to && samples[i].time > to;
        if (!inside && !before && !after)
            continue;
        tagSampleStruct r{};
        r.time = samples[i].time;
        r.value.vt = VT_R8;
        r.value.dblVal = samples[i].value;
        r.quality = samples[i].quality;
        r.isValid = samples[i].valid ? VARIANT_TRUE : VARIANT_FALSE;
        kept.records.push_back(r);
        if (samples[i].valid) {
            kept.minValue = std::min(kept.minValue, samples[i].value);
            kept.maxValue = std::max(kept.maxValue, samples[i].value);
        }
    }
    return kept;
}

IKvSampleSource* SourceOf(KvTagSamples&& tag) {
    IKvSampleSource* source = nullptr;
    KvMemorySampleSource::CreateForTag(std::move(tag), &source);
    return source;
}

LONGLONG TicksOf(const FILETIME& ft) {
    return FileTimeToTicks(ft);
}

VARIANT Number(double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}

class ReducedViewTest : public ::testing::TestWithParam<Database> {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        RegistryStore::Instance().UseMemory();
        ASSERT_TRUE(PlotviaStart("headless"));
        host = PlotviaCreateHostWindow(kWidth, kHeight);
        control = PlotviaCreateControl(host);
        chart = PlotviaPtr<IKvPlotvia>::Query(control);
        ASSERT_TRUE(chart);
    }
    void TearDown() override {
        if (control != nullptr)
            PlotviaReleaseControl(control);
        PlotviaStop();
    }
    PixelSurface Picture() {
        PixelSurface p;
        EXPECT_TRUE(CaptureWindow(PlotviaGetControlWindow(control), &p));
        return p;
    }
    static std::string FirstDifference(const PixelSurface& a, const PixelSurface& b) {
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.Pixel(x, y) != b.Pixel(x, y))
                    return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) +
                           ")";
        return {};
    }

    HWND host = nullptr;
    IUnknown* control = nullptr;
    PlotviaPtr<IKvPlotvia> chart;
};

TEST_P(ReducedViewTest, PaintsThePixelsOfEverySample) {
    TableFixture db(GetParam());
    ASSERT_TRUE(db.Error().empty()) << db.Error();
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 13; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The last round has more samples than the typical interval looks at: it takes every
        // second spacing, all of 10 s.
        const int count = round == 12 ? 70000 : 200 + static_cast<int>(unit(rng) * 4000);
        const double badShare = round % 3 == 0 ? 0.0 : round % 3 == 1 ? 0.003 : 0.05;
        const Series s = MakeSeries(rng, count, badShare, round == 12);
        // PostgreSQL's times are in turn Unix seconds and timestamps, which the server divides
        // into seconds itself to rule outages out.
        const bool stamps = GetParam() == Database::Postgres && round % 2 == 0;
        std::vector<std::string> rows;
        std::vector<KvSample> samples;
        for (int i = 0; i < count; ++i) {
            const std::string time = std::to_string(s.seconds[i]);
            rows.push_back("'T', " + (stamps ? "to_timestamp(" + time + ")" : time) + ", " +
                           std::to_string(s.values[i]) + ", " + (s.good[i] ? "-1" : "0"));
            KvSample k;
            k.time = FileTimeOf(s.seconds[i]);
            k.value = std::stod(std::to_string(s.values[i]));
            k.quality = s.good[i] ? KV_QUALITY_GOOD : KV_QUALITY_BAD;
            k.valid = s.good[i];
            samples.push_back(k);
        }
        ASSERT_TRUE(db.Create("samples",
                              std::string("tag text, time ") + (stamps ? "timestamptz" : "bigint") +
                                  ", value double precision, quality integer",
                              rows))
            << db.Error();
        // Without an index on the times every row is read (PostgreSQL) or sorted (SQLite): the
        // same picture.
        const bool timeIndex = round != 3;
        ASSERT_TRUE(db.Execute(timeIndex ? "CREATE INDEX samples_tag_time ON samples (tag, time)"
                                         : "CREATE INDEX samples_tag ON samples (tag)"));
        ASSERT_TRUE(db.Execute("ANALYZE"));
        std::string error;
        std::shared_ptr<KvTableReader> reader = KvTableReader::Open(db.Settings("samples"), error);
        ASSERT_NE(reader, nullptr) << error;
        KvTableReader::Tag tag;
        ASSERT_TRUE(reader->FindTag("T", tag, error)) << error;

        // The shown range: all of it, or a part, cut anywhere.
        const LONGLONG first = samples.front().time, last = samples.back().time;
        LONGLONG from = first, to = last;
        if (round % 2 == 1) {
            from = first + static_cast<LONGLONG>((last - first) * unit(rng) * 0.5);
            to = from + static_cast<LONGLONG>((last - from) * (0.05 + 0.9 * unit(rng)));
        }
        PlotviaPtr<IKvTrends> trends;
        PlotviaPtr<IKvTrend> trend;
        PlotviaPtr<IKvChartTimeScale> time;
        PlotviaPtr<IKvChartScale> values;
        ASSERT_EQ(chart->get_Trends(trends.Out()), S_OK);
        trends->RemoveAll();
        ASSERT_EQ(trends->Add(0, trend.Out()), S_OK);
        ASSERT_EQ(trend->get_TimeScale(time.Out()), S_OK);
        ASSERT_EQ(time->SetFileTimeRange(TicksToFileTime(from), TicksToFileTime(to)), S_OK);
        ASSERT_EQ(trend->get_ValueScale(values.Out()), S_OK);
        ASSERT_EQ(values->SetRange(Number(-100 + unit(rng) * 100), Number(100 + unit(rng) * 100)),
                  S_OK);
        trend->put_Stepped(round % 4 == 2 ? VARIANT_TRUE : VARIANT_FALSE);
        trend->put_LineWidth(round % 5 == 3 ? 2 : 0);
        PlotviaPtr<IKvTrendMarkers> bad;
        ASSERT_EQ(trend->get_BadDataMarkers(bad.Out()), S_OK);
        bad->put_IsVisible(VARIANT_TRUE);

        // Markers sit on every sample: a chart that shows them gets every one.
        const bool markers = round % 6 == 5;
        PlotviaPtr<IKvTrendMarkers> marks;
        ASSERT_EQ(trend->get_Markers(marks.Out()), S_OK);
        marks->put_IsVisible(markers ? VARIANT_TRUE : VARIANT_FALSE);

        // Outages break the line as the chart look breaks it (TrendGaps).
        const bool gaps = round % 3 != 0 || round == 12;
        const bool stepped = round % 4 == 2;
        KvTagSamples shown = Kept(samples, from, to);
        auto* table = new KvTableSampleSource(reader, tag, first, last);
        KvGapBreaker::Rule rule;
        if (gaps) {
            TrendGaps::Break(shown, TrendGaps::kAutomatic, stepped);
            KvTableReader::Summary summary;
            ASSERT_TRUE(reader->Summarize(tag, from, to, summary, error)) << error;
            ASSERT_TRUE(reader->Gaps(tag, summary, KvGapBreaker::kAutomatic, stepped, rule, error))
                << error;
            table->SetGaps(rule);
        }
        IKvSampleSource* memory = SourceOf(std::move(shown));
        ASSERT_EQ(trend->InitFromSamples(memory), S_OK);
        const PixelSurface every = Picture();
        ASSERT_EQ(trend->InitFromSamples(table->SampleSource()), S_OK);
        const PixelSurface reduced = Picture();
        EXPECT_EQ(FirstDifference(every, reduced), "");
        ASSERT_EQ(table->LastError(), "");
        // Per column and run of good samples four, a bad run's first, the two edges.
        const std::size_t bound = 4 * (kWidth + static_cast<std::size_t>(s.badRuns + s.outages)) +
                                  s.badRuns + 2 * s.outages + 2;
        LONG kept = 0;
        memory->GetCount(&kept);
        if (markers)
            EXPECT_EQ(table->Records().size(), static_cast<std::size_t>(kept));
        else
            EXPECT_LE(table->Records().size(), bound);
        if (!timeIndex && GetParam() == Database::Postgres) {
            EXPECT_GE(table->RowsFetched(), kept) << "every row shown, once";
        }

        // A zoom shows fewer samples per column: the table is asked again before the paint.
        ASSERT_EQ(chart->Zoom(90, 10, 20 + 30 * unit(rng), 60 + 30 * unit(rng)), S_OK);
        const PixelSurface zoomedReduced = Picture();
        FILETIME start{}, stop{};
        ASSERT_EQ(time->get_StartFileTime(&start), S_OK);
        ASSERT_EQ(time->get_StopFileTime(&stop), S_OK);
        KvTagSamples zoomedShown = Kept(samples, TicksOf(start), TicksOf(stop));
        KvGapBreaker::Insert(rule, zoomedShown.records); // the outages of the first view's rule
        IKvSampleSource* zoomed = SourceOf(std::move(zoomedShown));
        ASSERT_EQ(trend->InitFromSamples(zoomed), S_OK); // built anew at the zoomed range
        EXPECT_EQ(FirstDifference(zoomedReduced, Picture()), "");
        chart->UnZoom(0);
        zoomed->Release();
        memory->Release();
        table->ExternalRelease();
    }
}

// The typical interval of a long table is the median of the spacings after the samples at 0,
// Stride, 2 Stride, ... of those shown (the nearest on either side included): here spacings of
// 10 and 30 s alternate, so that a sample one off takes the other one.
TEST_P(ReducedViewTest, TheTypicalIntervalOfALongTableIsTakenAtTheSamplesPositions) {
    TableFixture db(GetParam());
    ASSERT_TRUE(db.Error().empty()) << db.Error();
    constexpr long long kRows = 240000;
    ASSERT_TRUE(
        db.Create("samples", "tag text, time bigint, value double precision, quality integer", {}))
        << db.Error();
    ASSERT_TRUE(db.Execute("INSERT INTO samples WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT "
                           "i + 1 FROM g WHERE i < " +
                           std::to_string(kRows - 1) + ") SELECT 'T', " + std::to_string(kStart) +
                           " + i / 2 * 40 + i % 2 * 10, 1, -1 FROM g"))
        << db.Error();
    ASSERT_TRUE(db.Execute("CREATE INDEX samples_tag_time ON samples (tag, time)"));
    ASSERT_TRUE(db.Execute("ANALYZE"));
    std::string error;
    std::shared_ptr<KvTableReader> reader = KvTableReader::Open(db.Settings("samples"), error);
    ASSERT_NE(reader, nullptr) << error;
    KvTableReader::Tag tag;
    ASSERT_TRUE(reader->FindTag("T", tag, error)) << error;
    auto seconds = [](long long i) { return kStart + i / 2 * 40 + i % 2 * 10; };
    // All rows; and rows 5000..204999 with one on either side.
    for (const auto& [first, last] :
         {std::pair<long long, long long>{0, kRows - 1}, {5000, 204999}}) {
        SCOPED_TRACE("rows " + std::to_string(first) + ".." + std::to_string(last));
        KvTableReader::Summary summary;
        ASSERT_TRUE(reader->Summarize(tag, FileTimeOf(seconds(first)), FileTimeOf(seconds(last)),
                                      summary, error))
            << error;
        KvGapBreaker::Rule rule;
        ASSERT_TRUE(reader->Gaps(tag, summary, KvGapBreaker::kAutomatic, false, rule, error))
            << error;
        const long long from = first > 0 ? first - 1 : 0, to = last + 1 < kRows ? last + 1 : last;
        const std::size_t stride = KvGapBreaker::Stride(static_cast<std::size_t>(to - from + 1));
        std::vector<LONGLONG> spacings;
        for (long long i = from; i < to; i += static_cast<long long>(stride))
            spacings.push_back(FileTimeOf(seconds(i + 1)) - FileTimeOf(seconds(i)));
        EXPECT_EQ(rule.threshold,
                  KvGapBreaker::Make(KvGapBreaker::kAutomatic, spacings, false).threshold);
    }
}

// The source a host opens by itself: before its first view it holds the tag reduced to a
// thousand columns (the exact value range for an autoscale, a few thousand rows); on the chart
// it paints what every sample paints, also after a zoom.
TEST_P(ReducedViewTest, AHostsOwnSourceStartsFromAnOverview) {
    TableFixture db(GetParam());
    ASSERT_TRUE(db.Error().empty()) << db.Error();
    std::mt19937 rng(7);
    const Series s = MakeSeries(rng, 30000, 0.01);
    std::vector<std::string> rows;
    std::vector<KvSample> samples;
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (std::size_t i = 0; i < s.seconds.size(); ++i) {
        // OPC DA codes: decided from the tag's codes, as a file's are.
        rows.push_back("'T', " + std::to_string(s.seconds[i]) + ", " + std::to_string(s.values[i]) +
                       ", " + (s.good[i] ? "192" : "0"));
        KvSample k;
        k.time = FileTimeOf(s.seconds[i]);
        k.value = std::stod(std::to_string(s.values[i]));
        k.quality = s.good[i] ? 192 : 0;
        k.valid = s.good[i];
        samples.push_back(k);
        if (s.good[i]) {
            lo = std::min(lo, k.value);
            hi = std::max(hi, k.value);
        }
    }
    ASSERT_TRUE(
        db.Create("samples", "tag text, time bigint, value double precision, quality int", rows))
        << db.Error();
    ASSERT_TRUE(db.Execute("CREATE INDEX samples_tag_time ON samples (tag, time)"));
    PlotviaTable settings;
    settings.url = db.Settings("samples").url;
    settings.table = "samples";
    settings.tag = "T";
    std::string error;
    PlotviaPtr<IKvSampleSource> source(PlotviaOpenTableSource(settings, &error));
    ASSERT_TRUE(source) << error;
    double min = 0, max = 0;
    LONG count = 0;
    ASSERT_EQ(source->GetMinValue(&min), S_OK);
    ASSERT_EQ(source->GetMaxValue(&max), S_OK);
    ASSERT_EQ(source->GetCount(&count), S_OK);
    EXPECT_EQ(min, lo);
    EXPECT_EQ(max, hi);
    EXPECT_LE(count, 4 * (1024 + s.badRuns) + s.badRuns + 2);
    auto table = PlotviaPtr<IKvTableSampleSource>::Query(source.Get());
    ASSERT_TRUE(table);
    double fetched = 0;
    ASSERT_EQ(table->get_RowsFetched(&fetched), S_OK);
    EXPECT_LE(fetched, 4.0 * (1024 + s.badRuns) + s.badRuns + 8);

    PlotviaPtr<IKvTrends> trends;
    PlotviaPtr<IKvTrend> trend;
    PlotviaPtr<IKvChartScale> values;
    ASSERT_EQ(chart->get_Trends(trends.Out()), S_OK);
    ASSERT_EQ(trends->Add(0, trend.Out()), S_OK);
    ASSERT_EQ(trend->get_ValueScale(values.Out()), S_OK);
    ASSERT_EQ(values->SetRange(Number(lo), Number(hi)), S_OK);
    PlotviaPtr<IKvChartTimeScale> time;
    ASSERT_EQ(trend->get_TimeScale(time.Out()), S_OK);
    const LONGLONG from = samples.front().time, to = samples.back().time;
    ASSERT_EQ(time->SetFileTimeRange(TicksToFileTime(from), TicksToFileTime(to)), S_OK);
    PlotviaPtr<IKvSampleSource> every(SourceOf(Kept(samples, from, to)));
    ASSERT_EQ(trend->InitFromSamples(every.Get()), S_OK);
    const PixelSurface expected = Picture();
    ASSERT_EQ(trend->InitFromSamples(source.Get()), S_OK);
    EXPECT_EQ(FirstDifference(expected, Picture()), "");
    ASSERT_EQ(chart->Zoom(40, 10, 45, 90), S_OK);
    const PixelSurface zoomed = Picture();
    FILETIME start{}, stop{};
    ASSERT_EQ(time->get_StartFileTime(&start), S_OK);
    ASSERT_EQ(time->get_StopFileTime(&stop), S_OK);
    PlotviaPtr<IKvSampleSource> zoomedEvery(SourceOf(Kept(samples, TicksOf(start), TicksOf(stop))));
    ASSERT_EQ(trend->InitFromSamples(zoomedEvery.Get()), S_OK);
    EXPECT_EQ(FirstDifference(zoomed, Picture()), "");

    // What cannot be opened says why, with no source.
    struct Case {
        const char* what;
        std::string PlotviaTable::*field;
        const char* value;
        const char* says;
    };
    for (const Case& c : {Case{"unknown tag", &PlotviaTable::tag, "TI999", "TI999"},
                          Case{"unknown table", &PlotviaTable::table, "nothing", "nothing"},
                          Case{"quality", &PlotviaTable::quality, "percent", "percent"}}) {
        SCOPED_TRACE(c.what);
        PlotviaTable wrong = settings;
        wrong.*c.field = c.value;
        error.clear();
        EXPECT_EQ(PlotviaOpenTableSource(wrong, &error), nullptr);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ReducedViewTest,
                         ::testing::Values(Database::Sqlite, Database::Postgres),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

} // namespace
