/*
 * Turns a look number into a set of colours and paints with them. SetLook fills the colours, which
 * the background fill and the grid colour mapping then read, as do callers through the getters.
 * Whether a background is a gradient or one solid colour depends on the display values and
 * contrast flags, which are kept apart from the look.
 */
#include "render/KvControlPainter.h"

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/sys/Registry.h"
#include "platform/win/WinUser.h"

#include <cstdlib>
#include <memory>

namespace {
constexpr int kSteps = 64;

COLORREF Blend(COLORREF a, COLORREF b, int h) {
    auto channel = [&](int shift) {
        int ca = (a >> shift) & 0xFF;
        int cb = (b >> shift) & 0xFF;
        // The weights add up to 64, so the shift by 6 divides by their sum: 193 and 255 at h = 32
        // give 224. At h = 63, the last strip, b still lacks one part in 64.
        return static_cast<COLORREF>(((ca * (kSteps - h) + cb * h) >> 6) & 0xFF) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}
} // namespace

KvControlPainter::KvControlPainter() {
    HWND desktop = ::GetDesktopWindow();
    HDC dc = ::GetDC(desktop);
    m_bitsPerPixel = dc ? ::GetDeviceCaps(dc, BITSPIXEL) : 32;
    if (dc)
        ::ReleaseDC(desktop, dc);
    m_osThemed = true;
    ReadContrast();
    ReloadLook();
}

KvControlPainter& KvControlPainter::GetShared() {
    static KvControlPainter painter;
    return painter;
}

void KvControlPainter::ReadContrast() {
    m_invertedContrast =
        ::GetSysColor(COLOR_3DLIGHT) == 0xFFFFFF && ::GetSysColor(COLOR_BTNFACE) == 0;
    m_whiteContrast =
        ::GetSysColor(COLOR_3DDKSHADOW) == 0 && ::GetSysColor(COLOR_BTNFACE) == 0xFFFFFF;
}

void KvControlPainter::SetDisplayCapabilities(int bitsPerPixel, bool osThemed) {
    m_bitsPerPixel = bitsPerPixel;
    m_osThemed = osThemed;
}

DWORD KvControlPainter::ReadLook() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Brennick\\Tellor Vantage\\Workspace", 0,
                        KEY_READ, &key) != ERROR_SUCCESS)
        return 3401;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LSTATUS status = ::RegQueryValueExW(key, u"ApplicationLook", nullptr, &type,
                                        reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    // The type and size are checked too, as a value of another type or a shorter one can also be
    // read successfully.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return 3401;
    return value;
}

void KvControlPainter::SetLook(DWORD look) {
    if (look == m_lookId)
        return;
    m_lookId = look;
    switch (look) {
    case 3401:
        m_themeFrameColor = 0x7A6858;
        m_fillEdgeColor = 0xFFFFFF;
        m_fillMidColor = 0xF7D9C1;
        m_themeGridColor = 0xFFCFCE;
        break;
    case 3402:
        m_themeFrameColor = ::GetSysColor(COLOR_ACTIVEBORDER);
        m_fillEdgeColor = ::GetSysColor(COLOR_WINDOW);
        m_fillMidColor = ::GetSysColor(COLOR_BTNFACE);
        m_themeGridColor = 0xE0E0E0;
        break;
    default:
        // Other numbers share these colours, but m_lookId keeps the number itself, which
        // MapGridColor tests.
        m_themeFrameColor = 0xA9A39D;
        m_fillEdgeColor = 0xF2EBE9;
        m_fillMidColor = 0xEDE4E1;
        m_themeGridColor = 0xCCCCCC;
        break;
    }
}

void KvControlPainter::ReloadLook() {
    SetLook(ReadLook());
}

bool KvControlPainter::IsGradientCapable() const {
    // Displays of 8 bits per pixel or fewer and both high-contrast schemes get the solid fill.
    return m_bitsPerPixel >= 9 && m_osThemed && !m_whiteContrast && !m_invertedContrast;
}

void KvControlPainter::FillThemedBackground(CDC* pDC, const RECT& rect) const {
    if (!IsGradientCapable()) {
        pDC->FillSolidRect(&rect, m_fillEdgeColor);
        return;
    }
    // The two bands share this line, where both have the mid colour: top 10 and bottom 30 put it
    // at 20.
    int mid = rect.top + (50 * std::abs(rect.bottom - rect.top)) / 100;
    FillGradientBand(pDC, RECT{rect.left, rect.top, rect.right, mid}, m_fillMidColor,
                     m_fillEdgeColor);
    FillGradientBand(pDC, RECT{rect.left, mid, rect.right, rect.bottom}, m_fillEdgeColor,
                     m_fillMidColor);
}

// 64 strips from the bottom of the band upward, blending from `bottom` to `top`.
void KvControlPainter::FillGradientBand(CDC* pDC, const RECT& band, COLORREF bottom,
                                        COLORREF top) const {
    if (bottom == top) {
        CBrush brush(bottom);
        pDC->FillRect(&band, &brush);
        return;
    }
    int height = std::abs(band.bottom - band.top);
    for (int h = 0; h < kSteps; ++h) {
        // Multiplying before the shift keeps rounding errors from adding up, and each strip starts
        // where the last one ended. For a height of 100 the first strip covers 0 to 1 and the last
        // 98 to 100, measured from the bottom.
        RECT strip{band.left, band.bottom - ((height * (h + 1)) >> 6), band.right,
                   band.bottom - ((height * h) >> 6)};
        // Bands less than 64 units high leave some strips empty.
        if (strip.bottom == strip.top)
            continue;
        CBrush brush(Blend(bottom, top, h));
        pDC->FillRect(&strip, &brush);
    }
}

COLORREF KvControlPainter::MapGridColor(COLORREF color) const {
    // The top byte is ignored in the comparison, but a colour that is not replaced is returned
    // with it.
    COLORREF c = color & 0xFFFFFF;
    // Each of the three colours is the grid colour of one look and stays as it is under that look;
    // under another it is replaced. So 0xFFCFCE is kept under 3401 and becomes 0xE0E0E0 under
    // 3402.
    if (c == m_lookGridColor1)
        return m_lookId == 3401 ? color : m_themeGridColor;
    if (c == m_lookGridColor2)
        return m_lookId == 3402 ? color : m_themeGridColor;
    if (c == m_lookGridColor3)
        return (m_lookId == 3400 || m_lookId == 2008) ? color : m_themeGridColor;
    return color;
}
