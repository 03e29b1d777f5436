// Creation, queries and deletion of pens, brushes, fonts, regions, palettes and bitmaps.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"

namespace {
// Accepts corners in either order and turns a rectangle without area into all zeros, so that null
// regions have one single form. For example (10, 5, 2, 5) is sorted to {2, 5, 10, 5}, has equal
// top and bottom, and becomes {0, 0, 0, 0}.
RECT Normalised(int l, int t, int r, int b) {
    RECT rc{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    if (rc.left == rc.right || rc.top == rc.bottom)
        rc = RECT{};
    return rc;
}
bool RectEmpty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// Copies at most LF_FACESIZE - 1 characters and then writes the terminator, so a longer name is
// cut. The source must not be null.
void CopyFace(WCHAR* dst, const char16_t* src) {
    int i = 0;
    for (; src[i] && i < LF_FACESIZE - 1; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

// Builds a new record on each call; GetStockObject keeps the result so that an index is built
// once. An index without a case gives null.
GdiObject* MakeStock(int index) {
    auto pen = [](UINT style, COLORREF c) {
        GdiObject* o = GdiObject::CreateStock(OBJ_PEN);
        o->pen.lopnStyle = style;
        o->pen.lopnColor = c;
        return o;
    };
    auto brush = [](UINT style, COLORREF c) {
        GdiObject* o = GdiObject::CreateStock(OBJ_BRUSH);
        o->brush.lbStyle = style;
        o->brush.lbColor = c;
        return o;
    };
    auto font = [](LONG height, const char16_t* face) {
        GdiObject* o = GdiObject::CreateStock(OBJ_FONT);
        o->font.lfHeight = height;
        CopyFace(o->font.lfFaceName, face);
        return o;
    };
    switch (index) {
    case WHITE_BRUSH:
        return brush(BS_SOLID, 0xFFFFFF);
    case LTGRAY_BRUSH:
        return brush(BS_SOLID, 0xC0C0C0);
    case GRAY_BRUSH:
        return brush(BS_SOLID, 0x808080);
    case DKGRAY_BRUSH:
        return brush(BS_SOLID, 0x404040);
    case BLACK_BRUSH:
        return brush(BS_SOLID, 0);
    case NULL_BRUSH:
        return brush(BS_NULL, 0);
    case WHITE_PEN:
        return pen(PS_SOLID, 0xFFFFFF);
    case BLACK_PEN:
        return pen(PS_SOLID, 0);
    case NULL_PEN:
        return pen(PS_NULL, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        return font(-13, u"Monospace");
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        return font(-13, u"Sans Serif");
    case DEFAULT_GUI_FONT:
        return font(-11, u"Sans Serif");
    case DEFAULT_PALETTE: {
        GdiObject* o = GdiObject::CreateStock(OBJ_PAL);
        static const COLORREF base[16] = {
            0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
            0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
        // A COLORREF holds red in its low byte, so the second entry, 0x000080, becomes red 128
        // with green and blue 0.
        for (COLORREF c : base)
            o->palette.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
        return o;
    }
    default:
        return nullptr;
    }
}

// Stores a copy of the caller's pen with the unused y width cleared and a negative width raised to
// 0, so a width of -3 is kept as 0.
GdiObject* NewPen(const LOGPEN& lp) {
    GdiObject* o = GdiObject::Create(OBJ_PEN);
    o->pen = lp;
    o->pen.lopnWidth.y = 0;
    if (o->pen.lopnWidth.x < 0)
        o->pen.lopnWidth.x = 0;
    return o;
}

// Passes null through, so a failed creation or lookup reaches the caller as a null handle.
template <class H> H As(GdiObject* o) {
    return o ? reinterpret_cast<H>(o->Handle()) : nullptr;
}
} // namespace

// ---- pens and brushes
// --------------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
    LOGPEN lp{static_cast<UINT>(style), POINT{width, 0}, color};
    return CreatePenIndirect(&lp);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    // The style is masked before the range check, so flag bits outside PS_STYLE_MASK do not make a
    // pen fail.
    if (!lp || (lp->lopnStyle & PS_STYLE_MASK) > PS_INSIDEFRAME)
        return nullptr;
    return As<HPEN>(NewPen(*lp));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb{BS_SOLID, color, 0};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    LOGBRUSH lb{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    // Pattern brushes are refused here because they need a surface, which CreatePatternBrush
    // supplies. The hatch is unsigned, so a negative value given to CreateHatchBrush becomes huge
    // and fails the limit of 5 as well.
    if (!lb || lb->lbStyle > BS_HATCHED || (lb->lbStyle == BS_HATCHED && lb->lbHatch > 5))
        return nullptr;
    GdiObject* o = GdiObject::Create(OBJ_BRUSH);
    o->brush = *lb;
    return As<HBRUSH>(o);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    GdiObject* b = GdiObject::From(OBJ_BITMAP, reinterpret_cast<HGDIOBJ>(bitmap));
    if (!b || !b->pixels)
        return nullptr;
    GdiObject* o = GdiObject::Create(OBJ_BRUSH);
    o->brush.lbStyle = BS_PATTERN;
    o->pixels = std::make_shared<PixelSurface>(*b->pixels); // the brush keeps its own copy
    return As<HBRUSH>(o);
}

// Keeps one stock brush for each colour index. A later call updates the colour in that same
// record, so handles given out earlier for the index show the new colour too.
HBRUSH GetSysColorBrush(int index) {
    static std::map<int, GdiObject*> brushes;
    if (index < 0 || index > COLOR_MENUBAR)
        return nullptr;
    // The reference points into the map, where a first lookup inserts null, so assigning to o
    // below also stores the brush.
    GdiObject*& o = brushes[index];
    if (!o)
        o = GdiObject::CreateStock(OBJ_BRUSH);
    o->brush.lbColor = GetSysColor(index); // follows SetSysColors
    return As<HBRUSH>(o);
}

// ---- fonts
// ----------------------------------------------------------------------------------------

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf)
        return nullptr;
    GdiObject* o = GdiObject::Create(OBJ_FONT);
    o->font = *lf;
    // The caller's array may be filled to its last character, so the terminator is forced after
    // the copy.
    o->font.lfFaceName[LF_FACESIZE - 1] = 0;
    return As<HFONT>(o);
}

// Gathers the arguments into a LOGFONTW and leaves the creation to CreateFontIndirectW. The flag
// and style arguments keep only their low byte, which is all the structure can hold.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face)
        CopyFace(lf.lfFaceName, face);
    return CreateFontIndirectW(&lf);
}

// ---- regions
// -------------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    GdiObject* o = GdiObject::Create(OBJ_REGION);
    o->rgn = Normalised(left, top, right, bottom);
    return As<HRGN>(o);
}

HRGN CreateRectRgnIndirect(const RECT* r) {
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

static GdiObject* Region(HRGN h) {
    return GdiObject::From(OBJ_REGION, reinterpret_cast<HGDIOBJ>(h));
}

// Changes the region in place, so the handle stays valid and other holders of it see the new
// rectangle.
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    GdiObject* o = Region(rgn);
    if (!o)
        return FALSE;
    o->rgn = Normalised(left, top, right, bottom);
    return TRUE;
}

// Works on a local copy and writes to dst only at the end. Therefore dst may be the same region as
// a or b, and an error leaves it unchanged. It must already exist, since no region is created
// here.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    GdiObject *d = Region(dst), *ra = Region(a), *rb = Region(b);
    // RGN_COPY reads only a, so b may be null in that mode alone.
    if (!d || !ra || (mode != RGN_COPY && !rb))
        return RGN_ERROR;
    RECT r = ra->rgn;
    if (mode == RGN_AND) {
        RECT x{std::max(r.left, rb->rgn.left), std::max(r.top, rb->rgn.top),
               std::min(r.right, rb->rgn.right), std::min(r.bottom, rb->rgn.bottom)};
        // Operands that do not meet give crossed edges: {0, 0, 10, 10} and {20, 0, 30, 10} give
        // {20, 0, 10, 10}, which is stored as zeros to keep the single form of a null region.
        r = RectEmpty(x) ? RECT{} : x;
    } else if (mode == RGN_OR) {
        const RECT& o = rb->rgn;
        // An empty operand must stay out of the bounding box, because its zeros would stretch the
        // box to the origin: {50, 50, 60, 60} would grow to {0, 0, 60, 60}.
        if (RectEmpty(r)) {
            r = o;
        } else if (!RectEmpty(o)) {
            RECT u{std::min(r.left, o.left), std::min(r.top, o.top), std::max(r.right, o.right),
                   std::max(r.bottom, o.bottom)};
            // Only unions that are themselves rectangles can be held.
            bool sameCols =
                r.left == o.left && r.right == o.right && r.bottom >= o.top && o.bottom >= r.top;
            // Equality counts as touching, so {0, 0, 10, 5} and {10, 0, 20, 5} join into {0, 0,
            // 20, 5}. If the second began at 11 there would be a gap, and the test would fail.
            bool sameRows =
                r.top == o.top && r.bottom == o.bottom && r.right >= o.left && o.right >= r.left;
            // When one rectangle covers the other, the bounding box equals the larger one.
            bool contains =
                (u.left == r.left && u.top == r.top && u.right == r.right &&
                 u.bottom == r.bottom) ||
                (u.left == o.left && u.top == o.top && u.right == o.right && u.bottom == o.bottom);
            if (!sameCols && !sameRows && !contains)
                return RGN_ERROR;
            r = u;
        }
    } else if (mode != RGN_COPY) {
        // Modes other than AND, OR and COPY are refused, since a single rectangle is the only
        // shape a region can hold.
        return RGN_ERROR;
    }
    d->rgn = r;
    return RectEmpty(r) ? NULLREGION : SIMPLEREGION;
}

int GetRgnBox(HRGN rgn, RECT* r) {
    GdiObject* o = Region(rgn);
    if (!o || !r)
        return RGN_ERROR;
    *r = o->rgn;
    return RectEmpty(o->rgn) ? NULLREGION : SIMPLEREGION;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    GdiObject* o = Region(rgn);
    if (!o)
        return RGN_ERROR;
    // A null region has to remain all zeros. Moved by 5 it would be {5, 5, 5, 5}, still empty but
    // no longer equal to other null regions in EqualRgn.
    if (RectEmpty(o->rgn))
        return NULLREGION;
    o->rgn.left += dx, o->rgn.right += dx, o->rgn.top += dy, o->rgn.bottom += dy;
    return SIMPLEREGION;
}

// The right and bottom edges are outside: {0, 0, 10, 10} contains (9, 9) but not (10, 9). A null
// region contains no point, as x cannot be both at least 0 and below 0.
BOOL PtInRegion(HRGN rgn, int x, int y) {
    GdiObject* o = Region(rgn);
    return o && x >= o->rgn.left && x < o->rgn.right && y >= o->rgn.top && y < o->rgn.bottom;
}

BOOL RectInRegion(HRGN rgn, const RECT* r) {
    GdiObject* o = Region(rgn);
    if (!o || !r)
        return FALSE;
    // The caller's rectangle may have its corners in either order. The strict comparisons below
    // mean that rectangles which merely share an edge do not overlap.
    RECT n = Normalised(r->left, r->top, r->right, r->bottom);
    return !RectEmpty(n) && n.left < o->rgn.right && n.right > o->rgn.left &&
           n.top < o->rgn.bottom && n.bottom > o->rgn.top;
}

// Comparing bytes is enough because every stored region is sorted and a null region is always
// zeros. An invalid handle equals nothing, not even itself.
BOOL EqualRgn(HRGN a, HRGN b) {
    GdiObject *ra = Region(a), *rb = Region(b);
    return ra && rb && std::memcmp(&ra->rgn, &rb->rgn, sizeof(RECT)) == 0;
}

// ---- palettes and bitmaps
// --------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (!lp || lp->palNumEntries == 0)
        return nullptr;
    GdiObject* o = GdiObject::Create(OBJ_PAL);
    const PALETTEENTRY* e = lp->palPalEntry;
    // The entries follow the header in the caller's memory, which must really hold palNumEntries
    // of them.
    o->palette.assign(e, e + lp->palNumEntries);
    return As<HPALETTE>(o);
}

// Without a buffer it returns the palette's size and ignores start and count. Otherwise it returns
// the number copied, which stops at the end: 16 entries with start 14 and count 5 give 2.
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries) {
    GdiObject* o = GdiObject::From(OBJ_PAL, reinterpret_cast<HGDIOBJ>(pal));
    if (!o)
        return 0;
    UINT n = static_cast<UINT>(o->palette.size());
    if (!entries)
        return n;
    UINT copied = 0;
    for (UINT i = start; i < n && copied < count; ++i, ++copied)
        entries[copied] = o->palette[i];
    return copied;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    // The product is formed in 64 bits so that large sizes cannot overflow before the check. The
    // limit is 67,108,864 pixels, so 8192 by 8192 is just accepted.
    if (width < 0 || height < 0 || static_cast<long long>(width) * height > (1LL << 26))
        return nullptr;
    GdiObject* o = GdiObject::Create(OBJ_BITMAP);
    // A zero dimension is raised to 1, so the surface always has at least one pixel.
    o->pixels = std::make_shared<PixelSurface>(std::max(width, 1), std::max(height, 1));
    return As<HBITMAP>(o);
}

// The source must hold width times height pixels, row after row without padding. With no pixels,
// or a zero dimension, the bitmap is still created but nothing is copied into it. If creation
// fails, the lookup gives null and so does the function.
HBITMAP CreateBitmapFromPixels(int width, int height, const DWORD* pixels) {
    HBITMAP h = CreateCompatibleBitmap(nullptr, width, height);
    GdiObject* o = GdiObject::From(OBJ_BITMAP, reinterpret_cast<HGDIOBJ>(h));
    if (o && pixels && width > 0 && height > 0)
        std::copy(pixels, pixels + static_cast<std::size_t>(width) * height, o->pixels->Data());
    return h;
}

// The surface still belongs to the bitmap record, so the pointer must not be deleted or kept
// beyond the bitmap's life.
PixelSurface* GetBitmapSurface(HBITMAP bitmap) {
    GdiObject* o = GdiObject::From(OBJ_BITMAP, reinterpret_cast<HGDIOBJ>(bitmap));
    return o ? o->pixels.get() : nullptr;
}

// ---- common
// -----------------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int index) {
    static GdiObject* stock[DEFAULT_GUI_FONT + 1] = {};
    if (index < 0 || index > DEFAULT_GUI_FONT)
        return nullptr;
    // Created on first request and then kept, so repeated calls return the same handle.
    if (!stock[index])
        stock[index] = MakeStock(index);
    return stock[index] ? stock[index]->Handle() : nullptr;
}

DWORD GetObjectType(HGDIOBJ obj) {
    // Drawing objects are looked up first; a handle not found there is tried as a device context.
    if (GdiObject* o = GdiObject::From(obj))
        return o->type;
    if (DeviceContext* dc = DeviceContext::From(reinterpret_cast<HDC>(obj)))
        return dc->kind == DeviceContext::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

int GetObjectW(HGDIOBJ obj, int size, void* buffer) {
    GdiObject* o = GdiObject::From(obj);
    if (!o)
        return 0;
    // A null buffer asks for the full size. Otherwise the copy is cut to the caller's size, and
    // the number of bytes copied is returned.
    auto give = [&](const void* src, int n) {
        if (!buffer)
            return n;
        n = std::min(n, size);
        std::memcpy(buffer, src, static_cast<std::size_t>(std::max(n, 0)));
        return n;
    };
    switch (o->type) {
    case OBJ_PEN:
        return give(&o->pen, sizeof(LOGPEN));
    case OBJ_BRUSH:
        return give(&o->brush, sizeof(LOGBRUSH));
    case OBJ_FONT:
        return give(&o->font, sizeof(LOGFONTW));
    case OBJ_PAL: {
        // A palette reports only its number of entries; the colours come from GetPaletteEntries.
        WORD n = static_cast<WORD>(o->palette.size());
        return give(&n, sizeof(WORD));
    }
    case OBJ_BITMAP: {
        BITMAP bm;
        bm.bmWidth = o->pixels ? o->pixels->Width() : 0;
        bm.bmHeight = o->pixels ? o->pixels->Height() : 0;
        // A pixel takes four bytes, so a bitmap 100 pixels wide has rows of 400 bytes. The bits
        // pointer below leads into the live surface, so writing through it changes the bitmap.
        bm.bmWidthBytes = bm.bmWidth * 4;
        bm.bmBits = o->pixels ? o->pixels->Data() : nullptr;
        return give(&bm, sizeof(BITMAP));
    }
    default:
        return 0;
    }
}

BOOL DeleteObject(HGDIOBJ obj) {
    GdiObject* o = GdiObject::From(obj);
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE; // deleting a stock object is harmless
    // This succeeds even while the object is selected somewhere. From then on From no longer finds
    // the handle, so a second call returns FALSE.
    return o->Delete() ? TRUE : FALSE;
}

// Type 0 asks for the total over the types. Stock objects are never counted, so those created on
// demand do not look like leaks.
int GdiLiveObjectCount(DWORD objType) {
    return GdiObject::LiveCount(objType);
}
int GdiLiveDCCount() {
    return DeviceContext::LiveCount();
}
