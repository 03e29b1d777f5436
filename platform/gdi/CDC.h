// A device context: the drawing device over a window's surface, a memory bitmap or a printer.
// It wraps one HDC and forwards to the handle-level functions; the text and visibility members are
// virtual so that a device class of the chart can redirect them.
#pragma once

#include <string>

#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/CPalette.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/CRgn.h"
#include "platform/sys/CPoint.h"
#include "platform/sys/CRect.h"
#include "platform/sys/CSize.h"

class CDC {
public:
    // ---- construction and handle ----
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC(); // deletes the device it holds (Detach first to keep it)

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    BOOL m_bPrinting = FALSE; // set by a printing framework; IsPrinting also honours the device

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC hdc);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc); // null: compatible with the screen
    BOOL DeleteDC();
    // The wrapper of a device: the CDC attached to it, else one kept with the device until it is
    // deleted. Null for a null handle.
    static CDC* FromHandle(HDC hdc);
    BOOL IsPrinting() const;
    int GetDeviceCaps(int index) const;

    // ---- objects ----
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    int SelectObject(CRgn* rgn); // selects a copy as the clip region; answers the region type
    CGdiObject* SelectObject(CGdiObject* obj);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;
    CPalette* GetCurrentPalette() const;
    CPalette* SelectPalette(CPalette* pal, BOOL forceBackground);
    UINT RealizePalette();
    // A process-wide 8 × 8 checkerboard brush: its pixels take the text and background colours.
    static CBrush* GetHalftoneBrush();

    // ---- attributes ----
    int SetROP2(int rop);
    int GetROP2() const;
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const;
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const;
    COLORREF GetNearestColor(COLORREF c) const;
    virtual int SaveDC();
    virtual BOOL RestoreDC(int saved);

    // ---- mapping ----
    int SetMapMode(int mode);
    int GetMapMode() const;
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const;
    CPoint OffsetViewportOrg(int dx, int dy);
    CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
    CSize GetViewportExt() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const;
    CPoint OffsetWindowOrg(int dx, int dy);
    CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
    CSize GetWindowExt() const;
    void LPtoDP(LPPOINT pts, int count = 1) const;
    void LPtoDP(LPRECT r) const;
    void LPtoDP(LPSIZE s) const; // scales by the absolute extent ratio
    void DPtoLP(LPPOINT pts, int count = 1) const;
    void DPtoLP(LPRECT r) const;
    void DPtoLP(LPSIZE s) const; // scales by the absolute extent ratio: never negative
    // Hundredths of a millimetre to and from device pixels (by LOGPIXELSX/Y), and logical units.
    void HIMETRICtoDP(LPSIZE s) const;
    void DPtoHIMETRIC(LPSIZE s) const;
    void HIMETRICtoLP(LPSIZE s) const;
    void LPtoHIMETRIC(LPSIZE s) const;

    // ---- clipping ----
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(LPCRECT r) {
        return IntersectClipRect(r->left, r->top, r->right, r->bottom);
    }
    int SelectClipRgn(CRgn* rgn); // null removes the clip
    int SelectClipRgn(CRgn* rgn, int mode);
    int GetClipBox(LPRECT r) const;
    virtual BOOL PtVisible(int x, int y) const;
    BOOL PtVisible(POINT p) const { return PtVisible(p.x, p.y); }
    virtual BOOL RectVisible(LPCRECT r) const;

    // ---- lines and shapes ----
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const POINT* pts, int count);
    BOOL Polygon(const POINT* pts, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int left, int top, int right, int bottom, int ew, int eh);
    BOOL RoundRect(LPCRECT r, POINT corner) {
        return RoundRect(r->left, r->top, r->right, r->bottom, corner.x, corner.y);
    }
    void FillRect(LPCRECT r, CBrush* brush);
    void FillSolidRect(LPCRECT r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void FrameRect(LPCRECT r, CBrush* brush);
    void InvertRect(LPCRECT r);
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
    COLORREF SetPixel(int x, int y, COLORREF c);
    COLORREF GetPixel(int x, int y) const;

    // ---- block transfers ----
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc,
                    DWORD rop);
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop);

    // ---- text (hooks: overrides need not call the base) ----
    virtual BOOL TextOutW(int x, int y, LPCWSTR s, int count);
    BOOL TextOutW(int x, int y, const std::u16string& s) {
        return TextOutW(x, y, s.c_str(), static_cast<int>(s.size()));
    }
    virtual BOOL ExtTextOutW(int x, int y, UINT options, LPCRECT r, LPCWSTR s, UINT count,
                             LPINT dx);
    virtual CSize TabbedTextOutW(int x, int y, LPCWSTR s, int count, int tabCount, LPINT tabStops,
                                 int tabOrigin);
    virtual int DrawTextW(LPCWSTR s, int count, LPRECT r, UINT format);
    int DrawTextW(const std::u16string& s, LPRECT r, UINT format) {
        return DrawTextW(s.c_str(), static_cast<int>(s.size()), r, format);
    }
    virtual int DrawTextExW(LPWSTR s, int count, LPRECT r, UINT format, DRAWTEXTPARAMS* params);
    CSize GetTextExtent(LPCWSTR s, int count) const;
    CSize GetTextExtent(const std::u16string& s) const {
        return GetTextExtent(s.c_str(), static_cast<int>(s.size()));
    }
    CSize GetOutputTextExtent(LPCWSTR s, int count) const { return GetTextExtent(s, count); }
    BOOL GetTextMetrics(TEXTMETRICW* tm) const;
};
