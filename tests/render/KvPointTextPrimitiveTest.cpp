// The text primitive: where its box lands for each alignment under plain and flipped mappings,
// fixed box widths, relative anchors, keeping the box inside the window, the colour swatch, and
// that the drawn text lies centred in its box.
#include "render/KvPointTextPrimitive.h"

#include "TestSurfaceDC.h"
#include "render/KvStdFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace {

const RECT kNoClip{};

// The box in device pixels, normalised.
RECT DeviceBox(TestSurfaceDC& device, RECT box) {
    device.dc.LPtoDP(&box);
    if (box.left > box.right)
        std::swap(box.left, box.right);
    if (box.top > box.bottom)
        std::swap(box.top, box.bottom);
    return box;
}

class TextLayout : public ::testing::Test {
protected:
    TextLayout() : device(200, 100) { previous = device.dc.SelectObject(GetStdFont()); }
    ~TextLayout() override { device.dc.SelectObject(previous); }

    KvPointTextPrimitive::Layout Layout() {
        SIZE m = device.dc.GetTextExtent(std::u16string(u"M"));
        return text.ComputeLayout(&device.dc, m);
    }
    SIZE Extent(const std::u16string& s) { return device.dc.GetTextExtent(s); }

    TestSurfaceDC device;
    CFont* previous;
    KvPointTextPrimitive text;
};

} // namespace

TEST_F(TextLayout, AlignmentBitsNameOnScreenEdgesUnderEveryMapping) {
    // Identity, y growing upward, x running right to left: the anchor (60, 40) lies on device
    // (60, 40), (60, 59) and (139, 40).
    struct Mapping {
        SIZE windowExt;
        POINT viewportOrg;
        SIZE viewportExt;
        POINT anchor; // in device pixels
    } mappings[] = {
        {{200, 100}, {0, 0}, {200, 100}, {60, 40}},
        {{200, 100}, {0, 99}, {200, -100}, {60, 59}},
        {{200, 100}, {199, 0}, {-200, 100}, {139, 40}},
    };
    text.SetText(u"Hello");
    text.SetX(60, false);
    text.SetY(40, false);
    SIZE size = Extent(u"Hello");
    int w = size.cx + 4, h = size.cy + 2; // padded by 2 and 1 pixels
    for (const auto& m : mappings) {
        device.Map({0, 0}, m.windowExt, m.viewportOrg, m.viewportExt);
        struct Case {
            DWORD alignment;
            LONG left, top; // expected device top-left of the padded box
        } cases[] = {
            {0x11, m.anchor.x - 2, m.anchor.y - 1},
            {0x44, m.anchor.x - w + 2, m.anchor.y - h + 1},
            {0x41, m.anchor.x - w + 2, m.anchor.y - 1},
            {0x14, m.anchor.x - 2, m.anchor.y - h + 1},
            // The later bit of each axis wins: bottom over top, centre over both.
            {0x05 | 0x10, m.anchor.x - 2, m.anchor.y - h + 1},
        };
        for (const auto& c : cases) {
            text.SetAlignment(c.alignment);
            RECT box = DeviceBox(device, Layout().box);
            EXPECT_EQ(std::tie(box.left, box.top), std::tie(c.left, c.top))
                << "alignment 0x" << std::hex << c.alignment << " viewport ext " << std::dec
                << m.viewportExt.cx << "," << m.viewportExt.cy;
            EXPECT_EQ(box.right - box.left, w);
            EXPECT_EQ(box.bottom - box.top, h);
        }
        text.SetAlignment(0x22);
        RECT box = DeviceBox(device, Layout().box);
        EXPECT_LE(std::abs((box.left + box.right) / 2 - m.anchor.x), 1);
        EXPECT_LE(std::abs((box.top + box.bottom) / 2 - m.anchor.y), 1);
    }
}

TEST_F(TextLayout, WidthInCharsFixesTheBoxWidth) {
    text.SetText(u"ab");
    text.SetWidthInChars(10);
    SIZE m = Extent(u"M");
    KvPointTextPrimitive::Layout layout = Layout();
    EXPECT_EQ(layout.box.right - layout.box.left, 10 * m.cx + 4);
    // The text is centred in the wider box.
    int gap = layout.origin.x - layout.box.left;
    EXPECT_LE(std::abs(gap - (layout.box.right - layout.box.left - Extent(u"ab").cx) / 2), 1);
    text.SetWidthInChars(-3);
    EXPECT_EQ(text.GetWidthInChars(), 0);
}

TEST_F(TextLayout, RelativeAnchorIsAFractionOfTheWindow) {
    device.Map({1000, 0}, {5000, 5000}, {0, 99}, {200, -100});
    text.SetText(u"x");
    text.SetX(0.5, true);
    text.SetY(0.5, true);
    RECT box = Layout().box;
    EXPECT_LE(std::abs((box.left + box.right) / 2 - 3500), 25);
    EXPECT_LE(std::abs((box.top + box.bottom) / 2 - 2500), 50);
}

TEST_F(TextLayout, KeepInsideShiftsTheBoxBackIntoTheWindow) {
    device.Map({0, 0}, {200, 100}, {0, 0}, {200, 100});
    text.SetText(u"Hello");
    text.SetKeepInside(true);
    text.SetAlignment(0x11);
    text.SetX(190, false);
    text.SetY(95, false);
    RECT box = Layout().box;
    EXPECT_EQ(box.right, 200);
    EXPECT_EQ(box.bottom, 100);
    // A box wider than the window ends aligned to the window's origin.
    text.SetText(u"A text far wider than the two hundred pixels of this window");
    box = Layout().box;
    EXPECT_EQ(box.left, 0);
    EXPECT_GT(box.right, 200);
}

TEST(KvPointTextPrimitive, DrawnTextLiesCentredOnItsAnchorHorizontalOrTurned) {
    for (bool horizontal : {true, false}) {
        TestSurfaceDC device(200, 200);
        device.Map({0, 0}, {200, 200}, {0, 199}, {200, -200}); // y grows upward
        KvPointTextPrimitive text;
        text.SetText(u"Centre");
        text.SetHorizontal(horizontal);
        text.SetX(100, false);
        text.SetY(50, false);
        auto before = device.State();
        text.Draw(&device.dc, kNoClip);
        EXPECT_EQ(device.State(), before);
        RECT ink = device.PaintedBounds();
        ASSERT_LT(ink.left, ink.right);
        EXPECT_LE(std::abs((ink.left + ink.right) / 2 - 100), 2) << horizontal;
        EXPECT_LE(std::abs((ink.top + ink.bottom) / 2 - 149), 3) << horizontal;
        bool wide = ink.right - ink.left > ink.bottom - ink.top;
        EXPECT_EQ(wide, horizontal);
    }
}

TEST(KvPointTextPrimitive, BoxedTextDrawsItsFrameAroundTheText) {
    TestSurfaceDC device(200, 100);
    KvPointTextPrimitive text;
    text.SetText(u"Boxed");
    text.SetX(100, false);
    text.SetY(50, false);
    text.SetBoxed(true);
    text.SetColor(RGB(0, 0, 255));
    text.Draw(&device.dc, kNoClip);
    RECT ink = device.PaintedBounds();
    // The frame is the outermost ink, in the text colour, on all four sides.
    EXPECT_EQ(device.surface.Pixel(ink.left, (ink.top + ink.bottom) / 2), 0x0000FFu);
    EXPECT_EQ(device.surface.Pixel(ink.right - 1, (ink.top + ink.bottom) / 2), 0x0000FFu);
    EXPECT_EQ(device.surface.Pixel((ink.left + ink.right) / 2, ink.top), 0x0000FFu);
    EXPECT_EQ(device.surface.Pixel((ink.left + ink.right) / 2, ink.bottom - 1), 0x0000FFu);
}

TEST(KvPointTextPrimitive, SwatchTextDrawsAColourSquare) {
    TestSurfaceDC device(200, 100);
    KvPointTextPrimitive text;
    text.SetText(u"[III]");
    text.SetX(100, false);
    text.SetY(50, false);
    text.SetColor(RGB(255, 0, 0));
    text.SetBackBrush({BS_SOLID, RGB(255, 0, 0), HS_CROSS});
    text.Draw(&device.dc, kNoClip);
    RECT ink = device.PaintedBounds();
    EXPECT_EQ(ink.right - ink.left, ink.bottom - ink.top); // square on screen
    EXPECT_EQ(device.surface.Pixel((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2),
              0xFF0000u);

    // With different colours the five characters are text: thin strokes, mostly background.
    TestSurfaceDC other(200, 100);
    text.SetBackBrush({BS_SOLID, RGB(0, 255, 0), HS_CROSS});
    text.Draw(&other.dc, kNoClip);
    RECT glyphs = other.PaintedBounds();
    ASSERT_LT(glyphs.left, glyphs.right);
    int area = (glyphs.right - glyphs.left) * (glyphs.bottom - glyphs.top);
    EXPECT_LT(other.CountPainted(), area * 2 / 3);
    EXPECT_EQ(device.CountPainted(), (ink.right - ink.left) * (ink.bottom - ink.top));
}

TEST(KvPointTextPrimitive, PrintsWithAPointSizeFontOfTheScreenSize) {
    // On a printer of six times the screen's resolution the text comes out about six times
    // as large.
    auto inkWidth = [](TestSurfaceDC& device) {
        KvPointTextPrimitive text;
        text.SetText(u"Hello");
        text.SetX(300, false);
        text.SetY(200, false);
        text.Draw(&device.dc, kNoClip);
        RECT ink = device.PaintedBounds();
        return ink.right - ink.left;
    };
    TestSurfaceDC screen(600, 400);
    TestSurfaceDC printer(600, 400, 576);
    int onScreen = inkWidth(screen), onPaper = inkWidth(printer);
    ASSERT_GT(onScreen, 0);
    EXPECT_NEAR(onPaper / static_cast<double>(onScreen), 6.0, 1.0);
}

TEST_F(TextLayout, PositionsAndWidthsFromTheHostStayInTheCoordinateRange) {
    text.SetText(u"x");
    text.SetX(1e300, false);
    text.SetY(std::numeric_limits<double>::quiet_NaN(), false);
    text.SetWidthInChars(0x7FFFFFFF);
    KvPointTextPrimitive::Layout layout = Layout();
    EXPECT_LE(layout.box.right, 2000000000);
    EXPECT_GE(layout.box.left, -2000000000);
}
