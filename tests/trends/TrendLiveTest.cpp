// Live data on a real (headless) chart: samples added to a trend's source after it was loaded
// give the picture that loading all of them at once gives, the trend reads only the new ones,
// and a following chart scrolls with them, pauses for the user and comes back with End.
#include "../plots/SampleFixtures.h"
#include "control/KvChartFollow.h"
#include "control/KvPlotvia.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/InputDriver.h"
#include "platform/win/Platform.h"
#include "plots/KvTrendMarkers.h"
#include "plotvia/ComApi.h"
#include "plotvia/IKvChartFollow.h"
#include "plotvia/IKvTrendLive.h"
#include "plotvia/IKvTrendStatistics.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"
#include "render/KvPolylinePrimitive.h"
#include "scales/KvScale.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"
#include "trends/KvTrendStats.h"
#include "trends/KvTrends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr LONGLONG kStart = 134000000000000000LL;
constexpr LONGLONG kSecond = 10000000;
const COLORREF kColors[] = {RGB(220, 0, 0), RGB(0, 120, 0), RGB(0, 0, 200)};

// What a case shows: the samples (n, of which the first `held` are loaded and the rest added),
// and how the trends draw them.
struct LiveCase {
    const char* name = "";
    int held = 30;
    int total = 60;
    std::vector<int> bad = {}; // indices of samples without a value
    double spike = 0.0;        // added to the last samples (past the first autoscale range)
    bool stepped = false;
    bool markers = false; // a marker at every sample, shown
    int markerFrequency = 0;
    bool frequencyAfterLoad = false; // put after the samples are loaded, not before
    bool extendToNow = false;
    bool extendToInvalid = false;
    int trends = 1;
    bool batch = false;  // added in one AppendRecords rather than sample by sample
    double follow = 0.0; // a following chart's window, seconds
};

KvSample SampleAt(const LiveCase& c, int trend, int i) {
    KvSample s;
    s.time = kStart + i * kSecond;
    s.valid = std::find(c.bad.begin(), c.bad.end(), i) == c.bad.end();
    s.quality = s.valid ? -1 : 0;
    s.value = 50 + 40 * std::sin(i / 5.0) + 7 * trend + (i >= c.total - 3 ? c.spike : 0.0);
    return s;
}

class TrendLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        ASSERT_TRUE(PlotviaStart("headless"));
    }
    void TearDown() override {
        SetCoFileTimeNowHook(nullptr);
        PlotviaStop();
    }

    struct Chart {
        HWND host = nullptr;
        IUnknown* control = nullptr;
        KvPlotvia* chart = nullptr;
        std::vector<KvMemorySampleSource*> sources;
        ~Chart() {
            if (control != nullptr)
                PlotviaReleaseControl(control);
            for (KvMemorySampleSource* s : sources)
                s->ExternalRelease();
        }
        void Paint() {
            RedrawWindow(PlotviaGetControlWindow(control), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_UPDATENOW);
        }
    };

    static void MakeChart(Chart& c) {
        c.host = PlotviaCreateHostWindow(360, 220);
        c.control = PlotviaCreateControl(c.host);
        c.chart = dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(c.control));
        ASSERT_NE(c.chart, nullptr);
    }

    // Trends set up as the case says over [from, to], loaded with the samples before `loaded`.
    static void Fill(Chart& c, const LiveCase& lc, int loaded, LONGLONG from, LONGLONG to) {
        KvTimeScale* time = c.chart->GetTimeScale();
        time->SetFileTimeRange(from, to);
        for (int t = 0; t < lc.trends; ++t) {
            // Each trend on the chart's range (which a following chart may have moved).
            KvTrend* trend = c.chart->GetTrends()->AddTrend(0);
            trend->GetTimeScale()->SetFileTimeRange(time->GetStartFileTime(),
                                                    time->GetStopFileTime());
            trend->PutForeColor(kColors[t]);
            trend->PutStepped(lc.stepped ? VARIANT_TRUE : VARIANT_FALSE);
            trend->PutExtrapolate(lc.extendToNow ? VARIANT_TRUE : VARIANT_FALSE);
            trend->GetTimePlot().extendToInvalid = lc.extendToInvalid;
            trend->GetTimePlot().GetMarkers()->SetVisible(lc.markers);
            if (!lc.frequencyAfterLoad)
                trend->PutMarkerFrequency(lc.markerFrequency);
            trend->ApplyAutoscale(true);
            auto* source = new KvMemorySampleSource;
            std::vector<KvSample> samples;
            for (int i = 0; i < loaded; ++i)
                samples.push_back(SampleAt(lc, t, i));
            source->Assign(samples);
            c.sources.push_back(source);
            trend->InitFromSamples(source->SampleSource());
            if (lc.frequencyAfterLoad)
                trend->PutMarkerFrequency(lc.markerFrequency);
        }
    }

    static void AddRest(Chart& c, const LiveCase& lc) {
        for (int t = 0; t < lc.trends; ++t) {
            KvMemorySampleSource* source = c.sources[static_cast<size_t>(t)];
            if (!lc.batch) {
                for (int i = lc.held; i < lc.total; ++i)
                    source->Append(SampleAt(lc, t, i));
                continue;
            }
            ASSERT_TRUE(source->AppendRecords(
                static_cast<size_t>(lc.total - lc.held),
                [&](tagSampleStruct* records, std::size_t first, std::size_t n) {
                    for (std::size_t k = 0; k < n; ++k) {
                        const KvSample s = SampleAt(lc, t, lc.held + static_cast<int>(first + k));
                        records[k] = MakeSample(s.time, s.value, s.valid);
                    }
                    return true;
                }));
        }
    }

    static PixelSurface Picture(Chart& c) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("plotvia-live-" + std::to_string(::getpid()) + ".png"))
                                     .string();
        EXPECT_TRUE(PlotviaSaveWindowPng(PlotviaGetControlWindow(c.control), path));
        PixelSurface picture;
        EXPECT_TRUE(PixelSurface::LoadImageFile(path, &picture));
        std::filesystem::remove(path);
        return picture;
    }

    static std::string Difference(const PixelSurface& a, const PixelSurface& b) {
        if (a.Width() != b.Width() || a.Height() != b.Height())
            return "sizes differ";
        int count = 0;
        std::string first;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.Pixel(x, y) != b.Pixel(x, y) && count++ == 0)
                    first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return std::to_string(count) + " pixels differ" + first;
    }

    static PlotviaPtr<IKvChartFollow> Follow(Chart& c) {
        return PlotviaPtr<IKvChartFollow>::Query(c.control);
    }
};

TEST_F(TrendLiveTest, AddedSamplesPaintWhatLoadingThemAllPaints) {
    const LiveCase cases[] = {
        {.name = "plain"},
        {.name = "added in one batch", .batch = true},
        {.name = "stepped", .stepped = true},
        {.name = "stepped in one batch", .stepped = true, .batch = true},
        {.name = "markers at every sample", .markers = true},
        {.name = "markers by frequency", .markerFrequency = 7},
        {.name = "markers on the line's points",
         .markers = true,
         .markerFrequency = -1,
         .frequencyAfterLoad = true},
        {.name = "markers on the points of a stepped line",
         .bad = {33},
         .stepped = true,
         .markers = true,
         .markerFrequency = -1,
         .frequencyAfterLoad = true},
        {.name = "markers on the points of a line carried on to now",
         .markers = true,
         .markerFrequency = -1,
         .frequencyAfterLoad = true,
         .extendToNow = true},
        {.name = "bad samples across the join", .bad = {29, 30, 45}},
        {.name = "a lone last sample before the join", .bad = {28}, .stepped = true},
        {.name = "a bad sample first after the join", .bad = {30}, .extendToInvalid = true},
        {.name = "carried on to now", .extendToNow = true},
        {.name = "carried on to now, stepped, ending bad",
         .bad = {59},
         .stepped = true,
         .extendToNow = true},
        {.name = "beyond the autoscale range", .spike = 120.0},
        {.name = "several trends", .bad = {40}, .trends = 3},
        {.name = "following a window", .follow = 20.0},
        {.name = "following, stepped, several trends",
         .bad = {44},
         .stepped = true,
         .trends = 2,
         .follow = 25.0},
    };
    const LONGLONG from = kStart - 2 * kSecond, to = kStart + 62 * kSecond;
    for (const LiveCase& lc : cases) {
        SCOPED_TRACE(lc.name);
        // "Now" lies after the last sample and before the end of the range.
        SetCoFileTimeNowHook([] {
            const auto t = static_cast<ULONGLONG>(kStart + 60 * kSecond + kSecond / 2);
            return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
        });
        Chart added, loaded;
        MakeChart(added);
        MakeChart(loaded);
        if (lc.follow > 0) {
            ASSERT_EQ(Follow(added)->Follow(lc.follow, VARIANT_FALSE), S_OK);
        }
        Fill(added, lc, lc.held, from, to);
        added.Paint();
        AddRest(added, lc);
        KvTimeScale* shown = added.chart->GetTimeScale();
        if (lc.follow > 0) {
            EXPECT_EQ(shown->GetStopFileTime() - shown->GetStartFileTime(),
                      static_cast<LONGLONG>(lc.follow * kSecond));
            EXPECT_GE(shown->GetStopFileTime(), kStart + (lc.total - 1) * kSecond);
        }
        Fill(loaded, lc, lc.total, shown->GetStartFileTime(), shown->GetStopFileTime());
        for (int t = 0; t < lc.trends; ++t)
            EXPECT_EQ(added.chart->GetTrends()->GetAt(t)->GetSamples().size(),
                      static_cast<size_t>(lc.total));
        added.Paint();
        loaded.Paint();
        const PixelSurface a = Picture(added), b = Picture(loaded);
        EXPECT_TRUE(a == b) << Difference(a, b);
        if (!(a == b)) { // for a look at the two
            a.SavePng(std::string("live-added-") + lc.name + ".png");
            b.SavePng(std::string("live-loaded-") + lc.name + ".png");
        }
    }
}

// A source that does not tell its readers: the host asks the trend, by name, to take what was
// added, and only the new samples are read.
TEST_F(TrendLiveTest, AHostAsksTheTrendToTakeWhatItAddedAndOnlyThatIsRead) {
    std::vector<SampleRow> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back({kStart + i * kSecond, 10.0 + i, true});
    CountingSource source(rows);
    Chart c;
    MakeChart(c);
    c.chart->GetTimeScale()->SetFileTimeRange(kStart, kStart + 80 * kSecond);
    KvTrend* trend = c.chart->GetTrends()->AddTrend(0);
    trend->GetTimeScale()->SetFileTimeRange(kStart, kStart + 80 * kSecond);
    trend->ApplyAutoscale(true);
    trend->InitFromSamples(&source);
    auto live = PlotviaPtr<IKvTrendLive>::Query(trend->GetTrendInterface());
    ASSERT_TRUE(live);
    VARIANT_BOOL follows = VARIANT_TRUE;
    EXPECT_EQ(live->get_FollowsSource(&follows), S_OK);
    EXPECT_EQ(follows, VARIANT_FALSE);

    for (int i = 50; i < 60; ++i)
        source.samples.push_back(MakeSample(kStart + i * kSecond, 10.0 + i, i != 55));
    const int reads = source.reads;
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(u"AppendFromSource");
    ASSERT_EQ(live->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT taken;
    VariantInit(&taken);
    ASSERT_EQ(live->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &taken, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(taken.vt, VT_I4);
    EXPECT_EQ(taken.lVal, 10);
    EXPECT_EQ(source.reads - reads, 10);
    LONG count = 0;
    live->get_SampleCount(&count);
    EXPECT_EQ(count, 60);
    EXPECT_EQ(trend->GetDataMax(), 69.0);
    // Nothing new: nothing read.
    LONG again = -1;
    EXPECT_EQ(live->AppendFromSource(&again), S_OK);
    EXPECT_EQ(again, 0);
    // Fewer samples than the trend holds: the source changed, and everything is read again.
    source.samples.resize(20);
    EXPECT_EQ(live->AppendFromSource(&again), S_OK);
    live->get_SampleCount(&count);
    EXPECT_EQ(count, 20);
    trend->InitFromSamples(nullptr);
    EXPECT_EQ(live->AppendFromSource(&again), E_FAIL);
}

// The figures a host reads keep up with the samples: the data range, the autoscale range, a
// scooter's value at the newest sample and a histogram's mean.
TEST_F(TrendLiveTest, FiguresAndScooterValuesFollowTheAddedSamples) {
    Chart c;
    MakeChart(c);
    const LiveCase lc{.name = "figures"};
    Fill(c, lc, 30, kStart, kStart + 60 * kSecond);
    KvTrend* trend = c.chart->GetTrends()->GetAt(0);
    KvMemorySampleSource* source = c.sources[0];
    const double autoscaleMax = trend->GetAutoscaleMax();
    source->Append({kStart + 31 * kSecond, 500.0, -1, true});
    auto statistics =
        PlotviaPtr<IKvTrendStatistics>::Query(trend->GetStatistics()->GetStatisticsInterface());
    double max = 0, scaleMax = 0;
    statistics->get_MaxValue(&max);
    statistics->get_AutoscaleMax(&scaleMax);
    EXPECT_EQ(max, 500.0);
    EXPECT_GT(scaleMax, autoscaleMax);
    EXPECT_EQ(trend->GetValueScale()->GetStopValue(), scaleMax);
    std::u16string text;
    COLORREF color = 0;
    ASSERT_TRUE(trend->GetBubbleText(kStart + 31 * kSecond, text, color));
    EXPECT_EQ(text, u"500.00");

    // On a histogram chart the mean counts every sample, the new ones too.
    PlotviaPtr<IKvPlotvia> chart = PlotviaPtr<IKvPlotvia>::Query(c.control);
    ASSERT_EQ(chart->put_PlotType(kvcHistogramChart), S_OK);
    source->Append({kStart + 32 * kSecond, 0.0, -1, true});
    double mean = 0;
    statistics->get_Mean(&mean);
    source->Append({kStart + 33 * kSecond, 1000.0, -1, true});
    double after = 0;
    statistics->get_Mean(&after);
    EXPECT_NEAR(after, (mean * 32 + 1000.0) / 33, 1e-9);
}

TEST_F(TrendLiveTest, FollowingPausesForTheUserAndEndComesBack) {
    Chart c;
    MakeChart(c);
    const LiveCase lc{.name = "follow"};
    Fill(c, lc, 30, kStart, kStart + 60 * kSecond);
    auto follow = Follow(c);
    EXPECT_EQ(follow->Follow(0.0, VARIANT_FALSE), E_INVALIDARG);
    EXPECT_EQ(follow->Follow(-5.0, VARIANT_FALSE), E_INVALIDARG);
    EXPECT_EQ(follow->Follow(std::nan(""), VARIANT_FALSE), E_INVALIDARG);
    ASSERT_EQ(follow->Follow(10.0, VARIANT_FALSE), S_OK);
    KvTimeScale* time = c.chart->GetTimeScale();
    KvTrend* trend = c.chart->GetTrends()->GetAt(0);
    auto expectEndsAt = [&](LONGLONG newest) {
        EXPECT_EQ(time->GetStopFileTime(), c.chart->GetFollow().StepEnd(newest));
        EXPECT_EQ(time->GetStopFileTime() - time->GetStartFileTime(), 10 * kSecond);
        EXPECT_EQ(trend->GetTimeScale()->GetStopFileTime(), time->GetStopFileTime());
    };
    expectEndsAt(kStart + 29 * kSecond);
    c.sources[0]->Append(SampleAt(lc, 0, 30));
    expectEndsAt(kStart + 30 * kSecond);

    // A zoom by the host pauses following; added samples leave the range alone.
    PlotviaPtr<IKvPlotvia> chart = PlotviaPtr<IKvPlotvia>::Query(c.control);
    chart->put_AllowSelection(VARIANT_TRUE);
    ASSERT_EQ(chart->Zoom(100, 0, 20, 60), S_OK);
    VARIANT_BOOL paused = VARIANT_FALSE;
    follow->get_IsPaused(&paused);
    EXPECT_EQ(paused, VARIANT_TRUE);
    const LONGLONG zoomedStop = time->GetStopFileTime();
    c.sources[0]->Append(SampleAt(lc, 0, 31));
    EXPECT_EQ(time->GetStopFileTime(), zoomedStop);

    // End: out of the zoom and back to the newest sample.
    HWND window = PlotviaGetControlWindow(c.control);
    SetFocus(window);
    InputDriver::Get().Key(VK_END);
    PumpMessages();
    follow->get_IsPaused(&paused);
    EXPECT_EQ(paused, VARIANT_FALSE);
    EXPECT_EQ(c.chart->GetZoomLevel(), 0);
    expectEndsAt(kStart + 31 * kSecond);

    // A click on the plot is no selection: following goes on. A rubber band selects and pauses.
    RECT plot;
    c.chart->GetPlotArea()->GetClientRect(plot);
    InputDriver& in = InputDriver::Get();
    in.MoveToClient(window, plot.left + 40, plot.top + 30);
    in.ButtonDown();
    in.ButtonUp();
    PumpMessages();
    follow->get_IsPaused(&paused);
    EXPECT_EQ(paused, VARIANT_FALSE);
    in.Wait(600); // not a double click
    in.MoveToClient(window, plot.left + 40, plot.top + 30);
    in.ButtonDown();
    in.MoveToClient(window, plot.left + 120, plot.top + 90);
    in.ButtonUp();
    PumpMessages();
    follow->get_IsPaused(&paused);
    EXPECT_EQ(paused, VARIANT_TRUE);
    EXPECT_EQ(follow->Resume(), S_OK);

    EXPECT_EQ(follow->StopFollowing(), S_OK);
    VARIANT_BOOL on = VARIANT_TRUE;
    follow->get_IsFollowing(&on);
    EXPECT_EQ(on, VARIANT_FALSE);
    const LONGLONG stopped = time->GetStopFileTime();
    c.sources[0]->Append(SampleAt(lc, 0, 40));
    EXPECT_EQ(time->GetStopFileTime(), stopped);
}

// With the clock, the range's end moves with the current time on the chart's timer.
TEST_F(TrendLiveTest, FollowingTheClockMovesWithTheTimer) {
    static LONGLONG now = kStart + 100 * kSecond;
    SetCoFileTimeNowHook([] {
        const auto t = static_cast<ULONGLONG>(now);
        return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    });
    Chart c;
    MakeChart(c);
    const LiveCase lc2{.name = "clock", .extendToNow = true};
    Fill(c, lc2, 30, kStart, kStart + 60 * kSecond);
    auto follow = Follow(c);
    ASSERT_EQ(follow->Follow(60.0, VARIANT_TRUE), S_OK);
    KvTimeScale* time = c.chart->GetTimeScale();
    EXPECT_EQ(time->GetStopFileTime(), kStart + 100 * kSecond);
    now += 3 * kSecond;
    AdvanceTime(1000);
    EXPECT_EQ(time->GetStopFileTime(), kStart + 103 * kSecond);
    EXPECT_EQ(time->GetStopFileTime() - time->GetStartFileTime(), 60 * kSecond);
    // The line carried on to now ends at the clock's time, not where it was first drawn.
    KvTrendDrawObj& plot = c.chart->GetTrends()->GetAt(0)->GetTimePlot();
    EXPECT_EQ(plot.GetPolylines().back()->GetPoints().back().x, plot.PixelAtTime(now));
    double window = 0;
    follow->get_Window(&window);
    EXPECT_EQ(window, 60.0);
}

} // namespace
