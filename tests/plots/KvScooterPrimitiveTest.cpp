// The scooter line with its edges, its exclusive-or ghost and its bubbles, on a small canvas
// mapped as the plot maps its logical 0..5000.
#include "plots/KvScooterPrimitive.h"

#include "tests/render/TestCanvas.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kHighlight = RGB(0, 200, 0);
constexpr COLORREF kShadow = RGB(0, 0, 200);
constexpr RECT kNoClip{};

struct Canvas : TestCanvas {
    // 51 x 21 pixels: logical x 0..5000 in steps of 100 per pixel.
    explicit Canvas(bool flipX) : TestCanvas(51, 21) {
        MapLogical(51, 21);
        if (flipX) {
            dc.SetViewportOrg(50, 0);
            dc.SetViewportExt(-50, 20);
        }
    }
    // The colours of row y from x0 to x1.
    std::vector<COLORREF> Row(int y, int x0, int x1) const {
        std::vector<COLORREF> out;
        for (int x = x0; x <= x1; ++x)
            out.push_back(At(x, y));
        return out;
    }
};

void Paint(KvScooterPrimitive& s, int position) {
    s.SetColor(kYellow);
    s.highlightColor = kHighlight;
    s.shadowColor = kShadow;
    s.SetPositionAndTexts(position, nullptr, nullptr);
}

// Highlight, line, shadow from the on-screen left, whichever way the axis runs, over the whole
// height.
TEST(ScooterPrimitive, TheHighlightIsAlwaysOnTheOnScreenLeft) {
    for (bool flipX : {false, true}) {
        SCOPED_TRACE(flipX ? "x runs right to left" : "x runs left to right");
        Canvas canvas(flipX);
        KvScooterPrimitive s;
        Paint(s, 2000);
        s.Draw(&canvas.dc, kNoClip);
        const int column = flipX ? 30 : 20;
        for (int y : {0, 10, 20})
            EXPECT_EQ(canvas.Row(y, column - 2, column + 2),
                      (std::vector<COLORREF>{kWhite, kHighlight, kYellow, kShadow, kWhite}))
                << "row " << y;
    }
}

TEST(ScooterPrimitive, TheGhostIsTheLineAloneAndDrawingItTwiceRestoresThePicture) {
    Canvas canvas(false);
    RECT block{15, 5, 25, 15};
    canvas.dc.SetMapMode(MM_TEXT);
    canvas.dc.FillSolidRect(&block, RGB(10, 120, 30));
    canvas.MapLogical(51, 21);
    const PixelSurface before = canvas.Surface();
    KvScooterPrimitive ghost;
    Paint(ghost, 2000);
    ghost.xorMode = 1;
    ghost.Draw(&canvas.dc, kNoClip);
    EXPECT_EQ(canvas.At(20, 0), kYellow ^ kWhite);
    EXPECT_EQ(canvas.At(19, 0), kWhite); // no edges
    EXPECT_EQ(canvas.At(21, 0), kWhite);
    ghost.Draw(&canvas.dc, kNoClip);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 51; ++x)
            ASSERT_EQ(canvas.Surface().Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
}

// One bubble per text, spread along the line; the colours are padded with the line colour.
TEST(ScooterPrimitive, BubblesAndTheirColours) {
    KvScooterPrimitive s;
    Paint(s, 1000);
    const KvScooterPrimitive::Texts texts{u"1.00", u"2.00", u"3.00"};
    const KvScooterPrimitive::Colors colours{RGB(200, 0, 0)};
    s.SetPositionAndTexts(1000, &texts, &colours);
    KvScooterPrimitive::Colors got;
    s.GetPositionAndTexts(nullptr, nullptr, &got);
    EXPECT_EQ(got, (KvScooterPrimitive::Colors{RGB(200, 0, 0), kYellow, kYellow}));
    EXPECT_EQ(s.GetValueCount(), 3);
    s.SetPositionAndTexts(1000, nullptr, nullptr);
    EXPECT_EQ(s.GetValueCount(), 0);
    s.SetBubbleWidthInChars(-3);
    EXPECT_EQ(s.GetBubbleWidthInChars(), 0);
}

TEST(ScooterPrimitive, DrawingLeavesTheDeviceAsItWas) {
    for (int xorMode : {0, 1}) {
        TestCanvas canvas(200, 200);
        canvas.MapLogical(200, 200, true);
        KvScooterPrimitive s;
        Paint(s, 2500);
        s.xorMode = xorMode;
        const KvScooterPrimitive::Texts texts{u"12.5", u"***"};
        s.SetPositionAndTexts(2500, &texts, nullptr);
        DeviceState before(canvas.dc);
        s.Draw(&canvas.dc, kNoClip);
        EXPECT_TRUE(DeviceState(canvas.dc) == before) << DeviceState(canvas.dc).Diff(before);
        EXPECT_FALSE(s.IsUndrawn());
    }
}

} // namespace
