// `plotvia render --chart histogram` and `--chart custom`: the dataset file and its errors, the
// round ranges and panels the command lays out, and the pictures of the example data's histograms
// and of the example pump curves, compared with their reference images (also the README's).
#include "datasets/KvBar.h"
#include "datasets/KvBars.h"
#include "look/RoundRange.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"
#include "tests/control/GoldenImage.h"
#include "tools/plotvia/ChartSetup.h"
#include "tools/plotvia/DatasetFile.h"
#include "tools/plotvia/HistogramChartSetup.h"
#include "tools/plotvia/RenderCommand.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"
#include "trends/KvTrend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(DatasetFile, PairsOfColumnsAreDatasets) {
    std::vector<DatasetFile::Dataset> sets;
    std::string error;
    // The input mixes what the parser has to tolerate: a comment, a blank line, a CRLF ending and
    // spaces around cells. In the row "10,50,," both cells of the second pair are empty, and
    // "15,48" stops before them; either way pump B simply gets no point there. Datasets can
    // therefore differ in length, here four points and two.
    ASSERT_TRUE(DatasetFile::Parse("# two curves\n"
                                   "\n"
                                   "flow,pump A, flow ,pump B\r\n"
                                   "0,52,0,44\n"
                                   "5, 51.5 ,10,44.2\n"
                                   "10,50,,\n"
                                   "15,48\n",
                                   "f.csv", sets, error))
        << error;
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, "pump A");
    EXPECT_EQ(sets[1].xName, "flow");
    EXPECT_EQ(sets[0].x, (std::vector<double>{0, 5, 10, 15}));
    EXPECT_EQ(sets[0].y, (std::vector<double>{52, 51.5, 50, 48}));
    EXPECT_EQ(sets[1].y, (std::vector<double>{44, 44.2}));
}

// Lines and columns count from 1, and the column is where the offending cell starts: in "x,a,x"
// the unpaired third name begins at column 5. A half-filled pair is an error whichever half is
// missing, unlike a pair that is empty altogether.
TEST(DatasetFile, ErrorsNameLineAndColumn) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "f.csv:1:1: no header line (pairs of x and y column names)"},
        {"x,a,x\n1,2,3\n", "f.csv:1:5: the header has 3 columns; each dataset is a pair"},
        {"x,,x,b\n", "f.csv:1:3: a y column without a name"},
        {"x,a\n", "f.csv:2:1: no data rows"},
        {"x,a\n1,2\n3,abc\n", "f.csv:3:3: 'abc' is not a number"},
        {"x,a\n1,nan\n", "f.csv:2:3: 'nan' is not a number"},
        {"x,a,x,b\n1,2,3\n", "f.csv:2:5: a point of 'b' needs both x and y"},
        {"x,a,x,b\n1,2,,4\n", "f.csv:2:5: a point of 'b' needs both x and y"},
        {"x,a\n1,2,3\n", "f.csv:2:5: more cells than the header's 2"},
    };
    for (const auto& c : cases) {
        // The list starts with one dataset so that the checks below can tell a failed parse that
        // leaves the caller's data alone from one that clears it or adds to it.
        std::vector<DatasetFile::Dataset> sets{{"kept", "x", {1}, {2}}};
        std::string error;
        EXPECT_FALSE(DatasetFile::Parse(c.text, "f.csv", sets, error)) << c.text;
        // Only the start of the message is compared, so the parser may add further detail after
        // the expected text.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.text;
        ASSERT_EQ(sets.size(), 1u) << "what was read before stays";
        EXPECT_EQ(sets[0].name, "kept");
    }
}

TEST(RoundRange, StepsOfRoundWidthsFromTheMinimumDown) {
    // The width is the span divided by the steps, rounded up to a round number, and the low end is
    // a multiple of that width at or below the minimum. For 11.43..12.6 in 10 steps, 1.17 / 10 =
    // 0.117 becomes 0.2, the low end 11.4, and the high end 11.4 + 10 * 0.2 = 13.4. The last case,
    // with its minimum above its maximum, is how an empty set of values arrives.
    const struct {
        double min, max;
        int steps;
        double low, high;
    } cases[] = {
        {0, 24000, 10, 0, 25000},      // 2400 -> 2500
        {11.43, 12.6, 10, 11.4, 13.4}, // 0.117 -> 0.2
        {174, 188.3, 10, 174, 194},
        {-3, 7, 5, -5, 7.5},  // 2 would end at 6: 2.5 holds the maximum
        {7, 7, 10, 6.5, 7.5}, // equal values: one unit around them
        {1.7976931348623157e308, -1.7976931348623157e308, 10, 0, 1}, // no values
    };
    for (const auto& c : cases) {
        double low = 0, high = 0;
        RoundRange(c.min, c.max, c.steps, low, high);
        EXPECT_NEAR(low, c.low, 1e-9) << c.min << ".." << c.max;
        EXPECT_NEAR(high, c.high, 1e-9) << c.min << ".." << c.max;
    }
    double low = 0, high = 0;
    // The number of steps may be 5 to 10 here. Six steps of 20 end exactly at 120, while five
    // would need a width of 25 and overshoot to 125.
    EXPECT_EQ(BestRoundRange(0, 120, 5, 10, low, high), 6);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 120);
}

TEST(HistogramChartSetup, PanelsFillThePictureRowByRow) {
    auto show = [](const std::vector<RECT>& rects) {
        std::string s;
        for (const RECT& r : rects)
            s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                 std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
        return s;
    };
    EXPECT_EQ(show(HistogramChartSetup::Panels(1, 800, 600)), "(0,0,800,600)");
    EXPECT_EQ(show(HistogramChartSetup::Panels(2, 800, 600)), "(0,0,400,600)(400,0,800,600)");
    // Five panels make a row of three and a row of two, and the shorter row is stretched over the
    // full width: 900 / 3 = 300 each above, 900 / 2 = 450 each below.
    EXPECT_EQ(show(HistogramChartSetup::Panels(5, 900, 600)),
              "(0,0,300,300)(300,0,600,300)(600,0,900,300)(0,300,450,600)(450,300,900,600)");
    EXPECT_TRUE(HistogramChartSetup::Panels(0, 800, 600).empty());
}

class ChartKinds : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory(); // the default look, whatever the user chose
        // The timestamps in the test data written here carry no zone, so a fixed one keeps results
        // from depending on the machine. The final 1 replaces a value already set.
        setenv("TZ", "UTC", 1);
        // The process id and the test name keep tests that run at the same time out of each
        // other's directory; anything left by an earlier process with the same id is removed
        // first.
        dir = fs::temp_directory_path() /
              ("plotvia-kinds-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    int Render(std::vector<std::string> args, std::string& error) {
        RenderOptions options;
        EXPECT_TRUE(options.Parse(args, error)) << error;
        RenderCommand command(options);
        const int status = command.Run();
        error = command.Error();
        return status;
    }
    // Renders the example file into a picture and compares it with the reference of that name,
    // which is also the README's picture.
    void ExpectPicture(const std::string& example, const std::string& name,
                       std::vector<std::string> options) {
        const std::string out = (dir / (name + ".png")).string();
        options.insert(options.begin(),
                       {std::string(PLOTVIA_SOURCE_DIR) + "/examples/data/" + example, "-o", out});
        std::string error;
        ASSERT_EQ(Render(options, error), RenderCommand::kOk) << error;
        PixelSurface picture;
        ASSERT_TRUE(PixelSurface::LoadImageFile(out, &picture));
        const GoldenResult golden = CompareWithGolden(picture, name);
        EXPECT_TRUE(golden.passed) << golden.message;
        if (std::getenv("PLOTVIA_UPDATE_GOLDEN") != nullptr)
            fs::copy_file(out, std::string(PLOTVIA_SOURCE_DIR) + "/docs/" + name + ".png",
                          fs::copy_options::overwrite_existing);
    }

    fs::path dir;
};

// One histogram per tag of the example data, each titled with its tag, in 20 bins.
TEST_F(ChartKinds, HistogramsOfTheExampleDataMatchTheirReference) {
    ExpectPicture("process.csv", "example-histograms", {"--chart", "histogram", "--bins", "20"});
}

TEST_F(ChartKinds, PumpCurvesMatchTheirReference) {
    ExpectPicture("pump-curves.csv", "pump-curves",
                  {"--chart", "custom", "--markers", "circle", "--title", "Pump curves"});
}

// A bad dataset file is named with its line and column, and no picture is written.
TEST_F(ChartKinds, ABadDatasetFileLeavesNoPicture) {
    const std::string data = (dir / "bad.csv").string();
    std::ofstream(data) << "x,a\n1,2\n2,three\n";
    const std::string out = (dir / "c.png").string();
    std::string error;
    EXPECT_EQ(Render({data, "-o", out, "--chart", "custom"}, error), RenderCommand::kBadInput);
    EXPECT_EQ(error, data + ":3:3: 'three' is not a number");
    EXPECT_FALSE(fs::exists(out));
}

// A histogram's bins span every value shown: the counts of a tag add up to its samples.
TEST_F(ChartKinds, AHistogramCountsEverySample) {
    const std::string data = (dir / "d.csv").string();
    std::ofstream file(data);
    file << "time,A\n";
    for (int i = 0; i < 500; ++i)
        file << "2026-03-02T00:" << (i / 60 < 10 ? "0" : "") << i / 60 << ":"
             << (i % 60 < 10 ? "0" : "") << i % 60 << "," << (i * 37 % 101) / 10.0 << "\n";
    file.close();
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(options.Parse({data, "-o", "h.png", "--chart", "histogram", "--bins", "7"}, error));
    ChartSetup setup(options);
    ASSERT_TRUE(setup.Load()) << setup.Error();
    ASSERT_TRUE(PlotviaStart("headless"));
    IUnknown* control = setup.CreateChart(PlotviaCreateHostWindow(400, 300));
    ASSERT_NE(control, nullptr) << setup.Error();
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvTrends> trends;
    PlotviaPtr<IKvTrend> trend;
    ASSERT_EQ(chart->get_Trends(trends.Out()), S_OK);
    ASSERT_EQ(trends->Item(1, trend.Out()), S_OK);
    KvBars* bars = KvTrend::FromInterface(trend.Get())->GetHistogramBars();
    OLE_COLOR color = 0;
    ASSERT_EQ(trend->get_ForeColor(&color), S_OK);
    double total = 0;
    for (int i = 0; i < bars->GetCount(); ++i) {
        total += bars->GetAt(i)->GetValue();
        EXPECT_EQ(bars->GetAt(i)->GetFillColor() & 0xFFFFFF, color & 0xFFFFFF) << "its colour";
    }
    EXPECT_EQ(bars->GetCount(), 7);
    EXPECT_EQ(total, 500.0);
    trend = {};
    trends = {};
    chart = {};
    setup.ReleasePanels();
    PlotviaReleaseControl(control);
    PlotviaStop();
}

} // namespace
