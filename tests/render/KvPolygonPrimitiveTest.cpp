// The polygon primitive: the point limit of one device call and its colours.
#include "render/KvPolygonPrimitive.h"

#include "TestSurfaceDC.h"

#include <gtest/gtest.h>

// Draws polygons on small in-memory surfaces and checks them two ways: through an observer that
// sees each device call, and by reading pixels back. The observer works on the test's local
// counters through a raw pointer, so it is removed before they go out of scope.
constexpr int kPolygonOp = 2; // GdiCall::op of Polygon

TEST(KvPolygonPrimitive, DrawsAtMostFifteenThousandPoints) {
    KvPolygonPrimitive polygon;
    KvPolygonPrimitive::Points points(20000, POINT{5, 5});
    points[0] = {0, 0};
    polygon.SetPoints(points);
    int calls = 0, drawn = 0;
    struct Counter {
        int* calls;
        int* drawn;
    } counter{&calls, &drawn};
    GdiSetCallObserver(
        [](const GdiCall& call, void* context) {
            auto* c = static_cast<Counter*>(context);
            if (call.op == kPolygonOp) {
                // Calls accumulate while the point count is overwritten, so 1 and 15000 together
                // mean one call that drops the last 5000 of the 20000 points.
                ++*c->calls;
                *c->drawn = call.count;
            }
        },
        &counter);
    TestSurfaceDC device(10, 10);
    polygon.Draw(&device.dc, {});
    GdiSetCallObserver(nullptr, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(drawn, 15000);
}

TEST(KvPolygonPrimitive, FillsWithItsBrushAndSetColorSetsPenAndBrush) {
    TestSurfaceDC device(20, 20);
    KvPolygonPrimitive polygon;
    polygon.SetPoints({{2, 2}, {17, 2}, {17, 17}, {2, 17}});
    polygon.SetColor(RGB(0, 0, 255));
    EXPECT_EQ(polygon.GetColor(), RGB(0, 0, 255));
    EXPECT_EQ(polygon.GetBrush().lbColor, RGB(0, 0, 255));
    polygon.Draw(&device.dc, {});
    // Surface pixels hold red in the high byte, so RGB(0, 0, 255) reads back as 0x0000FF.
    EXPECT_EQ(device.surface.Pixel(2, 2), 0x0000FFu); // outline
    EXPECT_EQ(device.surface.Pixel(9, 9), 0x0000FFu); // interior
    EXPECT_FALSE(device.Painted(0, 0));
    polygon.Reset();
    EXPECT_TRUE(polygon.GetPoints().empty());
}
