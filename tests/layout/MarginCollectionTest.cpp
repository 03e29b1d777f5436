/*
 * Checks a collection that arranges up to nine children in a three by three grid, with a margin
 * band along each side and the centre taking what is left. Attaching a child shows the bands its
 * cell lies in, and the tests read the client rectangles of the children to see the resulting
 * layout. Most of them use a windowless root of 400 by 300; the last needs a real window, because
 * border widths are converted at its resolution.
 */
#include "layout/KvMarginCollection.h"
#include "platform/win/CWnd.h"
#include "platform/win/Platform.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
RECT ClientOf(KvStdDrawObject* o) {
    RECT r;
    o->GetClientRect(r);
    return r;
}

void ExpectRect(const RECT& r, int l, int t, int rr, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

// A windowless margin collection over a W x H extent, with the default bands 60/60/20/20.
struct Margins : ::testing::Test {
    static constexpr int W = 400, H = 300;
    Margins() {
        root.SetWindowless(true);
        root.SetWindowRect(RECT{0, 0, W, H});
    }
    // Cells are numbered row by row from the top left, so 4 is the centre. The child stays with
    // the root, and a test deletes it only after detaching it.
    KvStdDrawObject* Attach(int cell) {
        auto* child = new KvStdDrawObject;
        EXPECT_TRUE(root.AttachCell(child, cell));
        return child;
    }
    KvMarginCollection root;
};

TEST_F(Margins, CentreAloneTakesTheWholeExtent) {
    KvStdDrawObject* centre = Attach(4);
    // Bands without a child take no room, whatever their default widths.
    ExpectRect(ClientOf(centre), 0, 0, W, H);
}

TEST_F(Margins, CornerShowsBothOfItsBands) {
    KvStdDrawObject* centre = Attach(4);
    KvStdDrawObject* corner = Attach(8);
    // Cell 8 lies in the right and the bottom band, so the centre shrinks to 340 by 280, and the
    // corner gets the 60 by 20 that remains.
    ExpectRect(ClientOf(centre), 0, 0, W - 60, H - 20);
    ExpectRect(ClientOf(corner), W - 60, H - 20, W, H);
}

TEST_F(Margins, EveryCellFollowsTheBands) {
    KvStdDrawObject* cells[9];
    for (int cell = 0; cell < 9; ++cell)
        cells[cell] = Attach(cell);
    root.SetLeftMargin(50);
    root.SetTopMargin(30);
    // The left and top were just changed; the right and bottom still have their defaults.
    const int l = 50, r = 60, t = 30, b = 20;
    ExpectRect(ClientOf(cells[0]), 0, 0, l, t);
    ExpectRect(ClientOf(cells[1]), l, 0, W - r, t);
    ExpectRect(ClientOf(cells[2]), W - r, 0, W, t);
    ExpectRect(ClientOf(cells[3]), 0, t, l, H - b);
    ExpectRect(ClientOf(cells[4]), l, t, W - r, H - b);
    ExpectRect(ClientOf(cells[5]), W - r, t, W, H - b);
    ExpectRect(ClientOf(cells[6]), 0, H - b, l, H);
    ExpectRect(ClientOf(cells[7]), l, H - b, W - r, H);
    ExpectRect(ClientOf(cells[8]), W - r, H - b, W, H);
}

TEST_F(Margins, HidingABandCollapsesItsCell) {
    Attach(4);
    KvStdDrawObject* top = Attach(1);
    root.ShowTopMargin(false);
    RECT r = ClientOf(top);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 0);
    // A hidden band reports a margin of 0, not the width it had when shown.
    EXPECT_EQ(root.GetTopMargin(), 0);
}

TEST_F(Margins, MarginsOfZeroOrLessBecomeOnePixel) {
    Attach(3);
    root.SetLeftMargin(0);
    EXPECT_EQ(root.GetLeftMargin(), 1);
    root.SetLeftMargin(-7);
    EXPECT_EQ(root.GetLeftMargin(), 1);
    // One beyond any screen is laid out as the largest margin, without overflowing the cells.
    KvStdDrawObject* centre = Attach(4);
    Attach(5);
    root.SetRightMargin(2147483647);
    // The margin is capped at 1048576, which leaves room for adding and subtracting it in an int.
    EXPECT_EQ(root.GetRightMargin(), 1 << 20);
    EXPECT_EQ(ClientOf(centre).right, ClientOf(centre).left) << "the centre collapses";
}

TEST_F(Margins, MarginsWiderThanTheExtentCollapseTheCentre) {
    KvStdDrawObject* centre = Attach(4);
    Attach(3);
    Attach(5);
    root.SetLeftMargin(300);
    root.SetRightMargin(300);
    RECT r = ClientOf(centre);
    // The right edge would be 400 - 300 = 100, left of the left edge at 300. It is held at 300, so
    // the centre is empty and not inverted.
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.right, 300);
}

TEST_F(Margins, AnOccupiedCellRefusesAndKeepsItsChild) {
    KvStdDrawObject* first = Attach(4);
    KvStdDrawObject second;
    // A refused child stays with the caller, which is why a local variable can be used here. An
    // occupied cell is an ordinary false, while a cell number outside 0 to 8 throws.
    EXPECT_FALSE(root.AttachCell(&second, 4));
    EXPECT_EQ(root.GetChild(4), first);
    EXPECT_THROW(root.AttachCell(&second, 9), std::invalid_argument);
    EXPECT_THROW(root.DetachCell(-1), std::invalid_argument);
}

TEST_F(Margins, DetachKeepsTheBandsAndHidesTheBorder) {
    KvStdDrawObject* bottom = Attach(7);
    ASSERT_TRUE(root.DetachChild(bottom));
    EXPECT_TRUE(root.IsBottomMarginShown());
    EXPECT_FALSE(root.IsCellBorderVisible(7));
    EXPECT_FALSE(root.DetachChild(bottom));
    // Detaching handed the child back, so the test has to delete it.
    delete bottom;
}

TEST_F(Margins, VisibleBordersInsetEveryChildByOnePixel) {
    KvStdDrawObject* cells[9];
    for (int cell = 0; cell < 9; ++cell)
        cells[cell] = Attach(cell);
    for (int cell = 0; cell < 9; ++cell)
        root.SetCellBorderVisible(cell, true);
    root.Layout();
    // With the default bands of 60 and 20 the centre would be 60, 20, 340, 280; one pixel off each
    // side leaves 61, 21, 339, 279.
    ExpectRect(ClientOf(cells[4]), 60 + 1, 20 + 1, W - 60 - 1, H - 20 - 1);
    ExpectRect(ClientOf(cells[0]), 1, 1, 60 - 1, 20 - 1);
}

TEST(MarginsInWindow, BorderWidthIsConvertedAtTheWindowResolution) {
    PlatformStart("headless");
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0,
                                400, 300, nullptr, nullptr));
    RECT client;
    window.GetClientRect(&client);
    {
        // The root keeps using the window it was given, so the inner block ends its life before
        // the window is destroyed.
        KvMarginCollection root;
        root.SetWindow(&window);
        KvStdDrawObject* centre = new KvStdDrawObject;
        root.AttachCell(centre, 4);
        root.SetBorderWidth(10); // hundredths of an inch at 96 dpi: trunc(9.6)
        root.SetCellBorderVisible(4, true);
        root.Layout();
        EXPECT_EQ(root.GetInset(4).cx, 9);
        // An inset width is shared by a whole column: cell 1 gets 9 from the visible border of the
        // centre below it, while cell 3 stands in a column without one.
        EXPECT_EQ(root.GetInset(1).cx, 9) << "same column";
        EXPECT_EQ(root.GetInset(3).cx, 0) << "no visible border in that column";
        ExpectRect(ClientOf(centre), 9, 9, client.right - 9, client.bottom - 9);
        root.SetBorderWidth(-3);
        // A negative width is ignored and the earlier one stays.
        EXPECT_EQ(root.GetBorderWidth(), 10);
    }
    window.DestroyWindow();
    PlatformStop();
}
} // namespace
