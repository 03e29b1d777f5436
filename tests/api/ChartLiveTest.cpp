// plotvia::Chart with live data: a chart that follows takes appended samples at their own cost
// and moves on with them, pauses for the user's zoom and comes back; one that does not follow
// is laid out again, its time axis holding the new samples.
#include "plotvia/Chart.h"

#include "platform/sys/RegistryStore.h"
#include "plotvia/IKvTrendLive.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaPtr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace std::chrono_literals;

constexpr double kStart = 1772409600.0; // 2026-03-02 00:00 UTC

double Seconds(plotvia::Time t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

class ChartLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        setenv("TZ", "UTC", 1);
        for (int i = 0; i < 600; ++i) {
            times.push_back(kStart + i);
            values.push_back(50.0 + 10.0 * std::sin(i / 30.0));
        }
    }
    static LONG Held(plotvia::Trend& trend) {
        LONG count = 0;
        PlotviaPtr<IKvTrendLive>::Query(trend.control())->get_SampleCount(&count);
        return count;
    }
    std::vector<double> times, values;
};

TEST_F(ChartLiveTest, AFollowingChartMovesOnWithAppendedSamples) {
    plotvia::Chart chart(400, 260);
    plotvia::Trend& trend = chart.addTrend(times, values, {.name = "TI101", .unit = "degC"});
    EXPECT_THROW(chart.follow(0s), plotvia::Error);
    chart.follow(2min);
    EXPECT_TRUE(chart.following());
    auto [from, to] = chart.timeRange();
    EXPECT_NEAR(Seconds(to) - Seconds(from), 120.0, 1e-6);
    EXPECT_NEAR(Seconds(to), kStart + 599, 0.2);

    // Samples one by one and in a batch, one far above the value axis.
    const std::vector<double> t1{kStart + 600}, v1{55.0};
    trend.append(t1, v1);
    const std::vector<double> t2{kStart + 601, kStart + 602}, v2{500.0, 52.0};
    const std::vector<std::int32_t> q2{-1, 0};
    trend.append(t2, v2, q2);
    EXPECT_EQ(trend.size(), 603u);
    EXPECT_EQ(Held(trend), 603);
    std::tie(from, to) = chart.timeRange();
    EXPECT_NEAR(Seconds(to), kStart + 602, 0.2);
    EXPECT_NEAR(Seconds(to) - Seconds(from), 120.0, 1e-6);
    PlotviaPtr<IKvChartScale> scale;
    trend.control()->get_ValueScale(scale.Out());
    VARIANT stop;
    VariantInit(&stop);
    scale->get_Stop(&stop);
    EXPECT_GE(stop.dblVal, 500.0) << "the value axis widened";
    // The description counts what the window shows now, the appended samples among them.
    long shown = 0;
    for (int i = 0; i <= 602; ++i)
        shown += kStart + i >= Seconds(from) && kStart + i <= Seconds(to);
    const std::string counts =
        "\"samples\": " + std::to_string(shown) + ", \"uncertain\": 0, \"bad\": 1";
    EXPECT_NE(chart.describe().find(counts), std::string::npos) << counts << chart.describe();

    // A zoom pauses; appended samples leave the range alone until following resumes.
    EXPECT_TRUE(chart.zoom(plotvia::Area{.left = 10, .right = 60}));
    EXPECT_TRUE(chart.followingPaused());
    const auto zoomed = chart.timeRange();
    const std::vector<double> t3{kStart + 603}, v3{51.0};
    trend.append(t3, v3);
    EXPECT_EQ(chart.timeRange(), zoomed);
    chart.resumeFollowing();
    EXPECT_FALSE(chart.followingPaused());
    EXPECT_EQ(chart.zoomLevel(), 0);
    EXPECT_NEAR(Seconds(chart.timeRange().second), kStart + 603, 0.2);

    chart.stopFollowing();
    EXPECT_FALSE(chart.following());
}

// Samples appended to a following chart draw what loading them all draws, dense ones too (more
// samples than pixels), whichever sample the following began with.
TEST_F(ChartLiveTest, AppendedSamplesOfAFollowingChartDrawWhatLoadingThemDraws) {
    std::vector<double> t, v;
    for (int i = 0; i < 3000; ++i) {
        t.push_back(kStart + i);
        v.push_back(std::sin(i / 7.0) * 40.0 + std::sin(i * 1.7) * 9.0); // any window's range
    }
    // Samples appended, how many at once and the window followed: a large batch is placed past
    // the end of the range before the range moves on to it; a window of no whole number of
    // milliseconds has no step of whole logical units.
    struct Case {
        std::size_t added, batch;
        std::chrono::nanoseconds window;
    } const cases[] = {{1, 3, 10min},     {2, 3, 10min},          {9, 3, 10min},
                       {40, 40, 10min},   {120, 60, 10min},       {300, 300, 10min},
                       {650, 650, 10min}, {9, 3, 600000000100ns}, {40, 40, 600000000100ns}};
    for (const auto& [added, batch, window] : cases) {
        SCOPED_TRACE(testing::Message() << added << " in batches of " << batch << " following "
                                        << window.count() << " ns");
        plotvia::Chart loaded(500, 300), appended(500, 300);
        loaded.addTrend(t, v, {.name = "TI101"});
        const std::size_t held = t.size() - added;
        plotvia::Trend& trend = appended.addTrend(std::span(t).first(held),
                                                  std::span(v).first(held), {.name = "TI101"});
        loaded.follow(window);
        appended.follow(window);
        for (std::size_t i = held; i < t.size(); i += batch) {
            const std::size_t n = std::min(batch, t.size() - i);
            trend.append(std::span(t).subspan(i, n), std::span(v).subspan(i, n));
        }
        ASSERT_EQ(appended.timeRange(), loaded.timeRange());
        const plotvia::Image a = appended.image(), b = loaded.image();
        long differ = 0;
        for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
            differ += a.pixels[i] != b.pixels[i];
        EXPECT_EQ(differ, 0) << "pixels that differ";
    }
}

TEST_F(ChartLiveTest, AChartThatDoesNotFollowIsLaidOutWithTheNewSamples) {
    plotvia::Chart chart(400, 260);
    plotvia::Trend& trend = chart.addTrend(times, values, {.name = "TI101"});
    const std::vector<double> later{kStart + 3600}, value{40.0};
    trend.append(later, value);
    EXPECT_EQ(trend.size(), 601u);
    EXPECT_GE(Seconds(chart.timeRange().second), kStart + 3600);
    const std::vector<double> bad{kStart + 4000, kStart + 4001}, one{1.0};
    EXPECT_THROW(trend.append(bad, one), plotvia::Error);
    EXPECT_EQ(trend.size(), 601u);
}

TEST_F(ChartLiveTest, AutomaticQualityCodesOfAnAppendAreDecidedWithThoseHeld) {
    // The held qualities tell the convention; an appended batch alone would not.
    struct Case {
        const char* name;
        std::vector<std::int32_t> held, added;
        const char* counts; // of the appended samples' trend, as describe() gives them
    } cases[] = {
        {"OPC DA: 64 is uncertain", {192, 192}, {64}, R"("uncertain": 1, "bad": 0)"},
        {"OPC UA: 0 is good",
         {0, static_cast<std::int32_t>(0x80000000u)},
         {0},
         R"("uncertain": 0, "bad": 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plotvia::Chart chart(400, 260);
        const std::vector<double> t{kStart, kStart + 1}, v{1.0, 2.0};
        plotvia::Trend& trend = chart.addTrend(
            t, v, c.held, {.name = "TI101", .qualityCodes = plotvia::QualityCodes::Automatic});
        const std::vector<double> t2{kStart + 2}, v2{3.0};
        trend.append(t2, v2, c.added);
        const std::string description = chart.describe();
        EXPECT_NE(description.find(c.counts), std::string::npos) << description;
    }
}

} // namespace
