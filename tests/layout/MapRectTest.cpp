/*
 * Checks the object that maps a logical rectangle onto a device rectangle, clips to it, and puts
 * the device context back on Restore or destruction. Inner blocks end the mapping's life, so the
 * checks after them see the restored device. The device rectangle counts its right and bottom as
 * the last pixel inside, unlike an ordinary RECT.
 */
#include "layout/KvMapRect.h"
#include "tests/render/TestCanvas.h"

#include <gtest/gtest.h>

namespace {
TEST(MapRect, FlippedXPutsTheViewportOriginOnTheRightEdge) {
    TestCanvas canvas(200, 100);
    {
        KvMapRect map(&canvas.dc, RECT{10, 10, 109, 59}, RECT{0, 0, 5000, 5000}, true, 8, 0x41);
        EXPECT_EQ(canvas.dc.GetViewportOrg().x, 109);
        // The extent is negative because x runs backwards from 109 to 10; its size is 99, the
        // distance between the first and last column.
        EXPECT_EQ(canvas.dc.GetViewportExt().cx, -99);
        EXPECT_EQ(canvas.dc.GetViewportExt().cy, 49);
        // Logical (0, 0) lands on the rightmost column, top row of the device rectangle.
        POINT p{0, 0};
        canvas.dc.LPtoDP(&p);
        EXPECT_EQ(p.x, 109);
        EXPECT_EQ(p.y, 10);
    }
    EXPECT_EQ(canvas.dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(canvas.dc.GetViewportOrg().x, 0);
}

TEST(MapRect, RestoreGivesBackMappingAndClip) {
    TestCanvas canvas(200, 100);
    // GetClipRgn needs an existing region to write to. It returns 0 when the device has no clip
    // region and 1 when it has one.
    HRGN none = CreateRectRgn(0, 0, 1, 1);
    ASSERT_EQ(GetClipRgn(canvas.dc, none), 0);
    DeviceState before(canvas.dc);
    {
        KvMapRect map(&canvas.dc, RECT{20, 20, 59, 39}, RECT{0, 0, 5000, 5000});
        EXPECT_EQ(GetClipRgn(canvas.dc, none), 1) << "clipped while mapped";
        // The destructor still runs at the closing brace, so the comparison after it also covers a
        // mapping that was already restored.
        map.Restore();
        EXPECT_EQ(canvas.dc.GetMapMode(), MM_TEXT);
    }
    EXPECT_TRUE(DeviceState(canvas.dc) == before) << DeviceState(canvas.dc).Diff(before);
    EXPECT_EQ(GetClipRgn(canvas.dc, none), 0) << "the device was not clipped before";
    DeleteObject(none);
}

TEST(MapRect, ClipCoversTheLastRowAndColumnOfTheDeviceRectangle) {
    TestCanvas canvas(100, 100);
    {
        KvMapRect map(&canvas.dc, RECT{10, 10, 49, 29}, RECT{0, 0, 5000, 5000});
        CBrush black(COLORREF{0});
        // Far larger than the logical rectangle, so the clip alone decides which pixels turn
        // black.
        RECT everything{-10000, -10000, 20000, 20000};
        canvas.dc.FillRect(&everything, &black);
    }
    EXPECT_EQ(canvas.At(10, 10), 0u);
    EXPECT_EQ(canvas.At(49, 29), 0u);
    EXPECT_EQ(canvas.At(50, 29), 0xFFFFFFu);
    EXPECT_EQ(canvas.At(49, 30), 0xFFFFFFu);
    EXPECT_EQ(canvas.At(9, 10), 0xFFFFFFu);
}

TEST(MapRect, NestedMappingLandsInsideTheOuterOne) {
    TestCanvas canvas(200, 200);
    KvMapRect outer(&canvas.dc, RECT{100, 100, 199, 199}, RECT{0, 0, 5000, 5000});
    // The device rectangle of the inner mapping is given in logical units of the outer one. 2500
    // of 5000 is half of the 99 pixels, about 49.5, so the far corner lands near 149, and the
    // tolerance absorbs the rounding. The inner object is destroyed first, giving back the outer
    // mapping before that one is undone.
    KvMapRect inner(&canvas.dc, RECT{0, 0, 2500, 2500}, RECT{0, 0, 10, 10});
    POINT p[2] = {{0, 0}, {10, 10}};
    canvas.dc.LPtoDP(p, 2);
    EXPECT_EQ(p[0].x, 100);
    EXPECT_EQ(p[0].y, 100);
    EXPECT_NEAR(p[1].x, 149, 1);
    EXPECT_NEAR(p[1].y, 149, 1);
}

TEST(MapRect, EmptyRectanglesLeaveTheDeviceAlone) {
    TestCanvas canvas(50, 50);
    DeviceState before(canvas.dc);
    {
        // A width of zero cannot be scaled, so nothing is applied and there is nothing to restore.
        KvMapRect map(&canvas.dc, RECT{0, 0, 0, 40}, RECT{0, 0, 5000, 5000});
        EXPECT_FALSE(map.IsApplied());
    }
    EXPECT_TRUE(DeviceState(canvas.dc) == before) << DeviceState(canvas.dc).Diff(before);
}

TEST(MapRect, ClipToLogical) {
    // No device context is needed, since the conversion uses the two rectangles alone.
    KvMapRect map;
    map.SetDeviceRect(RECT{0, 0, 100, 100});
    map.SetLogicalRect(RECT{0, 0, 5000, 5000});
    RECT zero{};
    EXPECT_FALSE(map.ClipToLogical(zero));
    RECT r{10, 20, 50, 60};
    ASSERT_TRUE(map.ClipToLogical(r));
    // The scale is 5000 / 100, or 50 units a pixel, so 10 becomes 500 and 60 becomes 3000.
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.top, 1000);
    EXPECT_EQ(r.right, 2500);
    EXPECT_EQ(r.bottom, 3000);
}
} // namespace
