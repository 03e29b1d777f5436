// The texts `plotvia render` puts around the plot: the annotation file's rows and its errors, the
// legend (on for more than one tag, --legend / --no-legend), the title, and where they land.
#include "look/AnnotationFile.h"
#include "tools/plotvia/ChartSetup.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The header, the # comment and the blank line yield no row. Area names match whatever their case
// and the spaces around them, and a CRLF ending stays out of the text. Commas after the third
// belong to the text even without quotes, and a doubled quote inside a quoted text stands for one.
TEST(AnnotationFile, ReadsAreasPercentsAndTexts) {
    const char* text = "area,x,y,text\n"
                       "# a comment, then a blank line\n"
                       "\n"
                       "plot,25,90,Start-up\r\n"
                       " Top-Right , 0 , 100 ,  Unit 3  \n"
                       "9,50,50.5,\"Trip, then \"\"restart\"\"\"\n"
                       "centre,0,0,a, b and c\n";
    std::vector<AnnotationFile::Row> rows;
    std::string error;
    ASSERT_TRUE(AnnotationFile::Parse(text, "notes.csv", rows, error)) << error;
    // Stops the test on a wrong count, because the loop below uses each row's index into the four
    // expected entries.
    ASSERT_EQ(rows.size(), 4u);
    struct Expected {
        // Areas count row by row from the top left, so top-right is 3 and plot, also written
        // centre, is 5.
        int area;
        double x, y;
        const char* text;
    } expected[] = {
        {5, 25, 90, "Start-up"},
        {3, 0, 100, "Unit 3"},
        {9, 50, 50.5, "Trip, then \"restart\""},
        {5, 0, 0, "a, b and c"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].area, expected[i].area) << i;
        // Exact comparison works for these doubles: the whole numbers and 50.5 have exact binary
        // forms.
        EXPECT_EQ(rows[i].x, expected[i].x) << i;
        EXPECT_EQ(rows[i].y, expected[i].y) << i;
        EXPECT_EQ(rows[i].text, expected[i].text) << i;
    }
}

// Lines and columns count from 1, and a column points at the field's first character after its
// spaces: in "plot, 250,2,x" the 2 of 250 is column 7. A missing field is reported one past the
// end of the line, so "plot,1" gives column 7 as well.
TEST(AnnotationFile, ErrorsNameFileLineAndColumn) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"plot,1,2,ok\nmiddle,1,2,x\n",
         "notes.csv:2:1: 'middle' is no chart area (top-left, top, top-right, left, plot, right, "
         "bottom-left, bottom, bottom-right or 1..9)"},
        {"0,1,2,x\n", "notes.csv:1:1: '0' is no chart area"},
        {"plot, 250,2,x\n", "notes.csv:1:7: x wants a percent from 0 to 100, not '250'"},
        {"plot,1,-2,x\n", "notes.csv:1:8: y wants a percent from 0 to 100, not '-2'"},
        {"plot,1\n", "notes.csv:1:7: y wants a percent from 0 to 100, not ''"},
        {"plot,1,2,  \n", "notes.csv:1:12: no text (a row is area,x,y,text)"},
        {"plot,1,2,\"open\n", "notes.csv:1:10: the quoted text has no closing quote"},
        {"plot,1,2,\"a\" b\n", "notes.csv:1:13: text goes on after its closing quote"},
        {"plot,1,2,\"\"\n", "notes.csv:1:10: the text is empty"},
    };
    for (const Case& c : cases) {
        std::vector<AnnotationFile::Row> rows;
        std::string error;
        EXPECT_FALSE(AnnotationFile::Parse(c.text, "notes.csv", rows, error)) << c.text;
        // Compares only as much of the message as the case spells out, so the '0' case can leave
        // off the list of area names that the first case checks in full.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
        EXPECT_TRUE(rows.empty());
    }
    std::vector<AnnotationFile::Row> rows;
    std::string error;
    EXPECT_FALSE(AnnotationFile::Read("/nonexistent/notes.csv", rows, error));
    EXPECT_EQ(error, "/nonexistent/notes.csv: cannot open: No such file or directory");
}

// Charts made the way `plotvia render` makes them, looked at in their margins.
class ChartLabelsTest : public ::testing::Test {
protected:
    // Must agree with the --size given in Chart(), since the tests work out their rectangles from
    // these two.
    static constexpr int W = 640, H = 400;

    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        setenv("TZ", "UTC", 1);
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() /
              ("plotvia-labels-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
        data = Write("data.csv", "time,TI101,PI201\n"
                                 "2026-03-02T00:00:00,180.5,12.1\n"
                                 "2026-03-02T00:00:01,181.0,12.0\n"
                                 "2026-03-02T00:00:02,181.5,12.3\n");
        // A fatal failure here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(PlotviaStart("headless"));
    }
    void TearDown() override {
        PlotviaStop();
        fs::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Writing the same name again replaces the file.
        std::ofstream(p) << text;
        return p.string();
    }
    // The chart the options describe, painted; the trends' colours and the margins read back.
    PixelSurface Chart(std::vector<std::string> args) {
        args.insert(args.begin(), {data, "-o", "unused.png", "--size", "640x400"});
        RenderOptions options;
        std::string error;
        EXPECT_TRUE(options.Parse(args, error)) << error;
        ChartSetup setup(options);
        EXPECT_TRUE(setup.Load()) << setup.Error();
        HWND host = PlotviaCreateHostWindow(W, H);
        IUnknown* control = setup.CreateChart(host);
        EXPECT_NE(control, nullptr) << setup.Error();
        PixelSurface picture;
        // ASSERT_NE can't be used in a function that returns a value, so the null case is left by
        // hand with an empty picture.
        if (!control)
            return picture;
        auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
        // Each call overwrites the margins, so a test comparing two charts has to copy what it
        // needs from the first before making the second.
        chart->GetMargins(&left, &right, &top, &bottom);
        PlotviaPtr<IKvTrends> trends;
        chart->get_Trends(trends.Out());
        colors.clear();
        LONG count = 0;
        trends->get_Count(&count);
        // The collection counts from 1, so colors[0] is the colour of Item(1).
        for (LONG i = 1; i <= count; ++i) {
            PlotviaPtr<IKvTrend> trend;
            trends->Item(i, trend.Out());
            OLE_COLOR c = 0;
            trend->get_ForeColor(&c);
            // Drops the top byte, which is no part of the colour, and converts from COLORREF's
            // order, red in the low byte, so the value compares directly with Pixel().
            colors.push_back(PixelSurface::FromColorref(c & 0x00FFFFFF));
        }
        const std::string path = (dir / "chart.png").string();
        EXPECT_TRUE(PlotviaSaveWindowPng(PlotviaGetControlWindow(control), path));
        EXPECT_TRUE(PixelSurface::LoadImageFile(path, &picture));
        PlotviaReleaseControl(control);
        return picture;
    }
    // Whether a pixel close to rgb (text is anti-aliased) lies in the rectangle.
    static bool HasColour(const PixelSurface& s, RECT r, std::uint32_t rgb) {
        // Right and bottom are exclusive. A pixel matches when its worst channel is at most 40
        // off: against black, 0x282828 matches and 0x292828, with one channel at 41, does not.
        // Bits above the low 24 are ignored, and an empty rectangle gives false.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                std::uint32_t p = s.Pixel(x, y);
                int worst = 0;
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                     static_cast<int>((rgb >> shift) & 0xFF)));
                if (worst <= 40)
                    return true;
            }
        return false;
    }
    static bool HasDark(const PixelSurface& s, RECT r) { return HasColour(s, r, 0x000000); }
    // The band above the plot, as wide as the plot.
    RECT TopBand() const { return RECT{left, 0, W - right, top}; }

    fs::path dir;
    std::string data;
    // Widths in pixels measured inwards from each edge, not coordinates: the plot's right side is
    // at W - right and its bottom at H - bottom.
    LONG left = 0, right = 0, top = 0, bottom = 0;
    std::vector<std::uint32_t> colors;
};

} // namespace

// Every name in its trend's colour above the plot, side by side in the order of the trends, a
// single tag's too; --no-legend: none.
TEST_F(ChartLabelsTest, TheLegendNamesEveryTagInItsColourAboveThePlot) {
    struct Case {
        std::vector<std::string> args;
        bool legend;
    } cases[] = {
        {{}, true},
        {{"--no-legend"}, false},
        {{"--tags", "PI201"}, true},
        {{"--tags", "PI201", "--no-legend"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "defaults" : c.args.back());
        PixelSurface s = Chart(c.args);
        // With no trends the loop below would check nothing and pass.
        ASSERT_FALSE(colors.empty());
        for (std::uint32_t color : colors)
            EXPECT_EQ(HasColour(s, TopBand(), color), c.legend);
    }
    // Made anew because the last case above left the margins and the single colour of a one-tag
    // chart.
    PixelSurface s = Chart({});
    RECT band = TopBand();
    RECT firstHalf = band, secondHalf = band;
    // The middle column belongs to the second half only, as HasColour leaves out the right edge.
    firstHalf.right = secondHalf.left = (band.left + band.right) / 2;
    EXPECT_TRUE(HasColour(s, firstHalf, colors[0]));
    // The second name's colour missing from the first half is what proves the order.
    EXPECT_FALSE(HasColour(s, firstHalf, colors[1]));
    EXPECT_TRUE(HasColour(s, secondHalf, colors[1]));
}

TEST_F(ChartLabelsTest, TheTitleAndTheAnnotationsLandWhereAsked) {
    const std::string notes = Write("notes.csv", "top-left,50,50,Unit 3\n");
    PixelSurface plain = Chart({"--no-legend"});
    const LONG plainTop = top;
    // Above the plot's frame, in the middle; and the top-left corner.
    const RECT titleBox{W / 2 - 60, 0, W / 2 + 60, plainTop - 2};
    const RECT corner{0, 0, 40, plainTop - 2};
    // Both places must be free of dark pixels without the options, or finding some later would
    // prove nothing about the title or the note.
    EXPECT_FALSE(HasDark(plain, titleBox));
    EXPECT_FALSE(HasDark(plain, corner));

    PixelSurface labelled = Chart({"--no-legend", "--title", "Reactor R-2", "--annotate", notes});
    EXPECT_TRUE(HasDark(labelled, titleBox));
    // Uses the new top, since a note at 50,50 moves down as its area grows taller.
    EXPECT_TRUE(HasDark(labelled, RECT{0, 0, 40, top - 2})) << "the corner of the taller band";
    EXPECT_GT(top, plainTop) << "a title gets a little more room above the plot";
}

// A note in a corner right of the plot widens the right margin to be read whole, clear of the
// chart's edge and of the plot.
TEST_F(ChartLabelsTest, ANoteRightOfThePlotIsReadWhole) {
    // Called for the margins alone; the picture isn't needed.
    Chart({"--no-legend"});
    const LONG plainRight = right;
    for (const char* area : {"bottom-right", "top-right"}) {
        SCOPED_TRACE(area);
        const std::string notes =
            Write("notes.csv", std::string(area) + ",50,50,\"UTC, all day\"\n");
        PixelSurface s = Chart({"--no-legend", "--annotate", notes});
        EXPECT_GT(right, plainRight);
        const bool low = std::string(area) == "bottom-right";
        // Taken from the margins of the chart just made: from the plot's right side to the
        // picture's edge, below the plot for bottom-right and above it for top-right.
        const RECT corner{W - right, low ? H - bottom : 0, W, low ? H : top};
        EXPECT_TRUE(HasDark(s, corner));
        // Dark pixels in the last three columns, 637 to 639, would mean the text runs up to the
        // edge; the next check does the same for the three columns beside the plot.
        EXPECT_FALSE(HasDark(s, RECT{W - 3, corner.top, W, corner.bottom})) << "cut at the edge";
        EXPECT_FALSE(HasDark(s, RECT{W - right, corner.top, W - right + 3, corner.bottom}))
            << "into the plot's side";
    }
}
