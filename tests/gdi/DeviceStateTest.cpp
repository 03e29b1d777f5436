// Device state: mapping, clip regions, saved states, object lifetime, colours, palettes, block
// transfers, window and printer devices.
#include <gtest/gtest.h>

#include <vector>

#include "Canvas.h"

namespace {
const COLORREF kBlack = 0, kWhite = RGB(255, 255, 255);

// The 5000 by 5000 logical square is laid over the 100 by 50 bitmap with logical zero at its
// bottom edge, so one pixel is 50 units wide and 100 high. The expected numbers below follow from
// that.
TEST(Mapping, FlippedAxesAndPositiveSizes) {
    Canvas cv(100, 50);
    SetMapMode(cv.dc, MM_ANISOTROPIC);
    SetWindowOrgEx(cv.dc, 0, 0, nullptr);
    SetWindowExtEx(cv.dc, 5000, 5000, nullptr);
    SetViewportOrgEx(cv.dc, 0, 50, nullptr);
    SetViewportExtEx(cv.dc, 100, -50, nullptr); // y grows upward
    POINT p[] = {{0, 0}, {5000, 5000}, {2500, 1000}, {25, 50}};
    LPtoDP(cv.dc, p, 4);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 50);
    EXPECT_EQ(p[1].x, 100);
    EXPECT_EQ(p[1].y, 0);
    EXPECT_EQ(p[2].x, 50);
    EXPECT_EQ(p[2].y, 40);
    EXPECT_EQ(p[3].x, 1); // 0.5 rounds away from zero
    // The y offset is 50 * -50 / 5000 = -0.5, which rounds to -1 before the origin 50 is added,
    // giving 49. Rounding the sum 49.5 instead would give 50.
    EXPECT_EQ(p[3].y, 49);
    // Only three points go back: the fourth was rounded, and pixel 1 would return as 50, not 25.
    DPtoLP(cv.dc, p, 3);
    EXPECT_EQ(p[2].x, 2500);
    EXPECT_EQ(p[2].y, 1000);

    CDC* dc = CDC::FromHandle(cv.dc);
    CSize one(1, 1);
    dc->DPtoLP(&one);
    EXPECT_EQ(one.cx, 50);
    EXPECT_EQ(one.cy, 100); // never negative although the y axis is flipped
    // The bottom-left logical quarter is the bottom-left quarter on screen.
    dc->SelectStockObject(BLACK_BRUSH);
    dc->SelectStockObject(NULL_PEN);
    // Logical y 0 and 2500 map to device y 50 and 25, so the rectangle arrives upside down and the
    // fill has to cope with top lying below bottom.
    RECT r{0, 0, 2500, 2500};
    dc->FillRect(&r, CBrush::FromHandle(reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    RECT ink = cv.InkBox();
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.top, 25);
    EXPECT_EQ(ink.right, 50);
    EXPECT_EQ(ink.bottom, 50);
    // Back to pixels: extents reset.
    SetMapMode(cv.dc, MM_TEXT);
    SIZE ext{};
    GetWindowExtEx(cv.dc, &ext);
    EXPECT_EQ(ext.cx, 1);
    EXPECT_EQ(GetDeviceCaps(cv.dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(cv.dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(cv.dc, BITSPIXEL), 32);
}

TEST(Clipping, RegionsSavedAndRestoredLikeTheHelperDoes) {
    Canvas cv(20, 20);
    // GetClipRgn writes into an existing region, so a placeholder must be created first; its 1 by
    // 1 box does not matter.
    HRGN saved = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetClipRgn(cv.dc, saved), 0); // not clipped
    IntersectClipRect(cv.dc, 2, 3, 10, 12);
    HRGN inner = CreateRectRgn(0, 0, 1, 1);
    ASSERT_EQ(GetClipRgn(cv.dc, inner), 1);
    RECT box{};
    GetRgnBox(inner, &box);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 12);
    // The new clip is the overlap with the old one: x 5 to 30 against 2 to 10 leaves 5 to 10. The
    // region in inner is a copy and keeps 2 to 10.
    IntersectClipRect(cv.dc, 5, 0, 30, 30);
    GetClipBox(cv.dc, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    // Selecting a region replaces the clip instead of intersecting with it, which is why left can
    // go back from 5 to 2.
    SelectClipRgn(cv.dc, inner); // back to the saved clip
    GetClipBox(cv.dc, &box);
    EXPECT_EQ(box.left, 2);
    SelectClipRgn(cv.dc, nullptr); // no clip at all, not an empty one
    EXPECT_EQ(GetClipRgn(cv.dc, saved), 0);
    GetClipBox(cv.dc, &box);
    EXPECT_EQ(box.right, 20);
    EXPECT_TRUE(PtVisible(cv.dc, 19, 19));
    DeleteObject(saved);
    DeleteObject(inner);
    // Logical coordinates: the clip follows the mapping at the time it is set.
    SetMapMode(cv.dc, MM_ANISOTROPIC);
    SetWindowExtEx(cv.dc, 200, 200, nullptr);
    SetViewportExtEx(cv.dc, 20, 20, nullptr);
    // With 200 logical units over 20 pixels, 100 becomes device pixel 10.
    IntersectClipRect(cv.dc, 0, 0, 100, 100);
    // GetClipBox answers in logical units, so the mapping returns to pixels first; under the old
    // one the same clip would read as 100.
    SetMapMode(cv.dc, MM_TEXT);
    GetClipBox(cv.dc, &box);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 10);
}

TEST(DeviceState, SaveAndRestore) {
    Canvas cv(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    // The state is saved while the stock pen is still selected. Each setting below then leaves its
    // default, so the checks after RestoreDC can tell whether it came back.
    int level = SaveDC(cv.dc);
    SelectObject(cv.dc, pen);
    SetROP2(cv.dc, R2_XORPEN);
    SetBkMode(cv.dc, TRANSPARENT);
    SetTextAlign(cv.dc, TA_RIGHT | TA_BOTTOM);
    SetMapMode(cv.dc, MM_ANISOTROPIC);
    SetViewportOrgEx(cv.dc, 3, 4, nullptr);
    IntersectClipRect(cv.dc, 0, 0, 2, 2);
    EXPECT_TRUE(DeleteObject(pen)); // still selected: it lives until the device lets go of it
    EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_PEN), ToGdiObj(pen));
    EXPECT_TRUE(RestoreDC(cv.dc, level));
    EXPECT_EQ(GetROP2(cv.dc), R2_COPYPEN);
    EXPECT_EQ(GetBkMode(cv.dc), OPAQUE);
    EXPECT_EQ(GetTextAlign(cv.dc), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetMapMode(cv.dc), MM_TEXT);
    HRGN probe = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetClipRgn(cv.dc, probe), 0);
    DeleteObject(probe);
    EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetObjectType(ToGdiObj(pen)), 0u); // gone now
    // -1 asks for the latest saved state, but restoring the level above already used up the only
    // one.
    EXPECT_FALSE(RestoreDC(cv.dc, -1));
}

TEST(Objects, LiveObjectsAreCountedAndReleased) {
    // Counts are compared with this baseline, so objects left alive elsewhere do not disturb the
    // test.
    int before = GdiLiveObjectCount();
    {
        CPen pen(PS_DASH, 1, RGB(9, 9, 9));
        CBrush brush(HS_CROSS, RGB(1, 1, 1));
        CFont font;
        LOGFONTW lf;
        lf.lfHeight = -12;
        font.CreateFontIndirect(&lf);
        CRgn rgn;
        rgn.CreateRectRgn(1, 2, 3, 4);
        // The four are the pen, brush, font and region. The canvas is created after this check
        // because its bitmap would count too.
        EXPECT_EQ(GdiLiveObjectCount(), before + 4);
        EXPECT_EQ(GdiLiveObjectCount(OBJ_PEN), GdiLiveObjectCount(OBJ_PEN));
        Canvas cv(4, 4);
        CDC* dc = CDC::FromHandle(cv.dc);
        CPen* oldPen = dc->SelectObject(&pen);
        CFont* oldFont = dc->SelectObject(&font);
        EXPECT_EQ(oldPen->m_hObject, GetStockObject(BLACK_PEN));
        dc->SelectObject(oldPen);
        dc->SelectObject(oldFont);
        LOGPEN lp;
        EXPECT_EQ(pen.GetLogPen(&lp), static_cast<int>(sizeof(LOGPEN)));
        EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
        LOGFONTW back;
        EXPECT_EQ(GetObjectW(font.m_hObject, sizeof back, &back), static_cast<int>(sizeof back));
        EXPECT_EQ(back.lfHeight, -12);
    }
    EXPECT_EQ(GdiLiveObjectCount(), before);
    EXPECT_FALSE(DeleteObject(static_cast<HGDIOBJ>(nullptr)));
    // Stock objects are never counted and deleting them is harmless.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
    LOGFONTW gui;
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    EXPECT_LT(gui.lfHeight, 0);
}

TEST(Colours, SystemColoursAndTranslation) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(0, 0, 0));
    struct Case {
        OLE_COLOR in;
        HRESULT hr;
        COLORREF out;
    };
    // The top byte picks the meaning: 0x80 is a system colour index, 0x02 a palette-relative
    // colour that keeps its flag, 0x00 a plain colour. Index 0x40 and flag 0x04 are refused.
    const Case cases[] = {
        {0x80000000u | COLOR_BTNFACE, S_OK, RGB(192, 192, 192)},
        {0x80000000u | COLOR_WINDOW, S_OK, RGB(255, 255, 255)},
        {0x02123456u, S_OK, 0x02123456u},
        {0x00123456u, S_OK, 0x00123456u},
        {0x80000040u, E_INVALIDARG, 0},
        {0x04000000u, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        COLORREF out = 0;
        EXPECT_EQ(OleTranslateColor(c.in, nullptr, &out), c.hr) << std::hex << c.in;
        // On failure only the result code is checked; the zero in those rows is filler.
        if (c.hr == S_OK) {
            EXPECT_EQ(out, c.out) << std::hex << c.in;
        }
    }
    int idx = COLOR_BTNFACE;
    COLORREF black = 0;
    SetSysColors(1, &idx, &black);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0u);
    // System colours outlive this test, so the change must be undone or later drawing would see a
    // black button face.
    ResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));

    Canvas cv(2, 2);
    EXPECT_EQ(GetNearestColor(cv.dc, 0x02FFFFFF), kWhite);
    // The palette-relative flag draws the same colour.
    SetPixel(cv.dc, 0, 0, 0x020000FF);
    EXPECT_EQ(GetPixel(cv.dc, 0, 0), RGB(255, 0, 0));
}

TEST(Palettes, RealObjectsWithoutVisibleEffect) {
    // LOGPALETTE already contains one entry, so three entries need room for two more.
    std::vector<BYTE> mem(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(mem.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    PALETTEENTRY* e = lp->palPalEntry;
    e[0] = {255, 0, 0, 0};
    e[1] = {0, 255, 0, 0};
    e[2] = {0, 0, 255, 0};
    CPalette pal;
    ASSERT_TRUE(pal.CreatePalette(lp));
    EXPECT_EQ(pal.GetEntryCount(), 3);
    Canvas cv(3, 1);
    cv.Surface().SetPixel(1, 0, 0x123456);
    // This must be a separate object, not a reference, or the surface would be compared with
    // itself.
    PixelSurface before = cv.Surface();
    CDC* dc = CDC::FromHandle(cv.dc);
    CPalette* old = dc->SelectPalette(&pal, FALSE);
    ASSERT_NE(old, nullptr);
    dc->RealizePalette();
    EXPECT_TRUE(cv.Surface() == before);
    dc->SelectPalette(old, FALSE);
    PALETTEENTRY got{};
    EXPECT_EQ(pal.GetPaletteEntries(2, 1, &got), 1u);
    EXPECT_EQ(got.peBlue, 255);
}

TEST(Devices, WindowDeviceDrawsOnlyInsideItsPartOfTheSurface) {
    PixelSurface back(30, 20, 0xFFFFFF);
    RECT limit{0, 0, 10, 8};
    HWND owner = reinterpret_cast<HWND>(0x1234);
    // The origin shifts the 10 by 8 limit to x 5 to 14 and y 4 to 11 of the surface.
    HDC dc = CreateSurfaceDC(&back, owner, POINT{5, 4}, &limit);
    EXPECT_EQ(WindowFromDC(dc), owner);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, -100, -100, 100, 100);
    int black = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            if (back.Pixel(x, y) == 0) {
                ++black;
                EXPECT_TRUE(x >= 5 && x < 15 && y >= 4 && y < 12) << x << "," << y;
            }
    // 10 * 8 = 80 proves the whole part was painted, while the check in the loop proves nothing
    // outside it was.
    EXPECT_EQ(black, 80);

    // Off-screen drawing copied back: only the target rectangle changes.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 10, 8);
    HBITMAP oldBmp = SelectObject(mem, bmp);
    RECT all{0, 0, 10, 8};
    FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Target pixels 2 to 4 turn white on both axes; the checks at 5 and 1 probe the black just
    // past each corner.
    BitBlt(dc, 2, 2, 3, 3, mem, 2, 2, SRCCOPY);
    EXPECT_EQ(back.Pixel(5 + 2, 4 + 2), 0xFFFFFFu);
    EXPECT_EQ(back.Pixel(5 + 4, 4 + 4), 0xFFFFFFu);
    EXPECT_EQ(back.Pixel(5 + 5, 4 + 5), 0u);
    EXPECT_EQ(back.Pixel(5 + 1, 4 + 1), 0u);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
    DeleteDC(dc);
}

TEST(Devices, PrinterReportsItsResolutionAndPrintingFlag) {
    PixelSurface page(50, 50);
    HDC printer = CreatePrinterDC(&page, 600, 600);
    CDC dc;
    dc.Attach(printer);
    EXPECT_TRUE(dc.IsPrinting());
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
    // A himetric unit is a hundredth of a millimetre, 2540 to the inch, so 2540 gives 600 dots and
    // 254 gives 60.
    CSize himetric(2540, 254);
    dc.HIMETRICtoDP(&himetric);
    EXPECT_EQ(himetric.cx, 600);
    EXPECT_EQ(himetric.cy, 60);
    // Point sizes become the printer's own pixels: 8 points at 600 dots per inch.
    LOGFONTW lf;
    // The height is in tenths of a point here. 8 * 600 / 72 = 66.7 rounds to 67, and the minus
    // sign marks a character height, not a cell height.
    lf.lfHeight = 80;
    CFont font;
    font.CreatePointFontIndirect(&lf, &dc);
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -67);
    Canvas screen(1, 1);
    EXPECT_FALSE(CDC::FromHandle(screen.dc)->IsPrinting());
    // Counted after the screen canvas exists, so deleting the printer device is the only change.
    int dcs = GdiLiveDCCount();
    dc.DeleteDC();
    EXPECT_EQ(GdiLiveDCCount(), dcs - 1);
}

TEST(Devices, StretchedBlockTransfer) {
    Canvas src(2, 2);
    src.Surface().SetPixel(0, 0, 0xFF0000);
    src.Surface().SetPixel(1, 1, 0x0000FF);
    Canvas dst(4, 4);
    // Each source pixel becomes a 2 by 2 block: target (1, 1) comes from (0, 0), (2, 2) from (1,
    // 1), and (3, 0) from the white (1, 0).
    StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(dst.Surface().Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(dst.Surface().Pixel(2, 2), 0x0000FFu);
    EXPECT_EQ(dst.Surface().Pixel(3, 0), 0xFFFFFFu);
}
} // namespace
