/*
 * Checks how a collection passes input, timers, painting and colours on to its children, and how
 * it handles its slots. Two overlapping probes write each hook that reaches them into one shared
 * log, so comparing that log proves both who was asked and in what order. Input runs from the
 * highest index down until a child takes it, while painting runs from the lowest index up. The
 * remaining tests use plain objects for index checks, colour propagation and overlay layers.
 */
#include "layout/KvOverlayCollection.h"
#include "layout/KvStdDrawCollection.h"
#include "tests/layout/Probe.h"
#include "tests/render/TestCanvas.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
using Log = std::vector<std::string>;

void Place(KvStdDrawObject& o, RECT rect) {
    o.SetWindowless(true);
    o.SetWindowRect(rect);
}

// Two overlapping windowless children: "low" at index 0, "high" at index 1.
struct Overlap : ::testing::Test {
    // The upper probe declines input and the lower one takes it, so an event in the shared area
    // from 40 to 60 has to visit both. The empty slot occupies index 1, which puts the upper probe
    // at index 2.
    Overlap() {
        Place(parent, RECT{0, 0, 100, 100});
        low = new Probe("low", &log, true);
        high = new Probe("high", &log, false);
        Place(*low, RECT{0, 0, 60, 60});
        Place(*high, RECT{40, 40, 100, 100});
        parent.AddChild(low);
        parent.AddChild(nullptr); // an empty slot is skipped everywhere
        parent.AddChild(high);
    }
    // Declared before the parent and therefore destroyed after it, because the probes keep a
    // pointer to this log.
    Log log;
    KvStdDrawCollection parent;
    Probe* low;
    Probe* high;
};

TEST_F(Overlap, TopmostChildIsAskedFirstThenTheOneBelow) {
    EXPECT_TRUE(parent.OnLButtonDown(0, 50, 50));
    EXPECT_EQ(log, (Log{"high:down@50,50", "low:down@50,50"}));
}

TEST_F(Overlap, RightAndBottomEdgesAreExclusive) {
    // At (60, 10) the point is past the last column of low, 59, and above the top of high, 40.
    // Nobody is asked, as the log compared at the end confirms.
    EXPECT_FALSE(parent.OnMouseMove(0, 60, 10)); // right edge of low, outside high
    EXPECT_FALSE(parent.OnMouseMove(0, 10, 60)); // bottom edge of low
    EXPECT_TRUE(parent.OnMouseMove(0, 59, 59));
    EXPECT_EQ(log, (Log{"high:move@59,59", "low:move@59,59"}));
}

TEST_F(Overlap, HiddenChildGetsOnlyTimerAndSessionHooks) {
    low->SetVisible(false);
    high->m_allowEnd = false;
    // Only low covers (10, 10), and it is hidden, so the click finds no taker. The character fails
    // as well, since high declines it.
    EXPECT_FALSE(parent.OnLButtonDown(0, 10, 10));
    EXPECT_FALSE(parent.OnChar('a', 1, 0));
    parent.OnFocusChange(true);
    // Drops whatever the character and the focus change logged; the comparison is about the three
    // calls that follow.
    log.clear();
    parent.OnTimer(7);
    parent.OnEndSession(true);
    // The refusal by high decides the answer, and low is not asked after it.
    EXPECT_FALSE(parent.OnQueryEndSession());
    EXPECT_EQ(log,
              (Log{"high:timer", "low:timer", "high:endsession", "low:endsession", "high:query"}));
}

TEST_F(Overlap, ChildrenPaintInIndexOrderAndHiddenOnesNot) {
    TestCanvas canvas(100, 100);
    parent.Draw(&canvas.dc, RECT{});
    EXPECT_EQ(log, (Log{"low:draw", "high:draw"}));
    log.clear();
    high->SetVisible(false);
    parent.Draw(&canvas.dc, RECT{});
    EXPECT_EQ(log, (Log{"low:draw"}));
}

TEST_F(Overlap, DeleteAllChildrenKeepsTheLength) {
    long before = KvStdDrawObject::GetLiveCount();
    parent.DeleteAllChildren();
    // Two probes are destroyed; the slots stay, now empty, so the indices remain valid.
    EXPECT_EQ(KvStdDrawObject::GetLiveCount(), before - 2);
    EXPECT_EQ(parent.GetChildCount(), 3);
    EXPECT_EQ(parent.GetChild(2), nullptr);
}

TEST(Collection, BadIndicesThrowInvalidArgument) {
    KvStdDrawCollection c;
    c.SetChildCount(2);
    EXPECT_THROW(c.GetChild(2), std::invalid_argument);
    EXPECT_THROW(c.SetChild(-1, nullptr), std::invalid_argument);
    EXPECT_THROW(c.RemoveChildAt(5), std::invalid_argument);
    EXPECT_NO_THROW(c.RemoveChildAt(1));
    // Unlike DeleteAllChildren, removing a child closes its slot: the count goes from 2 to 1.
    EXPECT_EQ(c.GetChildCount(), 1);
}

TEST(Collection, ColourChangesReachChildrenOnlyWhenPropagated) {
    KvStdDrawCollection c;
    auto* child = new KvStdDrawObject;
    c.AddChild(child);
    c.SetForeColor(0x010203, false);
    EXPECT_NE(child->GetForeColor(), 0x010203u);
    c.SetForeColor(0x010203, true);
    EXPECT_EQ(child->GetForeColor(), 0x010203u);
    EXPECT_EQ(child->GetColorScheme(), 0);
}

TEST(Overlay, LayersCoverTheCollectionAndRefuseWindowedChildren) {
    KvOverlayCollection overlay;
    Place(overlay, RECT{5, 6, 55, 66});
    KvStdDrawObject a, b;
    ASSERT_TRUE(overlay.AddLayer(&a));
    ASSERT_TRUE(overlay.AddLayer(&b));
    EXPECT_FALSE(overlay.AddLayer(nullptr));
    // Moving the overlay must move its layers too, so b now reports this rectangle instead of the
    // one it was added under.
    overlay.SetWindowRect(RECT{1, 2, 31, 42});
    RECT r;
    b.GetClientRect(r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 42);
    // The layers are local variables, so both are taken out again before they go out of scope.
    EXPECT_TRUE(overlay.RemoveLayer(&a));
    EXPECT_FALSE(overlay.RemoveLayer(&a));
    EXPECT_TRUE(overlay.RemoveLayer(&b));
    EXPECT_FALSE(overlay.RemoveLayer(&b)) << "empty collection";
}
} // namespace
