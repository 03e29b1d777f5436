// A font described by a LOGFONTW; resolved to an installed face when first drawn or measured.
#pragma once

#include "platform/gdi/CGdiObject.h"

class CDC;

class CFont : public CGdiObject {
public:
    CFont() = default;
    BOOL CreateFontIndirect(const LOGFONTW* lf);
    BOOL CreateFontIndirectW(const LOGFONTW* lf) { return CreateFontIndirect(lf); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCWSTR face);
    // lf->lfHeight in tenths of a point, turned into logical units of `dc` (the screen when null).
    BOOL CreatePointFontIndirect(const LOGFONTW* lf, CDC* dc = nullptr);
    BOOL CreatePointFont(int pointSize, LPCWSTR face, CDC* dc = nullptr);
    int GetLogFont(LOGFONTW* lf) const;
    operator HFONT() const { return reinterpret_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT font);
};
