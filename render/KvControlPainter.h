// The process-wide theme painter: holds the current look (read from the per-user registry value
// "ApplicationLook", changed by the host's theme message) and the colours derived from it, and
// offers the themed gradient background, the themed frame colour and the grid colour mapping. It
// lies below the primitives and grids that paint with it; the control only chooses the look.
#pragma once

#include "platform/ole/CObject.h"
#include "plotvia/WinTypes.h"

class CDC;

class KvControlPainter : public CObject {
public:
    // Reads the display capabilities, then ReloadLook.
    KvControlPainter();
    ~KvControlPainter() override = default;

    // The module's instance (created on first use).
    static KvControlPainter& GetShared();

    // ---- look ---------------------------------------------------------------------------
    // The registry look, or 3401 when the key or a 32-bit value is missing.
    static DWORD ReadLook();
    // Loads the colours of a look; nothing when it is the current one.
    void SetLook(DWORD look);
    void ReloadLook();
    bool IsGradientCapable() const;

    // ---- services ------------------------------------------------------------------------
    // White-to-mid-to-white vertical gradient over rect (solid edge colour when not capable).
    void FillThemedBackground(CDC* pDC, const RECT& rect) const;
    // A grid colour equal to one of the three look grid colours follows the look.
    COLORREF MapGridColor(COLORREF color) const;

    // ---- state read by the primitives and tests ------------------------------------------------
    DWORD GetLookId() const { return m_lookId; }
    COLORREF GetThemeFrameColor() const { return m_themeFrameColor; }
    COLORREF GetFillEdgeColor() const { return m_fillEdgeColor; }
    COLORREF GetFillMidColor() const { return m_fillMidColor; }
    COLORREF GetThemeGridColor() const { return m_themeGridColor; }
    // Overrides the measured display capabilities (hosts emulating a display, tests).
    void SetDisplayCapabilities(int bitsPerPixel, bool osThemed);
    // Re-reads the high-contrast flags from the system colours.
    void ReadContrast();

private:
    void FillGradientBand(CDC* pDC, const RECT& band, COLORREF bottom, COLORREF top) const;

    bool m_osThemed = true;
    bool m_invertedContrast = false;
    bool m_whiteContrast = false;
    int m_bitsPerPixel = 32;
    DWORD m_lookId = 0;
    COLORREF m_themeFrameColor = 0;
    COLORREF m_fillEdgeColor = 0;
    COLORREF m_fillMidColor = 0;
    COLORREF m_themeGridColor = 0;
    COLORREF m_lookGridColor1 = 0xFFCFCE;
    COLORREF m_lookGridColor2 = 0xE0E0E0;
    COLORREF m_lookGridColor3 = 0xCCCCCC;
};
