/*
 * Keeps the state behind a device handle: the selected objects, the mapping factors, the clip, and
 * a stack of saved states. A handle is the address of a DeviceContext, and From turns it back into
 * one by way of the set of live devices that the constructor and destructor maintain. The current
 * state and each saved state hold their own use of the objects they name, so Select, Save, Restore
 * and the destructor must keep Use and Unuse in balance. Surface, SurfaceClip and VectorClip work
 * out where drawing may land.
 */
#include "platform/gdi/DeviceContext.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/gdi/VectorTarget.h"

namespace {
std::unordered_set<DeviceContext*>& Devices() {
    static std::unordered_set<DeviceContext*> live;
    return live;
}

GdiObject* Stock(int index) {
    return GdiObject::From(GetStockObject(index));
}

// What a new memory device draws into until a bitmap is selected: one black pixel.
GdiObject* DefaultBitmap() {
    // The static initialiser runs once, so memory devices share this one bitmap until another is
    // selected.
    static GdiObject* bitmap = [] {
        GdiObject* b = GdiObject::CreateStock(OBJ_BITMAP);
        b->pixels = std::make_shared<PixelSurface>(1, 1);
        return b;
    }();
    return bitmap;
}

} // namespace

// The device looked up last: calls come in long runs on one device, so most lookups end here.
static DeviceContext* gLastDevice = nullptr;

DeviceContext::DeviceContext(Kind k, PixelSurface* s) : kind(k), surface(s) {
    st.pen = Stock(BLACK_PEN);
    st.brush = Stock(WHITE_BRUSH);
    st.font = Stock(DEFAULT_GUI_FONT);
    st.palette = Stock(DEFAULT_PALETTE);
    if (kind == Kind::Memory)
        st.bitmap = DefaultBitmap();
    UseState(st);
    Devices().insert(this);
}

DeviceContext::~DeviceContext() {
    Devices().erase(this);
    // From trusts this pointer without a lookup, so it must not outlive the device.
    if (gLastDevice == this)
        gLastDevice = nullptr;
    for (const DcState& s : saved)
        UnuseState(s);
    UnuseState(st);
    if (wrapper) {
        // The wrapper's destructor deletes the device it holds; clearing the handles first keeps
        // it from deleting this one a second time.
        wrapper->m_hDC = nullptr;
        wrapper->m_hAttribDC = nullptr;
        if (wrapperOwned)
            delete wrapper;
    }
}

DeviceContext* DeviceContext::From(HDC h) {
    auto* dc = reinterpret_cast<DeviceContext*>(h);
    if (dc && dc == gLastDevice)
        return dc;
    // The address is looked up before it is used as a device, so a handle whose device is gone
    // gives null without its memory being read.
    if (!dc || !Devices().count(dc))
        return nullptr;
    gLastDevice = dc;
    return dc;
}

int DeviceContext::LiveCount() {
    return static_cast<int>(Devices().size());
}

void DeviceContext::UseState(const DcState& s) {
    for (GdiObject* o : {s.pen, s.brush, s.font, s.bitmap, s.palette})
        if (o)
            o->Use();
}

void DeviceContext::UnuseState(const DcState& s) {
    for (GdiObject* o : {s.pen, s.brush, s.font, s.bitmap, s.palette})
        if (o)
            o->Unuse();
}

// Puts the object in the slot for its type and returns the one it replaces. Null means nothing was
// changed: the type has no slot here, or a bitmap was offered to a device that is not a memory
// device.
GdiObject* DeviceContext::Select(GdiObject* obj) {
    GdiObject** slot = nullptr;
    switch (obj->type) {
    case OBJ_PEN:
        slot = &st.pen;
        break;
    case OBJ_BRUSH:
        slot = &st.brush;
        break;
    case OBJ_FONT:
        slot = &st.font;
        break;
    case OBJ_BITMAP:
        if (kind != Kind::Memory)
            return nullptr;
        slot = &st.bitmap;
        break;
    case OBJ_PAL:
        slot = &st.palette;
        break;
    default:
        return nullptr;
    }
    GdiObject* prev = *slot;
    // The new use is counted before the old one is dropped, so selecting the object already in the
    // slot does not bring its count down in between.
    obj->Use();
    *slot = obj;
    if (prev)
        prev->Unuse(); // prev stays valid for the caller unless it was deleted meanwhile
    return prev;
}

void DeviceContext::SetPalette(GdiObject* pal) {
    Select(pal);
}

// ---- mapping
// ----------------------------------------------------------------------------------------

void DeviceContext::UpdateMapping() {
    // Equal extents on both axes mean a scale of 1; the origins are not compared, so an offset can
    // still apply. The factors below are derived from the state and must be recomputed whenever an
    // extent changes.
    identity_ = st.windowExt.cx == st.viewportExt.cx && st.windowExt.cy == st.viewportExt.cy;
    sx_ = double(st.viewportExt.cx) / double(st.windowExt.cx);
    sy_ = double(st.viewportExt.cy) / double(st.windowExt.cy);
    ux_ = double(st.windowExt.cx) / double(st.viewportExt.cx);
    uy_ = double(st.windowExt.cy) / double(st.viewportExt.cy);
}

__extension__ typedef __int128 Int128;

// Computes a * b / c rounded to nearest, with halves going away from zero: 7 * 1 / 2 becomes (14 +
// 2) / 4 = 4, and -7 gives -4. It needs c above zero and a result that fits 64 bits; the 128-bit
// intermediate holds products that would overflow.
std::int64_t DeviceContext::ScaleRoundWide(std::int64_t a, std::int64_t b, std::int64_t c) {
    bool neg = (a < 0) != (b < 0);
    Int128 ua = a < 0 ? -static_cast<Int128>(a) : a, ub = b < 0 ? -static_cast<Int128>(b) : b;
    Int128 q = (2 * ua * ub + c) / (static_cast<Int128>(2) * c);
    std::int64_t r = static_cast<std::int64_t>(q);
    return neg ? -r : r;
}

double DeviceContext::ScaleX() const {
    // Extents of opposite sign mirror the axis and make the factor negative; callers get the size
    // of the scale alone.
    return std::fabs(sx_);
}
double DeviceContext::ScaleY() const {
    return std::fabs(sy_);
}

// ---- target
// ------------------------------------------------------------------------------------------

PixelSurface* DeviceContext::Surface() const {
    if (kind == Kind::Memory)
        return st.bitmap && st.bitmap->pixels ? st.bitmap->pixels.get() : nullptr;
    return surface;
}

RECT DeviceContext::SurfaceClip() const {
    PixelSurface* s = Surface();
    if (!s)
        return RECT{};
    RECT r{0, 0, s->Width(), s->Height()};
    // Limits and clips are relative to the device's origin, while the result is in surface pixels.
    // With origin x = 10, a clip from 5 to 20 on a surface 100 wide leaves 15 to 30.
    auto narrow = [&](const RECT& d) {
        r.left = std::max<LONG>(r.left, d.left + origin.x);
        r.top = std::max<LONG>(r.top, d.top + origin.y);
        r.right = std::min<LONG>(r.right, d.right + origin.x);
        r.bottom = std::min<LONG>(r.bottom, d.bottom + origin.y);
    };
    if (limited)
        narrow(limit);
    if (st.clipped)
        narrow(st.clip);
    // An empty or inverted intersection becomes the all-zero rectangle, so callers see one form of
    // "nothing to draw".
    if (r.left >= r.right || r.top >= r.bottom)
        return RECT{};
    return r;
}

RECT DeviceContext::VectorClip() const {
    if (!vector)
        return RECT{};
    // Rounding up keeps a partly covered last unit inside the clip: a width of 612.5 gives 613.
    RECT r{0, 0, static_cast<LONG>(std::ceil(vector->Width())),
           static_cast<LONG>(std::ceil(vector->Height()))};
    auto narrow = [&](const RECT& d) {
        r.left = std::max<LONG>(r.left, d.left + origin.x);
        r.top = std::max<LONG>(r.top, d.top + origin.y);
        r.right = std::min<LONG>(r.right, d.right + origin.x);
        r.bottom = std::min<LONG>(r.bottom, d.bottom + origin.y);
    };
    if (limited)
        narrow(limit);
    if (st.clipped)
        narrow(st.clip);
    if (r.left >= r.right || r.top >= r.bottom)
        return RECT{};
    return r;
}

std::uint32_t DeviceContext::PixelColor(COLORREF c) const {
    // A high byte of 1 marks a palette index in the low 16 bits. An entry with red 0x12, green
    // 0x34 and blue 0x56 gives 0x123456, and an index past the end gives 0.
    if ((c >> 24) == 0x01 && st.palette) {
        std::size_t i = c & 0xFFFF;
        const auto& entries = st.palette->palette;
        if (i < entries.size())
            return (DWORD(entries[i].peRed) << 16) | (DWORD(entries[i].peGreen) << 8) |
                   entries[i].peBlue;
        return 0;
    }
    return PixelSurface::FromColorref(c & 0xFFFFFF);
}

// ---- saved states
// -----------------------------------------------------------------------------------

int DeviceContext::Save() {
    UseState(st);
    saved.push_back(st);
    // The level returned is the new depth of the stack, so the first save gives 1.
    return static_cast<int>(saved.size());
}

bool DeviceContext::Restore(int level) {
    int n = static_cast<int>(saved.size());
    // Negative levels count back from the newest save: with three saved, -1 means level 3 and -3
    // means level 1. Level 0 and levels beyond the stack are refused before anything changes.
    int target = level < 0 ? n + level + 1 : level;
    if (target < 1 || target > n)
        return false;
    // States saved after the target are discarded, and their uses with them.
    while (static_cast<int>(saved.size()) > target) {
        UnuseState(saved.back());
        saved.pop_back();
    }
    UnuseState(st);
    st = saved.back(); // the saved copy's uses pass to the current state
    saved.pop_back();
    // The scale factors are not part of the saved state, so they are rebuilt from the restored
    // extents.
    UpdateMapping();
    return true;
}
