// `plotvia render` to PDF, SVG and PostScript and at any resolution, and a chart printed on a
// page: every kind of chart reads back from its document (poppler, librsvg) as the PNG shows it,
// with its tag names and axis labels as text; --dpi and sizes in millimetres keep the layout in
// inches; a printed page holds the chart inside its margins, with the printing rules applied.
#include "look/PrintJob.h"
#include "plotvia/PlotviaHost.h"
#include "tests/gdi/DocumentReaders.h"
#include "tools/plotvia/ChartSetup.h"
#include "tools/plotvia/RenderCommand.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class VectorOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        setenv("TZ", "UTC", 1);
        tzset();
        // A parameterised test's name holds a '/', which would make a nested directory whose
        // parent is never removed.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::temp_directory_path() /
              ("plotvia-vector-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream csv(dir / "plant.csv");
        csv << "time,TI101,PI201\n";
        for (int minute = 0; minute < 360; ++minute)
            csv << "2026-03-02T" << (minute < 600 ? "0" : "") << minute / 60 << ":"
                << (minute % 60 < 10 ? "0" : "") << minute % 60 << ":00,"
                << 180 + 6 * std::sin(minute / 30.0) << "," << 12 + std::cos(minute / 45.0) << "\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Renders the data to out with the options; the command's status.
    int Render(const std::string& data, const std::string& out, std::vector<std::string> options,
               std::string* error = nullptr) {
        std::vector<std::string> args = {data, "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        RenderOptions parsed;
        std::string why;
        EXPECT_TRUE(parsed.Parse(args, why)) << why;
        RenderCommand command(parsed);
        const int status = command.Run();
        if (error != nullptr)
            *error = command.Error();
        return status;
    }
    static PixelSurface Load(const std::string& path) {
        PixelSurface picture;
        EXPECT_TRUE(PixelSurface::LoadImageFile(path, &picture)) << path;
        return picture;
    }
    static void ExpectSameChart(const PixelSurface& png, const PixelSurface& other,
                                const std::string& what) {
        ASSERT_EQ(other.Width(), png.Width()) << what;
        ASSERT_EQ(other.Height(), png.Height()) << what;
        POINT at{};
        EXPECT_LE(readers::InkDistance(png, other, 4, &at), 2)
            << what << " lacks the PNG's ink near " << at.x << "," << at.y;
        EXPECT_LE(readers::InkDistance(other, png, 4, &at), 2)
            << what << " has ink the PNG lacks near " << at.x << "," << at.y;
    }

    // The resolution a PNG (pHYs, per metre) or a JPEG (JFIF, per inch) records, in dots per
    // inch; 0 when it records none.
    static int RecordedDpi(const std::string& path) {
        const std::string bytes = readers::ReadText(path);
        auto u16 = [&](std::size_t at) {
            return static_cast<unsigned char>(bytes[at]) << 8 |
                   static_cast<unsigned char>(bytes[at + 1]);
        };
        if (bytes.rfind("\x89PNG", 0) == 0) {
            const std::size_t at = bytes.find("pHYs");
            if (at == std::string::npos || bytes[at + 12] != 1)
                return 0;
            return static_cast<int>(std::lround((u16(at + 4) << 16 | u16(at + 6)) * 0.0254));
        }
        const std::size_t at = bytes.find(std::string("JFIF\0", 5));
        return at != std::string::npos && bytes[at + 7] == 1 ? u16(at + 8) : 0;
    }

    fs::path dir;
};

struct Kind {
    const char* name;
    const char* data; // in the test's directory, or under examples/data
    std::vector<std::string> options;
    std::vector<const char*> texts; // what pdftotext must find
};

class EveryKind : public VectorOutputTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(EveryKind, PdfAndSvgReadBackAsThePngWithTheirTexts) {
    const Kind& kind = GetParam();
    const std::string example = std::string(PLOTVIA_SOURCE_DIR) + "/examples/data/" + kind.data;
    const std::string data = fs::exists(Path(kind.data)) ? Path(kind.data) : example;
    std::vector<std::string> options = kind.options;
    options.insert(options.end(), {"--size", "640x400"});
    ASSERT_EQ(Render(data, Path("chart.png"), options), RenderCommand::kOk);
    ASSERT_EQ(Render(data, Path("chart.pdf"), options), RenderCommand::kOk);
    ASSERT_EQ(Render(data, Path("chart.svg"), options), RenderCommand::kOk);
    const PixelSurface png = Load(Path("chart.png"));
    ExpectSameChart(png, readers::PdfPage(Path("chart.pdf")), "pdf");
    ExpectSameChart(png, readers::SvgPicture(Path("chart.svg")), "svg");
    const std::string text = readers::PdfText(Path("chart.pdf"));
    for (const char* word : kind.texts)
        EXPECT_NE(text.find(word), std::string::npos) << word << " in:\n" << text;
    const std::string fonts = readers::PdfFonts(Path("chart.pdf"));
    EXPECT_NE(fonts.find("yes yes"), std::string::npos) << "embedded subsets:\n" << fonts;
}

INSTANTIATE_TEST_SUITE_P(
    Render, EveryKind,
    ::testing::Values(
        Kind{"trend", "plant.csv", {"--title", "Unit 3"}, {"Unit 3", "TI101", "PI201", "03:00"}},
        Kind{"xy",
             "plant.csv",
             {"--chart", "xy", "--master", "PI201", "--regression", "linear"},
             {"TI101", "PI201"}},
        Kind{"histogram", "plant.csv", {"--chart", "histogram"}, {"TI101", "PI201", "180"}},
        Kind{"custom", "pump-curves.csv", {"--chart", "custom"}, {"pump A", "system", "120"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --dpi 300: the picture is 300/96 times the size, and the plot's frame sits where the screen's
// does, in inches. PostScript is written too.
TEST_F(VectorOutputTest, DpiScalesThePictureAndKeepsTheLayout) {
    ASSERT_EQ(Render(Path("plant.csv"), Path("screen.png"), {}), RenderCommand::kOk);
    ASSERT_EQ(Render(Path("plant.csv"), Path("print.png"), {"--dpi", "300"}), RenderCommand::kOk);
    const PixelSurface screen = Load(Path("screen.png")), print = Load(Path("print.png"));
    EXPECT_EQ(print.Width(), 2500);
    EXPECT_EQ(print.Height(), 1875);
    EXPECT_EQ(RecordedDpi(Path("print.png")), 300); // a document shows it at its size in inches
    EXPECT_EQ(RecordedDpi(Path("screen.png")), 0);
    // The frame: the longest dark run of pixels in the middle row, where it starts and ends.
    auto frame = [](const PixelSurface& p, int y) {
        int first = -1, last = -1;
        for (int x = 0; x < p.Width(); ++x) {
            const std::uint32_t c = p.Pixel(x, y);
            if ((c >> 16 & 0xFF) < 140 && (c >> 8 & 0xFF) < 140 && (c & 0xFF) < 140) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        return std::pair{first, last};
    };
    const auto small = frame(screen, 300), large = frame(print, 300 * 300 / 96);
    const double k = 300.0 / 96;
    EXPECT_NEAR(large.first, small.first * k, 2 * k);
    EXPECT_NEAR(large.second, (small.second + 1) * k, 2 * k);

    ASSERT_EQ(Render(Path("plant.csv"), Path("chart.ps"), {}), RenderCommand::kOk);
    EXPECT_EQ(readers::ReadText(Path("chart.ps")).rfind("%!PS-Adobe", 0), 0u);
}

// Sizes in millimetres: the PDF page has that size; a PNG at --dpi has that many dots.
TEST_F(VectorOutputTest, SizesInMillimetresGiveThePageAndPictureSize) {
    ASSERT_EQ(Render(Path("plant.csv"), Path("page.pdf"), {"--size", "180x120mm"}),
              RenderCommand::kOk);
    const PixelSurface page = readers::PdfPage(Path("page.pdf"), 72); // one pixel a point
    EXPECT_NEAR(page.Width(), 180 / 25.4 * 72, 1.5);
    EXPECT_NEAR(page.Height(), 120 / 25.4 * 72, 1.5);
    ASSERT_EQ(Render(Path("plant.csv"), Path("page.png"), {"--size", "6x4in", "--dpi", "150"}),
              RenderCommand::kOk);
    const PixelSurface picture = Load(Path("page.png"));
    EXPECT_EQ(picture.Width(), 900);
    EXPECT_EQ(picture.Height(), 600);
    ASSERT_EQ(Render(Path("plant.csv"), Path("page.jpg"), {"--size", "6x4in", "--dpi", "150"}),
              RenderCommand::kOk);
    EXPECT_EQ(RecordedDpi(Path("page.jpg")), 150);
}

// The chart printed on A4: a landscape page for a wide chart, the chart inside the margins,
// scaled to fill them, its texts as text; the printing rules (point-sized fonts, black for white
// text) apply, and the picture on the screen is left as it was.
TEST_F(VectorOutputTest, APrintedPageHoldsTheChartInsideItsMargins) {
    ASSERT_TRUE(PlotviaStart("headless"));
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(options.Parse({Path("plant.csv"), "-o", "x.png", "--title", "Unit 3"}, error));
    ChartSetup setup(options);
    ASSERT_TRUE(setup.Load());
    HWND host = PlotviaCreateHostWindow(800, 600);
    IUnknown* control = setup.CreateChart(host);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(ChartSetup::SavePicture(host, Path("before.png")));
    PrintJob::Page a4;
    a4.marginMm = 15;
    EXPECT_TRUE(PrintJob::PrintToFile(host, Path("page.pdf"), a4, &error)) << error;
    ASSERT_TRUE(ChartSetup::SavePicture(host, Path("after.png")));
    PrintJob::Page tooLarge;
    tooLarge.scale = 3;
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(PrintJob::Print(host, PictureFile::Format::Pdf, tooLarge, &bytes, &error));
    EXPECT_NE(error.find("more than the page's"), std::string::npos) << error;
    PlotviaReleaseControl(control);
    PlotviaStop();

    const PixelSurface page = readers::PdfPage(Path("page.pdf"), 72);
    EXPECT_NEAR(page.Width(), 842, 1); // A4 landscape in points
    EXPECT_NEAR(page.Height(), 595, 1);
    // Ink only inside the margins; the chart fills their height (4:3 on a wider area).
    RECT ink{page.Width(), page.Height(), 0, 0};
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (page.Pixel(x, y) != 0xFFFFFF)
                ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                           std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
    const double margin = 15 / 25.4 * 72;
    EXPECT_GE(ink.left, margin - 1);
    EXPECT_GE(ink.top, margin - 1);
    EXPECT_LE(ink.right, page.Width() - margin + 1);
    EXPECT_NEAR(ink.bottom - ink.top, page.Height() - 2 * margin, 2);
    EXPECT_NEAR(ink.right - ink.left, (page.Height() - 2 * margin) * 4 / 3, 3);
    const std::string text = readers::PdfText(Path("page.pdf"));
    for (const char* word : {"Unit 3", "TI101", "PI201", "03:00"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in:\n" << text;
    EXPECT_TRUE(Load(Path("before.png")) == Load(Path("after.png")));
}

} // namespace
