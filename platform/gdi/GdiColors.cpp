// System colours (the classic scheme), nearest colours and automation colour translation.
#include <array>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"

namespace {
// One past the highest index used, so a colour index addresses the table directly.
constexpr int kSysColorCount = COLOR_MENUBAR + 1;

std::array<COLORREF, kSysColorCount> ClassicColors() {
    std::array<COLORREF, kSysColorCount> c{};
    c[COLOR_SCROLLBAR] = RGB(192, 192, 192);
    c[COLOR_BACKGROUND] = RGB(0, 128, 128);
    c[COLOR_ACTIVECAPTION] = RGB(0, 0, 128);
    c[COLOR_INACTIVECAPTION] = RGB(128, 128, 128);
    c[COLOR_MENU] = RGB(192, 192, 192);
    c[COLOR_WINDOW] = RGB(255, 255, 255);
    c[COLOR_WINDOWFRAME] = RGB(0, 0, 0);
    c[COLOR_MENUTEXT] = RGB(0, 0, 0);
    c[COLOR_WINDOWTEXT] = RGB(0, 0, 0);
    c[COLOR_CAPTIONTEXT] = RGB(255, 255, 255);
    c[COLOR_ACTIVEBORDER] = RGB(192, 192, 192);
    c[COLOR_INACTIVEBORDER] = RGB(192, 192, 192);
    c[COLOR_APPWORKSPACE] = RGB(128, 128, 128);
    c[COLOR_HIGHLIGHT] = RGB(0, 0, 128);
    c[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
    c[COLOR_BTNFACE] = RGB(192, 192, 192);
    c[COLOR_BTNSHADOW] = RGB(128, 128, 128);
    c[COLOR_GRAYTEXT] = RGB(128, 128, 128);
    c[COLOR_BTNTEXT] = RGB(0, 0, 0);
    c[COLOR_INACTIVECAPTIONTEXT] = RGB(192, 192, 192);
    c[COLOR_BTNHIGHLIGHT] = RGB(255, 255, 255);
    c[COLOR_3DDKSHADOW] = RGB(0, 0, 0);
    c[COLOR_3DLIGHT] = RGB(223, 223, 223);
    c[COLOR_INFOTEXT] = RGB(0, 0, 0);
    c[COLOR_INFOBK] = RGB(255, 255, 225);
    c[25] = RGB(181, 181, 181);
    c[COLOR_HOTLIGHT] = RGB(0, 0, 255);
    c[COLOR_GRADIENTACTIVECAPTION] = RGB(16, 132, 208);
    c[COLOR_GRADIENTINACTIVECAPTION] = RGB(181, 181, 181);
    c[COLOR_MENUHILIGHT] = RGB(0, 0, 128);
    c[COLOR_MENUBAR] = RGB(192, 192, 192);
    return c;
}

// The live table, filled on first use, so a call made during static initialisation already finds
// the classic values. SetSysColors and ResetSysColors write through the reference.
std::array<COLORREF, kSysColorCount>& SysColors() {
    static std::array<COLORREF, kSysColorCount> colors = ClassicColors();
    return colors;
}
} // namespace

// An unknown index answers 0, which is also black, so the result cannot signal an error.
DWORD GetSysColor(int index) {
    if (index < 0 || index >= kSysColorCount)
        return 0;
    return SysColors()[index];
}

// Arguments are checked before anything is written. Unknown indices are skipped without failing
// the call, a repeated index keeps its last colour, and the top byte of each colour is dropped.
BOOL SetSysColors(int count, const INT* indices, const COLORREF* colors) {
    if (count < 0 || (count > 0 && (!indices || !colors)))
        return FALSE;
    for (int i = 0; i < count; ++i)
        if (indices[i] >= 0 && indices[i] < kSysColorCount)
            SysColors()[indices[i]] = colors[i] & 0xFFFFFF;
    return TRUE;
}

void ResetSysColors() {
    SysColors() = ClassicColors();
}

COLORREF GetNearestColor(HDC hdc, COLORREF c) {
    DeviceContext* dc = DeviceContext::From(hdc);
    if (!dc)
        return CLR_INVALID;
    return PixelSurface::ToColorref(dc->PixelColor(c)); // every colour exists on this device
}

// The top byte picks the interpretation. Each failure returns before out is written, so the
// caller's value survives, and a null out turns the call into a pure check.
HRESULT OleTranslateColor(OLE_COLOR clr, HPALETTE pal, COLORREF* out) {
    COLORREF result = 0;
    switch (clr >> 24) {
    case 0x00:
    case 0x02:
        result = clr;
        break;
    case 0x01: { // an index into the given palette
        PALETTEENTRY e;
        // e starts uninitialised, so it is used only once the call reports exactly one entry
        // copied.
        if (!pal || GetPaletteEntries(pal, clr & 0xFFFF, 1, &e) != 1)
            return E_INVALIDARG;
        result = RGB(e.peRed, e.peGreen, e.peBlue);
        break;
    }
    case 0x80:
        // All 24 low bits are compared before the index is cut to 8: 0x80000100 is rejected here
        // instead of wrapping to index 0.
        if ((clr & 0x00FFFFFF) >= static_cast<DWORD>(kSysColorCount))
            return E_INVALIDARG;
        result = GetSysColor(static_cast<int>(clr & 0xFF));
        break;
    default:
        return E_INVALIDARG;
    }
    if (out)
        *out = result;
    return S_OK;
}
