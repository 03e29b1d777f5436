/*
 * Wraps a device context handle and forwards drawing, mapping, clipping and text calls to the
 * global GDI functions. The DeviceContext behind a handle remembers one CDC as its wrapper, which
 * lets FromHandle return the same object for the same handle. An object needs a handle from
 * Attach, CreateCompatibleDC or FromHandle before it can draw, and its destructor deletes a handle
 * it still holds, so a borrowed one must be detached first. Size conversions, 3D frames and tabbed
 * text are worked out here rather than merely forwarded.
 */
#include "platform/gdi/CDC.h"

#include <cstdlib>

#include "platform/gdi/DeviceContext.h"

namespace {
// The cast is unchecked, so the type named must match the kind of handle. The selection methods
// keep to this because GDI returns the previous object of the same kind.
template <class T> T* Wrap(HGDIOBJ h) {
    return static_cast<T*>(CGdiObject::FromHandle(h));
}

// Starts at 1 by 1 so that a query that fails without writing still leaves the size conversions a
// divisor other than 0.
SIZE Ext(HDC hdc, bool window) {
    SIZE s{1, 1};
    if (window)
        ::GetWindowExtEx(hdc, &s);
    else
        ::GetViewportExtEx(hdc, &s);
    return s;
}
} // namespace

// ---- construction and handle
// -----------------------------------------------------------------------

CDC::~CDC() {
    // Detach runs first, as the argument, so the context no longer points to this object when its
    // handle is deleted.
    if (m_hDC)
        ::DeleteDC(Detach());
}

// Meant for an object that holds no handle: a handle already in m_hDC is overwritten, not deleted.
// An unknown handle gives FALSE and changes nothing.
BOOL CDC::Attach(HDC hdc) {
    DeviceContext* dc = DeviceContext::From(hdc);
    if (!dc)
        return FALSE;
    m_hDC = m_hAttribDC = hdc;
    // The first wrapper keeps its place. Another CDC attached to the same handle can draw on it,
    // but FromHandle goes on returning the first.
    if (!dc->wrapper) {
        dc->wrapper = this;
        dc->wrapperOwned = false;
    }
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    // Only the remembered wrapper clears the link; another CDC on the same handle must leave it
    // alone.
    if (DeviceContext* dc = DeviceContext::From(h))
        if (dc->wrapper == this)
            dc->wrapper = nullptr;
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

// A null dc passes a null handle, for which GDI makes a memory context compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC() {
    if (!m_hDC)
        return FALSE;
    // Detach clears the object before the delete, so it is empty afterwards even if the delete
    // fails.
    return ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hdc) {
    DeviceContext* dc = DeviceContext::From(hdc);
    if (!dc)
        return nullptr;
    if (!dc->wrapper) {
        auto* w = new CDC;
        // Set directly instead of through Attach, which would record the new wrapper as not owned.
        w->m_hDC = w->m_hAttribDC = hdc;
        dc->wrapper = w;
        dc->wrapperOwned = true;
    }
    return dc->wrapper;
}

BOOL CDC::IsPrinting() const {
    return m_bPrinting || ::IsPrintingDC(m_hDC);
}
int CDC::GetDeviceCaps(int index) const {
    return ::GetDeviceCaps(m_hDC, index);
}

// ---- objects
// ----------------------------------------------------------------------------------------

CPen* CDC::SelectObject(CPen* pen) {
    // The pen selected before comes back as a wrapper, so the caller can select it again when
    // done. A null pen changes nothing and returns null; the brush, font and bitmap versions work
    // alike.
    return pen ? Wrap<CPen>(::SelectObject(m_hDC, pen->m_hObject)) : nullptr;
}
CBrush* CDC::SelectObject(CBrush* brush) {
    return brush ? Wrap<CBrush>(::SelectObject(m_hDC, brush->m_hObject)) : nullptr;
}
CFont* CDC::SelectObject(CFont* font) {
    return font ? Wrap<CFont>(::SelectObject(m_hDC, font->m_hObject)) : nullptr;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return bitmap ? Wrap<CBitmap>(::SelectObject(m_hDC, bitmap->m_hObject)) : nullptr;
}
// A region becomes the clip region, so the result is a region code and not a previous object. A
// null region removes the clipping.
int CDC::SelectObject(CRgn* rgn) {
    return ::SelectClipRgn(m_hDC, rgn ? HRGN(*rgn) : nullptr);
}
CGdiObject* CDC::SelectObject(CGdiObject* obj) {
    if (!obj)
        return nullptr;
    // GDI answers the selection of a region with a code instead of a handle, which must not be
    // wrapped as an object. Null is therefore the normal result for a region.
    if (::GetObjectType(obj->m_hObject) == OBJ_REGION) {
        ::SelectClipRgn(m_hDC, reinterpret_cast<HRGN>(obj->m_hObject));
        return nullptr;
    }
    return CGdiObject::FromHandle(::SelectObject(m_hDC, obj->m_hObject));
}
CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}
CPen* CDC::GetCurrentPen() const {
    return Wrap<CPen>(::GetCurrentObject(m_hDC, OBJ_PEN));
}
CBrush* CDC::GetCurrentBrush() const {
    return Wrap<CBrush>(::GetCurrentObject(m_hDC, OBJ_BRUSH));
}
CFont* CDC::GetCurrentFont() const {
    return Wrap<CFont>(::GetCurrentObject(m_hDC, OBJ_FONT));
}
CBitmap* CDC::GetCurrentBitmap() const {
    return Wrap<CBitmap>(::GetCurrentObject(m_hDC, OBJ_BITMAP));
}
CPalette* CDC::GetCurrentPalette() const {
    return Wrap<CPalette>(::GetCurrentObject(m_hDC, OBJ_PAL));
}
CPalette* CDC::SelectPalette(CPalette* pal, BOOL forceBackground) {
    // Tested here because the palette is dereferenced for its handle below.
    if (!pal)
        return nullptr;
    return CPalette::FromHandle(::SelectPalette(m_hDC, *pal, forceBackground));
}
UINT CDC::RealizePalette() {
    return ::RealizePalette(m_hDC);
}

CBrush* CDC::GetHalftoneBrush() {
    // Made by the first call and shared by all later ones, so callers must not delete it. The
    // stock brush is turned into a pattern brush with the halftone mark before its wrapper is
    // handed out.
    static CBrush* brush = [] {
        GdiObject* o = GdiObject::CreateStock(OBJ_BRUSH);
        o->brush.lbStyle = BS_PATTERN;
        o->halftone = true;
        return static_cast<CBrush*>(CGdiObject::FromHandle(o->Handle()));
    }();
    return brush;
}

// ---- attributes
// -------------------------------------------------------------------------------------

int CDC::SetROP2(int rop) {
    return ::SetROP2(m_hDC, rop);
}
int CDC::GetROP2() const {
    return ::GetROP2(m_hDC);
}
COLORREF CDC::SetTextColor(COLORREF c) {
    return ::SetTextColor(m_hDC, c);
}
COLORREF CDC::GetTextColor() const {
    return ::GetTextColor(m_hDC);
}
COLORREF CDC::SetBkColor(COLORREF c) {
    return ::SetBkColor(m_hDC, c);
}
COLORREF CDC::GetBkColor() const {
    return ::GetBkColor(m_hDC);
}
int CDC::SetBkMode(int mode) {
    return ::SetBkMode(m_hDC, mode);
}
int CDC::GetBkMode() const {
    return ::GetBkMode(m_hDC);
}
UINT CDC::SetTextAlign(UINT align) {
    return ::SetTextAlign(m_hDC, align);
}
UINT CDC::GetTextAlign() const {
    return ::GetTextAlign(m_hDC);
}
int CDC::SetPolyFillMode(int mode) {
    return ::SetPolyFillMode(m_hDC, mode);
}
int CDC::GetPolyFillMode() const {
    return ::GetPolyFillMode(m_hDC);
}
COLORREF CDC::GetNearestColor(COLORREF c) const {
    return ::GetNearestColor(m_hDC, c);
}
int CDC::SaveDC() {
    return ::SaveDC(m_hDC);
}
// A positive number is one that SaveDC returned; a negative one counts back from the present
// state, -1 being the latest save.
BOOL CDC::RestoreDC(int saved) {
    return ::RestoreDC(m_hDC, saved);
}

// ---- mapping
// ----------------------------------------------------------------------------------------

int CDC::SetMapMode(int mode) {
    return ::SetMapMode(m_hDC, mode);
}
int CDC::GetMapMode() const {
    return ::GetMapMode(m_hDC);
}

// Writes five methods for each name: PLV_ORG(Viewport) gives SetViewportOrg, GetViewportOrg,
// OffsetViewportOrg, SetViewportExt and GetViewportExt. The set and offset methods return the
// previous value, and the zeroed locals make that 0, 0 when the call fails without writing.
#define PLV_ORG(Name)                                                                              \
    CPoint CDC::Set##Name##Org(int x, int y) {                                                     \
        POINT old{};                                                                               \
        ::Set##Name##OrgEx(m_hDC, x, y, &old);                                                     \
        return old;                                                                                \
    }                                                                                              \
    CPoint CDC::Get##Name##Org() const {                                                           \
        POINT p{};                                                                                 \
        ::Get##Name##OrgEx(m_hDC, &p);                                                             \
        return p;                                                                                  \
    }                                                                                              \
    CPoint CDC::Offset##Name##Org(int dx, int dy) {                                                \
        POINT old{};                                                                               \
        ::Offset##Name##OrgEx(m_hDC, dx, dy, &old);                                                \
        return old;                                                                                \
    }                                                                                              \
    CSize CDC::Set##Name##Ext(int cx, int cy) {                                                    \
        SIZE old{};                                                                                \
        ::Set##Name##ExtEx(m_hDC, cx, cy, &old);                                                   \
        return old;                                                                                \
    }                                                                                              \
    CSize CDC::Get##Name##Ext() const {                                                            \
        SIZE s{};                                                                                  \
        ::Get##Name##ExtEx(m_hDC, &s);                                                             \
        return s;                                                                                  \
    }
PLV_ORG(Viewport)
PLV_ORG(Window)
#undef PLV_ORG

void CDC::LPtoDP(LPPOINT pts, int count) const {
    ::LPtoDP(m_hDC, pts, count);
}
// A RECT has the layout of two POINTs, so both corners are converted in one call. On a flipped
// axis the corners can change order, for instance top above bottom in value, and they are not
// sorted afterwards.
void CDC::LPtoDP(LPRECT r) const {
    ::LPtoDP(m_hDC, reinterpret_cast<POINT*>(r), 2);
}
void CDC::DPtoLP(LPPOINT pts, int count) const {
    ::DPtoLP(m_hDC, pts, count);
}
void CDC::DPtoLP(LPRECT r) const {
    ::DPtoLP(m_hDC, reinterpret_cast<POINT*>(r), 2);
}

// A size scales by the ratio of the extents and ignores the origins. With a window extent of 1000
// and a viewport extent of 500, cx 300 becomes 150. The absolute values keep a flipped axis from
// turning the size negative.
void CDC::LPtoDP(LPSIZE s) const {
    SIZE w = Ext(m_hDC, true), v = Ext(m_hDC, false);
    s->cx = MulDiv(s->cx, std::abs(v.cx), std::abs(w.cx));
    s->cy = MulDiv(s->cy, std::abs(v.cy), std::abs(w.cy));
}

// The inverse ratio, rounded to whole units, so a round trip can lose the value: with window
// extent 100 and viewport extent 300, cx 1 becomes 0.
void CDC::DPtoLP(LPSIZE s) const {
    SIZE w = Ext(m_hDC, true), v = Ext(m_hDC, false);
    s->cx = MulDiv(s->cx, std::abs(w.cx), std::abs(v.cx));
    s->cy = MulDiv(s->cy, std::abs(w.cy), std::abs(v.cy));
}

// An inch has 2540 HIMETRIC units. At 96 pixels per inch, 2540 becomes 96 and 1000 becomes 38,
// rounded from 37.8.
void CDC::HIMETRICtoDP(LPSIZE s) const {
    s->cx = MulDiv(s->cx, GetDeviceCaps(LOGPIXELSX), 2540);
    s->cy = MulDiv(s->cy, GetDeviceCaps(LOGPIXELSY), 2540);
}

// Rounding shows on the way back: at 96 pixels per inch, the 38 pixels that came from 1000 units
// give 1005.
void CDC::DPtoHIMETRIC(LPSIZE s) const {
    s->cx = MulDiv(s->cx, 2540, GetDeviceCaps(LOGPIXELSX));
    s->cy = MulDiv(s->cy, 2540, GetDeviceCaps(LOGPIXELSY));
}

// Device pixels are the common step, so the order of the calls matters and the value is rounded
// twice, first to whole pixels.
void CDC::HIMETRICtoLP(LPSIZE s) const {
    HIMETRICtoDP(s);
    DPtoLP(s);
}

// The mirror image of HIMETRICtoLP, again through whole pixels.
void CDC::LPtoHIMETRIC(LPSIZE s) const {
    LPtoDP(s);
    DPtoHIMETRIC(s);
}

// ---- clipping
// ---------------------------------------------------------------------------------------

int CDC::IntersectClipRect(int l, int t, int r, int b) {
    return ::IntersectClipRect(m_hDC, l, t, r, b);
}
int CDC::SelectClipRgn(CRgn* rgn) {
    return ::SelectClipRgn(m_hDC, rgn ? HRGN(*rgn) : nullptr);
}
// With mode RGN_COPY a null region resets the clipping; the other modes need a region to combine.
int CDC::SelectClipRgn(CRgn* rgn, int mode) {
    return ::ExtSelectClipRgn(m_hDC, rgn ? HRGN(*rgn) : nullptr, mode);
}
int CDC::GetClipBox(LPRECT r) const {
    return ::GetClipBox(m_hDC, r);
}
BOOL CDC::PtVisible(int x, int y) const {
    return ::PtVisible(m_hDC, x, y);
}
BOOL CDC::RectVisible(LPCRECT r) const {
    return ::RectVisible(m_hDC, r);
}

// ---- lines and shapes
// -------------------------------------------------------------------------------

CPoint CDC::MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}
CPoint CDC::GetCurrentPosition() const {
    POINT p{};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}
BOOL CDC::LineTo(int x, int y) {
    return ::LineTo(m_hDC, x, y);
}
BOOL CDC::Polyline(const POINT* pts, int count) {
    return ::Polyline(m_hDC, pts, count);
}
BOOL CDC::Polygon(const POINT* pts, int count) {
    return ::Polygon(m_hDC, pts, count);
}
BOOL CDC::Rectangle(int l, int t, int r, int b) {
    return ::Rectangle(m_hDC, l, t, r, b);
}
BOOL CDC::Ellipse(int l, int t, int r, int b) {
    return ::Ellipse(m_hDC, l, t, r, b);
}
BOOL CDC::RoundRect(int l, int t, int r, int b, int ew, int eh) {
    return ::RoundRect(m_hDC, l, t, r, b, ew, eh);
}
// A null brush makes this a call without effect; the test also guards the dereference below.
void CDC::FillRect(LPCRECT r, CBrush* brush) {
    if (brush)
        ::FillRect(m_hDC, r, *brush);
}
// Fills through the background colour and an opaque empty text output, as the class library
// does; the background colour stays changed.
void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
    ::SetBkColor(m_hDC, c);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
}
// A negative width or height gives a rectangle that runs backwards from x or y, which Draw3dRect
// uses for its right and bottom edges.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, c);
}
void CDC::FrameRect(LPCRECT r, CBrush* brush) {
    if (brush)
        ::FrameRect(m_hDC, r, *brush);
}
void CDC::InvertRect(LPCRECT r) {
    ::InvertRect(m_hDC, r);
}
// The top and left edges stop one pixel short, leaving the top right and bottom left corners to
// br. For a rectangle from 0, 0 to 10, 5 the top covers x 0 to 8 and the left y 0 to 3, while the
// other two run back from x 10 to 9 and from y 5 to 4. The background colour is br afterwards.
void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br) {
    int x = r->left, y = r->top, cx = r->right - r->left, cy = r->bottom - r->top;
    FillSolidRect(x, y, cx - 1, 1, tl);
    FillSolidRect(x, y, 1, cy - 1, tl);
    FillSolidRect(x + cx, y, -1, cy, br);
    FillSolidRect(x, y + cy, cx, -1, br);
}
COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    return ::SetPixel(m_hDC, x, y, c);
}
COLORREF CDC::GetPixel(int x, int y) const {
    return ::GetPixel(m_hDC, x, y);
}

// ---- block transfers
// --------------------------------------------------------------------------------

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop) {
    // A null source is passed on as a null handle, which suits raster operations that read no
    // source, such as PATCOPY.
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xSrc, ySrc, rop);
}
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc,
                     DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xSrc, ySrc, wSrc, hSrc, rop);
}
BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) {
    return ::PatBlt(m_hDC, x, y, w, h, rop);
}

// ---- text
// -------------------------------------------------------------------------------------------

BOOL CDC::TextOutW(int x, int y, LPCWSTR s, int count) {
    return ::TextOutW(m_hDC, x, y, s, count);
}
BOOL CDC::ExtTextOutW(int x, int y, UINT options, LPCRECT r, LPCWSTR s, UINT count, LPINT dx) {
    return ::ExtTextOutW(m_hDC, x, y, options, r, s, count, dx);
}
CSize CDC::TabbedTextOutW(int x, int y, LPCWSTR s, int count, int tabCount, LPINT tabStops,
                          int tabOrigin) {
    // Text between tabs goes to the next tab stop (every 8 average widths without stops).
    if (!s)
        return CSize(0, 0);
    // A negative count stands for a text that ends with a zero character, whose length is counted
    // here.
    if (count < 0)
        for (count = 0; s[count]; ++count) {
        }
    TEXTMETRICW tm;
    ::GetTextMetricsW(m_hDC, &tm);
    // The first tab stop doubles as the regular spacing, which is what applies when it is the only
    // one.
    int pos = x, start = 0, step = tabCount > 0 && tabStops ? tabStops[0] : 8 * tm.tmAveCharWidth;
    // A step of 0 would divide by zero below, and a negative one would give wrong stops.
    if (step <= 0)
        step = 8 * tm.tmAveCharWidth;
    // Runs one place past the last character, so that the piece after the last tab is drawn by the
    // same code.
    for (int i = 0; i <= count; ++i) {
        if (i < count && s[i] != u'\t')
            continue;
        ::TextOutW(m_hDC, pos, y, s + start, i - start);
        pos += GetTextExtent(s + start, i - start).cx;
        if (i < count) {
            // The next multiple of step strictly to the right of pos: with origin 0 and step 64,
            // both 64 and 70 lead to 128, so a tab always moves on.
            int next = tabOrigin + ((pos - tabOrigin) / step + 1) * step;
            // With several stops the first one beyond pos is taken, so they must be in ascending
            // order. Past the last stop the multiple of the first stays in force.
            for (int k = 0; tabCount > 1 && tabStops && k < tabCount; ++k)
                if (tabOrigin + tabStops[k] > pos) {
                    next = tabOrigin + tabStops[k];
                    break;
                }
            pos = next;
        }
        // The next piece begins after the tab, which is never drawn itself.
        start = i + 1;
    }
    // The width runs from x to the end of the last piece, gaps included; the height is one line,
    // even for an empty text.
    return CSize(pos - x, tm.tmHeight);
}
int CDC::DrawTextW(LPCWSTR s, int count, LPRECT r, UINT format) {
    return ::DrawTextW(m_hDC, s, count, r, format);
}
int CDC::DrawTextExW(LPWSTR s, int count, LPRECT r, UINT format, DRAWTEXTPARAMS* params) {
    if (!r)
        return 0;
    // The margins narrow a copy, so the caller's rectangle changes only when DT_CALCRECT asks for
    // a measurement.
    RECT inner = *r;
    if (params) {
        inner.left += params->iLeftMargin;
        inner.right -= params->iRightMargin;
    }
    int h = ::DrawTextW(m_hDC, s, count, &inner, format);
    if (format & DT_CALCRECT) {
        // The right margin taken off above is put back. With left 0, both margins 5 and a text 40
        // wide, inner ends at 45 and the caller gets 50.
        r->right = inner.right + (params ? params->iRightMargin : 0);
        r->bottom = inner.bottom;
    }
    if (params)
        params->uiLengthDrawn = count < 0 ? 0 : static_cast<UINT>(count);
    return h;
}
// The size stays 0 by 0 if the call fails without writing. TabbedTextOutW relies on the width to
// advance from piece to piece.
CSize CDC::GetTextExtent(LPCWSTR s, int count) const {
    SIZE size{};
    ::GetTextExtentPoint32W(m_hDC, s, count, &size);
    return size;
}
BOOL CDC::GetTextMetrics(TEXTMETRICW* tm) const {
    return ::GetTextMetricsW(m_hDC, tm);
}
