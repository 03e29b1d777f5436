// The multi-axis object: which labels fit and are drawn, how the rows of several axes stack at
// each tick, shortening long labels when the margin is fitted, and its index checks.
#include "axes/KvMultiAxis.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/WideText.h"
#include "render/KvStdFont.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A windowless axis placed on a rectangle of a pixel surface.
class AxisOnSurface : public ::testing::Test {
protected:
    AxisOnSurface() : surface(300, 300, 0xFFFFFF) {
        dc.Attach(CreateSurfaceDC(&surface, nullptr, POINT{0, 0}, nullptr));
        axis.SetWindowless(true);
    }
    void Place(RECT r) { axis.SetWindowRect(r); }
    // Text extent in the standard font.
    SIZE Extent(const std::u16string& s) {
        CFont* previous = dc.SelectObject(GetStdFont());
        SIZE e = dc.GetTextExtent(s);
        dc.SelectObject(previous);
        return e;
    }
    // Whether ink of a primary colour (anti-aliased onto white: that channel stays the
    // strongest) appears inside r.
    bool HasColourIn(std::uint32_t rgb, RECT r) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Dominant(surface.Pixel(x, y)) == Dominant(rgb))
                    return true;
        return false;
    }
    // The shift of the one channel stronger than both others, or -1.
    static int Dominant(std::uint32_t p) {
        int c[3] = {int(p >> 16) & 0xFF, int(p >> 8) & 0xFF, int(p) & 0xFF};
        for (int i = 0; i < 3; ++i)
            if (c[i] > c[(i + 1) % 3] + 30 && c[i] > c[(i + 2) % 3] + 30)
                return 16 - 8 * i;
        return -1;
    }

    PixelSurface surface;
    CDC dc;
    KvMultiAxis axis;
};

} // namespace

TEST(KvMultiAxisStride, SmallestDivisorThatFits) {
    struct Case {
        int labelCount, maxLabels, stride;
    } cases[] = {
        {11, 4, 5}, {11, 3, 5}, {11, 2, 10}, {7, 20, 1}, {1, 5, 1}, {2, 1, 2}, {9, 3, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvMultiAxis::ComputeLabelStride(c.labelCount, c.maxLabels), c.stride)
            << c.labelCount << " labels, " << c.maxLabels << " fit";
}

TEST_F(AxisOnSurface, MeasuresTheWidestLabelAndTheLabelsThatFit) {
    Place({0, 0, 60, 300}); // vertical, 300 pixels high
    axis.SetLabelCount(11);
    axis.AddValueAxis(0, 1000, RGB(0, 0, 0), nullptr);
    SIZE widest = Extent(u"1000");
    SIZE zeros = Extent(u"00");
    RECT cell = axis.GetLabelCell();
    EXPECT_EQ(cell.right, widest.cx);
    EXPECT_EQ(cell.bottom, widest.cy);
    EXPECT_EQ(axis.GetRowGap(), zeros.cy / 2);
    EXPECT_EQ(axis.GetMaxLabels(), (300 + zeros.cy) / (widest.cy + zeros.cy / 2));
    EXPECT_EQ(axis.GetLabelStride(), KvMultiAxis::ComputeLabelStride(11, axis.GetMaxLabels()));
    SIZE preferred{};
    axis.GetPreferredSize(preferred);
    EXPECT_EQ(preferred.cx, widest.cx);
    EXPECT_EQ(preferred.cy, 10 * axis.GetRowGap() + widest.cy * 11);
}

TEST_F(AxisOnSurface, RowsOfSeveralAxesStackWithTheFirstOnTop) {
    Place({0, 0, 80, 300});
    axis.SetLabelCount(3);
    axis.AddValueAxis(0, 10, RGB(255, 0, 0), nullptr);
    axis.AddValueAxis(0, 20, RGB(0, 0, 255), nullptr);
    axis.AddValueAxis(0, 30, RGB(0, 128, 0), nullptr);
    ASSERT_EQ(axis.GetVisibleAxes(), 3);
    axis.Draw(&dc, {});
    int h = axis.GetLabelCell().bottom;
    // The middle tick at y = 150: a block of three rows centred on it, red on top.
    EXPECT_TRUE(HasColourIn(0xFF0000, {0, 150 - 3 * h / 2, 80, 150 - h / 2}));
    EXPECT_TRUE(HasColourIn(0x0000FF, {0, 150 - h / 2, 80, 150 + h / 2}));
    EXPECT_TRUE(HasColourIn(0x008000, {0, 150 + h / 2, 80, 150 + 3 * h / 2}));
    EXPECT_FALSE(HasColourIn(0x0000FF, {0, 150 - 3 * h / 2, 80, 150 - h / 2}));
    // The first tick's block sits on the bottom edge, the last tick's under the top edge.
    EXPECT_TRUE(HasColourIn(0x008000, {0, 300 - h, 80, 300}));
    EXPECT_TRUE(HasColourIn(0xFF0000, {0, 0, 80, h}));
}

TEST_F(AxisOnSurface, DrawsOnlyEveryStrideThLabel) {
    Place({0, 0, 300, 40}); // horizontal
    axis.SetOrientation(1);
    axis.SetLabelCount(11);
    axis.AddValueAxis(0, 100000, RGB(255, 0, 0), nullptr);
    int stride = axis.GetLabelStride();
    ASSERT_GT(stride, 1);
    axis.Draw(&dc, {});
    // Labels sit at x = index × 30 (+ half a cell); a skipped label leaves its place empty.
    int w = axis.GetLabelCell().right;
    int firstSkipped = 1;
    RECT skipped{30 * firstSkipped + w / 2 - w / 4, 0, 30 * firstSkipped + w / 2, 40};
    EXPECT_FALSE(HasColourIn(0xFF0000, skipped));
    EXPECT_TRUE(HasColourIn(0xFF0000, {0, 0, w, 40}));
    EXPECT_TRUE(HasColourIn(0xFF0000, {300 - w, 0, 300, 40}));
}

TEST_F(AxisOnSurface, FittingShortensLongLabelsAndCountsShortOnesAsSixtyPixels) {
    Place({0, 0, 60, 300});
    RECT client{0, 0, 400, 300};
    std::u16string label = u"A rather long label 1";
    int width = 0;
    axis.FitLabelWidth(client.left, client.right, label, width);
    EXPECT_EQ(Utf8FromWide(label.substr(label.size() - 3)), "...");
    EXPECT_GE(label.size(), 9u); // at least six characters are kept
    // What is left fits into 15 % of the client width; one more character would not.
    std::u16string kept = label.substr(0, label.size() - 3);
    EXPECT_LE((Extent(kept).cx + 3) / 400.0, 0.15);
    std::u16string longer = std::u16string(u"A rather long label 1").substr(0, kept.size() + 1);
    EXPECT_GT((Extent(longer).cx + 3) / 400.0, 0.15);
    EXPECT_EQ(width, Extent(label).cx + 3);

    std::u16string shortLabel = u"12.5";
    int shortWidth = 0;
    KvMultiAxis other;
    other.FitLabelWidth(0, 400, shortLabel, shortWidth);
    EXPECT_EQ(shortWidth, 60);
    EXPECT_EQ(Utf8FromWide(shortLabel), "12.5");
}

TEST(KvMultiAxis, IndexOperationsCheckTheArrayTheyAddress) {
    KvMultiAxis axis;
    EXPECT_FALSE(axis.SetAxisColor(0, 0));
    EXPECT_FALSE(axis.RemoveAxis(0));
    EXPECT_EQ(axis.AddTimeAxis(0, 1000, 0, u""), 0);
    EXPECT_EQ(axis.GetAxisKind(), KvMultiAxis::kTimeAxes);
    double lo = 0, hi = 0;
    EXPECT_FALSE(axis.GetValueAxisRange(0, lo, hi));
    EXPECT_FALSE(axis.SetValueAxisRange(0, 1, 2));
    EXPECT_TRUE(axis.SetTimeAxisRange(0, 0, 2000));
    EXPECT_FALSE(axis.SetTimeAxisRange(1, 0, 2000));
    EXPECT_FALSE(axis.SetAxisColor(-1, 0));
    // Adding a value axis switches the kind; the time axis stays but is out of reach.
    EXPECT_EQ(axis.AddValueAxis(5, 6, 0, nullptr), 0);
    EXPECT_TRUE(axis.GetValueAxisRange(0, lo, hi));
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(5.0, 6.0));
    EXPECT_TRUE(axis.RemoveAxis(0));
    EXPECT_EQ(axis.GetAxisKind(), KvMultiAxis::kNoAxes);
    std::u16string text = u"unchanged";
    axis.FormatValueForAxis(0, 1.0, text);
    EXPECT_EQ(Utf8FromWide(text), "unchanged");
}

TEST(KvMultiAxis, SetLabelCountReachesEveryAxisOfTheCurrentKind) {
    KvMultiAxis axis;
    axis.AddValueAxis(0, 10, 0, nullptr);
    axis.AddValueAxis(0, 20, 0, nullptr);
    axis.SetLabelCount(3);
    EXPECT_EQ(axis.GetAxisLabels(0), (std::vector<std::u16string>{u"0", u"5", u"10"}));
    EXPECT_EQ(axis.GetAxisLabels(1), (std::vector<std::u16string>{u"0", u"10", u"20"}));
}

TEST(KvMultiAxis, OnPaperTheFirstTimeLabelStartsAtTheLeftEdge) {
    // Relative labels " 0", "30", "01:00", "01:30" differ in width: on screen the first one ends
    // where the widest would, on paper it starts at the left edge.
    auto firstInk = [](bool printing) {
        PixelSurface surface(300, 40, 0xFFFFFF);
        CDC dc;
        dc.Attach(printing ? CreatePrinterDC(&surface, 96, 96)
                           : CreateSurfaceDC(&surface, nullptr, POINT{0, 0}, nullptr));
        KvMultiAxis axis;
        axis.SetWindowless(true);
        axis.SetWindowRect({10, 0, 290, 40});
        axis.SetOrientation(1);
        axis.SetLabelCount(4);
        axis.AddTimeAxis(0, 900000000, RGB(0, 0, 0), u"");
        axis.SetRelative(true);
        axis.Draw(&dc, {});
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 40; ++y)
                if (surface.Pixel(x, y) != 0xFFFFFF)
                    return x;
        return -1;
    };
    int onScreen = firstInk(false), onPaper = firstInk(true);
    EXPECT_LE(onPaper, 10 + 4); // the left edge, after the label's leading space
    EXPECT_GT(onScreen, onPaper + 10) << onScreen;
}
