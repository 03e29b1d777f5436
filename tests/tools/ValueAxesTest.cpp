// The value axes of `plotvia render`: labels written to the step of their axis, which tags share
// an axis (--axes and its default), and tag colours that stay apart for many tags.
#include "CliChart.h"

#include <set>
#include <sstream>

namespace {

// A CSV of n tags T1..Tn over ten rows, tag k (from 0) holding low + k * offset + row * slope.
std::string Tags(int n, double low, double slope, double offset = 0) {
    std::ostringstream csv;
    csv << "time";
    for (int k = 1; k <= n; ++k)
        csv << ",T" << k;
    csv << "\n";
    for (int row = 0; row < 10; ++row) {
        csv << "2026-03-02T00:0" << row << ":00";
        for (int k = 0; k < n; ++k)
            csv << "," << low + k * offset + row * slope;
        csv << "\n";
    }
    return csv.str();
}

using ValueAxesTest = CliChart;

TEST_F(ValueAxesTest, LabelsHaveTheDecimalsOfTheirStep) {
    struct Case {
        const char* name;
        double low;
        double slope;
        std::vector<std::string> labels; // bottom to top
    };
    const Case cases[] = {
        {"temperature",
         181.3,
         0.9,
         {"176", "178", "180", "182", "184", "186", "188", "190", "192", "194", "196"}},
        {"fraction",
         0.1,
         0.09,
         {"-0.4", "-0.2", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2", "1.4", "1.6"}},
        {"small",
         0.011,
         0.0017,
         {"-0.08", "-0.06", "-0.04", "-0.02", "0.00", "0.02", "0.04", "0.06", "0.08", "0.10",
          "0.12"}},
        {"large",
         12000,
         900,
         {"11000", "12000", "13000", "14000", "15000", "16000", "17000", "18000", "19000", "20000",
          "21000"}},
        {"flat", 5, 0, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    };
    for (const Case& c : cases) {
        KvPlotvia* chart = Open(c.name, Tags(1, c.low, c.slope));
        ASSERT_NE(chart, nullptr) << error;
        EXPECT_EQ(Utf8(chart->GetValueAxis().GetAxisLabels(0)), c.labels) << c.name;
    }
}

// Which tags show an axis, and the ranges they share.
TEST_F(ValueAxesTest, AxesPerTagSharedOrByUnit) {
    struct Case {
        const char* name;
        int tags;
        std::vector<std::string> options;
        int axes;
        double firstStop; // the top of the first axis
    };
    // Tag k runs from 10 k to 10 k + 9: alone, the chart's autoscaling gives it -6 .. 14; three
    // tags together (0 .. 29) get -10 .. 40, seven (0 .. 69) -20 .. 80.
    const Case cases[] = {
        {"default few", 3, {}, 3, 14},
        {"default many", 7, {}, 1, 80},
        {"per-tag", 7, {"--axes", "per-tag"}, 7, 14},
        {"shared", 3, {"--axes", "shared"}, 1, 40},
        {"by-unit without units", 2, {"--axes", "by-unit"}, 2, 14},
    };
    for (const Case& c : cases) {
        KvPlotvia* chart = Open(c.name, Tags(c.tags, 0, 1, 10), c.options);
        ASSERT_NE(chart, nullptr) << error;
        EXPECT_EQ(chart->GetValueAxis().GetAxisCount(), c.axes) << c.name;
        double start = 0, stop = 0;
        ASSERT_TRUE(chart->GetValueAxis().GetValueAxisRange(0, start, stop)) << c.name;
        EXPECT_EQ(stop, c.firstStop) << c.name;
        // Every trend is drawn against its axis's range, shown or not.
        PlotviaPtr<IKvTrends> trends;
        ASSERT_EQ(Chart()->get_Trends(trends.Out()), S_OK);
        LONG count = 0;
        trends->get_Count(&count);
        EXPECT_EQ(count, c.tags);
    }
    RenderOptions options;
    std::string message;
    EXPECT_FALSE(options.Parse({"d.csv", "-o", "c.png", "--axes", "stacked"}, message));
    EXPECT_EQ(message, "unknown --axes 'stacked' (per-tag, shared or by-unit)");
}

// Twelve tags get twelve colours, far enough apart to tell their lines from each other and
// from the grey grid; all of them appear in the picture. Scooter bubbles name each tag.
TEST_F(ValueAxesTest, TwelveTagsTwelveColours) {
    ASSERT_NE(Open("twelve", Tags(12, 0, 1, 3)), nullptr) << error;
    const PixelSurface picture = Picture();
    PlotviaPtr<IKvTrends> trends;
    ASSERT_EQ(Chart()->get_Trends(trends.Out()), S_OK);
    std::vector<std::uint32_t> colours;
    for (LONG i = 1; i <= 12; ++i) {
        PlotviaPtr<IKvTrend> trend;
        ASSERT_EQ(trends->Item(i, trend.Out()), S_OK);
        OLE_COLOR colour = 0;
        trend->get_ForeColor(&colour);
        BSTR label = nullptr;
        trend->get_ScooterBubbleLabel(&label);
        EXPECT_EQ(std::u16string(label, SysStringLen(label)),
                  u"T" + WideFromUtf8(std::to_string(i)) + u": ")
            << "bubbles name the tag";
        SysFreeString(label);
        colours.push_back(PixelSurface::FromColorref(colour & 0xFFFFFF));
    }
    auto distance = [](std::uint32_t a, std::uint32_t b) {
        int sum = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            sum += std::abs(static_cast<int>((a >> shift) & 0xFF) -
                            static_cast<int>((b >> shift) & 0xFF));
        return sum;
    };
    for (size_t i = 0; i < colours.size(); ++i) {
        EXPECT_GT(distance(colours[i], 0x7F7F7F), 60) << "tag " << i + 1 << " against the grid";
        EXPECT_GT(distance(colours[i], 0xFFFFFF), 150) << "tag " << i + 1 << " on white";
        for (size_t j = 0; j < i; ++j)
            EXPECT_GT(distance(colours[i], colours[j]), 80) << "tags " << j + 1 << ", " << i + 1;
        long pixels = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                pixels += picture.Pixel(x, y) == colours[i] ? 1 : 0;
        EXPECT_GT(pixels, 300) << "the line of tag " << i + 1;
    }
}

// The legend names the trends in the order they joined the chart, each in its trend's colour.
TEST_F(ValueAxesTest, TheLegendNamesEachTrendInItsColour) {
    KvPlotvia* chart = Open("legend", Tags(3, 0, 1, 10));
    ASSERT_NE(chart, nullptr) << error;
    const std::vector<AreaText> legend = AreaTexts(chart, kvcTop);
    PlotviaPtr<IKvTrends> trends;
    ASSERT_EQ(Chart()->get_Trends(trends.Out()), S_OK);
    ASSERT_EQ(legend.size(), 3u);
    for (LONG i = 1; i <= 3; ++i) {
        PlotviaPtr<IKvTrend> trend;
        ASSERT_EQ(trends->Item(i, trend.Out()), S_OK);
        OLE_COLOR colour = 0;
        trend->get_ForeColor(&colour);
        EXPECT_EQ(legend[i - 1].text, "\u2014 T" + std::to_string(i));
        EXPECT_EQ(legend[i - 1].color, colour & 0xFFFFFF) << legend[i - 1].text;
    }
}

} // namespace
