// The paint cycle: update regions, WM_PAINT, RedrawWindow and painting into the back buffer.
#include "WinTestSupport.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/win/CPaintDC.h"

#include <cstdio>

namespace {
// Checks when windows are asked to paint and which pixels result. Tests let the first paints
// finish, clear what was recorded, invalidate, and then count paints or read pixels. Parents fill
// themselves red and children blue, so a pixel's colour tells which window painted it last.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Pixels have red in the high byte and a COLORREF has it in the low one, so each colour needs a
// second constant for comparing.
constexpr DWORD kRedPixel = 0xFF0000;
constexpr DWORD kBluePixel = 0x0000FF;

// Paints its whole client area in one colour and remembers each paint rectangle.
struct FillWnd : RecordingWnd {
    FillWnd(std::string name, COLORREF color) : RecordingWnd(std::move(name)) {
        // The hook keeps this, so a FillWnd has to stay at the address where it was built.
        hook = [this, color](UINT m, WPARAM, LPARAM, LRESULT*) {
            if (m != WM_PAINT)
                return false;
            // Constructing the CPaintDC begins the paint, and its destructor ends it on return.
            // That validates the window, so the same area is not asked for again.
            CPaintDC dc(this);
            paints.push_back(dc.m_ps.rcPaint);
            CRect client;
            GetClientRect(&client);
            dc.FillSolidRect(&client, color);
            return true;
        };
    }
    std::vector<CRect> paints;
};
} // namespace

TEST_F(WinTest, InvalidationsCoalesceIntoOnePaintOfTheirBoundingBox) {
    // Counted before any window exists, so that the comparison at the end shows a device that was
    // not given back.
    int devices = GdiLiveDCCount();
    FillWnd w("w", kRed);
    ASSERT_TRUE(w.CreateTop(0, 0, 100, 100));
    PumpMessages();
    w.paints.clear();
    CRect a(10, 10, 20, 20), b(50, 60, 70, 80);
    w.InvalidateRect(&a, FALSE);
    w.InvalidateRect(&b, FALSE);
    PumpMessages();
    ASSERT_EQ(w.paints.size(), 1u);
    EXPECT_EQ(w.paints[0], CRect(10, 10, 70, 80));

    w.InvalidateRect(&a, FALSE);
    // Validating the whole window drops the pending rectangle, so the pump finds nothing to paint
    // and the count stays at 1.
    w.ValidateRect(nullptr);
    PumpMessages();
    EXPECT_EQ(w.paints.size(), 1u);

    w.Invalidate();
    w.UpdateWindow(); // paints at once
    EXPECT_EQ(w.paints.size(), 2u);
    PumpMessages();
    EXPECT_EQ(w.paints.size(), 2u);
    ReleaseDC(w.m_hWnd, GetDC(w.m_hWnd));
    EXPECT_EQ(GdiLiveDCCount(), devices); // every paint and client device was given back
}

TEST_F(WinTest, AWindowThatDoesNotValidateIsNotAskedToPaintForEver) {
    RecordingWnd w("w");
    // Claims WM_PAINT without beginning a paint, so the update region is never validated by the
    // handler. Both pumps must still return, with a single PAINT logged between them.
    w.hook = [](UINT m, WPARAM, LPARAM, LRESULT*) { return m == WM_PAINT; };
    ASSERT_TRUE(w.CreateTop(0, 0, 10, 10));
    PumpMessages();
    PumpMessages();
    EXPECT_EQ(Only({"PAINT"}), (std::vector<std::string>{"w PAINT"}));
}

TEST_F(WinTest, RedrawWindowFlagsDecideWhoPaintsAndWhen) {
    struct Case {
        UINT flags;
        size_t parentNow, childNow;
    };
    // The paints are counted without pumping, so only RDW_UPDATENOW can produce any. The last case
    // invalidates both windows and leaves their paints pending.
    const Case cases[] = {
        {RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW, 1, 1},
        {RDW_INVALIDATE | RDW_UPDATENOW, 1, 0}, // the parent clips its children
        {RDW_INVALIDATE | RDW_ALLCHILDREN, 0, 0},
    };
    for (const Case& c : cases) {
        FillWnd parent("parent", kRed), child("child", kBlue);
        ASSERT_TRUE(parent.CreateTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
        ASSERT_TRUE(child.CreateChild(&parent, 10, 10, 20, 20));
        PumpMessages();
        parent.paints.clear();
        child.paints.clear();
        parent.RedrawWindow(nullptr, nullptr, c.flags);
        EXPECT_EQ(parent.paints.size(), c.parentNow) << c.flags;
        EXPECT_EQ(child.paints.size(), c.childNow) << c.flags;
    }
}

TEST_F(WinTest, ChildrenPaintIntoTheirPartOfTheTopLevelBuffer) {
    for (DWORD clip : {DWORD(0), WS_CLIPCHILDREN}) {
        FillWnd parent("parent", kRed), child("child", kBlue);
        ASSERT_TRUE(parent.CreateTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | clip));
        ASSERT_TRUE(child.CreateChild(&parent, 10, 10, 20, 20));
        PumpMessages();
        // The child covers 10 to 29 in both directions; 9 and 30 are the first pixels outside it.
        EXPECT_EQ(GetScreenPixel(10, 10), kBluePixel);
        EXPECT_EQ(GetScreenPixel(29, 29), kBluePixel);
        EXPECT_EQ(GetScreenPixel(30, 30), kRedPixel);
        EXPECT_EQ(GetScreenPixel(9, 9), kRedPixel);
        child.paints.clear();
        parent.Invalidate(FALSE);
        PumpMessages();
        // Without clipping the parent paints over the child, which is therefore painted again;
        // with clipping the child's pixels are kept and it is not asked to paint.
        EXPECT_EQ(child.paints.size(), clip ? 0u : 1u);
        EXPECT_EQ(GetScreenPixel(15, 15), kBluePixel) << clip;
        // A parent's paint inside the child's rectangle leaves the child as it is.
        const RECT inside{12, 12, 25, 25};
        child.paints.clear();
        // The rectangle lies wholly within the child. With clipping the parent has nothing to draw
        // there; without it the child must paint again over the red.
        parent.InvalidateRect(&inside, FALSE);
        PumpMessages();
        EXPECT_EQ(child.paints.size(), clip ? 0u : 1u);
        EXPECT_EQ(GetScreenPixel(12, 12), kBluePixel) << clip;
        EXPECT_EQ(GetScreenPixel(9, 9), kRedPixel) << clip;
    }
}

TEST_F(WinTest, SavesAWindowAsPng) {
    FillWnd parent("parent", kRed), child("child", kBlue);
    ASSERT_TRUE(parent.CreateTop(0, 0, 60, 40, WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(child.CreateChild(&parent, 10, 10, 20, 10));
    std::string path = std::string(PLOTVIA_BINARY_DIR) + "/win-child.png";
    ASSERT_TRUE(SaveWindowPng(child.m_hWnd, path));
    PixelSurface read;
    ASSERT_TRUE(PixelSurface::LoadImageFile(path, &read));
    // The file has the child's size, not that of the top-level window whose buffer it paints into.
    EXPECT_EQ(read.Width(), 20);
    EXPECT_EQ(read.Height(), 10);
    // The mask drops the top byte, so that only the colour is compared.
    EXPECT_EQ(read.Pixel(0, 0) & 0xFFFFFF, kBluePixel);
    // The captured pixels are the picture the file holds.
    PixelSurface captured;
    ASSERT_TRUE(CaptureWindow(child.m_hWnd, &captured));
    ASSERT_EQ(captured.Width(), 20);
    ASSERT_EQ(captured.Height(), 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(captured.Pixel(x, y), read.Pixel(x, y) & 0xFFFFFF) << x << "," << y;
    std::remove(path.c_str());
    // Without a window both calls report failure through their return value.
    EXPECT_FALSE(SaveWindowPng(nullptr, path));
    EXPECT_FALSE(CaptureWindow(nullptr, &captured));
}

// PrintWindow draws the window and its visible children into any device, each in its own client
// coordinates, clipped to its rectangle, later siblings over earlier ones; a hidden child is
// left out. (The chart's pictures and printed pages come this way.)
TEST_F(WinTest, PrintWindowDrawsTheTreeIntoAnyDevice) {
    struct PrintWnd : RecordingWnd {
        PrintWnd(std::string name, COLORREF color, RECT fill) : RecordingWnd(std::move(name)) {
            hook = [color, fill](UINT m, WPARAM w, LPARAM, LRESULT*) {
                if (m != WM_PRINTCLIENT)
                    return false;
                CDC::FromHandle(reinterpret_cast<HDC>(w))->FillSolidRect(&fill, color);
                return true;
            };
        }
    };
    PrintWnd parent("parent", RGB(255, 255, 255), RECT{0, 0, 100, 80});
    ASSERT_TRUE(parent.CreateTop(0, 0, 100, 80, WS_POPUP | WS_VISIBLE));
    PrintWnd a("a", kRed, RECT{-50, -50, 500, 500}); // reaches far beyond its own rectangle
    PrintWnd b("b", kBlue, RECT{0, 0, 30, 30});
    PrintWnd hidden("hidden", kBlue, RECT{0, 0, 30, 30});
    ASSERT_TRUE(a.CreateChild(&parent, 10, 10, 30, 20));
    ASSERT_TRUE(b.CreateChild(&parent, 30, 20, 30, 30));
    ASSERT_TRUE(hidden.CreateChild(&parent, 60, 45, 30, 30, 0));
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(mem, 100, 80);
    HBITMAP old = SelectObject(mem, bitmap);
    GetBitmapSurface(bitmap)->Fill(0x00FF00);
    ASSERT_TRUE(PrintWindow(parent.m_hWnd, mem, PW_CLIENTONLY));
    const PixelSurface& page = *GetBitmapSurface(bitmap);
    EXPECT_EQ(page.Pixel(15, 15), kRedPixel);
    EXPECT_EQ(page.Pixel(35, 25), kBluePixel) << "the later child is on top";
    EXPECT_EQ(page.Pixel(59, 49), kBluePixel);
    EXPECT_EQ(page.Pixel(9, 9), 0xFFFFFFu) << "the first child is clipped to its rectangle";
    EXPECT_EQ(page.Pixel(40, 12), 0xFFFFFFu);
    EXPECT_EQ(page.Pixel(70, 60), 0xFFFFFFu) << "the hidden child is left out";
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}
