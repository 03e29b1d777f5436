// The grid object: where its lines and ticks are built for counts, custom positions and origins,
// and that settings rebuild them.
#include "axes/KvGridObject.h"

#include "render/KvFixedLenSegmentPrimitive.h"
#include "render/KvPolylinePrimitive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Line positions along the axis that varies between lines (x of vertical, y of horizontal).
std::vector<int> LinePositions(KvGraphic& lines, bool vertical) {
    // The first point is enough, since both ends of a grid line share the coordinate that is read.
    // The cast is unchecked, so pass only the graphics that hold lines, not those that hold ticks.
    std::vector<int> out;
    for (KvDrawPrimitive* p : lines.GetList()) {
        auto* line = static_cast<KvPolylinePrimitive*>(p);
        const auto& points = line->GetPoints();
        EXPECT_EQ(points.size(), 2u);
        out.push_back(vertical ? points[0].x : points[0].y);
    }
    return out;
}

// In the cases below, direction 1 points up, 4 down, 16 left and 64 right, in logical coordinates
// where y grows downwards.
struct Tick {
    int x, y, length, direction;
    bool operator==(const Tick&) const = default;
};

// The cast is unchecked here too, so this works only on the tick graphics, whose primitives are
// segments of fixed length.
std::vector<Tick> Ticks(KvGraphic& ticks) {
    std::vector<Tick> out;
    for (KvDrawPrimitive* p : ticks.GetList()) {
        POINT a{};
        int length = 0, direction = 0;
        static_cast<KvFixedLenSegmentPrimitive*>(p)->GetGeometry(a, length, direction);
        out.push_back({a.x, a.y, length, direction});
    }
    return out;
}

} // namespace

// A count of n gives n inner lines and n + 1 intervals, with no line on the border: 3 lines across
// the default 5000 units lie 1250 apart.
TEST(KvGridObject, CountsDivideTheAreaIntoEqualIntervals) {
    KvGridObject grid;
    grid.SetVLineCount(3);
    grid.SetHLineCount(1);
    EXPECT_EQ(LinePositions(grid.VLines(), true), (std::vector<int>{1250, 2500, 3750}));
    EXPECT_EQ(LinePositions(grid.HLines(), false), (std::vector<int>{2500}));
    auto* first = static_cast<KvPolylinePrimitive*>(grid.VLines().GetList().front());
    EXPECT_EQ(first->GetPoints()[0].y, 0);
    EXPECT_EQ(first->GetPoints()[1].y, 5000);

    grid.SetLogicalRect({100, 0, 1100, 300});
    grid.SetVLineCount(2);
    // The width of 1000 is split in three and fractions are dropped: 100 + 333.3 gives 433 and 100
    // + 666.7 gives 766.
    EXPECT_EQ(LinePositions(grid.VLines(), true), (std::vector<int>{433, 766}));
    grid.SetVLineCount(-1); // ignored
    EXPECT_EQ(grid.GetVLineCount(), 2);
    grid.SetVLinePositions({150, 900});
    EXPECT_EQ(LinePositions(grid.VLines(), true), (std::vector<int>{150, 900}));
    grid.SetVLineCount(1); // back to even spacing
    // The middle of 100 and 1100; the custom positions no longer count.
    EXPECT_EQ(LinePositions(grid.VLines(), true), (std::vector<int>{600}));
}

TEST(KvGridObject, TicksPointIntoTheAreaForEveryOrigin) {
    // The low hex digit of origin and xPlacement decides the x ticks, the high digit of origin and
    // yPlacement the y ticks. Where the two digits are equal the ticks start at logical 0,
    // otherwise at 5000, and they point inwards either way. For example, origin 0x14 with
    // xPlacement 0x04 gives y = 0.
    struct Case {
        DWORD origin, xPlacement, yPlacement;
        Tick firstX, firstY;
    } cases[] = {
        // Default: x ticks on the bottom edge pointing up, y ticks on the left pointing right.
        {0x11, 0x04, 0x10, {2500, 5000, 5, 1}, {0, 2500, 5, 64}},
        // Bottom-up: the bottom of the screen is the logical top edge; ticks point up.
        {0x14, 0x04, 0x10, {2500, 0, 5, 4}, {0, 2500, 5, 64}},
        {0x11, 0x01, 0x40, {2500, 0, 5, 4}, {5000, 2500, 5, 16}},
        {0x41, 0x04, 0x10, {2500, 5000, 5, 1}, {5000, 2500, 5, 16}},
        {0x44, 0x01, 0x40, {2500, 5000, 5, 1}, {0, 2500, 5, 64}},
    };
    for (const auto& c : cases) {
        KvGridObject grid;
        grid.SetOrigin(c.origin);
        grid.SetXTickPlacement(c.xPlacement);
        grid.SetYTickPlacement(c.yPlacement);
        // A single tick sits in the middle of its edge, at 2500, so each case has just one tick
        // per axis to compare.
        grid.SetXTickCount(1);
        grid.SetYTickCount(1);
        EXPECT_EQ(Ticks(grid.XTicks()), (std::vector<Tick>{c.firstX})) << std::hex << c.origin;
        EXPECT_EQ(Ticks(grid.YTicks()), (std::vector<Tick>{c.firstY})) << std::hex << c.origin;
    }
    // Both edges give two rows.
    KvGridObject grid;
    // 0x05 combines the two edge values 0x01 and 0x04, so three ticks per edge make six.
    grid.SetXTickPlacement(0x05);
    grid.SetXTickCount(3);
    EXPECT_EQ(grid.XTicks().GetCount(), 6);
}

TEST(KvGridObject, AllZeroRectangleHasNoLinesOrTicks) {
    KvGridObject grid;
    // Makes sure a new grid has lines to lose; without them the zero counts below would prove
    // nothing.
    ASSERT_GT(grid.VLines().GetCount(), 0);
    grid.SetLogicalRect({0, 0, 0, 0});
    EXPECT_EQ(grid.VLines().GetCount() + grid.HLines().GetCount(), 0);
    EXPECT_EQ(grid.XTicks().GetCount() + grid.YTicks().GetCount(), 0);
}

TEST(KvGridObject, ShowingAndTickLengths) {
    KvGridObject grid;
    grid.ShowVLines(false);
    EXPECT_FALSE(grid.VLines().IsVisible());
    EXPECT_FALSE(grid.AreVLinesShown());
    grid.SetXTickLength(0); // ignored
    grid.SetXTickLength(-4);
    // Zero and negative lengths are rejected, so the default of 5 is still in place.
    EXPECT_EQ(grid.GetXTickLength(), 5);
    grid.SetXTickLength(9);
    // Read from the tick primitives, so the new length has reached what is drawn and not just the
    // setting.
    EXPECT_EQ(Ticks(grid.XTicks()).front().length, 9);
}

TEST(KvGridObject, ExplicitColoursSurviveSystemColourUpdates) {
    KvGridObject grid;
    grid.SetXTickColor(RGB(10, 20, 30));
    grid.UpdateSysColors();
    EXPECT_EQ(grid.GetXTickColor(), RGB(10, 20, 30));
    // The colour is held by the grid and by each tick primitive, and a system colour update must
    // leave both alone.
    EXPECT_EQ(grid.XTicks().GetList().front()->GetColor(), RGB(10, 20, 30));
}
