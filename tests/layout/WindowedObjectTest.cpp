/*
 * Checks draw objects that have a window of their own, created as children of a real parent window
 * on the headless platform. Such an object paints itself when its window receives paint messages,
 * so its collection leaves it out of drawing, except while flattened. The tests look at screen
 * pixels, the probe log and the window's update region to tell which path was taken.
 */
#include "layout/KvExtCWnd.h"
#include "layout/KvStdDrawCollection.h"
#include "platform/win/Platform.h"
#include "render/KvRectanglePrimitive.h"
#include "tests/layout/Probe.h"
#include "tests/render/TestCanvas.h"

#include <gtest/gtest.h>

namespace {
struct Windowed : ::testing::Test {
    // The platform has to run before a window can be created; TearDown goes the opposite way and
    // destroys the window first.
    void SetUp() override {
        PlatformStart("headless");
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPED | WS_VISIBLE, 0,
                                    0, 300, 200, nullptr, nullptr));
    }
    void TearDown() override {
        parent.DestroyWindow();
        PlatformStop();
    }
    CWnd parent;
};

TEST_F(Windowed, ObjectPaintsItsPrimitivesInItsOwnWindowAndDestroysIt) {
    long windows = KvExtCWnd::GetLiveCount();
    // Kept outside the block so that the handle can still be tested after the object is gone.
    HWND child = nullptr;
    {
        KvStdDrawObject o;
        ASSERT_TRUE(o.CreateChildWindow(RECT{20, 10, 120, 60}, &parent, 0, 0));
        child = o.GetWindow()->m_hWnd;
        EXPECT_EQ(static_cast<KvExtCWnd*>(o.GetWindow())->GetOwner(), &o);
        auto* fill = new KvRectanglePrimitive;
        fill->SetPen(LOGPEN{PS_NULL, {0, 0}, 0});
        fill->SetColor(0x0000FF);
        fill->SetRect(RECT{0, 0, 5000, 5000});
        o.GetGraphic()->AddPrimitive(fill);
        o.Invalidate(true);
        // Invalidating only marks the window; the painting happens when its messages are pumped.
        PumpMessages();
        RECT client;
        o.GetClientRect(client);
        EXPECT_EQ(client.right, 100) << "the window's own client rectangle";
        // The child's pixels are in the parent's back buffer at the child's position.
        POINT inside{20 + 50, 10 + 25};
        ClientToScreen(parent.m_hWnd, &inside);
        // The fill is red as a COLORREF, with red in the low byte, while the screen pixel is read
        // with red in the high byte.
        EXPECT_EQ(GetScreenPixel(inside.x, inside.y), 0xFF0000u);
    }
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(KvExtCWnd::GetLiveCount(), windows);
}

TEST_F(Windowed, ChildWithItsOwnWindowIsPaintedByItsCollectionOnlyWhenFlattened) {
    std::vector<std::string> log;
    KvStdDrawCollection collection;
    collection.SetWindowless(true);
    collection.SetWindowRect(RECT{0, 0, 100, 100});
    auto* windowed = new Probe("windowed", &log);
    ASSERT_TRUE(windowed->CreateChildWindow(RECT{0, 0, 50, 50}, &parent, 0, 0));
    collection.AddChild(windowed);
    TestCanvas canvas(100, 100);
    collection.Draw(&canvas.dc, RECT{});
    EXPECT_TRUE(log.empty());
    // Flattening makes the child count as windowless for a while, so the collection draws it like
    // its other children; EndFlatten gives the child its window state back.
    collection.BeginFlatten();
    EXPECT_TRUE(windowed->IsWindowless());
    collection.Draw(&canvas.dc, RECT{});
    EXPECT_EQ(log, (std::vector<std::string>{"windowed:draw"}));
    collection.EndFlatten();
    EXPECT_FALSE(windowed->IsWindowless());
}

TEST_F(Windowed, InvalidatingACollectionWithoutAWindowReachesNoChild) {
    KvStdDrawCollection collection;
    auto* windowed = new KvStdDrawObject;
    ASSERT_TRUE(windowed->CreateChildWindow(RECT{0, 0, 50, 50}, &parent, 0, 0));
    collection.AddChild(windowed);
    // Works off the paint still pending from the creation of the window. Otherwise the update
    // region might not be empty to begin with, and the check below would prove nothing.
    PumpMessages();
    collection.Invalidate(true);
    RECT update{};
    // GetUpdateRect returns zero when nothing is waiting to be repainted.
    EXPECT_FALSE(GetUpdateRect(windowed->GetWindow()->m_hWnd, &update, FALSE));
}
} // namespace
