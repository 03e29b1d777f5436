/*
 * Checks how a graphic keeps an ordered list of primitives, draws them, finds them by tag and owns
 * them. Marker primitives write their id to a shared log, so the tests can compare drawing order
 * without a real device and pass a null one. Ownership is followed through the count of live
 * primitives, which must fall when the graphic deletes one and stay when it only hands one back.
 */
#include "render/KvGraphic.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Notes every draw in a shared log.
class Marker : public KvDrawPrimitive {
public:
    // The log is borrowed and must outlive the marker.
    Marker(INT_PTR tag, int id, std::vector<int>* log)
        : KvDrawPrimitive(tag), m_id(id), m_log(log) {}
    void Draw(CDC* pDC, const RECT& clip) override {
        KvDrawPrimitive::Draw(pDC, clip);
        m_log->push_back(m_id);
    }

private:
    int m_id;
    std::vector<int>* m_log;
};

struct Graphic : ::testing::Test {
    Graphic() {
        g.AddPrimitive(new Marker(7, 1, &log));
        g.AddPrimitive(new Marker(7, 2, &log)); // same tag as the first
        g.AddPrimitive(new Marker(0, 3, &log)); // tag 0 is a tag like any other
    }
    // Declared before g, so it is destroyed after g and the pointer in each marker stays valid for
    // the graphic's whole life.
    std::vector<int> log;
    KvGraphic g;
    RECT clip{};
};

TEST_F(Graphic, DrawsHeadToTailAndClearsUndrawn) {
    EXPECT_TRUE(g.IsUndrawn());
    g.Draw(nullptr, clip);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(g.IsUndrawn());
}

TEST_F(Graphic, TagOperationsActOnTheFirstMatchOnly) {
    g.DrawByTag(7, nullptr, clip);
    EXPECT_EQ(log, (std::vector<int>{1}));
    long before = KvDrawPrimitive::GetLiveCount();
    // Takes out id 1, which the test now owns. DeleteByTag then meets id 2 as the first match and
    // destroys it, leaving only the primitive with tag 0.
    KvDrawPrimitive* removed = g.RemoveByTag(7);
    EXPECT_EQ(KvDrawPrimitive::GetLiveCount(), before) << "removed, not deleted";
    g.DeleteByTag(7);
    EXPECT_EQ(KvDrawPrimitive::GetLiveCount(), before - 1);
    EXPECT_EQ(g.GetCount(), 1);
    EXPECT_NE(g.FindByTag(0), nullptr);
    g.DeleteByTag(99); // no match: nothing happens
    EXPECT_EQ(g.GetCount(), 1);
    delete removed;
}

TEST_F(Graphic, HiddenGraphicDrawsNothingByAnyRoute) {
    g.SetVisible(false);
    g.Draw(nullptr, clip);
    g.DrawByTag(7, nullptr, clip);
    g.DrawAt(0, nullptr, clip);
    EXPECT_TRUE(log.empty());
}

// Three primitives fill positions 0 to 2, so 3 and -1 log nothing and 2 logs id 3.
TEST_F(Graphic, DrawAtIgnoresPositionsOutsideTheList) {
    g.DrawAt(3, nullptr, clip);
    g.DrawAt(-1, nullptr, clip);
    g.DrawAt(2, nullptr, clip);
    EXPECT_EQ(log, (std::vector<int>{3}));
}

TEST(GraphicLife, DestroyingAGraphicDeletesWhatItStillHolds) {
    long before = KvDrawPrimitive::GetLiveCount();
    KvDrawPrimitive* kept = nullptr;
    {
        KvGraphic g(5);
        g.AddPrimitive(new KvDrawPrimitive(1));
        g.AddPrimitiveHead(new KvDrawPrimitive(2));
        kept = g.RemoveByTag(2);
        EXPECT_EQ(g.GetTag(), 5);
        EXPECT_EQ(kept->GetColor(), 0x02000000u);
    }
    // The graphic deleted the primitive with tag 1, while the removed one lives on until the test
    // deletes it.
    EXPECT_EQ(KvDrawPrimitive::GetLiveCount(), before + 1);
    delete kept;
    EXPECT_EQ(KvDrawPrimitive::GetLiveCount(), before);
}

TEST(GraphicLife, UntaggedPrimitivesAreTaggedWithTheirAddress) {
    KvDrawPrimitive p;
    EXPECT_EQ(p.GetTag(), reinterpret_cast<INT_PTR>(&p));
}
} // namespace
