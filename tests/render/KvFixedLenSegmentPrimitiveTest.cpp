// Ticks of a fixed physical length: the painted run for each direction at 96 dots per inch, also
// under a mapping whose y axis grows upward.
#include "render/KvFixedLenSegmentPrimitive.h"

#include "TestSurfaceDC.h"

#include <gtest/gtest.h>

namespace {

const RECT kNoClip{};

RECT DrawTick(TestSurfaceDC& device, POINT anchor, int length, int direction) {
    KvFixedLenSegmentPrimitive tick;
    tick.SetGeometry(anchor, length, direction);
    tick.Draw(&device.dc, kNoClip);
    return device.PaintedBounds();
}

} // namespace

TEST(KvFixedLenSegmentPrimitive, PaintedRunPerDirectionAt96Dpi) {
    // Length 100 is one inch: L = 96 pixels, h = 48; each tick covers L + 1 pixels.
    struct Case {
        int direction;
        RECT expected; // painted pixels, right and bottom exclusive
    } cases[] = {
        {1, {100, 4, 101, 101}},    // up: y 100 .. 4
        {4, {100, 100, 101, 197}},  // down: y 100 .. 196
        {5, {100, 52, 101, 149}},   // vertical, centred: y 148 .. 52
        {16, {4, 100, 101, 101}},   // left
        {64, {100, 100, 197, 101}}, // right
        {80, {52, 100, 149, 101}},  // horizontal, centred
        {2, {}},                    // not a direction: nothing
    };
    for (const auto& c : cases) {
        TestSurfaceDC device(200, 200);
        RECT r = DrawTick(device, {100, 100}, 100, c.direction);
        EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom),
                  std::tie(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom))
            << "direction " << c.direction;
    }
}

TEST(KvFixedLenSegmentPrimitive, FollowsAMappingWhoseYAxisGrowsUpward) {
    // A 5/100 inch tick toward larger y starts on the bottom row and points up on screen.
    TestSurfaceDC device(100, 100);
    device.Map({0, 0}, {100, 100}, {0, 99}, {100, -100});
    RECT r = DrawTick(device, {50, 0}, 5, KvFixedLenSegmentPrimitive::kDown);
    EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom), std::make_tuple(50, 95, 51, 100));
}

TEST(KvFixedLenSegmentPrimitive, ResetRestoresTheDefaultGeometry) {
    KvFixedLenSegmentPrimitive tick;
    tick.SetGeometry({3, 4}, 7, 1);
    tick.Reset();
    POINT anchor{};
    int length = 0, direction = 0;
    tick.GetGeometry(anchor, length, direction);
    EXPECT_EQ(std::tie(anchor.x, anchor.y, length, direction), std::make_tuple(0, 0, 100, 64));
}
