// The vector device: one scene of every kind of drawing (lines and pen styles, shapes and
// brushes, text in every direction, pictures, clips, a scaled mapping) drawn by the raster
// device and by the vector device as an image, a PDF and an SVG. The documents are read back by
// independent programs; their pixels keep the raster's geometry, text stays text and fonts are
// embedded. Images at higher resolutions keep the layout in inches.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "Canvas.h"
#include "DocumentReaders.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/GdiPicture.h"
#include "platform/gdi/VectorTarget.h"

namespace {
constexpr int W = 480, H = 240;
constexpr COLORREF kGapColour = RGB(255, 200, 0);
using Format = VectorTarget::Format;

HFONT Font(int height, int escapement = 0, int weight = FW_NORMAL) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfWeight = weight;
    std::u16string face = u"Arial";
    face.copy(lf.lfFaceName, face.size());
    return CreateFontIndirectW(&lf);
}

void Text(HDC dc, int x, int y, const std::u16string& s) {
    TextOutW(dc, x, y, s.c_str(), static_cast<int>(s.size()));
}

// Everything the chart asks of a device, in cells of 80 x 80 pixels.
void Scene(HDC dc) {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all{0, 0, W, H};
    FillRect(dc, &all, white);
    DeleteObject(white);
    // Lines: solid, dashed, dotted, wide, diagonal.
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_SOLID, PS_SOLID};
    const int widths[] = {1, 1, 1, 3, 4};
    for (int i = 0; i < 5; ++i) {
        HPEN pen = CreatePen(styles[i], widths[i], RGB(0, 0, 160));
        HGDIOBJ old = SelectObject(dc, ToGdiObj(pen));
        SetBkColor(dc, styles[i] == PS_DOT ? kGapColour : RGB(255, 255, 255)); // opaque gaps
        MoveToEx(dc, 5, 8 + 12 * i, nullptr);
        LineTo(dc, 75, 8 + 12 * i);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    // A dashed line of two connected segments: the pattern runs on across the joint.
    HPEN dash = CreatePen(PS_DASH, 1, RGB(160, 0, 160));
    HGDIOBJ oldDash = SelectObject(dc, ToGdiObj(dash));
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 5, 62, nullptr);
    LineTo(dc, 17, 62);
    LineTo(dc, 75, 62);
    SetBkMode(dc, OPAQUE);
    SelectObject(dc, oldDash);
    DeleteObject(dash);
    SetBkColor(dc, RGB(255, 255, 255));
    MoveToEx(dc, 5, 75, nullptr);
    LineTo(dc, 75, 68);
    // Shapes: a framed solid rectangle, a hatched one without a pen, an ellipse, a round rect.
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 120, 0));
    HGDIOBJ oldBrush = SelectObject(dc, ToGdiObj(red));
    Rectangle(dc, 85, 5, 125, 35);
    SelectObject(dc, hatch);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 130, 5, 155, 35);
    SelectObject(dc, oldPen);
    SelectObject(dc, red);
    Ellipse(dc, 85, 40, 125, 75);
    RoundRect(dc, 130, 40, 158, 75, 12, 12);
    // A filled polygon.
    POINT tri[] = {{170, 70}, {200, 10}, {235, 70}};
    Polygon(dc, tri, 3);
    SelectObject(dc, oldBrush);
    DeleteObject(red);
    DeleteObject(hatch);
    // Text: left, centred on a point, right, on the baseline, turned a quarter each way.
    HFONT font = Font(-13), up = Font(-13, 900), down = Font(-13, 2700), bold = Font(-16, 0, 700);
    HGDIOBJ oldFont = SelectObject(dc, ToGdiObj(font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    Text(dc, 245, 5, u"TI101 12.5");
    SetTextAlign(dc, TA_CENTER);
    Text(dc, 320, 25, u"Centre m\u00B3/h");
    SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
    Text(dc, 400, 60, u"Right 12 \u00B0C");
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SelectObject(dc, bold);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 160));
    Text(dc, 245, 62, u"Bold");
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, up);
    Text(dc, 410, 75, u"Up <&>");
    SelectObject(dc, down);
    Text(dc, 455, 5, u"Down");
    SelectObject(dc, oldFont);
    for (HFONT f : {font, up, down, bold})
        DeleteObject(f);
    // A picture blitted from a memory bitmap, scaled twice.
    Canvas art(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            art.Surface().SetPixel(x, y, (x + y) % 2 ? 0x202020 : 0xE0A000);
    StretchBlt(dc, 10, 90, 16, 12, art.dc, 0, 0, 8, 6, SRCCOPY);
    // A clip: only the part of a large rectangle inside it is drawn.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, 90, 90, 150, 130);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    SelectObject(dc, blue);
    Ellipse(dc, 60, 60, 200, 200);
    RestoreDC(dc, saved);
    DeleteObject(blue);
    // A scaled mapping, as the chart's plots use: logical 0..5000 over 150 x 100 pixels.
    saved = SaveDC(dc);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 5000, 5000, nullptr);
    SetViewportExtEx(dc, 150, 100, nullptr);
    SetViewportOrgEx(dc, 170, 100, nullptr);
    HPEN green = CreatePen(PS_SOLID, 0, RGB(0, 140, 0));
    SelectObject(dc, green);
    POINT wave[100];
    for (int i = 0; i < 100; ++i)
        wave[i] = POINT{i * 50, 2500 + ((i * 37) % 11 - 5) * 400};
    Polyline(dc, wave, 100);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, 5000, 5000);
    RestoreDC(dc, saved);
    DeleteObject(green);
}

PixelSurface RasterScene() {
    Canvas cv(W, H);
    Scene(cv.dc);
    return cv.Surface();
}

// The scene on a vector target of the page's own size; false when the device fails.
bool VectorScene(VectorTarget& target) {
    HDC dc = CreateVectorDC(&target, false);
    if (!dc)
        return false;
    Scene(dc);
    DeleteDC(dc);
    return target.Ok();
}

std::string WriteDocument(Format format, const std::string& name) {
    VectorTarget target(format, W, H, 96, 300);
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(VectorScene(target));
    EXPECT_TRUE(target.Finish(&bytes, &error)) << error;
    std::string path = std::string(PLOTVIA_BINARY_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

void ExpectSameGeometry(const PixelSurface& raster, const PixelSurface& other,
                        const std::string& what, int tolerance) {
    ASSERT_EQ(other.Width(), raster.Width()) << what;
    ASSERT_EQ(other.Height(), raster.Height()) << what;
    POINT at{};
    EXPECT_LE(readers::InkDistance(raster, other, 4, &at), tolerance)
        << what << ": raster ink missing near " << at.x << "," << at.y;
    EXPECT_LE(readers::InkDistance(other, raster, 4, &at), tolerance)
        << what << ": ink the raster lacks near " << at.x << "," << at.y;
    if (::testing::Test::HasFailure()) {
        raster.SavePng(std::string(PLOTVIA_BINARY_DIR) + "/vector-scene-raster.png");
        other.SavePng(std::string(PLOTVIA_BINARY_DIR) + "/vector-scene-" + what + ".png");
    }
}

TEST(VectorDevice, ImageAtTheScreenResolutionMatchesTheRaster) {
    VectorTarget target(Format::Image, W, H, 96, 96);
    ASSERT_TRUE(VectorScene(target));
    PixelSurface image;
    std::string error;
    ASSERT_TRUE(target.FinishImage(&image, &error)) << error;
    const PixelSurface raster = RasterScene();
    ExpectSameGeometry(raster, image, "image", 1);
    // The dotted line's gaps take the opaque background colour, as on the raster.
    EXPECT_EQ(raster.Pixel(9, 32), PixelSurface::FromColorref(kGapColour));
    EXPECT_EQ(image.Pixel(9, 32), raster.Pixel(9, 32));
}

TEST(VectorDevice, PdfAndSvgReadBackWithTheRastersGeometryAndTheirText) {
    PixelSurface raster = RasterScene();
    std::string pdf = WriteDocument(Format::Pdf, "vector-scene.pdf");
    ExpectSameGeometry(raster, readers::PdfPage(pdf), "pdf", 2);
    std::string text = readers::PdfText(pdf);
    for (const char* word :
         {"TI101 12.5", "Centre m\u00B3/h", "Right 12 \u00B0C", "Bold", "Up <&>", "Down"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in:\n" << text;
    std::string fonts = readers::PdfFonts(pdf);
    EXPECT_NE(fonts.find("Liberation"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << "every font embedded:\n" << fonts;

    std::string svg = WriteDocument(Format::Svg, "vector-scene.svg");
    ExpectSameGeometry(raster, readers::SvgPicture(svg), "svg", 2);
    std::string xml = readers::ReadText(svg);
    // Every text, aligned or turned, as the characters it shows (librsvg has read the XML).
    for (const char* word :
         {">TI101 12.5</text>", ">Centre m\u00B3/h</text>", ">Right 12 \u00B0C</text>",
          ">Bold</text>", ">Up &lt;&amp;&gt;</text>", ">Down</text>"})
        EXPECT_NE(xml.find(word), std::string::npos) << word;
}

// At 300 dots per inch the picture is 300/96 times the size and each shape sits where the
// screen has it, in inches.
TEST(VectorDevice, HigherResolutionsKeepTheLayoutInInches) {
    VectorTarget target(Format::Image, W, H, 96, 300);
    ASSERT_TRUE(VectorScene(target));
    PixelSurface big;
    std::string error;
    ASSERT_TRUE(target.FinishImage(&big, &error)) << error;
    big.SavePng(std::string(PLOTVIA_BINARY_DIR) + "/vector-scene-300dpi-full.png");
    EXPECT_EQ(big.Width(), (W * 300 + 95) / 96);
    EXPECT_EQ(big.Height(), (H * 300 + 95) / 96);
    // Down to the screen's size again (the darkest of each block of pixels), it is the raster's.
    PixelSurface small(W, H, 0xFFFFFF);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint32_t darkest = 0xFFFFFF;
            int best = 3 * 255;
            for (int v = y * 300 / 96; v < (y + 1) * 300 / 96; ++v)
                for (int u = x * 300 / 96; u < (x + 1) * 300 / 96; ++u) {
                    std::uint32_t c = big.Pixel(u, v);
                    int sum = int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF);
                    if (sum < best)
                        best = sum, darkest = c;
                }
            small.SetPixel(x, y, darkest);
        }
    ExpectSameGeometry(RasterScene(), small, "300dpi", 2);
}
// A dense trend (200,000 points over 100 pixels) keeps at most four points per output dot and
// still lights the raster's pixels; lines from far outside the page (beyond what cairo's fixed
// point can hold) show their visible part where the raster has it.
TEST(VectorDevice, DensePolylinesAreReducedAndFarLinesCutExactly) {
    constexpr int kPoints = 200000;
    std::vector<POINT> dense(kPoints);
    for (int i = 0; i < kPoints; ++i)
        dense[i] = POINT{10 + i / 2000, 50 + static_cast<LONG>(30 * std::sin(i * 0.37))};
    const POINT far[] = {{-(1 << 30), -(1 << 29)}, {1 << 30, 1 << 29}};
    auto draw = [&](HDC dc) {
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        RECT all{0, 0, 120, 100};
        FillRect(dc, &all, white);
        DeleteObject(white);
        Polyline(dc, dense.data(), kPoints);
        Polyline(dc, far, 2);
    };
    Canvas cv(120, 100);
    draw(cv.dc);
    VectorTarget image(Format::Image, 120, 100, 96, 96);
    HDC dc = CreateVectorDC(&image, false);
    draw(dc);
    DeleteDC(dc);
    PixelSurface drawn;
    std::string error;
    ASSERT_TRUE(image.FinishImage(&drawn, &error)) << error;
    EXPECT_LE(readers::InkDistance(cv.Surface(), drawn), 1);
    EXPECT_LE(readers::InkDistance(drawn, cv.Surface()), 1);

    VectorTarget svg(Format::Svg, 120, 100, 96, 96);
    dc = CreateVectorDC(&svg, false);
    draw(dc);
    DeleteDC(dc);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(svg.Finish(&bytes, &error)) << error;
    const std::string xml(bytes.begin(), bytes.end());
    long points = 0;
    for (std::size_t at = 0; (at = xml.find(" L ", at)) != std::string::npos; ++at)
        ++points;
    EXPECT_LE(points, 100 * 4 + 8) << "four points a column, and the far line";
}

} // namespace
