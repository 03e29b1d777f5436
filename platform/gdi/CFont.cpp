/*
 * Creates font handles from a LOGFONTW or from single values and hands them to Attach, whose
 * answer tells whether a font was made. A size in points passes from CreatePointFont through
 * CreatePointFontIndirect, which rescales the height, to CreateFontIndirect.
 */
#include "platform/gdi/CFont.h"

#include <cstdlib>

#include "platform/gdi/CDC.h"

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf) {
    return Attach(ToGdiObj(::CreateFontIndirectW(lf)));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCWSTR face) {
    return Attach(ToGdiObj(::CreateFontW(height, width, escapement, orientation, weight, italic,
                                         underline, strikeOut, charSet, outPrecision, clipPrecision,
                                         quality, pitchAndFamily, face)));
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lf, CDC* dc) {
    if (!lf)
        return FALSE;
    HDC hdc = dc ? dc->m_hDC : nullptr;
    // Without a device, a temporary memory device compatible with the screen supplies the
    // resolution; only this one is deleted below, never the caller's.
    HDC screen = hdc ? nullptr : ::CreateCompatibleDC(nullptr);
    HDC use = hdc ? hdc : screen;
    LOGFONTW copy = *lf;
    // Tenths of a point to device pixels, then to the device's logical units.
    POINT pts[2] = {{0, 0}, {0, MulDiv(::GetDeviceCaps(use, LOGPIXELSY), lf->lfHeight, 720)}};
    ::DPtoLP(use, pts, 2);
    // Subtracting the mapped origin leaves a pure length, and the minus sign asks for character
    // height, not cell height. At 96 dpi with one unit per pixel, 120 becomes 96 * 120 / 720 = 16,
    // stored as -16.
    copy.lfHeight = -std::abs(pts[1].y - pts[0].y);
    if (screen)
        ::DeleteDC(screen);
    return CreateFontIndirect(&copy);
}

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR face, CDC* dc) {
    LOGFONTW lf;
    lf.lfHeight = pointSize;
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face[i];
    return CreatePointFontIndirect(&lf, dc);
}

int CFont::GetLogFont(LOGFONTW* lf) const {
    return GetObject(sizeof(LOGFONTW), lf);
}

CFont* CFont::FromHandle(HFONT font) {
    return static_cast<CFont*>(CGdiObject::FromHandle(ToGdiObj(font)));
}
