// The value axes of `plotvia render`: labels written to the step of their axis, which tags share
// an axis (--axes and its default), and tag colours that stay apart for many tags.
#include "CliChart.h"

#include "kvsamples/KvCsvReader.h"
#include "trends/KvTrend.h"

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
         {"181", "182", "183", "184", "185", "186", "187", "188", "189", "190"}},
        {"fraction",
         0.1,
         0.09,
         {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}},
        {"small",
         0.011,
         0.0017,
         {"0.010", "0.012", "0.014", "0.016", "0.018", "0.020", "0.022", "0.024", "0.026",
          "0.028"}},
        {"large",
         12000,
         900,
         {"12000", "13000", "14000", "15000", "16000", "17000", "18000", "19000", "20000",
          "21000"}},
        {"flat",
         5,
         0,
         {"4.5", "4.6", "4.7", "4.8", "4.9", "5.0", "5.1", "5.2", "5.3", "5.4", "5.5"}},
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
    // Tag k runs from 10 k to 10 k + 9. The divisions are the ones that leave least of the axes
    // unused: alone the tag fills 0 .. 9 in nine steps; three tags together (0 .. 29) get
    // 0 .. 30, seven (0 .. 69) 0 .. 70. Seven axes side by side have room for fewer steps.
    const Case cases[] = {
        {"default few", 3, {}, 3, 10},
        {"default many", 7, {}, 1, 70},
        {"per-tag", 7, {"--axes", "per-tag"}, 7, 10},
        {"shared", 3, {"--axes", "shared"}, 1, 30},
        {"by-unit without units", 2, {"--axes", "by-unit"}, 2, 9},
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

// A legend of more tags than a third of the chart holds names those that fit and counts the
// others, so the plot keeps its room.
TEST_F(ValueAxesTest, ALegendOfAThousandTagsLeavesThePlotItsRoom) {
    KvPlotvia* chart = Open("thousand", Tags(1000, 0, 1, 1));
    ASSERT_NE(chart, nullptr) << error;
    const std::vector<AreaText> legend = AreaTexts(chart, kvcTop);
    ASSERT_GT(legend.size(), 8u);
    ASSERT_LT(legend.size(), 1000u);
    EXPECT_EQ(legend.back().text, "and " + std::to_string(1000 - legend.size() + 1) + " more");
    EXPECT_EQ(legend[legend.size() - 2].text, "\u2014 T" + std::to_string(legend.size() - 1));
    LONG left = 0, right = 0, top = 0, bottom = 0;
    ASSERT_EQ(Chart()->GetMargins(&left, &right, &top, &bottom), S_OK);
    EXPECT_LE(top, 600 / 3) << "the band above the plot";
}

// Units from the header ("TI101 [degC]", "PI201 (bar)") or a unit row: tags of one unit share
// an axis by default, and the unit follows the values on the axis, in the legend and in the
// scooter bubbles.
TEST_F(ValueAxesTest, UnitsReachAxesLegendAndBubbles) {
    const std::string rows = "2026-03-02T00:00:00,180.5,34.1,12.1\n"
                             "2026-03-02T00:01:00,181.5,36.2,12.3\n";
    const std::string files[] = {"time,TI101 [degC],TI102 [degC],PI201 (bar)\n" + rows,
                                 "time,TI101,TI102,PI201\nUnits,degC,degC,bar\n" + rows};
    for (const std::string& csv : files) {
        KvPlotvia* chart = Open("units", csv);
        ASSERT_NE(chart, nullptr) << error;
        ASSERT_EQ(chart->GetValueAxis().GetAxisCount(), 2) << "degC and bar";
        const std::vector<std::string> degrees = Utf8(chart->GetValueAxis().GetAxisLabels(0));
        EXPECT_EQ(degrees.front(), "20 degC");
        EXPECT_EQ(degrees.back(), "220 degC") << "34 .. 182 degC together";
        EXPECT_EQ(Utf8(chart->GetValueAxis().GetAxisLabels(1)).back(), "12.30 bar");
        std::vector<std::string> legend;
        for (const AreaText& text : AreaTexts(chart, kvcTop))
            legend.push_back(text.text);
        EXPECT_EQ(legend, (std::vector<std::string>{"\u2014 TI101 [degC]", "\u2014 TI102 [degC]",
                                                    "\u2014 PI201 [bar]"}));
        PlotviaPtr<IKvTrends> trends;
        ASSERT_EQ(Chart()->get_Trends(trends.Out()), S_OK);
        PlotviaPtr<IKvTrend> pressure;
        ASSERT_EQ(trends->Item(3, pressure.Out()), S_OK);
        std::u16string bubble;
        COLORREF colour = 0;
        LONGLONG time = 0;
        ASSERT_TRUE(KvCsvReader::ParseTime("2026-03-02T00:00:30", true, time));
        ASSERT_TRUE(KvTrend::FromInterface(pressure.Get())->GetBubbleText(time, bubble, colour));
        EXPECT_EQ(Utf8FromWide(bubble), "PI201: 12.20 bar");
    }
}

// One axis for tags of several units writes its numbers alone (the legend names each unit); one
// of a single unit keeps it.
TEST_F(ValueAxesTest, ASharedAxisOfSeveralUnitsWritesNone) {
    const std::string csv = "time,TI101 [degC],N [rpm],PI201 [bar]\n"
                            "2026-03-02T00:00:00,180.5,1400,12.1\n"
                            "2026-03-02T00:01:00,181.5,1500,12.3\n";
    KvPlotvia* chart = Open("shared", csv, {"--axes", "shared"});
    ASSERT_NE(chart, nullptr) << error;
    ASSERT_EQ(chart->GetValueAxis().GetAxisCount(), 1);
    for (const std::string& label : Utf8(chart->GetValueAxis().GetAxisLabels(0)))
        EXPECT_EQ(label.find_first_not_of("0123456789.-"), std::string::npos) << label;
    // Each bubble names its tag's unit, the first tag's (whose source writes the axis) too.
    PlotviaPtr<IKvTrends> trends;
    ASSERT_EQ(Chart()->get_Trends(trends.Out()), S_OK);
    LONGLONG time = 0;
    ASSERT_TRUE(KvCsvReader::ParseTime("2026-03-02T00:00:30", true, time));
    const char* const bubbles[] = {"TI101 [degC]: 181", "N [rpm]: 1450", "PI201 [bar]: 12"};
    for (LONG i = 1; i <= 3; ++i) {
        PlotviaPtr<IKvTrend> trend;
        ASSERT_EQ(trends->Item(i, trend.Out()), S_OK);
        std::u16string bubble;
        COLORREF colour = 0;
        ASSERT_TRUE(KvTrend::FromInterface(trend.Get())->GetBubbleText(time, bubble, colour));
        EXPECT_EQ(Utf8FromWide(bubble), bubbles[i - 1]);
    }
    chart = Open("one unit",
                 "time,A [bar],B [bar]\n2026-03-02T00:00:00,1,2\n"
                 "2026-03-02T00:01:00,3,4\n",
                 {"--axes", "shared"});
    ASSERT_NE(chart, nullptr) << error;
    EXPECT_NE(Utf8(chart->GetValueAxis().GetAxisLabels(0)).back().find(" bar"), std::string::npos);
}

// The reader's options on the command line: day-first times with --parse-time (for --from too)
// and decimal commas with thousands separators.
TEST_F(ValueAxesTest, ExportsOfOtherStylesReadAsTheyMean) {
    const std::string dayFirst = "time;A\n"
                                 "24.12.2026 13:45:00;1.000,5\n"
                                 "24.12.2026 14:00:00;1.200,0\n"
                                 "24.12.2026 16:00:00;1.100,0\n";
    KvPlotvia* chart = Open("dayfirst", dayFirst,
                            {"--parse-time", "%d.%m.%Y %H:%M:%S", "--decimal", "comma", "--from",
                             "24.12.2026 14:00:00", "--utc"});
    ASSERT_NE(chart, nullptr) << error;
    ASSERT_FALSE(chart->GetXAxis().DrawnLabels().empty());
    EXPECT_EQ(Utf8FromWide(chart->GetXAxis().DrawnLabels().front().text), "14:00")
        << "--from as given";
    double start = 0, stop = 0;
    ASSERT_TRUE(chart->GetValueAxis().GetValueAxisRange(0, start, stop));
    EXPECT_LE(start, 1000.5);
    EXPECT_GE(stop, 1200.0);
    EXPECT_GT(start, 500.0) << "1.000,5 is a thousand, not one";
    EXPECT_EQ(Open("no format", dayFirst, {"--utc"}), nullptr);
    EXPECT_NE(error.find("no format.csv:2:1:"), std::string::npos) << error;
}

} // namespace
