// Devices: creation, selected objects, attributes, mapping and clipping.
#include <algorithm>
#include <cmath>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/gdi/VectorTarget.h"

namespace {
// A null result means the handle names no context. Callers test for that before they touch any
// state and answer with their own failure value.
DeviceContext* Dc(HDC h) {
    return DeviceContext::From(h);
}

// Puts two opposite corners in order, so it doesn't matter which corner comes first: (10,5) and
// (2,9) become left 2, top 5, right 10, bottom 9. The comparison runs in 64 bits, and only then is
// each edge limited to plus or minus 2^30, so a far-off mapped coordinate saturates instead of
// wrapping when it is narrowed to LONG.
RECT NormalRect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    auto clamp = [](std::int64_t v) {
        return static_cast<LONG>(std::clamp<std::int64_t>(v, -(1LL << 30), 1LL << 30));
    };
    RECT rc{clamp(std::min(l, r)), clamp(std::min(t, b)), clamp(std::max(l, r)),
            clamp(std::max(t, b))};
    return rc;
}
// Rectangles here are half-open, so equal edges already mean no pixels; reversed edges count as
// empty too.
bool Empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
// Two rectangles that merely touch share nothing: 0..10 and 10..20 give left 10 and right 10. Such
// a result is replaced by the all-zero RECT, so an empty intersection has a single form and
// carries no stray coordinates.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return Empty(r) ? RECT{} : r;
}
// A clip is held as one rectangle, so the answer is either empty or simple and a complex region is
// not reported.
int RegionType(const RECT& r) {
    return Empty(r) ? NULLREGION : SIMPLEREGION;
}

// Device rectangle of a logical one, with the right and bottom edges where they map to.
RECT ToDevice(const DeviceContext& dc, int l, int t, int r, int b) {
    // Mapping can reverse the order of the edges, for example where y grows upward, so the corners
    // are sorted again after it.
    return NormalRect(dc.MapX(l), dc.MapY(t), dc.MapX(r), dc.MapY(b));
}

// The area that drawing can reach, in device units (no user clip: the whole device).
RECT DeviceArea(const DeviceContext& dc, bool withClip) {
    // This range stays in force when the context has neither a surface nor a vector target, and it
    // matches the limits NormalRect applies.
    RECT r{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    // Device units count from the context's origin, while the surface counts from its own corner,
    // so the origin is subtracted. On a surface 800 wide with origin.x 100, the reachable columns
    // are -100 up to, but not including, 700.
    if (PixelSurface* s = dc.Surface())
        r = RECT{-dc.origin.x, -dc.origin.y, s->Width() - dc.origin.x, s->Height() - dc.origin.y};
    else if (dc.vector)
        r = RECT{-dc.origin.x, -dc.origin.y,
                 static_cast<LONG>(std::ceil(dc.vector->Width())) - dc.origin.x,
                 static_cast<LONG>(std::ceil(dc.vector->Height())) - dc.origin.y};
    // The limit belongs to whoever set up the context and applies whether or not the caller asks
    // for the user clip.
    if (dc.limited)
        r = Intersect(r, dc.limit);
    // st.clip has meaning only while st.clipped is set; reading it without that test could apply a
    // rectangle left over from an earlier clip.
    if (withClip && dc.st.clipped)
        r = Intersect(r, dc.st.clip);
    return r;
}
} // namespace

// ---- devices
// ----------------------------------------------------------------------------------------

HDC CreateSurfaceDC(PixelSurface* surface, HWND owner, POINT origin, const RECT* clip) {
    // The context is allocated here and lives until DeleteDC is called on its handle. The clip
    // goes through SetSurfaceDCClip so that creation and later changes store the limit by the same
    // rules.
    auto* dc = new DeviceContext(DeviceContext::Kind::Surface, surface);
    dc->owner = owner;
    dc->origin = origin;
    SetSurfaceDCClip(dc->Handle(), clip);
    return dc->Handle();
}

// Sets the outer limit, which is kept apart from the user clip: removing the clip with
// SelectClipRgn leaves this limit in place. The rectangle is in device units, relative to the
// context's origin, and a null pointer lifts the limit.
void SetSurfaceDCClip(HDC hdc, const RECT* clip) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return;
    dc->limited = clip != nullptr;
    if (clip)
        dc->limit = NormalRect(clip->left, clip->top, clip->right, clip->bottom);
}

// Each axis falls back to 600 dots per inch by itself when its value is zero or negative, which
// also keeps the divisions in GetDeviceCaps away from a zero resolution.
HDC CreatePrinterDC(PixelSurface* surface, int dpiX, int dpiY) {
    auto* dc = new DeviceContext(DeviceContext::Kind::Printer, surface);
    dc->dpiX = dpiX > 0 ? dpiX : 600;
    dc->dpiY = dpiY > 0 ? dpiY : 600;
    return dc->Handle();
}

// A null target is refused before anything is allocated. The printing flag only picks the kind,
// which IsPrintingDC and the TECHNOLOGY query report; the target is used the same way in both
// cases.
HDC CreateVectorDC(VectorTarget* target, bool printing) {
    if (!target)
        return nullptr;
    auto kind = printing ? DeviceContext::Kind::Printer : DeviceContext::Kind::Surface;
    auto* dc = new DeviceContext(kind, nullptr);
    dc->vector = target;
    // The target's own unit density serves as the resolution, so the metric mapping modes scale to
    // its units just as they would to pixels.
    dc->dpiX = dc->dpiY = target->UnitsPerInch();
    return dc->Handle();
}

// Only the resolution is taken from the given context; origin, limit and selected objects are not
// copied. Without a usable base the new context keeps the resolution it was constructed with, so
// the call still succeeds.
HDC CreateCompatibleDC(HDC hdc) {
    auto* dc = new DeviceContext(DeviceContext::Kind::Memory, nullptr);
    if (DeviceContext* base = Dc(hdc)) {
        dc->dpiX = base->dpiX;
        dc->dpiY = base->dpiY;
    }
    return dc->Handle();
}

// Ends the life of a context made by one of the creators above. Its handle must not be used
// afterwards.
BOOL DeleteDC(HDC hdc) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    delete dc;
    return TRUE;
}

HWND WindowFromDC(HDC hdc) {
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->owner : nullptr;
}

BOOL IsPrintingDC(HDC hdc) {
    DeviceContext* dc = Dc(hdc);
    return dc && dc->kind == DeviceContext::Kind::Printer;
}

PixelSurface* GetDCSurface(HDC hdc) {
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->Surface() : nullptr;
}

// ---- selection
// --------------------------------------------------------------------------------------

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    DeviceContext* dc = Dc(hdc);
    GdiObject* o = GdiObject::From(obj);
    if (!dc || !o)
        return nullptr;
    // Choosing a region sets the clip instead of a selected object. The return value is then the
    // region type cast to a handle, not a previous object, so it must not be passed back to
    // SelectObject or deleted.
    if (o->type == OBJ_REGION) {
        int type = SelectClipRgn(hdc, reinterpret_cast<HRGN>(obj));
        return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(type));
    }
    if (o->type == OBJ_PAL)
        return nullptr; // palettes go through SelectPalette
    // The previous object is returned so that the caller can select it again when done; null means
    // there was none to report.
    GdiObject* prev = dc->Select(o);
    return prev ? prev->Handle() : nullptr;
}

// The typed overloads forward to the generic one and cast its answer back, which spares callers
// the casts and keeps the selection rules in one place.
HPEN SelectObject(HDC hdc, HPEN pen) {
    return reinterpret_cast<HPEN>(SelectObject(hdc, ToGdiObj(pen)));
}
HBRUSH SelectObject(HDC hdc, HBRUSH brush) {
    return reinterpret_cast<HBRUSH>(SelectObject(hdc, ToGdiObj(brush)));
}
HFONT SelectObject(HDC hdc, HFONT font) {
    return reinterpret_cast<HFONT>(SelectObject(hdc, ToGdiObj(font)));
}
HBITMAP SelectObject(HDC hdc, HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SelectObject(hdc, ToGdiObj(bitmap)));
}

// The handle returned is still selected in the context, so the caller borrows it. Regions fall
// under the default and give null, since the clip is stored as a rectangle and is read through
// GetClipRgn.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return nullptr;
    GdiObject* o = nullptr;
    switch (type) {
    case OBJ_PEN:
        o = dc->st.pen;
        break;
    case OBJ_BRUSH:
        o = dc->st.brush;
        break;
    case OBJ_FONT:
        o = dc->st.font;
        break;
    case OBJ_BITMAP:
        o = dc->st.bitmap;
        break;
    case OBJ_PAL:
        o = dc->st.palette;
        break;
    default:
        break;
    }
    return o ? o->Handle() : nullptr;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
    DeviceContext* dc = Dc(hdc);
    // The lookup asks for a palette specifically, so a handle of another object type is not
    // selected by this route. The BOOL argument has no name and no effect.
    GdiObject* o = GdiObject::From(OBJ_PAL, reinterpret_cast<HGDIOBJ>(pal));
    if (!dc || !o)
        return nullptr;
    GdiObject* prev = dc->Select(o);
    return prev ? reinterpret_cast<HPALETTE>(prev->Handle()) : nullptr;
}

UINT RealizePalette(HDC hdc) {
    // A true-colour device maps nothing: no entry changes the system palette.
    return Dc(hdc) ? 0 : static_cast<UINT>(-1);
}

// ---- attributes
// -------------------------------------------------------------------------------------

#define PLV_ATTRIBUTE(Type, Name, field, invalid)                                                  \
    Type Set##Name(HDC hdc, Type v) {                                                              \
        DeviceContext* dc = Dc(hdc);                                                               \
        if (!dc)                                                                                   \
            return invalid;                                                                        \
        Type old = dc->st.field;                                                                   \
        dc->st.field = v;                                                                          \
        return old;                                                                                \
    }                                                                                              \
    Type Get##Name(HDC hdc) {                                                                      \
        DeviceContext* dc = Dc(hdc);                                                               \
        return dc ? dc->st.field : invalid;                                                        \
    }

// Each use defines a setter that returns the old value and a matching getter. Values are stored
// without a range check, and the last argument is what both functions return for an unknown
// handle.
PLV_ATTRIBUTE(COLORREF, TextColor, textColor, CLR_INVALID)
PLV_ATTRIBUTE(COLORREF, BkColor, bkColor, CLR_INVALID)
PLV_ATTRIBUTE(UINT, TextAlign, textAlign, static_cast<UINT>(-1))
#undef PLV_ATTRIBUTE

int SetROP2(HDC hdc, int rop) {
    DeviceContext* dc = Dc(hdc);
    // Valid codes start at R2_BLACK, which is 1, so a return of 0 can only mean failure. A
    // rejected code leaves the current one in force.
    if (!dc || rop < R2_BLACK || rop > R2_WHITE)
        return 0;
    int old = dc->st.rop2;
    dc->st.rop2 = rop;
    return old;
}
int GetROP2(HDC hdc) {
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->st.rop2 : 0;
}
int SetBkMode(HDC hdc, int mode) {
    DeviceContext* dc = Dc(hdc);
    // Both accepted modes are nonzero, which keeps 0 free as the failure value. SetPolyFillMode
    // relies on the same convention.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = dc->st.bkMode;
    dc->st.bkMode = mode;
    return old;
}
int GetBkMode(HDC hdc) {
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->st.bkMode : 0;
}
int SetPolyFillMode(HDC hdc, int mode) {
    DeviceContext* dc = Dc(hdc);
    if (!dc || (mode != ALTERNATE && mode != WINDING))
        return 0;
    int old = dc->st.fillMode;
    dc->st.fillMode = mode;
    return old;
}
int GetPolyFillMode(HDC hdc) {
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->st.fillMode : 0;
}

int SaveDC(HDC hdc) {
    DeviceContext* dc = Dc(hdc);
    // Zero signals failure for an unknown handle; otherwise the number comes straight from the
    // context and is what RestoreDC expects to be handed back.
    return dc ? dc->Save() : 0;
}
BOOL RestoreDC(HDC hdc, int saved) {
    DeviceContext* dc = Dc(hdc);
    return dc && dc->Restore(saved);
}

int GetDeviceCaps(HDC hdc, int index) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return 0;
    PixelSurface* s = dc->Surface();
    // A context without a surface still reports a plausible screen size, so layout code that asks
    // for the resolution doesn't have to cope with zero.
    int w = s ? s->Width() : 1920, h = s ? s->Height() : 1080;
    if (dc->vector) {
        // Vector sizes may be fractional and are rounded up, as in DeviceArea, so the last partial
        // unit counts as part of the page.
        w = static_cast<int>(std::ceil(dc->vector->Width()));
        h = static_cast<int>(std::ceil(dc->vector->Height()));
    }
    switch (index) {
    case TECHNOLOGY:
        return dc->kind == DeviceContext::Kind::Printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES:
        return w;
    case VERTRES:
        return h;
    case HORZSIZE:
        // Converts pixels to millimetres at 25.4 per inch, with both sides multiplied by ten to
        // stay in integers: 1920 pixels at 96 dpi give 487680 / 960 = 508. The division drops any
        // fraction.
        return w * 254 / (dc->dpiX * 10);
    case VERTSIZE:
        return h * 254 / (dc->dpiY * 10);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // There is no colour table to count at 32 bits per pixel, and -1 is the customary answer
        // for devices of more than 8 bits.
        return -1;
    case LOGPIXELSX:
        return dc->dpiX;
    case LOGPIXELSY:
        return dc->dpiY;
    default:
        return 0;
    }
}

// ---- mapping
// ----------------------------------------------------------------------------------------

int SetMapMode(HDC hdc, int mode) {
    DeviceContext* dc = Dc(hdc);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    int old = dc->st.mapMode;
    dc->st.mapMode = mode;
    auto metric = [&](int unitsPerInch) { // y grows upward in the metric modes
        // One inch of logical units in the window extent is set against one inch of device units
        // in the viewport extent. With MM_LOMETRIC at 96 dpi, 254 units across become 96 pixels,
        // and 254 units up become -96.
        dc->st.windowExt = SIZE{unitsPerInch, unitsPerInch};
        dc->st.viewportExt = SIZE{dc->dpiX, -dc->dpiY};
    };
    switch (mode) {
    case MM_TEXT:
        // Equal extents of one make a logical unit exactly one device unit, with y growing
        // downward.
        dc->st.windowExt = dc->st.viewportExt = SIZE{1, 1};
        break;
    case MM_LOMETRIC:
        metric(254);
        break;
    case MM_HIMETRIC:
        metric(2540);
        break;
    case MM_LOENGLISH:
        metric(100);
        break;
    case MM_HIENGLISH:
        metric(1000);
        break;
    case MM_TWIPS:
        metric(1440);
        break;
    default: // isotropic and anisotropic keep the current extents
        break;
    }
    // This has to follow the changes to mode and extents, because the mapping is worked out again
    // from what is stored at that moment.
    dc->UpdateMapping();
    return old;
}

int GetMapMode(HDC hdc) {
    DeviceContext* dc = Dc(hdc);
    return dc ? dc->st.mapMode : 0;
}

// Gate for the extent setters. In the other modes they fill in the old extent and report success
// but change nothing. In these two modes a zero extent is refused, since the scale is a quotient
// of extents.
static bool Scalable(const DeviceContext& dc) {
    return dc.st.mapMode == MM_ANISOTROPIC || dc.st.mapMode == MM_ISOTROPIC;
}

// Builds the set, offset and get functions for one origin. The old value is written before the
// change and may be skipped with a null pointer, whereas the getter needs somewhere to write.
// Unlike extents, origins can be changed in any mapping mode.
#define PLV_ORIGIN(Name, field, offset)                                                            \
    BOOL Set##Name##OrgEx(HDC hdc, int x, int y, POINT* old) {                                     \
        DeviceContext* dc = Dc(hdc);                                                               \
        if (!dc)                                                                                   \
            return FALSE;                                                                          \
        if (old)                                                                                   \
            *old = dc->st.field;                                                                   \
        dc->st.field = POINT{x, y};                                                                \
        return TRUE;                                                                               \
    }                                                                                              \
    BOOL Offset##Name##OrgEx(HDC hdc, int dx, int dy, POINT* old) {                                \
        DeviceContext* dc = Dc(hdc);                                                               \
        if (!dc)                                                                                   \
            return FALSE;                                                                          \
        if (old)                                                                                   \
            *old = dc->st.field;                                                                   \
        dc->st.field.x += dx;                                                                      \
        dc->st.field.y += dy;                                                                      \
        return TRUE;                                                                               \
    }                                                                                              \
    BOOL Get##Name##OrgEx(HDC hdc, POINT* p) {                                                     \
        DeviceContext* dc = Dc(hdc);                                                               \
        if (!dc || !p)                                                                             \
            return FALSE;                                                                          \
        *p = dc->st.field;                                                                         \
        return TRUE;                                                                               \
    }
PLV_ORIGIN(Viewport, viewportOrg, 0)
PLV_ORIGIN(Window, windowOrg, 0)
#undef PLV_ORIGIN

#define PLV_EXTENT(Name, field)                                                                    \
    BOOL Set##Name##ExtEx(HDC hdc, int cx, int cy, SIZE* old) {                                    \
        DeviceContext* dc = Dc(hdc);                                                               \
        if (!dc)                                                                                   \
            return FALSE;                                                                          \
        if (old)                                                                                   \
            *old = dc->st.field;                                                                   \
        if (!Scalable(*dc))                                                                        \
            return TRUE; /* fixed modes ignore extents */                                          \
        if (cx == 0 || cy == 0)                                                                    \
            return FALSE;                                                                          \
        dc->st.field = SIZE{cx, cy};                                                               \
        dc->UpdateMapping();                                                                       \
        return TRUE;                                                                               \
    }                                                                                              \
    BOOL Get##Name##ExtEx(HDC hdc, SIZE* s) {                                                      \
        DeviceContext* dc = Dc(hdc);                                                               \
        if (!dc || !s)                                                                             \
            return FALSE;                                                                          \
        *s = dc->st.field;                                                                         \
        return TRUE;                                                                               \
    }
PLV_EXTENT(Viewport, viewportExt)
PLV_EXTENT(Window, windowExt)
#undef PLV_EXTENT

static LONG Clamp32(std::int64_t v) {
    // Mapped values are 64-bit and may not fit a POINT. They saturate here, so 3000000000 becomes
    // 2147483647 instead of turning negative.
    return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

BOOL LPtoDP(HDC hdc, POINT* pts, int count) {
    DeviceContext* dc = Dc(hdc);
    // A null array is accepted when there is nothing to convert; a zero or negative count then
    // succeeds without reading any point.
    if (!dc || (!pts && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        pts[i] = POINT{Clamp32(dc->MapX(pts[i].x)), Clamp32(dc->MapY(pts[i].y))};
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* pts, int count) {
    DeviceContext* dc = Dc(hdc);
    if (!dc || (!pts && count > 0))
        return FALSE;
    // Converts in place. The new POINT is complete before it is stored, so both coordinates are
    // computed from the original values.
    for (int i = 0; i < count; ++i)
        pts[i] = POINT{Clamp32(dc->UnmapX(pts[i].x)), Clamp32(dc->UnmapY(pts[i].y))};
    return TRUE;
}

// ---- clipping
// ---------------------------------------------------------------------------------------

int GetClipRgn(HDC hdc, HRGN rgn) {
    DeviceContext* dc = Dc(hdc);
    GdiObject* o = GdiObject::From(OBJ_REGION, reinterpret_cast<HGDIOBJ>(rgn));
    if (!dc || !o)
        return -1;
    // Three outcomes must be told apart: -1 for a bad handle, 0 for no user clip, with the
    // caller's region left untouched, and 1 when the region was overwritten. The copied rectangle
    // is in device units and leaves out the surface bounds and the outer limit.
    if (!dc->st.clipped)
        return 0;
    o->rgn = dc->st.clip;
    return 1;
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
    // Replaces the clip whatever it was before; a null region removes it.
    return ExtSelectClipRgn(hdc, rgn, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return RGN_ERROR;
    GdiObject* o = GdiObject::From(OBJ_REGION, reinterpret_cast<HGDIOBJ>(rgn));
    // A null handle is a request to remove the clip and makes sense only with RGN_COPY. It is
    // tested before the looked-up object so that it isn't confused with a handle that fails to
    // name a region.
    if (!rgn) {
        if (mode != RGN_COPY)
            return RGN_ERROR;
        dc->st.clipped = false;
        return RegionType(DeviceArea(*dc, false));
    }
    if (!o)
        return RGN_ERROR;
    if (mode == RGN_COPY) {
        // The rectangle is copied, so the caller may change or delete the region afterwards
        // without affecting the clip.
        dc->st.clip = o->rgn;
    } else if (mode == RGN_AND) {
        // Having no clip means unrestricted, so the first intersection is simply the region
        // itself.
        dc->st.clip = dc->st.clipped ? Intersect(dc->st.clip, o->rgn) : o->rgn;
    } else {
        return RGN_ERROR; // clips are rectangles: other combinations are not held
    }
    dc->st.clipped = true;
    // The type describes what drawing can still reach, not the region passed in: a non-empty
    // region lying wholly outside the device yields NULLREGION.
    return RegionType(DeviceArea(*dc, true));
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return RGN_ERROR;
    // The corners are logical here, while the region functions above take device units, so they
    // are mapped before being combined with the stored clip.
    RECT r = ToDevice(*dc, left, top, right, bottom);
    // A rectangle of no width or height is stored as all zeros. The clip is still switched on
    // below, so nothing can be drawn until it is replaced or removed.
    if (Empty(r))
        r = RECT{};
    dc->st.clip = dc->st.clipped ? Intersect(dc->st.clip, r) : r;
    dc->st.clipped = true;
    return RegionType(DeviceArea(*dc, true));
}

int GetClipBox(HDC hdc, RECT* out) {
    DeviceContext* dc = Dc(hdc);
    if (!dc || !out)
        return RGN_ERROR;
    RECT d = DeviceArea(*dc, true);
    if (Empty(d)) {
        *out = RECT{};
        return NULLREGION;
    }
    // The box is handed back in logical units. Where y grows upward the device top has the larger
    // logical value, so the corners are sorted again before they are returned.
    std::int64_t l = dc->UnmapX(d.left), t = dc->UnmapY(d.top);
    std::int64_t r = dc->UnmapX(d.right), b = dc->UnmapY(d.bottom);
    *out = NormalRect(l, t, r, b);
    return SIMPLEREGION;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    // The comparison is made in 64-bit device units, so a distant point can't wrap round into
    // view. Right and bottom edges are exclusive: with a right edge of 700, column 699 is visible
    // and 700 is not.
    RECT d = DeviceArea(*dc, true);
    std::int64_t px = dc->MapX(x), py = dc->MapY(y);
    return px >= d.left && px < d.right && py >= d.top && py < d.bottom;
}

BOOL RectVisible(HDC hdc, const RECT* r) {
    DeviceContext* dc = Dc(hdc);
    if (!dc || !r)
        return FALSE;
    RECT d = DeviceArea(*dc, true);
    // A single shared pixel is enough for TRUE. Rectangles that only touch the area, or have no
    // width or height once mapped, are reported as not visible.
    RECT x = Intersect(d, ToDevice(*dc, r->left, r->top, r->right, r->bottom));
    return !Empty(x);
}
