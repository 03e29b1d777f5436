// The time axis of `plotvia render` on the clock: small files and options, and the labels and
// gridlines the chart then has. Every label is drawn (none is dropped for lack of room).
#include "CliChart.h"

#include <sstream>

namespace {

// Rows "time,A" at first, first + step, ... up to last (ISO times, seconds since midnight of
// 2 March 2026, fractions allowed), each time followed by `suffix` ("Z" or "").
std::string File(double first, double last, double step, const char* suffix = "") {
    std::ostringstream csv;
    csv << "time,A\n";
    int row = 0;
    for (double t = first; t <= last + 1e-9; t = first + step * ++row) {
        const long whole = static_cast<long>(t);
        const int day = 2 + static_cast<int>(whole / 86400);
        const long s = whole % 86400;
        char line[80];
        std::snprintf(line, sizeof line, "2026-03-%02dT%02ld:%02ld:%02ld.%03d%s,%d\n", day,
                      s / 3600, s / 60 % 60, s % 60, static_cast<int>((t - whole) * 1000 + 0.5),
                      suffix, row % 7);
        csv << line;
    }
    return csv.str();
}

struct Case {
    const char* name;
    std::string csv;
    std::vector<std::string> options;
    std::vector<std::string> labels; // every label of the time axis, first to last
};

class TimeAxisTest : public CliChart {
protected:
    // The labels the chart's time axis draws for the case, checking that every tick the layout
    // gave the chart has its label drawn.
    std::vector<std::string> Labels(const Case& c) {
        KvPlotvia* chart = Open(c.name, c.csv, c.options);
        if (chart == nullptr)
            return {"error: " + error};
        std::vector<std::string> labels;
        for (const KvMultiAxis::DrawnLabel& label : chart->GetXAxis().DrawnLabels())
            labels.push_back(Utf8FromWide(label.text));
        auto ticks = PlotviaPtr<IKvAxisTicks>::Query(Chart().Get());
        LONG count = 0;
        EXPECT_TRUE(ticks && SUCCEEDED(ticks->get_TimeTickCount(&count)));
        EXPECT_EQ(static_cast<size_t>(count), labels.size()) << c.name << ": labels dropped";
        return labels;
    }
};

TEST_F(TimeAxisTest, LabelsFallOnPleasantInstants) {
    const double hour = 3600;
    const Case cases[] = {
        {"day",
         File(0, 24 * hour - 60, 60),
         {},
         {"00:00", "03:00", "06:00", "09:00", "12:00", "15:00", "18:00", "21:00", "24:00"}},
        {"morning",
         File(7 * hour + 800, 11 * hour + 2885, 5),
         {"--utc"},
         {"07:00", "07:30", "08:00", "08:30", "09:00", "09:30", "10:00", "10:30", "11:00", "11:30",
          "12:00"}},
        {"seconds",
         File(5, 92, 1),
         {"--utc"},
         {"00:00:00", "00:00:15", "00:00:30", "00:00:45", "00:01:00", "00:01:15", "00:01:30",
          "00:01:45"}},
        {"fractions",
         File(0, 0.9, 0.05),
         {"--utc"},
         {"00:00:00.0", "00:00:00.2", "00:00:00.4", "00:00:00.6", "00:00:00.8", "00:00:01.0"}},
        {"days",
         File(6 * hour, 72 * hour + 2 * hour, 600),
         {"--utc"},
         {"03-02", "03-03", "03-04", "03-05", "03-06"}},
        {"across midnight",
         File(20 * hour, 28 * hour, 60),
         {"--utc"},
         {"03-02 20:00", "03-02 22:00", "03-03 00:00", "03-03 02:00", "03-03 04:00"}},
        // Times with an offset, shown in another zone: 00:00Z is 05:30 in Kolkata.
        {"zone",
         File(0, 6 * hour, 60, "Z"),
         {"--tz", "Asia/Kolkata"},
         {"05:00", "06:00", "07:00", "08:00", "09:00", "10:00", "11:00", "12:00"}},
        // Times without an offset are read in the zone asked for, so the clock stays round.
        {"read in zone",
         File(0, 6 * hour, 60),
         {"--tz", "America/New_York"},
         {"00:00", "01:00", "02:00", "03:00", "04:00", "05:00", "06:00"}},
        // Summer time starts at 01:00Z on 29 March: that day has 23 hours. The labels stay on
        // the round hours of the wall clock; 02:00 never happens that day.
        {"spring",
         File(26 * 86400 + 23 * hour, 27 * 86400 + 22 * hour - 60, 60, "Z"),
         {"--tz", "Europe/Berlin", "--size", "1200x600"},
         {"00:00", "04:00", "06:00", "08:00", "10:00", "12:00", "14:00", "16:00", "18:00", "20:00",
          "22:00", "24:00"}},
        {"given range",
         File(0, 24 * hour - 60, 60),
         {"--from", "2026-03-02T06:00:00", "--to", "2026-03-02T18:00"},
         {"06:00", "08:00", "10:00", "12:00", "14:00", "16:00", "18:00"}},
        {"from alone",
         File(0, 24 * hour - 60, 60),
         {"--from", "2026-03-02T06:00:00"},
         {"06:00", "08:00", "10:00", "12:00", "14:00", "16:00", "18:00", "20:00", "22:00",
          "24:00"}},
        {"to alone",
         File(0, 24 * hour - 60, 60),
         {"--to", "2026-03-02T12:00:00"},
         {"00:00", "02:00", "04:00", "06:00", "08:00", "10:00", "12:00"}},
        {"narrow",
         File(0, 24 * hour - 60, 60),
         {"--size", "400x300"},
         {"00:00", "06:00", "12:00", "18:00", "24:00"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Labels(c), c.labels) << c.name;
}

// Labels() checks that every label is drawn; here across picture widths and spans.
TEST_F(TimeAxisTest, EveryLabelFitsAtAnyWidth) {
    const std::string files[] = {File(0, 86340, 60), File(5, 92, 1), File(0, 0.9, 0.05),
                                 File(72000, 100800, 60), File(0, 20 * 86400, 3600)};
    for (const char* size : {"320x200", "320x240", "517x300", "1024x600", "1920x400"})
        for (const std::string& csv : files) {
            const std::vector<std::string> labels = Labels({"size", csv, {"--size", size}, {}});
            // In the narrowest plot a time to the tenth of a second fills half the axis.
            EXPECT_GE(labels.size(), size == std::string("200x150") ? 1u : 2u)
                << size << ": " << labels.front();
        }
}

// The part of the date the labels leave out is shown once, in the corner under the value axes.
TEST_F(TimeAxisTest, TheDateIsShownOnceUnderTheValueAxes) {
    const double hour = 3600;
    const Case cases[] = {
        {"day", File(0, 24 * hour - 60, 60), {}, {"2026-03-02"}},
        {"zone", File(0, 6 * hour, 60, "Z"), {"--tz", "Asia/Kolkata"}, {"2026-03-02"}},
        {"late zone", File(20 * hour, 23 * hour, 60, "Z"), {"--tz", "Asia/Tokyo"}, {"2026-03-03"}},
        {"across midnight", File(20 * hour, 28 * hour, 60), {"--utc"}, {"2026"}},
        {"days", File(6 * hour, 74 * hour, 600), {"--utc"}, {"2026"}},
    };
    for (const Case& c : cases) {
        KvPlotvia* chart = Open(c.name, c.csv, c.options);
        ASSERT_NE(chart, nullptr) << error;
        std::vector<std::string> texts;
        for (const AreaText& text : AreaTexts(chart, kvcBottomLeft))
            texts.push_back(text.text);
        EXPECT_EQ(texts, c.labels) << c.name;
    }
    // In the picture: dark text in the corner left of the first time label.
    ASSERT_NE(Open("day", File(0, 3600, 60)), nullptr);
    LONG left = 0, right = 0, top = 0, bottom = 0;
    Chart()->GetMargins(&left, &right, &top, &bottom);
    const PixelSurface picture = Picture();
    int dark = 0;
    for (int y = picture.Height() - bottom; y < picture.Height(); ++y)
        for (int x = 0; x < left; ++x)
            dark += (picture.Pixel(x, y) & 0xFF) < 0x60 ? 1 : 0;
    EXPECT_GT(dark, 40);
}

// On the day clocks go back in the zone asked for (New York, 1 November 2026, 02:00 EDT becomes
// 01:00 EST), the repeated hour of a file's local times is read in order, not refused.
TEST_F(TimeAxisTest, TheRepeatedAutumnHourIsReadInTheZoneAskedFor) {
    std::string csv = "time,A\n";
    const char* times[] = {"00:00", "00:30", "01:00", "01:30", "01:00", "01:30", "02:00", "03:00"};
    for (int i = 0; i < 8; ++i)
        csv += std::string("2026-11-01T") + times[i] + ":00," + std::to_string(i) + "\n";
    KvPlotvia* chart = Open("autumn", csv, {"--tz", "America/New_York"});
    ASSERT_NE(chart, nullptr) << error;
    // Four hours of real time in half hours; the clock shows 01:00 and 01:30 twice, told apart
    // by the zone's abbreviation.
    std::vector<std::string> labels;
    for (const KvMultiAxis::DrawnLabel& label : chart->GetXAxis().DrawnLabels())
        labels.push_back(Utf8FromWide(label.text));
    EXPECT_EQ(labels,
              (std::vector<std::string>{"00:00", "00:30", "01:00 EDT", "01:30 EDT", "01:00 EST",
                                        "01:30 EST", "02:00", "02:30", "03:00"}));
    // So does a scooter's time box.
    for (const char* instant : {"2026-11-01T05:30:00Z", "2026-11-01T06:30:00Z"}) {
        LONGLONG time = 0;
        ASSERT_TRUE(KvCsvReader::ParseTime(instant, false, time));
        std::u16string text;
        chart->MakeTimeText(time, text);
        EXPECT_EQ(Utf8FromWide(text), instant[12] == '5' ? "01:30:00 EDT" : "01:30:00 EST");
    }
}

// The README's example: a day at one-second resolution, gridlines and labels every three hours.
TEST_F(TimeAxisTest, TheExampleDayReadsOnWholeHours) {
    std::ifstream file(std::string(PLOTVIA_SOURCE_DIR) + "/examples/data/process.csv");
    std::stringstream csv;
    csv << file.rdbuf();
    EXPECT_EQ(Labels({"example", csv.str(), {}, {}}),
              (std::vector<std::string>{"00:00", "03:00", "06:00", "09:00", "12:00", "15:00",
                                        "18:00", "21:00", "24:00"}));
}

TEST_F(TimeAxisTest, AGivenEndOutsideTheDataIsReported) {
    const std::string day = File(0, 3600, 60);
    EXPECT_EQ(Labels({"late", day, {"--from", "2026-03-02T05:00:00"}, {}}),
              std::vector<std::string>{"error: --from: '2026-03-02T05:00:00' is not before the "
                                       "last sample"});
    EXPECT_EQ(Labels({"early", day, {"--to", "2026-03-01"}, {}}),
              std::vector<std::string>{"error: --to: '2026-03-01' is not after the first sample"});
}

} // namespace
