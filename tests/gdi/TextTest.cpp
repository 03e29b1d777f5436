// Text: faces resolve, extents grow with the string, alignment places the reference point, text
// turns a quarter, and formatted text wraps inside its width.
#include <gtest/gtest.h>

#include <string>

#include "Canvas.h"

namespace {
const COLORREF kWhite = RGB(255, 255, 255);

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        LOGFONTW lf;
        lf.lfHeight = -16;
        std::u16string face = u"Arial";
        face.copy(lf.lfFaceName, face.size());
        font = CreateFontIndirectW(&lf);
        SelectObject(cv.dc, font);
        SetBkMode(cv.dc, TRANSPARENT);
    }
    void TearDown() override {
        SelectObject(cv.dc, GetStockObject(DEFAULT_GUI_FONT));
        DeleteObject(font);
    }
    SIZE Extent(const std::u16string& s) {
        SIZE sz{};
        GetTextExtentPoint32W(cv.dc, s.c_str(), static_cast<int>(s.size()), &sz);
        return sz;
    }
    Canvas cv{200, 100};
    HFONT font = nullptr;
};

TEST_F(TextTest, ExtentGrowsWithTheString) {
    SIZE one = Extent(u"1"), more = Extent(u"1234.5"), m = Extent(u"M");
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(more.cx, one.cx);
    EXPECT_EQ(more.cy, one.cy);
    EXPECT_GE(m.cy, 16); // a 16-pixel character height makes a taller cell
    EXPECT_LT(m.cy, 24);
    TEXTMETRICW tm;
    GetTextMetricsW(cv.dc, &tm);
    EXPECT_EQ(tm.tmHeight, m.cy);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    // Under a mapping of ten logical units per pixel the extent is ten times larger.
    SetMapMode(cv.dc, MM_ANISOTROPIC);
    SetWindowExtEx(cv.dc, 2000, 1000, nullptr);
    SetViewportExtEx(cv.dc, 200, 100, nullptr);
    LOGFONTW lf;
    GetObjectW(font, sizeof lf, &lf);
    lf.lfHeight = -160;
    HFONT big = CreateFontIndirectW(&lf);
    SelectObject(cv.dc, big);
    SIZE scaled = Extent(u"1234.5");
    EXPECT_NEAR(scaled.cx, more.cx * 10, 10);
    SelectObject(cv.dc, font);
    DeleteObject(big);
}

TEST_F(TextTest, AlignmentPlacesTheReferencePoint) {
    const std::u16string text = u"Hx";
    SIZE ext = Extent(text);
    TEXTMETRICW tm;
    GetTextMetricsW(cv.dc, &tm);
    struct Case {
        UINT align;
        int left, right; // bounds the ink must keep, relative to the reference x = 100
        int top, bottom; // relative to the reference y = 50
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 0, ext.cx, 0, tm.tmHeight},
        {TA_RIGHT | TA_TOP, -ext.cx, 0, 0, tm.tmHeight},
        {TA_CENTER | TA_BOTTOM, -ext.cx / 2 - 1, ext.cx / 2 + 1, -tm.tmHeight, 0},
        {TA_LEFT | TA_BASELINE, 0, ext.cx, -tm.tmAscent, tm.tmDescent},
    };
    for (const Case& c : cases) {
        cv.Surface().Fill(0xFFFFFF);
        SetTextAlign(cv.dc, c.align);
        TextOutW(cv.dc, 100, 50, text.c_str(), 2);
        RECT ink = cv.InkBox(kWhite);
        ASSERT_LT(ink.left, ink.right) << c.align;
        EXPECT_GE(ink.left, 100 + c.left) << c.align;
        EXPECT_LE(ink.right, 100 + c.right) << c.align;
        EXPECT_GE(ink.top, 50 + c.top) << c.align;
        EXPECT_LE(ink.bottom, 50 + c.bottom) << c.align;
        // The ink of "H" reaches close to the cell edge it is aligned to.
        EXPECT_LE(ink.left - (100 + c.left), 3) << c.align;
    }
    // Baseline: the flat bottom of "H" sits on the row just above the reference point.
    EXPECT_EQ(cv.InkBox(kWhite).bottom, 50);
}

TEST_F(TextTest, OpaqueBackgroundFillsTheCell) {
    SetBkMode(cv.dc, OPAQUE);
    SetBkColor(cv.dc, RGB(0, 0, 255));
    TextOutW(cv.dc, 10, 10, u"ab", 2);
    SIZE ext = Extent(u"ab");
    EXPECT_EQ(cv.At(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(cv.At(10 + ext.cx - 1, 10 + ext.cy - 1), RGB(0, 0, 255));
    EXPECT_EQ(cv.At(10 + ext.cx, 10), kWhite);
    EXPECT_EQ(cv.At(10, 10 + ext.cy), kWhite);
}

TEST_F(TextTest, QuarterTurnReadsUpward) {
    LOGFONTW lf;
    GetObjectW(font, sizeof lf, &lf);
    lf.lfEscapement = 900;
    HFONT turned = CreateFontIndirectW(&lf);
    SelectObject(cv.dc, turned);
    SIZE ext = Extent(u"Label");
    TextOutW(cv.dc, 50, 80, u"Label", 5);
    RECT ink = cv.InkBox(kWhite);
    // The cell lies up and to the right of the reference point.
    EXPECT_GE(ink.left, 50);
    EXPECT_LE(ink.right, 50 + ext.cy);
    EXPECT_LE(ink.bottom, 80);
    EXPECT_GE(ink.top, 80 - ext.cx);
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
    SelectObject(cv.dc, font);
    DeleteObject(turned);
}

TEST_F(TextTest, DrawTextWrapsAtWordBreaks) {
    const std::u16string text = u"one two three four five six seven";
    RECT single{0, 0, 1000, 0};
    int h1 = DrawTextW(cv.dc, text.c_str(), -1, &single, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(single.right, Extent(text).cx);
    RECT narrow{0, 0, 60, 0};
    int h2 = DrawTextW(cv.dc, text.c_str(), -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_LE(narrow.right, 60);
    EXPECT_GT(narrow.right, 0);
    EXPECT_EQ(h2 % h1, 0);
    EXPECT_GE(h2 / h1, 3);
    EXPECT_EQ(narrow.bottom, h2);
    // A word wider than the rectangle stays whole on its own line.
    RECT tiny{0, 0, 5, 0};
    DrawTextW(cv.dc, u"unbreakable", -1, &tiny, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(tiny.right, Extent(u"unbreakable").cx);
    // Drawn text stays inside its rectangle; centred text is centred.
    RECT box{20, 20, 120, 60};
    DrawTextW(cv.dc, u"mid", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = cv.InkBox(kWhite);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 70, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 40, 4);
    // Prefix characters are not drawn.
    RECT pre{0, 0, 1000, 0}, plain{0, 0, 1000, 0};
    DrawTextW(cv.dc, u"&File", -1, &pre, DT_CALCRECT | DT_SINGLELINE);
    DrawTextW(cv.dc, u"File", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(pre.right, plain.right);
}

TEST_F(TextTest, UnknownFaceFallsBackToAnInstalledOne) {
    LOGFONTW lf;
    lf.lfHeight = -14;
    std::u16string face = u"No Such Face 123";
    face.copy(lf.lfFaceName, face.size());
    HFONT f = CreateFontIndirectW(&lf);
    SelectObject(cv.dc, f);
    EXPECT_GT(Extent(u"abc").cx, 0);
    TextOutW(cv.dc, 5, 5, u"abc", 3);
    RECT ink = cv.InkBox(kWhite);
    EXPECT_LT(ink.left, ink.right);
    SelectObject(cv.dc, font);
    DeleteObject(f);
}
} // namespace
