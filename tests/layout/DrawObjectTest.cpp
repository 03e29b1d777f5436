/*
 * Checks a single windowless draw object: its mapping between logical and device points, its
 * colours, its scrolling and zoom, and how it draws its primitives. Logical space runs from 0 to
 * 5000 on both axes and is stretched over the client rectangle, whose right and bottom edges are
 * exclusive. Drawing is judged from the canvas pixels, from the device state before and after, and
 * from a primitive that keeps the clip it was given.
 */
#include "layout/KvStdDrawObject.h"
#include "platform/gdi/GdiApi.h"
#include "render/KvRectanglePrimitive.h"
#include "tests/render/TestCanvas.h"

#include <gtest/gtest.h>

namespace {
// A windowless object placed at rect, as a collection places its children.
void Place(KvStdDrawObject& o, RECT rect) {
    o.SetWindowless(true);
    o.SetWindowRect(rect);
}

// One origin code with a logical point and the device point it must map to; the test also checks
// the way back.
struct OriginCase {
    DWORD origin;
    POINT logical;
    POINT device;
};

class OriginMapping : public ::testing::TestWithParam<OriginCase> {};

TEST_P(OriginMapping, LogicalCornersLandOnTheClientEdges) {
    KvStdDrawObject o;
    // The last column and row inside this rectangle are 109 and 69, and those are where the far
    // logical ends must land.
    Place(o, RECT{10, 20, 110, 70});
    o.SetOrigin(GetParam().origin);
    POINT p = GetParam().logical;
    o.LogicalToDevicePoint(p);
    EXPECT_EQ(p.x, GetParam().device.x);
    EXPECT_EQ(p.y, GetParam().device.y);
    o.DeviceToLogicalPoint(p);
    EXPECT_EQ(p.x, GetParam().logical.x);
    EXPECT_EQ(p.y, GetParam().logical.y);
}

// Under 0x11 logical (0, 0) is the top left pixel. 0x14 puts it on the bottom row, 0x41 on the
// rightmost column, and 0x44 reverses both axes, so that (5000, 5000) comes out at the top left.
INSTANTIATE_TEST_SUITE_P(Table, OriginMapping,
                         ::testing::Values(OriginCase{0x11, {0, 0}, {10, 20}},
                                           OriginCase{0x11, {5000, 5000}, {109, 69}},
                                           OriginCase{0x14, {0, 0}, {10, 69}},
                                           OriginCase{0x41, {0, 0}, {109, 20}},
                                           OriginCase{0x44, {5000, 5000}, {10, 20}}));

TEST(DrawObject, CustomColoursSurviveASystemColourRefresh) {
    KvStdDrawObject o;
    EXPECT_EQ(o.GetBackColor(), GetSysColor(COLOR_WINDOW));
    o.SetForeColor(0x123456, false);
    // Setting a colour leaves the object in scheme 0, where a refresh of the system colours does
    // not replace it.
    EXPECT_EQ(o.GetColorScheme(), 0);
    o.UpdateSysColors();
    EXPECT_EQ(o.GetForeColor(), 0x123456u);
    // Choosing a system scheme does discard the custom colour, for the text and the background
    // alike.
    o.SetColorScheme(2, false);
    EXPECT_EQ(o.GetForeColor(), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(o.GetBackColor(), GetSysColor(COLOR_BTNFACE));
}

TEST(DrawObject, ScrollOffsetIsClampedToTheExtent) {
    KvStdDrawObject o;
    Place(o, RECT{0, 0, 100, 100});
    o.SetExtentRect(RECT{0, 0, 300, 200});
    POINT p;
    o.SetScrollOffset(POINT{-5, -7});
    o.GetScrollOffset(p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    o.SetScrollOffset(POINT{1000, 1000});
    o.GetScrollOffset(p);
    // The largest offset is the extent minus the client size: 300 - 100 across and 200 - 100 down.
    EXPECT_EQ(p.x, 200);
    EXPECT_EQ(p.y, 100);
    o.SetExtentRect(RECT{0, 0, 50, 50}); // smaller than the client area
    o.SetScrollOffset(POINT{30, 30});
    o.GetScrollOffset(p);
    // Here extent minus client is 50 - 100, a negative range, and the offset is held at 0.
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST(DrawObject, ZeroWidthBaseKeepsTheHorizontalZoom) {
    KvStdDrawObject o;
    Place(o, RECT{0, 0, 0, 100});
    o.SetExtentRect(RECT{0, 0, 300, 300});
    o.SetWindowRect(RECT{0, 0, 100, 100});
    RECT e;
    o.GetExtentRect(e);
    // A base width of 0 gives no ratio to compute, so the horizontal zoom stays at 1 and the
    // extent follows the new width of 100. Vertically 300 / 100 gives a zoom of 3, which the
    // unchanged height keeps at 300.
    EXPECT_EQ(e.right, 100);
    EXPECT_EQ(e.bottom, 300);
}

TEST(DrawObject, SetWindowlessWithTheSameValueChangesNothing) {
    KvStdDrawObject o;
    Place(o, RECT{1, 2, 3, 4});
    EXPECT_TRUE(o.SetWindowless(true));
    RECT r;
    o.GetClientRect(r);
    EXPECT_EQ(r.right, 3);
}

// Records the clip rectangle it is drawn with.
class ClipRecorder : public KvDrawPrimitive {
public:
    // The rectangle is borrowed and must outlive the drawing.
    explicit ClipRecorder(RECT* out) : m_out(out) {}
    void Draw(CDC*, const RECT& clip) override { *m_out = clip; }

private:
    RECT* m_out;
};

TEST(DrawObject, DrawMapsTheLogicalSpaceOntoTheClientRectangleOnly) {
    TestCanvas canvas(80, 60);
    KvStdDrawObject o;
    Place(o, RECT{10, 10, 60, 40});
    auto* fill = new KvRectanglePrimitive;
    fill->SetPen(LOGPEN{PS_NULL, {0, 0}, 0});
    fill->SetColor(0x000000);
    // Reaches well past the logical range on all sides, so the drawing stays inside the client
    // rectangle only if it is clipped there.
    fill->SetRect(RECT{-1000, -1000, 6000, 6000});
    o.GetGraphic()->AddPrimitive(fill);
    DeviceState before(canvas.dc);
    o.Draw(&canvas.dc, RECT{});
    EXPECT_TRUE(DeviceState(canvas.dc) == before) << DeviceState(canvas.dc).Diff(before);
    EXPECT_EQ(canvas.At(10, 10), 0u);
    // The last pixel inside the exclusive right and bottom edges; its neighbours below must still
    // be white.
    EXPECT_EQ(canvas.At(59, 39), 0u);
    EXPECT_EQ(canvas.At(60, 39), 0xFFFFFFu);
    EXPECT_EQ(canvas.At(59, 40), 0xFFFFFFu);
    EXPECT_EQ(canvas.At(9, 9), 0xFFFFFFu);
}

TEST(DrawObject, AllZeroClipReachesThePrimitivesAsAllZero) {
    TestCanvas canvas(80, 60);
    KvStdDrawObject o;
    // With 51 pixels the last one has index 50 and maps to 5000, so each pixel is 100 logical
    // units: the clip from 10 to 20 arrives as 1000 to 2000.
    Place(o, RECT{0, 0, 51, 51});
    // Filled with ones, so the zeros expected below must have been written by the primitive.
    RECT seen{1, 1, 1, 1};
    o.GetGraphic()->AddPrimitive(new ClipRecorder(&seen));
    o.Draw(&canvas.dc, RECT{});
    EXPECT_TRUE(seen.left == 0 && seen.top == 0 && seen.right == 0 && seen.bottom == 0);
    o.Draw(&canvas.dc, RECT{10, 10, 20, 20});
    EXPECT_EQ(seen.left, 1000);
    EXPECT_EQ(seen.right, 2000);
}

TEST(DrawObject, HiddenObjectDrawsNothing) {
    TestCanvas canvas(20, 20);
    KvStdDrawObject o;
    Place(o, RECT{0, 0, 20, 20});
    RECT seen{7, 7, 7, 7};
    o.GetGraphic()->AddPrimitive(new ClipRecorder(&seen));
    o.SetVisible(false);
    o.Draw(&canvas.dc, RECT{});
    // The starting value survives because the primitive was not called at all.
    EXPECT_EQ(seen.left, 7);
}
} // namespace
