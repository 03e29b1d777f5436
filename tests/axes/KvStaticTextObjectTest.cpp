// The static text object: shortening with "...", placement by alignment, upward and turned text,
// and the preferred size.
#include "axes/KvStaticTextObject.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/WideText.h"
#include "platform/win/Platform.h"
#include "render/KvStdFont.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A windowless text object over a white surface.
class TextOnSurface : public ::testing::Test {
protected:
    // Leaves a margin on each side of the 300 x 200 surface, so ink that strays past an edge still
    // lands on pixels Ink() can see.
    static constexpr RECT kPlace{40, 30, 240, 130}; // 200 x 100

    TextOnSurface() : surface(300, 200, 0xFFFFFF) {
        dc.Attach(CreateSurfaceDC(&surface, nullptr, POINT{0, 0}, nullptr));
        text.SetWindowless(true);
        text.SetWindowRect(kPlace);
    }
    // Measures in the standard font and then puts the previous one back, so Draw gets the dc
    // unchanged. The expected cells are built from this size and so follow the font's metrics.
    SIZE Extent(const std::u16string& s) {
        CFont* previous = dc.SelectObject(GetStdFont());
        SIZE e = dc.GetTextExtent(s);
        dc.SelectObject(previous);
        return e;
    }
    // The bounding box of the dark pixels; empty when there are none.
    RECT Ink() {
        // The box starts inside out, so the first dark pixel sets its four edges: one at (50, 40)
        // gives {50, 40, 51, 41}. Without any, right stays 0 and the empty rectangle is returned.
        RECT box{surface.Width(), surface.Height(), 0, 0};
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                if ((surface.Pixel(x, y) & 0xFF) < 128) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.right > box.left ? box : RECT{};
    }
    // Clears the surface first, or ink of the previous case would still count in Ink().
    void Paint() {
        surface.Fill(0xFFFFFF);
        text.Draw(&dc, RECT{});
    }
    // Shared edges count as inside. An empty ink box lies at (0, 0), left of kPlace, so drawing
    // nothing fails this check too.
    static bool Inside(const RECT& inner, const RECT& outer) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    }

    // Declared before dc, which draws into it: members are destroyed in reverse order, so the
    // pixels outlive the dc.
    PixelSurface surface;
    CDC dc;
    KvStaticTextObject text;
};

} // namespace

TEST(KvStaticTextShorten, DropsCharactersUntilTheTextAndItsDotsFit) {
    // Ten pixels a character.
    auto width = [](const std::u16string& s) { return static_cast<int>(s.size()) * 10; };
    // The 11 characters need 110, so 110 fits exactly. At 109, seven characters and three dots
    // take 100, and an eighth would take 110. At 40 one character and the dots just fit; at 39
    // nothing is shown, not even the bare dots, which would need 30.
    struct Case {
        const char16_t* text;
        int length;
        const char16_t* shown;
    } cases[] = {
        {u"Temperature", 110, u"Temperature"},
        {u"Temperature", 109, u"Tempera..."},
        {u"Temperature", 100, u"Tempera..."},
        {u"Temperature", 40, u"T..."},
        {u"Temperature", 39, u""},
        {u"", 0, u""},
        {u"ab", 15, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvStaticTextObject::Shorten(c.text, c.length, width), c.shown)
            << Utf8FromWide(c.text) << " in " << c.length;
}

TEST_F(TextOnSurface, AlignmentPlacesTheTextInsideItsExtent) {
    text.SetText(u"Wg");
    const SIZE e = Extent(u"Wg");
    const LONG w = kPlace.right - kPlace.left, h = kPlace.bottom - kPlace.top;
    // Each half is rounded down on its own. A text 25 wide starts at 40 + 100 - 12 = 128, while 40
    // + (200 - 25) / 2 would be 127.
    const LONG left = kPlace.left, centreX = kPlace.left + w / 2 - e.cx / 2,
               right = kPlace.right - e.cx;
    const LONG top = kPlace.top, middle = kPlace.top + h / 2 - e.cy / 2,
               bottom = kPlace.bottom - e.cy;
    struct Case {
        // As the rows show, 0x01, 0x02 and 0x04 choose top, middle and bottom, and 0x08, 0x10 and
        // 0x20 left, centre and right. No bit means left or top. With several bits, centre or
        // middle wins, then right or bottom: 0x38 is centred, 0x05 is at the bottom.
        DWORD flags;
        LONG x, y;
    } cases[] = {
        {0x09, left, top},    {0x00, left, top},    {0x12, centreX, middle}, {0x24, right, bottom},
        {0x11, centreX, top}, {0x0A, left, middle}, {0x38, centreX, top},    {0x28, right, top},
        {0x07, left, middle}, {0x05, left, bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        text.SetTextAlignment(c.flags);
        Paint();
        const RECT cell{c.x, c.y, c.x + e.cx, c.y + e.cy};
        const RECT ink = Ink();
        EXPECT_TRUE(Inside(ink, cell))
            << ink.left << "," << ink.top << " " << ink.right << "," << ink.bottom;
        EXPECT_LT(ink.left - cell.left, 4); // the ink starts at the cell, not merely inside it
    }
}

TEST_F(TextOnSurface, UpwardAndTurnedTextsStayInTheirCell) {
    text.SetText(u"Flow");
    const SIZE e = Extent(u"Flow");
    struct Case {
        int horizontal, flipped;
        DWORD flags;
        // Where horizontal is 0 the cell is e.cy wide and e.cx high, the measured size on its
        // side.
        RECT cell;
    } cases[] = {
        // Upward, top left: the text starts at the bottom of its cell.
        {0, 0, 0x09, {kPlace.left, kPlace.top, kPlace.left + e.cy, kPlace.top + e.cx}},
        {0, 0, 0x24, {kPlace.right - e.cy, kPlace.bottom - e.cx, kPlace.right, kPlace.bottom}},
        // Turned a further half turn, the text keeps the cell the unturned text has.
        {1, 1, 0x09, {kPlace.left, kPlace.top, kPlace.left + e.cx, kPlace.top + e.cy}},
        {0, 1, 0x09, {kPlace.left, kPlace.top, kPlace.left + e.cy, kPlace.top + e.cx}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.horizontal * 10 + c.flipped);
        text.SetHorizontal(c.horizontal);
        text.SetFlipped(c.flipped);
        text.SetTextAlignment(c.flags);
        Paint();
        const RECT ink = Ink();
        // Without ink both sides of the shape check below are 0, which would pass for horizontal
        // text.
        ASSERT_GT(ink.right, ink.left);
        EXPECT_TRUE(Inside(ink, c.cell))
            << ink.left << "," << ink.top << " " << ink.right << "," << ink.bottom;
        // Upward text is taller than wide.
        EXPECT_EQ(ink.bottom - ink.top > ink.right - ink.left, c.horizontal == 0);
    }
}

TEST_F(TextOnSurface, ALongWordIsShortenedAndNothingShowsWhereNothingFits) {
    text.SetWindowRect({40, 30, 80, 60}); // 40 pixels wide
    text.SetText(u"Temperaturmessstelle");
    Paint();
    const RECT ink = Ink();
    ASSERT_GT(ink.right, ink.left);
    EXPECT_LE(ink.right, 80);
    const SIZE dots = Extent(u"...");
    text.SetWindowRect({40, 30, 40 + dots.cx, 60}); // "..." alone: no character fits with it
    Paint();
    EXPECT_EQ(Ink().right, 0);
    // Back to the wide place, where the word has room to show, so the empty picture can come from
    // the visibility alone.
    text.SetWindowRect(kPlace);
    text.SetVisible(false);
    Paint();
    EXPECT_EQ(Ink().right, 0);
}

TEST(KvStaticText, PreferredRectIsTheTextInTheStandardFont) {
    ASSERT_TRUE(PlatformStart("headless"));
    KvStaticTextObject text;
    text.SetText(u"Pressure");
    // Filled with ones, so the zeros expected below must have been written by the call.
    RECT r{1, 1, 1, 1};
    text.GetPreferredRect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_GT(r.right, r.bottom);
    const RECT across = r;
    text.SetHorizontal(0);
    text.GetPreferredRect(r);
    EXPECT_EQ(r.right, across.bottom);
    EXPECT_EQ(r.bottom, across.right);
    PlatformStop();
}
