/*
 * Drives a trend plot with small hand-made or generated sample lists and compares the polylines,
 * bad-data markers and sample markers it yields, in a logical space of 5000 by 5000 units. A test
 * sets the ranges and options, calls BuildPlot with a counting source or with a pointer and
 * length, and reads the points back. Where no expected list is written out, a second plot built
 * directly for the final state serves as the reference, so remapping, panning and deferred marker
 * placement are judged against a plain build. Two tests replace the process's current-time hook
 * and must put it back before they end.
 */
#include "plots/KvTrendDrawObj.h"

#include "SampleFixtures.h"
#include "plots/KvTrendMarkers.h"
#include "plotvia/ComApi.h"
#include "render/KvPolylinePrimitive.h"

#include <gtest/gtest.h>

#include <limits>

#include <random>
#include <string>

// Points compare by value (for the point lists below).
inline bool operator==(const POINT& a, const POINT& b) {
    // The operator stands in the global namespace beside POINT so that argument-dependent lookup
    // finds it from inside the vector comparison; declared in the unnamed namespace below, it
    // would not be found there.
    return a.x == b.x && a.y == b.y;
}

namespace {

using Points = std::vector<POINT>;

// Used for failure messages, since gtest prints a struct without a printer as raw bytes. A point
// at x 1000, y 4900 becomes "(1000,4900)".
std::string Show(const Points& pts) {
    std::string s;
    for (const POINT& p : pts)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// Time ticks map to logical x one to one and a value v to logical y = 5000 - v.
void UseIdentityRanges(KvTrendDrawObj& plot) {
    plot.SetTimeRange(0, 5000);
    plot.SetValueRange(0, 5000);
}

std::vector<Points> Lines(KvTrendDrawObj& plot) {
    // The points are copied, so a result kept from before a range or step change stays as it was
    // and can be compared with the plot afterwards.
    std::vector<Points> lines;
    for (KvPolylinePrimitive* line : plot.GetPolylines())
        lines.push_back(line->GetPoints());
    return lines;
}

// The polylines of two plots agree point by point within the given distances.
::testing::AssertionResult LinesNear(KvTrendDrawObj& plot, KvTrendDrawObj& other, int dx, int dy) {
    const auto a = Lines(plot);
    const auto b = Lines(other);
    // Line and point counts must agree exactly; only coordinates have a tolerance. Checking the
    // counts first also keeps the indexing into b within bounds.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " lines, not " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return ::testing::AssertionFailure() << "line " << i << " length";
        for (size_t k = 0; k < a[i].size(); ++k)
            if (std::abs(a[i][k].x - b[i][k].x) > dx || std::abs(a[i][k].y - b[i][k].y) > dy)
                return ::testing::AssertionFailure() << "line " << i << " point " << k;
    }
    return ::testing::AssertionSuccess();
}

// One row of the table below. Lines and bad-data markers are compared point by point and in order,
// ordinary markers only by their number.
struct BuildCase {
    const char* name;
    std::vector<SampleRow> samples;
    // When set, a run that ends at a bad sample is carried on level to that sample's time: the
    // good value at 2000 gains a point at x 3000 with the same y, 4800.
    bool extendToInvalid;
    bool stepped;
    std::vector<Points> lines;
    // Ends of runs that border on bad data. The lone good sample at 4000 is expected twice at the
    // same point, and since the lists are compared whole, the duplicate has to stay in the table.
    Points badMarkers;
    // Equals the number of good samples in each row: neither the corners of a stepped line nor the
    // point added by extendToInvalid counts.
    size_t markers;
};

TEST(KvTrendDrawObj, BuildsOnePolylinePerRunOfGoodSamples) {
    // With y = 5000 - v the good samples land at y 4900, 4800 and 4600; the bad one at 3000 splits
    // them into a run of two and a run of one.
    const std::vector<SampleRow> ggbg = {
        {1000, 100, true}, {2000, 200, true}, {3000, 0, false}, {4000, 400, true}};
    const BuildCase cases[] = {
        {"all good",
         {{1000, 100, true}, {2000, 200, true}, {3000, 300, true}},
         false,
         false,
         {{{1000, 4900}, {2000, 4800}, {3000, 4700}}},
         {},
         3},
        {"all good, stepped",
         {{1000, 100, true}, {2000, 200, true}, {3000, 300, true}},
         false,
         true,
         {{{1000, 4900}, {2000, 4900}, {2000, 4800}, {3000, 4800}, {3000, 4700}}},
         {},
         3},
        {"good good bad good",
         ggbg,
         false,
         false,
         {{{1000, 4900}, {2000, 4800}}, {{4000, 4600}}},
         {{2000, 4800}, {4000, 4600}, {4000, 4600}},
         3},
        {"good good bad good, extended to the bad sample",
         ggbg,
         true,
         false,
         {{{1000, 4900}, {2000, 4800}, {3000, 4800}}, {{4000, 4600}}},
         {{3000, 4800}, {4000, 4600}, {4000, 4600}},
         3},
        {"bad first and last",
         {{1000, 0, false}, {2000, 200, true}, {3000, 300, true}, {4000, 0, false}},
         false,
         false,
         {{{2000, 4800}, {3000, 4700}}},
         {{2000, 4800}, {3000, 4700}},
         2},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        CountingSource source(c.samples);
        KvTrendDrawObj plot;
        UseIdentityRanges(plot);
        plot.extendToInvalid = c.extendToInvalid;
        plot.SetStepped(c.stepped);
        plot.BuildPlot(&source);
        std::vector<Points> lines = Lines(plot);
        // An assertion rather than an expectation, because the loop below indexes the expected
        // lines by the actual count.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], c.lines[i]) << Show(lines[i]);
        EXPECT_EQ(plot.GetBadDataMarkers()->GetPoints(), c.badMarkers)
            << Show(plot.GetBadDataMarkers()->GetPoints());
        EXPECT_EQ(plot.GetMarkers()->GetPoints().size(), c.markers);
        // Reading through the source may be costly for a caller, so a build that visits a sample
        // twice fails here even if its points are right.
        EXPECT_EQ(source.reads, static_cast<int>(c.samples.size())) << "each sample read once";
    }
}

// Building from the copy (runs taken whole) must give what reading the source one sample at a
// time gives, for short runs, lone samples and long runs.
TEST(KvTrendDrawObj, BuildingFromACopyMatchesBuildingFromTheSource) {
    // The two sizes give different run lengths in the second half: with 500 rows no index there is
    // a multiple of 40000, so it is one unbroken run, while with 300000 rows bad samples at
    // 160000, 200000, 240000 and 280000 leave runs of up to 39999.
    for (int count : {500, 300000}) {
        std::mt19937 random(7);
        std::vector<SampleRow> rows;
        for (int i = 0; i < count; ++i) {
            // short runs and lone samples, then long runs
            const bool good = i < count / 2 ? random() % 7 != 0 : i % 40000 != 0;
            // Times advance by 10 against a range that ends at 5000, so in the large case most
            // samples lie beyond the right end of the range.
            rows.push_back({i * 10LL, double(random() % 5000), good});
        }
        // Makes the data start with a bad sample whatever the generator gave, so both ways of
        // building have to cope with a gap before the first run.
        rows[0].good = false;
        CountingSource source(rows);
        for (auto [stepped, toInvalid] :
             {std::pair(false, false), std::pair(true, false), std::pair(false, true)}) {
            KvTrendDrawObj a, b;
            UseIdentityRanges(a);
            UseIdentityRanges(b);
            a.SetStepped(stepped);
            b.SetStepped(stepped);
            a.extendToInvalid = b.extendToInvalid = toInvalid;
            a.BuildPlot(&source);
            // This overload takes the samples as one contiguous array with a length of type long,
            // hence the cast from size_t.
            b.BuildPlot(source.samples.data(), static_cast<long>(source.samples.size()));
            const std::string what = std::to_string(count) + (stepped ? " stepped" : "") +
                                     (toInvalid ? " to invalid" : "");
            EXPECT_EQ(Lines(a), Lines(b)) << what;
            EXPECT_EQ(a.GetBadDataMarkers()->GetPoints(), b.GetBadDataMarkers()->GetPoints())
                << what;
            EXPECT_EQ(a.GetMarkers()->GetPoints(), b.GetMarkers()->GetPoints()) << what;
        }
    }
}

TEST(KvTrendDrawObj, HugeValuesAreClampedNotOverflowed) {
    CountingSource source({{1000, 1e30, true}, {2000, -1e30, true}, {3000, 1e300, true}});
    KvTrendDrawObj plot;
    UseIdentityRanges(plot);
    plot.BuildPlot(&source);
    const Points& pts = plot.GetPolylines().at(0)->GetPoints();
    // The limits are -2^26 and 2^26 - 1. Logical y grows downwards, so a huge positive value ends
    // at the negative limit and a huge negative one at the positive limit.
    EXPECT_EQ(pts[0].y, -67108864);
    EXPECT_EQ(pts[1].y, 67108863);
    EXPECT_EQ(pts[2].y, -67108864);
    // Times far outside the range saturate x instead of wrapping.
    EXPECT_EQ(plot.SampleToPoint(0x7FFFFFFFFFFFFFFFLL, 1.0).x, 2147483647);
    // The lowest int is written as a subtraction because 2147483648 does not fit in an int, so
    // negating that literal would not be an int expression.
    EXPECT_EQ(plot.SampleToPoint(-0x7FFFFFFFFFFFFFFFLL, 1.0).x, -2147483647 - 1);
}

TEST(KvTrendDrawObj, RangeChangesRemapStoredPointsWithoutReadingSamples) {
    CountingSource source({{1000, 100, true},
                           {2000, 200, true},
                           {3000, 0, false},
                           {4000, 400, true},
                           {4500, 450, true}});
    KvTrendDrawObj plot;
    UseIdentityRanges(plot);
    plot.BuildPlot(&source);
    const int reads = source.reads;

    // Together the two changes take the first sample from (1000, 4900) to (500, 4500).
    plot.SetValueRange(0, 1000); // y = 5000 - 5v
    plot.SetTimeRange(0, 10000); // x = t / 2
    // This check has to precede the fresh build below, which reads the same source and raises the
    // count.
    EXPECT_EQ(source.reads, reads);

    KvTrendDrawObj fresh;
    fresh.SetTimeRange(0, 10000);
    fresh.SetValueRange(0, 1000);
    fresh.BuildPlot(&source);
    EXPECT_EQ(Lines(plot), Lines(fresh));
    EXPECT_EQ(plot.GetMarkers()->GetPoints(), fresh.GetMarkers()->GetPoints());
    EXPECT_EQ(plot.GetBadDataMarkers()->GetPoints(), fresh.GetBadDataMarkers()->GetPoints());
}

TEST(KvTrendDrawObj, DegenerateRangesChangeNothing) {
    CountingSource source({{1000, 100, true}, {2000, 200, true}});
    KvTrendDrawObj plot;
    UseIdentityRanges(plot);
    plot.BuildPlot(&source);
    const auto before = Lines(plot);
    // Equal bounds would make the mapping divide by zero. NaN needs cases of its own, in either
    // position, because it compares unequal to everything, itself included, and so passes a plain
    // test for equal bounds.
    plot.SetValueRange(7, 7);
    plot.SetValueRange(std::nan(""), 10);
    plot.SetValueRange(0, std::nan(""));
    plot.SetTimeRange(300, 300);
    EXPECT_EQ(Lines(plot), before);
    // Unchanged points alone would not show that the refused range was discarded; the reported
    // bounds must also be those of the last valid call.
    EXPECT_EQ(plot.GetTopValue(), 5000.0);
    EXPECT_EQ(plot.GetEndTime(), 5000);
}

// Differential check: a plot built from the trend's copy and then taken through a random walk of
// ranges must match a plot built directly for the final ranges, within a few logical units (less
// than a pixel), however much the walk zooms in.
TEST(KvTrendDrawObj, RemappedPointsMatchAFreshBuild) {
    std::mt19937 random(12345);
    std::vector<SampleRow> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back({600000000LL * i, 50 + 30 * std::sin(i / 50.0), i % 97 != 0});
    CountingSource source(rows);
    for (int round = 0; round < 20; ++round) {
        KvTrendDrawObj plot;
        plot.SetTimeRange(0, rows.back().time);
        plot.SetValueRange(0, 100);
        plot.BuildPlot(source.samples.data(), static_cast<long>(source.samples.size()));
        std::string walk;
        LONGLONG t0 = 0, t1 = 1;
        double v0 = 0, v1 = 1;
        for (int step = 0; step < 4; ++step) {
            t0 = static_cast<LONGLONG>(random() % 1000) * 600000000LL;
            // Start and length are whole multiples of the sample spacing, and the length is at
            // least one, so no step is degenerate. The narrowest range spans a single sample
            // interval, the widest 2000 of them.
            t1 = t0 + (1 + random() % 2000) * 600000000LL;
            v0 = double(random() % 100) - 50;
            v1 = v0 + 1 + random() % 200;
            plot.SetTimeRange(t0, t1);
            plot.SetValueRange(v0, v1);
            walk += " t" + std::to_string(t0) + ".." + std::to_string(t1) + " v" +
                    std::to_string(v0) + ".." + std::to_string(v1);
        }
        // The reference sees only the last ranges of the walk, so any rounding error piled up over
        // the earlier steps shows as a difference.
        KvTrendDrawObj fresh;
        fresh.SetTimeRange(t0, t1);
        fresh.SetValueRange(v0, v1);
        fresh.BuildPlot(source.samples.data(), static_cast<long>(source.samples.size()));
        ASSERT_TRUE(LinesNear(plot, fresh, 5, 5)) << walk;
    }
}

// Panning back and forth by whole logical units many times keeps the points where a fresh build
// puts them: the shifts add no drift.
TEST(KvTrendDrawObj, PansKeepThePointsOfAFreshBuild) {
    std::vector<SampleRow> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back({7000000LL * i + 3, 40 + 20 * std::sin(i / 9.0), i % 61 != 0});
    CountingSource source(rows);
    const LONGLONG span = rows.back().time;
    const LONGLONG offsets[] = {span / 10, -span / 4, span / 2, span};
    for (LONGLONG offset : offsets) {
        KvTrendDrawObj plot;
        plot.SetTimeRange(0, span);
        plot.SetValueRange(0, 100);
        plot.BuildPlot(source.samples.data(), static_cast<long>(source.samples.size()));
        // The count must be odd: even steps move to the offset and odd ones back to 0, so step 40,
        // the last, leaves the plot at the offset the fresh plot is built for.
        for (int step = 0; step < 41; ++step) {
            const LONGLONG start = step % 2 == 0 ? offset : 0;
            plot.SetTimeRange(start, start + span);
        }
        KvTrendDrawObj fresh;
        fresh.SetTimeRange(offset, offset + span);
        fresh.SetValueRange(0, 100);
        fresh.BuildPlot(source.samples.data(), static_cast<long>(source.samples.size()));
        // Panning in time must leave y exactly alone, hence a tolerance of 0; x may differ by one
        // unit of rounding.
        ASSERT_TRUE(LinesNear(plot, fresh, 1, 0)) << offset;
    }
}

TEST(KvTrendDrawObj, SteppedOnAndOffRestoresThePoints) {
    CountingSource source(
        {{1000, 100, true}, {2000, 300, true}, {2500, 200, true}, {3000, 0, false}});
    KvTrendDrawObj plot;
    UseIdentityRanges(plot);
    plot.BuildPlot(&source);
    const auto before = Lines(plot);
    plot.SetStepped(true);
    // Each later sample contributes two points, a corner at its own x with the previous y and then
    // the sample itself, so three good samples give five points. Switching back must drop just the
    // corners.
    EXPECT_EQ(Lines(plot)[0],
              (Points{{1000, 4900}, {2000, 4900}, {2000, 4700}, {2500, 4700}, {2500, 4800}}));
    plot.SetStepped(false);
    EXPECT_EQ(Lines(plot), before);
}

TEST(KvTrendDrawObj, MarkersByFrequency) {
    CountingSource source({{0, 0, true},
                           {2500, 2500, true},
                           {3500, 0, false},
                           {3800, 1000, true},
                           {5000, 1000, true}});
    KvTrendDrawObj plot;
    UseIdentityRanges(plot);
    plot.markerFrequency = 4; // candidates at x = 1000, 2000, 3000, 4000
    plot.BuildPlot(&source);
    // The heights are interpolated along the line: x 1000 and 2000 lie on the slope from (0, 5000)
    // to (2500, 2500), giving 4000 and 3000, and x 4000 lies on the level stretch between 3800 and
    // 5000.
    EXPECT_EQ(plot.GetMarkers()->GetPoints(), (Points{{1000, 4000}, {2000, 3000}, {4000, 4000}}))
        << "x = 3000 falls in the gap";

    plot.markerFrequency = -1; // BuildPlot places none; a later placement marks every point
    plot.BuildPlot(&source);
    EXPECT_TRUE(plot.GetMarkers()->GetPoints().empty());
    plot.PlaceMarkersByFrequency();
    EXPECT_EQ(plot.GetMarkers()->GetPoints().size(), 4u);

    // Built again from the same data (a zoom far in, which maps the copy anew rather than
    // stretching stored points), they stay on every point.
    plot.BuildPlot(source.samples.data(), static_cast<long>(source.samples.size()));
    plot.PlaceMarkersByFrequency();
    plot.SetTimeRange(3700, 3900);
    Points onLine;
    for (const Points& line : Lines(plot))
        onLine.insert(onLine.end(), line.begin(), line.end());
    // The line is neither stepped nor extended here, so its points are exactly the good samples
    // and must equal the markers, in the same order.
    EXPECT_EQ(plot.GetMarkers()->GetPoints(), onLine);
}

TEST(KvTrendDrawObj, MarkerFrequenciesBeyondThePlotWidthPlaceOneMarker) {
    // More markers than the plot has logical units all fall on its left edge: one is drawn
    // there, however large the frequency a host sets.
    CountingSource source({{0, 0, true}, {5000, 1000, true}});
    // The spacing is 5000 / (frequency + 1) in whole units: 5000 / 5001 is already 0, while 4999
    // gives 1. The largest int also covers the case where adding one would overflow an int.
    for (int frequency : {5000, 100000, std::numeric_limits<int>::max()}) {
        KvTrendDrawObj plot;
        UseIdentityRanges(plot);
        plot.markerFrequency = frequency;
        plot.BuildPlot(&source);
        EXPECT_EQ(plot.GetMarkers()->GetPoints(), (Points{{0, 5000}})) << frequency;
    }
    // Up to the width, each position gets its marker.
    KvTrendDrawObj plot;
    UseIdentityRanges(plot);
    plot.markerFrequency = 4999;
    plot.BuildPlot(&source);
    const auto& markers = plot.GetMarkers()->GetPoints();
    ASSERT_EQ(markers.size(), 4999u);
    EXPECT_EQ(markers.front(), (POINT{1, 5000}));
    // The line drops 1000 units over a width of 5000, with the drop cut to whole units: 0.2
    // becomes 0 at x 1, and 999.8 becomes 999 at x 4999, which gives y 4001.
    EXPECT_EQ(markers.back(), (POINT{4999, 4001}));
}

TEST(KvTrendDrawObj, ExtendToNowCarriesTheLastValueToTheCurrentTime) {
    SetCoFileTimeNowHook([] { return TicksToFileTime(4500); });
    CountingSource source({{1000, 100, true}, {2000, 200, true}});
    KvTrendDrawObj plot;
    UseIdentityRanges(plot);
    plot.extendToNow = TRUE;
    plot.BuildPlot(&source);
    EXPECT_EQ(Lines(plot)[0], (Points{{1000, 4900}, {2000, 4800}, {4500, 4800}}));
    // Unlike the point added by extendToInvalid, the one at the current time gets a marker, so two
    // samples give three.
    EXPECT_EQ(plot.GetMarkers()->GetPoints().size(), 3u);
    // The hook outlasts the test, so it is cleared for those that follow. The checks above are
    // expectations, which do not return early and so cannot skip this line.
    SetCoFileTimeNowHook(nullptr);
}

TEST(KvTrendDrawObj, ValueAtXInterpolatesAlongTheLine) {
    CountingSource source(
        {{1000, 100, true}, {2000, 300, true}, {3000, 0, false}, {4000, 50, true}});
    KvTrendDrawObj plot;
    UseIdentityRanges(plot);
    plot.BuildPlot(&source);
    double v = 0;
    // Halfway between 100 at 1000 and 300 at 2000. The call is asserted first because v means
    // nothing new after a failed lookup.
    ASSERT_TRUE(plot.ValueAtX(1500, v));
    EXPECT_DOUBLE_EQ(v, 200);
    // A run of one sample has no segment to interpolate on, yet its exact position must still
    // yield its value.
    ASSERT_TRUE(plot.ValueAtX(4000, v));
    EXPECT_DOUBLE_EQ(v, 50);
    EXPECT_FALSE(plot.ValueAtX(2500, v)) << "in the gap";
    ASSERT_TRUE(plot.ValueForTime(2000, v));
    EXPECT_DOUBLE_EQ(v, 300);
}

TEST(KvTrendDrawObj, MarkersHandedToTheHostOutliveThePlot) {
    IKvTrendMarkers* markers = nullptr;
    {
        KvTrendDrawObj plot;
        markers = plot.GetMarkers()->GetMarkersInterface();
        // This is the host's own reference, taken while the plot is alive and balanced by the
        // Release at the end.
        markers->AddRef();
        markers->put_Size(0);
    }
    LONG size = 0;
    EXPECT_EQ(markers->get_Size(&size), S_OK);
    // The size was set to 0 and reads back as 1, the smallest size kept; reading it after the plot
    // is gone shows that the object's state survives too.
    EXPECT_EQ(size, 1);
    markers->Release();
}

} // namespace

namespace {

// Hidden markers of every sample are placed only when they are first needed; they must then be
// the markers a build with visible markers gives.
TEST(KvTrendDrawObj, HiddenMarkersArePlacedWhenFirstShown) {
    SetCoFileTimeNowHook([] { return TicksToFileTime(4900); });
    CountingSource source(
        {{1000, 100, true}, {2000, 300, true}, {2500, 0, false}, {3000, 200, true}});
    const long n = static_cast<long>(source.samples.size());
    for (bool stepped : {false, true}) {
        KvTrendDrawObj shown, hidden;
        // Both plots get the same setup, so visibility is the only difference between them. The
        // stepped pass also checks that deferred placement treats corners as a visible build does.
        for (KvTrendDrawObj* plot : {&shown, &hidden}) {
            UseIdentityRanges(*plot);
            plot->extendToNow = TRUE;
            plot->SetStepped(stepped);
        }
        // Visibility has to be set before BuildPlot, since the build decides from it whether to
        // place the markers.
        hidden.GetMarkers()->SetVisible(false);
        shown.BuildPlot(source.samples.data(), n);
        hidden.BuildPlot(source.samples.data(), n);
        EXPECT_TRUE(hidden.GetMarkers()->GetPoints().empty()) << "nothing kept while hidden";
        hidden.PrepareMarkers();
        EXPECT_EQ(hidden.GetMarkers()->GetPoints(), shown.GetMarkers()->GetPoints())
            << Show(hidden.GetMarkers()->GetPoints());
        // Placing the markers late must not disturb the lines they were derived from.
        EXPECT_EQ(Lines(hidden), Lines(shown));
    }
    SetCoFileTimeNowHook(nullptr);
}

} // namespace
