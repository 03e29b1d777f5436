// `plotvia render --describe`: the chart as data, and through it the time axis across zones,
// ranges and sizes: every label on a round instant of the zone for its step, instants
// increasing, texts distinct, every label inside the plot.
#include "Description.h"

#include "platform/sys/RegistryStore.h"
#include "tools/plotvia/RenderCommand.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Seconds since 1970 as ISO 8601 in UTC, to the millisecond.
std::string IsoUtc(double seconds) {
    const auto whole = static_cast<time_t>(std::floor(seconds));
    std::tm fields{};
    gmtime_r(&whole, &fields);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                  static_cast<int>((seconds - static_cast<double>(whole)) * 1000));
    return text;
}

class DescribeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        setenv("TZ", "UTC", 1);
        tzset();
        dir = fs::temp_directory_path() / ("plotvia-describe-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // 61 samples from first to last (seconds since 1970), rendered with the options; the
    // description's text, or "" with a failure.
    std::string Describe(double first, double last, std::vector<std::string> options) {
        const std::string data = (dir / "data.csv").string();
        std::ofstream csv(data);
        csv << "time,A\n";
        for (int i = 0; i <= 60; ++i)
            csv << IsoUtc(first + (last - first) * i / 60) << "," << i % 7 << "\n";
        csv.close();
        return DescribeFile(data, "chart", options);
    }
    // Renders data to NAME.png in the test's folder with the options; the description written
    // beside it (NAME.json), or "" with a failure.
    std::string DescribeFile(const std::string& data, const std::string& name,
                             std::vector<std::string> options) {
        const std::string json = (dir / (name + ".json")).string();
        std::vector<std::string> args = {data, "-o", (dir / (name + ".png")).string(), "--describe",
                                         json};
        args.insert(args.end(), options.begin(), options.end());
        RenderOptions parsed;
        std::string error;
        if (!parsed.Parse(args, error)) {
            ADD_FAILURE() << error;
            return "";
        }
        RenderCommand command(parsed);
        if (command.Run() != RenderCommand::kOk) {
            ADD_FAILURE() << command.Error();
            return "";
        }
        std::stringstream text;
        text << std::ifstream(json).rdbuf();
        return text.str();
    }

    fs::path dir;
};

TEST_F(DescribeTest, TimeLabelsAreRoundInEveryZoneRangeAndSize) {
    struct Zone {
        const char* name;
        double change; // a change of the clocks in the zone (seconds since 1970), or any instant
    };
    const Zone zones[] = {
        {"UTC", 1781092800},                 // 2026-06-10 12:00Z
        {"Europe/Berlin", 1792890000},       // 2026-10-25 01:00Z, back to winter time
        {"Europe/Berlin", 1774746000},       // 2026-03-29 01:00Z, on to summer time
        {"America/New_York", 1793512800},    // 2026-11-01 06:00Z
        {"Asia/Kolkata", 1781092800},        // +05:30 all year
        {"Australia/Lord_Howe", 1775314800}, // 2026-04-04 15:00Z, back half an hour
    };
    const double spans[] = {1, 60, 3600, 86400, 7 * 86400, 31 * 86400, 365 * 86400, 3652 * 86400};
    const char* sizes[] = {"480x320", "800x600", "1600x500"};
    int n = 0;
    for (const Zone& zone : zones)
        for (double span : spans)
            for (bool given : {false, true}) {
                const double first = zone.change - span * 0.46, last = zone.change + span * 0.54;
                std::vector<std::string> options = {"--tz", zone.name, "--size", sizes[n++ % 3]};
                if (given) {
                    options.insert(options.end(), {"--from", IsoUtc(zone.change - span * 0.4),
                                                   "--to", IsoUtc(zone.change + span * 0.45)});
                }
                const std::string what = std::string(zone.name) + " over " +
                                         std::to_string(static_cast<long>(span)) + " s" +
                                         (given ? " from/to" : "") + " at " + options[3];
                const DescribedTimeAxis axis = ReadTimeAxis(Describe(first, last, options));
                ExpectTrueAxis(axis, zone.name, what);
                EXPECT_GE(axis.labels.size(), 2u) << what;
            }
}

// A given range on a plot too narrow for the gridlines' usual spacing still gets round labels
// (here every second day), not its two ends to the millisecond.
TEST_F(DescribeTest, ANarrowChartLabelsAGivenRangeOnRoundInstants) {
    const double first = 1774000000, last = first + 16 * 86400;
    for (const char* size : {"320x200", "400x200"}) {
        const DescribedTimeAxis axis =
            ReadTimeAxis(Describe(first, last,
                                  {"--utc", "--size", size, "--from", "2026-03-24T14:20:59.772Z",
                                   "--to", "2026-04-04T12:16:28.579Z"}));
        ExpectTrueAxis(axis, "UTC", size);
        EXPECT_GE(axis.labels.size(), 3u) << size;
    }
    // Six weeks across the new year, where only one round label fits: that one, not the start
    // of the range to the millisecond.
    const DescribedTimeAxis weeks =
        ReadTimeAxis(Describe(1796000000, 1796000000 + 60 * 86400,
                              {"--utc", "--size", "320x200", "--from", "2026-12-05T13:45:44.464Z",
                               "--to", "2027-01-17T09:40:51.523Z"}));
    ExpectTrueAxis(weeks, "UTC", "six weeks");
    EXPECT_NE(weeks.stepUnit, "millisecond");
}

// The week across the autumn change in Berlin: a label at every local midnight, once each, the
// data's last day included, as in UTC; hours after the change stay on the round hours.
TEST_F(DescribeTest, TheAutumnWeekInBerlinReadsAsInUtc) {
    const double midnight = 1792533600;   // 2026-10-21 00:00 in Berlin (+02:00)
    const double week = 7 * 86400 + 3600; // to 2026-10-28 00:00 (+01:00)
    const std::vector<std::string> days = {"10-21", "10-22", "10-23", "10-24",
                                           "10-25", "10-26", "10-27", "10-28"};
    for (const char* zone : {"Europe/Berlin", "UTC"}) {
        const double shift = std::string(zone) == "UTC" ? 7200 : 0;
        const DescribedTimeAxis axis = ReadTimeAxis(
            Describe(midnight + shift, midnight + shift + week - (shift > 0 ? 3600 : 0),
                     {"--tz", zone, "--size", "1000x500"}));
        std::vector<std::string> texts;
        for (const DescribedLabel& l : axis.labels)
            texts.push_back(l.text);
        EXPECT_EQ(texts, days) << zone;
        EXPECT_EQ(axis.corner, "2026") << zone;
        ExpectTrueAxis(axis, zone, zone);
    }
    // The day of the change, 25 hours: hours from local midnight, the repeated hour twice.
    const DescribedTimeAxis day =
        ReadTimeAxis(Describe(midnight + 4 * 86400, midnight + 5 * 86400 + 3600,
                              {"--tz", "Europe/Berlin", "--size", "1600x500"}));
    ExpectTrueAxis(day, "Europe/Berlin", "25-hour day");
    ASSERT_FALSE(day.labels.empty());
    EXPECT_EQ(day.labels.front().text, "00:00");
    EXPECT_EQ(day.labels.back().text, "24:00");
    EXPECT_EQ(day.corner, "2026-10-25");
}

// The description's other parts: the trend with its samples, and the value axis with its labels
// where they are drawn.
TEST_F(DescribeTest, TheTrendsAndValueAxesAreDescribed) {
    const std::string json = Describe(1781092800, 1781092800 + 3600, {"--utc", "--title", "Tank"});
    EXPECT_NE(json.find("\"size\": [800, 600]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"title\": \"Tank\""), std::string::npos);
    EXPECT_NE(json.find("\"legend\": [\"A\"]"), std::string::npos) << "a single tag is named";
    EXPECT_NE(
        json.find("{\"name\": \"A\", \"unit\": \"\", \"color\": \"#0072b2\", \"samples\": 61, "
                  "\"uncertain\": 0, \"bad\": 0, \"gaps\": 0, \"min\": 0, \"max\": 6}"),
        std::string::npos)
        << json;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        json, m,
        std::regex(
            R"re("value_axes": \[\s*\{"unit": "", "tags": \["A"\], "min": ([-0-9.]+), "max": ([-0-9.]+), "labels": \[\{"text": "([^"]*)", "y": ([0-9.]+), "value": ([-0-9.]+)\})re")))
        << json;
    EXPECT_EQ(m[1], "0");
    EXPECT_EQ(m[2], "6");
    EXPECT_EQ(m[3], "0");
    EXPECT_EQ(m[5], "0");
    EXPECT_NE(json.find("\"scooters\": []"), std::string::npos);
}

// A trend's samples are those in the shown range, not the neighbours its line reaches the edges
// through: --from and --to on samples 10 and 50 of the 61 show 41.
TEST_F(DescribeTest, SamplesAreThoseInTheShownRange) {
    const double first = 1781092800;
    const std::string json =
        Describe(first, first + 3600,
                 {"--utc", "--from", IsoUtc(first + 600), "--to", IsoUtc(first + 3000)});
    EXPECT_NE(
        json.find("\"name\": \"A\", \"unit\": \"\", \"color\": \"#0072b2\", \"samples\": 41,"),
        std::string::npos)
        << json;
}

} // namespace

// A custom chart is described as drawn too: its legend, and its y axes with the datasets each
// holds, one for all or one each.
TEST_F(DescribeTest, ACustomChartGivesItsLegendAndItsAxes) {
    const std::string data = (dir / "pumps.csv").string();
    std::ofstream(data) << "flow,pump A,flow,pump B\n0,52,0,44\n50,30,60,30\n100,10,120,6\n";
    struct Case {
        const char* axes;
        std::vector<std::string> parts; // in the description, in this order
        size_t axisCount;
    } cases[] = {
        {"shared", {R"("legend": ["pump A", "pump B"])", R"("tags": ["pump A", "pump B"])"}, 1},
        {"per-tag", {R"("tags": ["pump A"])", R"("tags": ["pump B"])"}, 2},
    };
    for (const Case& c : cases) {
        const std::string description =
            DescribeFile(data, "pumps", {"--chart", "custom", "--axes", c.axes});
        ASSERT_FALSE(description.empty());
        size_t at = 0;
        for (const std::string& part : c.parts) {
            at = description.find(part, at);
            EXPECT_NE(at, std::string::npos) << c.axes << ": " << part << " in " << description;
        }
        const auto axes = ReadValueAxes(description);
        ASSERT_EQ(axes.size(), c.axisCount) << description;
        for (const auto& axis : axes)
            EXPECT_GE(axis.size(), 2u) << c.axes << ": the labels as drawn";
    }
}

// A grid of histograms is described panel by panel: each panel's title and place in the
// picture, its axes as drawn, and the samples its tag counts (bad ones apart, their values
// outside the good ones' range).
TEST_F(DescribeTest, HistogramsAreDescribedPanelByPanel) {
    const std::string data = (dir / "levels.csv").string();
    std::ofstream csv(data);
    csv << "time,LI401,LI401.quality,PI201\nunit,%,,bar\n";
    for (int i = 0; i < 100; ++i)
        csv << IsoUtc(1781092800 + 60 * i) << "," << (i < 3 ? 5 : 20 + i % 50) << ","
            << (i < 3 ? 0 : -1) << "," << 12 + (i % 10) / 10.0 << "\n";
    csv.close();
    const std::string description =
        DescribeFile(data, "levels", {"--chart", "histogram", "--size", "640x300"});
    ASSERT_FALSE(description.empty());
    const char* parts[] = {
        R"("size": [640, 300])",
        R"({"title": "LI401 [%]", "place": [0, 0, 320, 300])",
        R"("value_axes": [{"unit": "samples", "labels": [{"text": "0")",
        R"("name": "LI401", "unit": "%")",
        R"("samples": 100, "uncertain": 0, "bad": 3, "min": 20, "max": 69)",
        R"({"title": "PI201 [bar]", "place": [320, 0, 640, 300])",
        R"("samples": 100, "uncertain": 0, "bad": 0, "min": 12, "max": 12.9)",
    };
    size_t at = 0;
    for (const char* part : parts) {
        at = description.find(part, at);
        ASSERT_NE(at, std::string::npos) << part << " in " << description;
    }
}
