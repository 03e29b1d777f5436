// A trend's zoom stack, its line of a scooter bubble and its snapping, on a headless chart.
#include "control/KvPlotvia.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/sys/RegistryStore.h"
#include "plots/KvScooterInfo.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaHost.h"
#include "scales/KvScale.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr LONGLONG kStart = 134000000000000000LL;
// FILETIME counts in steps of 100 nanoseconds, so a minute is 60 * 10,000,000 = 600,000,000 of
// them.
constexpr LONGLONG kMinute = 600000000LL;

// Samples a minute apart with the values given (NaN: no value).
IKvSampleSource* Source(std::vector<double> values) {
    std::vector<KvSample> samples;
    for (size_t i = 0; i < values.size(); ++i) {
        KvSample s;
        s.time = kStart + static_cast<LONGLONG>(i) * kMinute;
        s.valid = !std::isnan(values[i]);
        // A NaN never reaches the source: the sample keeps its place in time with value 0 and only
        // the valid flag tells it from a real zero.
        s.value = s.valid ? values[i] : 0.0;
        samples.push_back(s);
    }
    IKvSampleSource* source = nullptr;
    KvMemorySampleSource::Create(std::move(samples), &source);
    // The caller owns the reference returned here; AddTrend takes it over and releases it.
    return source;
}

// Each test gets its own control on a chart of ten minutes. Plot positions run over 5000 logical
// units each way, so 500 units are one minute and, with the value range 0..100, 50 units are one
// value step. The expected numbers in the tests rest on these two ratios.
class TrendZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registry settings are kept in memory before the library starts, so the test does not
        // depend on what the machine has stored.
        RegistryStore::Instance().UseMemory();
        ASSERT_TRUE(PlotviaStart("headless"));
        host = PlotviaCreateHostWindow(600, 400);
        control = PlotviaCreateControl(host);
        chart = dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control));
        // A fatal failure in SetUp keeps the test body from running, so the tests use chart
        // without checking it.
        ASSERT_NE(chart, nullptr);
        chart->GetTimeScale()->SetFileTimeRange(kStart, kStart + 10 * kMinute);
    }
    void TearDown() override {
        // The control goes before the library that runs it is stopped.
        PlotviaReleaseControl(control);
        PlotviaStop();
    }
    // A trend over the ten minutes of the chart, value range 0..100.
    KvTrend* AddTrend(IKvSampleSource* source) {
        KvTrend* trend = chart->GetTrends()->AddTrend(0);
        trend->GetTimeScale()->SetFileTimeRange(kStart, kStart + 10 * kMinute);
        trend->GetValueScale()->SetRangeValues(0, 100);
        if (source != nullptr) {
            trend->InitFromSamples(source);
            // Gives up the reference that came with the source, so the caller must not use the
            // pointer after this call.
            source->Release();
        }
        return trend;
    }
    static tagKvTrendZoomInfo Ranges(KvTrend* t) {
        // The structure is filled by position: value start and stop first, then time start and
        // stop.
        return {t->GetValueScale()->GetStartValue(), t->GetValueScale()->GetStopValue(),
                t->GetTimeScale()->GetStartFileTime(), t->GetTimeScale()->GetStopFileTime()};
    }

    HWND host = nullptr;
    IUnknown* control = nullptr;
    KvPlotvia* chart = nullptr;
};

bool Same(const tagKvTrendZoomInfo& a, const tagKvTrendZoomInfo& b) {
    // The doubles are compared exactly on purpose: unzooming has to put back the saved ranges, and
    // a range worked out again with a rounding error would fail.
    return a.valueStart == b.valueStart && a.valueStop == b.valueStop &&
           a.timeStart == b.timeStart && a.timeStop == b.timeStop;
}

// The rectangle's x maps onto the time range and its y (growing downward) onto the values.
TEST_F(TrendZoomTest, ZoomSetsBothRangesFromTheRectangleAndKeepsValuesOnRequest) {
    KvTrend* trend = AddTrend(Source({1, 2, 3}));
    const tagKvTrendZoomInfo before = Ranges(trend);
    // Left 1000 and right 3000 of 5000 are minutes 2 and 6. Since y grows downward, the bottom
    // edge 4000 gives the lower value 20 and the top edge 1000 gives 80.
    trend->Zoom(1, RECT{1000, 1000, 3000, 4000}, false);
    EXPECT_EQ(trend->GetTimeScale()->GetStartFileTime(), kStart + 2 * kMinute);
    EXPECT_EQ(trend->GetTimeScale()->GetStopFileTime(), kStart + 6 * kMinute);
    EXPECT_DOUBLE_EQ(trend->GetValueScale()->GetStartValue(), 20);
    EXPECT_DOUBLE_EQ(trend->GetValueScale()->GetStopValue(), 80);
    trend->Unzoom(1);
    EXPECT_TRUE(Same(Ranges(trend), before));

    // The same rectangle with the last argument true: the time range narrows as before, but the
    // values stay at 0..100.
    trend->Zoom(1, RECT{1000, 1000, 3000, 4000}, true);
    EXPECT_DOUBLE_EQ(trend->GetValueScale()->GetStartValue(), 0);
    EXPECT_DOUBLE_EQ(trend->GetValueScale()->GetStopValue(), 100);
    EXPECT_EQ(trend->GetTimeScale()->GetStopFileTime(), kStart + 6 * kMinute);
}

// A jump from level 0 to 3 saves three equal levels; going back five restores the first.
TEST_F(TrendZoomTest, AJumpInLevelsSavesEqualEntriesAndUnzoomStopsAtTheFirst) {
    KvTrend* trend = AddTrend(Source({1, 2, 3}));
    const tagKvTrendZoomInfo original = Ranges(trend);
    trend->Zoom(3, RECT{1000, 1000, 3000, 4000}, false);
    EXPECT_EQ(trend->GetZoomDepth(), 3);
    const tagKvTrendZoomInfo zoomed = Ranges(trend);
    // One level further saves the ranges zoomed at level 3, so a single step back must give those
    // and not the original ones.
    trend->Zoom(4, RECT{0, 0, 2500, 5000}, false);
    trend->Unzoom(1);
    EXPECT_TRUE(Same(Ranges(trend), zoomed));
    trend->Unzoom(1); // level 2 holds the original ranges too
    EXPECT_TRUE(Same(Ranges(trend), original));
    // Two steps back left the depth at 2, so this zoom saves one entry more; the five steps asked
    // for next exceed the three held.
    trend->Zoom(3, RECT{1000, 1000, 3000, 4000}, false);
    trend->Unzoom(5);
    EXPECT_EQ(trend->GetZoomDepth(), 0);
    EXPECT_TRUE(Same(Ranges(trend), original));
    trend->Unzoom(0); // nothing saved: nothing changes
    EXPECT_TRUE(Same(Ranges(trend), original));
}

struct BubbleCase {
    const char* name;
    std::vector<double> values;
    bool extrapolate;
    const char16_t* label;
    // Offset from kStart; it may be fractional, or negative for a time before the first sample.
    double minutes;
    const char16_t* expected;
};

TEST_F(TrendZoomTest, BubbleTexts) {
    const BubbleCase cases[] = {
        {"interpolated", {10, 20, 30}, false, u"", 1.5, u"25.00"},
        {"after the label", {10, 20, 30}, false, u"T1 ", 1.0, u"T1 20.00"},
        {"invalid sample", {10, NAN, 30}, false, u"T1 ", 1.0, u"T1 ***"},
        {"invalid, extrapolated", {10, NAN, 30}, true, u"", 1.0, u"10.00"},
        {"before the first sample", {10, 20, 30}, false, u"", -1.0, u"***"},
        {"no earlier sample to extrapolate", {NAN, 20, 30}, true, u"", 0.0, u"***"},
    };
    for (const BubbleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the case's own trend as the only one on the chart.
        chart->GetTrends()->RemoveAll();
        KvTrend* trend = AddTrend(Source(c.values));
        trend->PutExtrapolate(c.extrapolate ? VARIANT_TRUE : VARIANT_FALSE);
        BSTR label = SysAllocString(c.label);
        trend->PutScooterBubbleLabel(label);
        // The label is freed before the text is read, so the expected "T1 " also needs the trend
        // to have kept its own copy.
        SysFreeString(label);
        std::u16string text;
        COLORREF colour = 0;
        // The product is taken before the cast: casting 1.5 first would give minute 1 and the text
        // 20.00 instead of 25.00.
        ASSERT_TRUE(trend->GetBubbleText(kStart + static_cast<LONGLONG>(c.minutes * kMinute), text,
                                         colour));
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(colour, trend->GetColor());
    }
    chart->GetTrends()->RemoveAll();
    KvTrend* empty = AddTrend(nullptr);
    // Starts non-empty so that the check below shows the call cleared it.
    std::u16string text = u"x";
    COLORREF colour = 0;
    ASSERT_TRUE(empty->GetBubbleText(kStart, text, colour));
    EXPECT_EQ(text, u""); // no source: an empty line
}

// The collection gives one line per visible trend that shows information, each read on its own
// time axis.
TEST_F(TrendZoomTest, TheCollectionWritesOneLinePerShownTrend) {
    KvTrend* a = AddTrend(Source({10, 20, 30}));
    KvTrend* b = AddTrend(Source({1, 2, 3}));
    AddTrend(Source({5, 5, 5}))->PutShowsInfo(VARIANT_FALSE);
    // b's axis starts a minute later: the chart's minute 0 is b's minute 1.
    b->GetTimeScale()->SetFileTimeRange(kStart + kMinute, kStart + 11 * kMinute);
    KvScooterInfo info;
    chart->GetTrends()->GetScooterTexts(kStart, info);
    // The lines come in the order the trends were added, and the hidden third trend would have
    // shown as 5.00.
    EXPECT_EQ(info.valueTexts, (std::vector<std::u16string>{u"10.00", u"2.00"}));
    EXPECT_EQ(info.valueColors, (std::vector<COLORREF>{a->GetColor(), b->GetColor()}));
}

TEST_F(TrendZoomTest, SnappingGoesToTheNearestSampleOnStandardChartsOnly) {
    KvTrend* trend = AddTrend(Source({10, 20, 30}));
    LONGLONG time = 0;
    const int x = trend->SnapToSample(900, time); // 1.8 minutes: the sample at 2
    EXPECT_EQ(time, kStart + 2 * kMinute);
    EXPECT_EQ(x, 1000);
    KvTrend* empty = AddTrend(nullptr);
    // A marker value: it must still be there after a call that finds nothing to snap to.
    time = 7;
    EXPECT_EQ(empty->SnapToSample(900, time), 900);
    EXPECT_EQ(time, 7);
    chart->GetTrends()->RemoveAll();
    // This trend has samples again, so only the chart type can be the reason that the position
    // comes back unchanged; time still holds the 7 from above.
    trend = AddTrend(Source({10, 20, 30}));
    ASSERT_EQ(chart->GetPlotviaInterface()->put_PlotType(kvcXYChart), S_OK);
    EXPECT_EQ(trend->SnapToSample(900, time), 900);
    EXPECT_EQ(time, 7);
}

} // namespace
