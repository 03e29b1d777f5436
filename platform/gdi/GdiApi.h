// The handle-level interface of the drawing device: object creation and deletion, device state,
// drawing, text, colours, and the few functions the window system uses to make devices over its
// pixel surfaces. Coordinates are logical unless a name says otherwise; regions are in device
// units.
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "platform/sys/RectOps.h"
#include "plotvia/WinError.h"

class PixelSurface;
class VectorTarget;

// ---- devices ------------------------------------------------------------------------------------
// A window's paint device over a part of a surface: device (0, 0) is surface pixel `origin`, and
// nothing outside `clip` (device coordinates; null means no limit) is touched. `owner` is what
// WindowFromDC answers. A null surface gives a device that measures but draws nothing.
HDC CreateSurfaceDC(PixelSurface* surface, HWND owner, POINT origin, const RECT* clip);
// Changes the limit of a device made by CreateSurfaceDC (for a new paint cycle); null removes it.
void SetSurfaceDCClip(HDC hdc, const RECT* clip);
// A printer-like device drawing into `surface` with its own resolution; its printing flag is set.
HDC CreatePrinterDC(PixelSurface* surface, int dpiX, int dpiY);
// A device drawing into a vector target (a PDF, SVG or PostScript page, or an image, made with
// cairo) in the target's device units, at its resolution. `printing` sets the printing flag. The
// target must outlive the device.
HDC CreateVectorDC(VectorTarget* target, bool printing);
HDC CreateCompatibleDC(HDC hdc); // null: compatible with the screen
BOOL DeleteDC(HDC hdc);
HWND WindowFromDC(HDC hdc);
BOOL IsPrintingDC(HDC hdc);
// The surface a device draws into (the selected bitmap's for memory devices), or null.
PixelSurface* GetDCSurface(HDC hdc);

// ---- objects ------------------------------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH GetSysColorBrush(int index);
HFONT CreateFontIndirectW(const LOGFONTW* lf);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode); // rectangles: RGN_AND, RGN_COPY, RGN_OR of
                                                    // rectangles that form a rectangle
int GetRgnBox(HRGN rgn, RECT* r);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* r);
BOOL EqualRgn(HRGN a, HRGN b);
HPALETTE CreatePalette(const LOGPALETTE* lp);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// A bitmap holding a copy of `pixels` (0x00RRGGBB, `width` × `height`, rows top-down).
HBITMAP CreateBitmapFromPixels(int width, int height, const DWORD* pixels);
PixelSurface* GetBitmapSurface(HBITMAP bitmap);

HGDIOBJ GetStockObject(int index);
DWORD GetObjectType(HGDIOBJ obj);
int GetObjectW(HGDIOBJ obj, int size, void* buffer);
BOOL DeleteObject(HGDIOBJ obj);
// Typed conveniences: the handle kinds are distinct types here.
inline HGDIOBJ ToGdiObj(HPEN h) {
    return reinterpret_cast<HGDIOBJ>(h);
}
inline HGDIOBJ ToGdiObj(HBRUSH h) {
    return reinterpret_cast<HGDIOBJ>(h);
}
inline HGDIOBJ ToGdiObj(HFONT h) {
    return reinterpret_cast<HGDIOBJ>(h);
}
inline HGDIOBJ ToGdiObj(HRGN h) {
    return reinterpret_cast<HGDIOBJ>(h);
}
inline HGDIOBJ ToGdiObj(HBITMAP h) {
    return reinterpret_cast<HGDIOBJ>(h);
}
inline HGDIOBJ ToGdiObj(HPALETTE h) {
    return reinterpret_cast<HGDIOBJ>(h);
}
inline HGDIOBJ ToGdiObj(HGDIOBJ h) {
    return h;
}
template <class H> BOOL DeleteObject(H h) {
    return DeleteObject(ToGdiObj(h));
}
template <class H> int GetObjectW(H h, int size, void* buffer) {
    return GetObjectW(ToGdiObj(h), size, buffer);
}

// Live objects created and not yet deleted (stock objects excluded); type 0 counts every kind.
int GdiLiveObjectCount(DWORD objType = 0);
int GdiLiveDCCount();

// ---- selection ----------------------------------------------------------------------------------
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
HPEN SelectObject(HDC hdc, HPEN pen);
HBRUSH SelectObject(HDC hdc, HBRUSH brush);
HFONT SelectObject(HDC hdc, HFONT font);
HBITMAP SelectObject(HDC hdc, HBITMAP bitmap);
HGDIOBJ GetCurrentObject(HDC hdc, UINT objType);
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL forceBackground);
UINT RealizePalette(HDC hdc);

// ---- attributes ---------------------------------------------------------------------------------
int SetROP2(HDC hdc, int rop);
int GetROP2(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF c);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF c);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved); // < 0: relative to the top of the stack
int GetDeviceCaps(HDC hdc, int index);

// ---- mapping ------------------------------------------------------------------------------------
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL SetViewportExtEx(HDC hdc, int cx, int cy, SIZE* old);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL SetWindowExtEx(HDC hdc, int cx, int cy, SIZE* old);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* old);
BOOL GetViewportOrgEx(HDC hdc, POINT* p);
BOOL GetViewportExtEx(HDC hdc, SIZE* s);
BOOL GetWindowOrgEx(HDC hdc, POINT* p);
BOOL GetWindowExtEx(HDC hdc, SIZE* s);
BOOL LPtoDP(HDC hdc, POINT* pts, int count);
BOOL DPtoLP(HDC hdc, POINT* pts, int count);

// ---- clipping (regions in device units, rectangles in logical units) ----------------------------
int GetClipRgn(HDC hdc, HRGN rgn);    // 1: copied, 0: the device is not clipped, -1: error
int SelectClipRgn(HDC hdc, HRGN rgn); // null removes the clip
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, RECT* r);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* r);

// ---- drawing ------------------------------------------------------------------------------------
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL GetCurrentPositionEx(HDC hdc, POINT* p);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* pts, int count);
BOOL Polygon(HDC hdc, const POINT* pts, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ew, int eh);
int FillRect(HDC hdc, const RECT* r, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* r, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* r);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);

// ---- text (UTF-16; count -1 means up to the terminator) -----------------------------------------
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR s, int count);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* r, LPCWSTR s, UINT count,
                 const INT* dx);
int DrawTextW(HDC hdc, LPCWSTR s, int count, RECT* r, UINT format);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int count, SIZE* size);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm);
int GetTextFaceW(HDC hdc, int count, LPWSTR face);

// ---- colours ------------------------------------------------------------------------------------
DWORD GetSysColor(int index);
BOOL SetSysColors(int count, const INT* indices, const COLORREF* colors);
void ResetSysColors(); // back to the classic values (tests)
COLORREF GetNearestColor(HDC hdc, COLORREF c);
// Automation colour to device colour: 0x80 in the high byte names a system colour, 0x02 (palette
// relative) and 0x00 are plain colours, anything else is E_INVALIDARG.
HRESULT OleTranslateColor(OLE_COLOR clr, HPALETTE pal, COLORREF* out);

// ---- observing calls (tests that count how a shape reaches the device) ------------------------
struct GdiCall {
    int op; // 1 Polyline, 2 Polygon, 3 MoveTo, 4 LineTo, 5 TextOutW, 6 GetTextExtentPoint32W
    HDC hdc;
    const POINT*
        pts; // the caller's points (logical), or the single point of MoveTo/LineTo/TextOutW
    int count;
};
using GdiCallObserver = void (*)(const GdiCall& call, void* context);
void GdiSetCallObserver(GdiCallObserver observer, void* context); // null stops observing
void GdiNotifyCall(int op, HDC hdc, const POINT* pts, int count);
