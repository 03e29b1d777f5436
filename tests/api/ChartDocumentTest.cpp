// plotvia::Chart's documents and high-resolution pictures, read back by programs of their own
// (poppler, librsvg): a chart with a title, two trends, a scooter, a text and a picture on the
// plot is the same chart in the PNG, the PDF and the SVG, its texts can be found, and at 300
// dots per inch the PNG is 300/96 times the size with the same layout.
#include "plotvia/Chart.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"
#include "plotvia/OleAuto.h"
#include "tests/gdi/DocumentReaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
constexpr double kStart = 1772409600.0; // 2026-03-02 00:00 UTC

// Gives each test a fresh chart of six hours, with 361 samples a minute apart in each of two
// trends, and a directory for the files it writes. The tests compare these files with one another,
// not with stored pictures.
class ChartDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        // The scooter stands 7200 seconds after midnight UTC, and the PDF test looks for "02:00";
        // in another zone the chart's times would read differently. tzset makes the C library take
        // up the new zone.
        setenv("TZ", "UTC", 1);
        tzset();
        // The process id keeps test processes that run at the same time out of each other's files.
        // Tests within one process share the name, so TearDown has to empty the place for the
        // next.
        dir = fs::temp_directory_path() / ("plotvia-documents-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::vector<double> t, a, b;
        for (int minute = 0; minute <= 6 * 60; ++minute) {
            t.push_back(kStart + 60.0 * minute);
            a.push_back(50.0 + 20.0 * std::sin(minute / 40.0));
            b.push_back(20.0 + 5.0 * std::cos(minute / 25.0));
        }
        chart.addTrend(t, a, {.name = "TI101", .unit = "degC"});
        chart.addTrend(t, b, {.name = "FI301", .unit = "m3/h"});
        chart.addScooter(plotvia::Time(std::chrono::seconds(static_cast<long>(kStart) + 7200)));
        // A note and a picture (red over blue halves) on the plot.
        PixelSurface logo(40, 20, 0xD00000);
        // Rows 10 to 19 turn blue and the upper ten stay 0xD00000, the exact colour that the 300
        // dpi test searches for. Change both together.
        for (int y = 10; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                logo.SetPixel(x, y, 0x0000D0);
        ASSERT_TRUE(logo.SavePng((dir / "logo.png").string()));
        IKvTrendAnnotations* notes = nullptr;
        ASSERT_EQ(chart.control()->get_Annotations(&notes), S_OK);
        LONG handle = 0;
        BSTR text = SysAllocString(u"Pump P-101 tripped");
        EXPECT_EQ(
            notes->AddText(text, 30, 80, kvcCenter, 0, kvcAlignCenterCenter, nullptr, &handle),
            S_OK);
        SysFreeString(text);
        // The picture goes in through AddText as well, as a text made of this prefix and the
        // file's path, which is why the logo is saved first.
        BSTR image = SysAllocString(
            (u"KvAnnotations::AddImage" + WideFromUtf8((dir / "logo.png").string())).c_str());
        EXPECT_EQ(
            notes->AddText(image, 75, 25, kvcCenter, 0, kvcAlignCenterCenter, nullptr, &handle),
            S_OK);
        SysFreeString(image);
        notes->Release();
        chart.pump();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const char* name) const { return (dir / name).string(); }
    PixelSurface Png(const char* name, int dpi = 96) {
        chart.savePng(Path(name), dpi);
        PixelSurface picture;
        // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed
        // load the test goes on with whatever the picture holds.
        EXPECT_TRUE(PixelSurface::LoadImageFile(Path(name), &picture));
        return picture;
    }
    static void ExpectSameChart(const PixelSurface& png, const PixelSurface& other,
                                const std::string& what) {
        // Sizes come first, as the ink is compared by position. A failed ASSERT leaves only this
        // helper, and the calling test carries on.
        ASSERT_EQ(other.Width(), png.Width()) << what;
        ASSERT_EQ(other.Height(), png.Height()) << what;
        POINT at{};
        // One direction would not do: this call finds ink that the other picture lacks, and the
        // one below finds ink that it has in excess.
        EXPECT_LE(readers::InkDistance(png, other, 4, &at), 2)
            << what << " lacks the PNG's ink near " << at.x << "," << at.y;
        EXPECT_LE(readers::InkDistance(other, png, 4, &at), 2)
            << what << " has ink the PNG lacks near " << at.x << "," << at.y;
    }

    fs::path dir;
    // Declared before the chart, so the session is constructed first and destroyed last.
    plotvia::Session session{"headless"};
    plotvia::Chart chart{640, 400, {.title = "Feed pump"}};
};

TEST_F(ChartDocumentTest, PdfAndSvgShowThePngsChartAndKeepItsTexts) {
    const PixelSurface png = Png("chart.png");
    chart.savePdf(Path("chart.pdf"));
    ExpectSameChart(png, readers::PdfPage(Path("chart.pdf")), "pdf");
    const std::string text = readers::PdfText(Path("chart.pdf"));
    for (const char* word : {"Feed pump", "TI101", "FI301", "Pump P-101 tripped", "02:00"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in:\n" << text;
    // No row of the font listing may have a "no" in its columns.
    EXPECT_EQ(readers::PdfFonts(Path("chart.pdf")).find(" no "), std::string::npos);

    chart.saveSvg(Path("chart.svg"));
    ExpectSameChart(png, readers::SvgPicture(Path("chart.svg")), "svg");
    const std::string svg = readers::ReadText(Path("chart.svg"));
    // The closing tag directly after the words shows that they are stored as text, with the end of
    // the string in one element, and not as drawn outlines.
    for (const char* word : {">Feed pump</text>", ">Pump P-101 tripped</text>"})
        EXPECT_NE(svg.find(word), std::string::npos) << word;
}

TEST_F(ChartDocumentTest, A300DpiPngIsLargerWithTheSameLayout) {
    const PixelSurface png = Png("screen.png");
    const PixelSurface big = Png("print.png", 300);
    // 640 * 300 / 96 = 2000 and 400 * 300 / 96 = 1250.
    EXPECT_EQ(big.Width(), 2000);
    EXPECT_EQ(big.Height(), 1250);
    // The picture's red half and the plot's frame, in inches, sit where the screen has them.
    auto box = [](const PixelSurface& p, auto wanted) {
        // Starts inside out, so the first matching pixel sets all four sides; right and bottom lie
        // one past the last match. If the colour is found in neither picture, the left sides are
        // both 1 << 20 and fail the scaled comparison below, so a missing logo cannot pass.
        RECT r{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x)
                if (wanted(p.Pixel(x, y)))
                    r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y),
                             std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
        return r;
    };
    // Only the exact colour counts, which leaves out edge pixels blended with their surroundings.
    auto red = [](std::uint32_t c) { return c == 0xD00000; };
    const RECT small = box(png, red), large = box(big, red);
    const double k = 300.0 / 96;
    // The tolerance k is 3.125 pixels of the large picture, the width of one screen pixel.
    EXPECT_NEAR(large.left, small.left * k, k);
    EXPECT_NEAR(large.top, small.top * k, k);
    EXPECT_NEAR(large.right, small.right * k, k);
    EXPECT_NEAR(large.bottom, small.bottom * k, k);
}

TEST_F(ChartDocumentTest, BadResolutionsAndPathsAreRefusedWithoutAFile) {
    EXPECT_THROW(chart.savePng(Path("x.png"), 0), plotvia::Error);
    EXPECT_THROW(chart.savePdf(Path("x.pdf"), 5000), plotvia::Error);
    EXPECT_THROW(chart.saveSvg(dir), plotvia::Error); // a directory is never replaced
    // The width matters as well as the resolution: 800 pixels at 2400 dots per inch are 25 times
    // as many.
    chart.resize(800, 400);
    EXPECT_THROW(chart.savePng(Path("x.png"), 2400), plotvia::Error); // 20000 pixels wide
    EXPECT_FALSE(fs::exists(Path("x.png")));
    EXPECT_FALSE(fs::exists(Path("x.pdf")));
    // Counting the entries also catches partial or temporary files left under other names, which
    // the two checks above would miss.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "only the logo";
}

} // namespace
