// The paint cycle: update regions, WM_PAINT, paint and client devices over the top-level back
// buffer, and the frame of bordered windows. A child window paints into its own part of its
// top-level window's buffer; with WS_CLIPCHILDREN a parent's paint leaves its children's pixels.
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RectOps.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>

namespace {
// The rectangle is taken by value, so the caller's copy stays unmoved.
RECT Offset(RECT r, POINT by) {
    OffsetRect(&r, by.x, by.y);
    return r;
}

POINT Add(POINT a, POINT b) {
    return POINT{a.x + b.x, a.y + b.y};
}

RECT SurfaceBounds(const PixelSurface& s) {
    return RECT{0, 0, s.Width(), s.Height()};
}

// Packs the rows of r without gaps: pixel (x, y) lands at (y - top) * width + (x - left). For r =
// {10, 5, 14, 8} the width is 4, twelve values are kept and row 6 starts at index 4. Nothing is
// clipped here, so r must lie inside the surface.
std::vector<DWORD> CopyPixels(const PixelSurface& s, const RECT& r) {
    const auto width = static_cast<std::size_t>(r.right - r.left);
    std::vector<DWORD> out(width * static_cast<std::size_t>(r.bottom - r.top));
    for (int y = r.top; y < r.bottom; ++y)
        std::copy_n(s.Row(y) + r.left, width, out.data() + (y - r.top) * width);
    return out;
}

// The inverse of CopyPixels; r must be the rectangle the pixels were copied with, since the width
// is worked out from it again.
void PutPixels(PixelSurface& s, const RECT& r, const std::vector<DWORD>& pixels) {
    const auto width = static_cast<std::size_t>(r.right - r.left);
    for (int y = r.top; y < r.bottom; ++y)
        std::copy_n(pixels.data() + (y - r.top) * width, width, s.Row(y) + r.left);
}
} // namespace

void WindowSystem::ResizeBuffer(WindowRecord& w) {
    // An inverted window rectangle gives a size of 0, not a negative one.
    int cx = std::max<LONG>(0, w.rect.right - w.rect.left);
    int cy = std::max<LONG>(0, w.rect.bottom - w.rect.top);
    DWORD fill = PixelSurface::FromColorref(GetSysColor(COLOR_WINDOW));
    if (!w.buffer)
        w.buffer = std::make_unique<PixelSurface>(cx, cy, fill);
    else
        w.buffer->Resize(cx, cy, fill);
    // The painted pixels are replaced by the resized buffer, so both surfaces have the same size
    // and one set of coordinates fits both.
    if (w.painted)
        *w.painted = *w.buffer;
    w.dirty = true;
}

// What a paint drew into `r` of the top-level buffer goes into the painted pixels too; the
// children's areas in `keep` were put back as they were and keep their own painted pixels.
void WindowSystem::KeepPainted(WindowRecord& top, const RECT& r,
                               const std::vector<std::pair<RECT, std::vector<DWORD>>>& keep) {
    ++top.paints;
    if (!top.painted || IsRectEmpty(&r))
        return;
    // The children's painted pixels must be saved before CopyRect overwrites them. Just the
    // rectangles of keep are used; its pixels belong to the buffer, which may differ from what was
    // last painted.
    std::vector<std::pair<RECT, std::vector<DWORD>>> kept;
    for (const auto& [child, pixels] : keep)
        kept.emplace_back(child, CopyPixels(*top.painted, child));
    top.painted->CopyRect(*top.buffer, r.left, r.top, r.left, r.top, r.right - r.left,
                          r.bottom - r.top);
    for (const auto& [child, pixels] : kept)
        PutPixels(*top.painted, child, pixels);
}

// Draws a one-pixel frame straight into the top-level surface, without a device. A window without
// a border, or one not shown, returns early and keeps its frameDirty flag.
void WindowSystem::DrawFrame(WindowRecord& w) {
    if (BorderOf(w) == 0 || !IsShown(w.handle))
        return;
    HWND top = TopLevelOf(w.handle);
    PixelSurface* s = Find(top)->buffer.get();
    RECT r = Offset(WindowRectOnScreen(w.handle), SurfaceOffset(w.handle));
    RECT limit = SurfaceBounds(*s);
    // A child's frame must not spill over its parent's border or beyond the visible part of the
    // parent's client area.
    if (w.parent) {
        RECT parentClient = VisibleClientInSurface(w.parent);
        IntersectRect(&limit, &limit, &parentClient);
    }
    DWORD color = PixelSurface::FromColorref(GetSysColor(COLOR_WINDOWFRAME));
    PixelSurface* painted = Find(top)->painted.get();
    auto put = [&](int x, int y) {
        POINT p{x, y};
        if (!PtInRect(&limit, p))
            return;
        s->SetPixel(x, y, color);
        // The frame goes into the painted pixels too, as no device is closed here that would make
        // KeepPainted copy it.
        if (painted)
            painted->SetPixel(x, y, color);
    };
    // Right and bottom are exclusive, so the last column and row are at right - 1 and bottom - 1.
    for (int x = r.left; x < r.right; ++x) {
        put(x, r.top);
        put(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        put(r.left, y);
        put(r.right - 1, y);
    }
    w.frameDirty = false;
    Find(top)->dirty = true;
    ++Find(top)->paints;
}

// Adds to the window's pending update and passes the area on to children as childMode allows. An
// area that is empty after clipping to the client rectangle changes nothing, so a pending update
// is never empty.
void WindowSystem::Invalidate(HWND hwnd, const RECT* rect, bool erase, UINT childMode) {
    WindowRecord* w = Find(hwnd);
    if (!w || hwnd == desktop)
        return;
    RECT client = ClientRectOf(*w);
    RECT r = client;
    if (rect)
        IntersectRect(&r, rect, &client);
    if (IsRectEmpty(&r))
        return;
    // The update is one bounding box: {0, 0, 10, 10} joined with {50, 50, 60, 60} becomes {0, 0,
    // 60, 60}, including the untouched area between them.
    if (w->hasUpdate)
        UnionRect(&w->update, &w->update, &r);
    else
        w->update = r;
    w->hasUpdate = true;
    // Once asked for, erasing stays pending even if a later call passes false.
    w->erase = w->erase || erase;
    backend->Wake();
    if (childMode == RDW_NOCHILDREN)
        return;
    // With neither child flag given, WS_CLIPCHILDREN decides: a parent that paints around its
    // children need not repaint them, while one that paints over them must.
    if (childMode != RDW_ALLCHILDREN && (w->style & WS_CLIPCHILDREN))
        return;
    for (HWND child : w->children) {
        WindowRecord* c = Find(child);
        RECT part;
        if (!IntersectRect(&part, &c->rect, &r))
            continue;
        int b = BorderOf(*c);
        // Moves the part from the parent's client coordinates to the child's, whose origin is
        // inside its border. With the child at left 20 and a border of 1, x = 25 becomes 4. A part
        // on the border turns negative and is clipped by the recursive call.
        OffsetRect(&part, -(c->rect.left + b), -(c->rect.top + b));
        c->frameDirty = true;
        Invalidate(child, &part, erase, childMode);
    }
}

void WindowSystem::Validate(HWND hwnd, const RECT* rect) {
    WindowRecord* w = Find(hwnd);
    if (!w || !w->hasUpdate)
        return;
    // The update region is kept as a bounding box: only a rectangle covering it validates.
    RECT covered;
    // The union equals rect exactly when rect covers the update. For an update of {10, 10, 20,
    // 20}, {0, 0, 30, 30} clears it, but {10, 10, 15, 20} leaves all of it pending.
    if (rect && !(UnionRect(&covered, rect, &w->update) && EqualRect(&covered, rect)))
        return;
    w->hasUpdate = false;
    w->erase = false;
    w->update = RECT{};
    ++w->validations;
}

void WindowSystem::SendPaint(HWND hwnd) {
    WindowRecord* w = Find(hwnd);
    if (!w)
        return;
    // BeginPaint and Validate raise this counter. Testing hasUpdate instead would mistake a fresh
    // invalidation made during the paint for an unhandled one, and discard it.
    unsigned before = w->validations;
    Send(hwnd, WM_PAINT, 0, 0);
    // The handler may have destroyed the window, so it is looked up again. If it validated
    // nothing, the update is dropped here, or the same window would be found for painting again
    // and again.
    if ((w = Find(hwnd)) != nullptr && w->validations == before)
        Validate(hwnd, nullptr);
}

// Walks the window tree depth first, parents before their children, and answers the first window
// with an update. Lists are pushed in reverse so that their first entry is popped first.
HWND WindowSystem::NextPaintWindow(HWND filter, const std::vector<HWND>* skip) {
    std::vector<HWND> stack(topLevels.rbegin(), topLevels.rend());
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        WindowRecord* w = Find(h);
        // A hidden window takes its whole subtree out of the search, because its children are not
        // pushed.
        if (!(w->style & WS_VISIBLE))
            continue;
        bool skipped = skip && std::find(skip->begin(), skip->end(), h) != skip->end();
        // A skipped or filtered-out window is passed over, but its children are still searched.
        if (w->hasUpdate && !skipped && (!filter || h == filter || IsChild(filter, h)))
            return h;
        stack.insert(stack.end(), w->children.rbegin(), w->children.rend());
    }
    return nullptr;
}

void WindowSystem::PaintNow(HWND hwnd, bool children) {
    WindowRecord* w = Find(hwnd);
    if (!w || !IsShown(hwnd))
        return;
    if (w->hasUpdate) {
        SendPaint(hwnd);
        if ((w = Find(hwnd)) == nullptr)
            return;
    }
    if (!children)
        return;
    // Works on a copy, because a paint handler may create or destroy children and so change the
    // list during the loop.
    std::vector<HWND> list = w->children;
    for (HWND child : list)
        PaintNow(child, true);
}

void WindowSystem::PaintAllPending() {
    // Each window paints once here, even one that invalidates itself while painting.
    std::vector<HWND> done;
    // The search restarts from the top after each paint, so updates caused in other windows are
    // picked up too. A window already in done keeps its new update for later.
    while (HWND h = NextPaintWindow(nullptr, &done)) {
        done.push_back(h);
        SendPaint(h);
    }
}

// With WS_CLIPCHILDREN a paint inside one child's rectangle shows nothing: the child's pixels
// are put back afterwards. Such a paint gets an empty clip (a host window under a control that
// fills it paints nothing and saves no pixels).
bool WindowSystem::CoveredByChild(const WindowRecord& w, const RECT& clip, POINT offset) {
    if (!(w.style & WS_CLIPCHILDREN))
        return false;
    // One child must cover the clip alone; two children that cover half each do not count.
    for (HWND child : w.children) {
        RECT r = Offset(WindowRectOnScreen(child), offset);
        if (IsShown(child) && r.left <= clip.left && r.top <= clip.top && r.right >= clip.right &&
            r.bottom >= clip.bottom)
            return true;
    }
    return false;
}

// Opens a device on the top-level buffer and records it in dcs for CloseDc. The clip is built in
// surface coordinates; paintRect is relative to the device's origin.
HDC WindowSystem::OpenDc(HWND hwnd, bool paint, const RECT* paintRect, bool wholeWindow) {
    if (!hwnd || hwnd == desktop) {
        SIZE s = ScreenSize();
        if (!desktopSurface)
            desktopSurface = std::make_unique<PixelSurface>(s.cx, s.cy, 0);
        HDC hdc = CreateSurfaceDC(desktopSurface.get(), desktop, POINT{0, 0}, nullptr);
        dcs[hdc].hwnd = desktop;
        return hdc;
    }
    WindowRecord* w = Find(hwnd);
    if (!w)
        return nullptr;
    WindowRecord* top = Find(TopLevelOf(hwnd));
    POINT off = SurfaceOffset(hwnd);
    RECT window = Offset(WindowRectOnScreen(hwnd), off);
    POINT origin =
        wholeWindow ? POINT{window.left, window.top} : Add(ClientOriginOnScreen(hwnd), off);
    RECT clip = VisibleClientInSurface(hwnd);
    if (wholeWindow) {
        clip = window;
        if (w->parent) {
            RECT parentClient = VisibleClientInSurface(w->parent);
            IntersectRect(&clip, &clip, &parentClient);
        }
    }
    RECT bounds = SurfaceBounds(*top->buffer);
    IntersectRect(&clip, &clip, &bounds);
    if (paintRect) {
        RECT r = Offset(*paintRect, origin);
        IntersectRect(&clip, &clip, &r);
    }
    // With nothing to draw on, the caller still gets a usable device, with an empty clip at its
    // origin.
    if (!IsShown(hwnd) || IsRectEmpty(&clip) || (paint && CoveredByChild(*w, clip, off)))
        clip = RECT{origin.x, origin.y, origin.x, origin.y};
    // The device wants its clip relative to its origin: origin (30, 40) and clip {35, 45, 60, 70}
    // give {5, 5, 30, 30}.
    RECT deviceClip = Offset(clip, POINT{-origin.x, -origin.y});
    HDC hdc = CreateSurfaceDC(top->buffer.get(), hwnd, origin, &deviceClip);
    DcRecord rec;
    rec.hwnd = hwnd;
    rec.paint = paint;
    rec.painting = paint;
    rec.clip = clip;
    // These pixels must be taken before the caller draws; CloseDc puts them back. Cutting each
    // rectangle to the clip also keeps it inside the buffer, as CopyPixels requires.
    if (paint && (w->style & WS_CLIPCHILDREN)) {
        for (HWND child : w->children) {
            RECT r = Offset(WindowRectOnScreen(child), off);
            if (IsShown(child) && IntersectRect(&r, &r, &clip))
                rec.saved.emplace_back(r, CopyPixels(*top->buffer, r));
        }
    }
    dcs[hdc] = std::move(rec);
    top->dirty = true;
    return hdc;
}

void WindowSystem::CloseDc(HDC hdc) {
    auto it = dcs.find(hdc);
    if (it == dcs.end()) {
        DeleteDC(hdc);
        return;
    }
    // The window may have been destroyed while the device was open; then there is nothing to put
    // back, but the record and the device are still released.
    if (WindowRecord* w = Find(it->second.hwnd)) {
        if (w->handle != desktop) {
            WindowRecord* top = Find(TopLevelOf(w->handle));
            for (auto& [r, pixels] : it->second.saved)
                PutPixels(*top->buffer, r, pixels);
            if (it->second.painting)
                KeepPainted(*top, it->second.clip, it->second.saved);
            top->dirty = true;
            backend->Wake(); // what was drawn is still to be presented
        }
    }
    dcs.erase(it);
    DeleteDC(hdc);
}

// ---- free functions --------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowSystem& ws = WindowSystem::Get();
    if (!hwnd) {
        for (HWND top : ws.topLevels)
            ws.Invalidate(top, nullptr, erase != FALSE, RDW_ALLCHILDREN);
        return TRUE;
    }
    if (!ws.Find(hwnd))
        return FALSE;
    // Mode 0 leaves it to WS_CLIPCHILDREN whether the children are invalidated too.
    ws.Invalidate(hwnd, rect, erase != FALSE, 0);
    return TRUE;
}

// A region counts as its bounding box. A null region, or one whose box cannot be read, invalidates
// the whole client area.
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    RECT box;
    if (region && GetRgnBox(region, &box) != 0)
        return InvalidateRect(hwnd, &box, erase);
    return InvalidateRect(hwnd, nullptr, erase);
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    WindowSystem& ws = WindowSystem::Get();
    if (!ws.Find(hwnd))
        return FALSE;
    ws.Validate(hwnd, rect);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    RECT box;
    if (region && GetRgnBox(region, &box) != 0)
        return ValidateRect(hwnd, &box);
    return ValidateRect(hwnd, nullptr);
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(hwnd);
    if (!w)
        return FALSE;
    if (out)
        *out = w->hasUpdate ? w->update : RECT{};
    if (erase && w->hasUpdate && w->erase) {
        HDC hdc = ws.OpenDc(hwnd, false, &w->update, false);
        // Opened as a plain device, so no child pixels are saved, then marked as painting so that
        // CloseDc copies the erased background into the painted pixels.
        ws.dcs[hdc].painting = true;
        // A handler that answers 0 did not erase, so the request stays pending for BeginPaint.
        w->erase = !SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        ws.CloseDc(hdc);
    }
    return w->hasUpdate ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    if (!ws.Find(hwnd))
        return FALSE;
    ws.PaintNow(hwnd, false);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    WindowSystem& ws = WindowSystem::Get();
    if (!hwnd)
        hwnd = ws.desktop;
    if (!ws.Find(hwnd))
        return FALSE;
    RECT box;
    const RECT* target = rect;
    // A readable region takes precedence over rect.
    if (region && GetRgnBox(region, &box) != 0)
        target = &box;
    UINT children = flags & (RDW_ALLCHILDREN | RDW_NOCHILDREN);
    if (hwnd == ws.desktop) {
        // For the desktop, rect and region are ignored and the top-level windows are redrawn
        // whole.
        for (HWND top : ws.topLevels)
            RedrawWindow(top, nullptr, nullptr, flags | RDW_ALLCHILDREN);
        return TRUE;
    }
    if (flags & RDW_FRAME)
        ws.Find(hwnd)->frameDirty = true;
    // When both flags are given, invalidating wins over validating.
    if (flags & RDW_INVALIDATE)
        ws.Invalidate(hwnd, target, (flags & RDW_ERASE) != 0, children);
    else if (flags & RDW_VALIDATE)
        ws.Validate(hwnd, target);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        ws.PaintNow(hwnd, children != RDW_NOCHILDREN);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(hwnd);
    if (!w || !ps || hwnd == ws.desktop)
        return nullptr;
    *ps = PAINTSTRUCT{};
    // The pending state is read and cleared before anything is drawn, so an invalidation made
    // while erasing or painting counts as a new update. Without a pending update rcPaint is empty,
    // and so is the device's clip.
    bool erase = w->erase;
    ps->rcPaint = w->hasUpdate ? w->update : RECT{};
    ++w->validations;
    w->hasUpdate = false;
    w->erase = false;
    w->update = RECT{};
    ws.DrawFrame(*w);
    ps->hdc = ws.OpenDc(hwnd, true, &ps->rcPaint, false);
    // fErase is TRUE when the handler did not erase, which leaves the background to the painting
    // code.
    if (erase)
        ps->fErase =
            SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

// The window argument is not needed, as CloseDc finds the window through the device's record.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc)
        WindowSystem::Get().CloseDc(ps->hdc);
    return TRUE;
}

BOOL PrintWindow(HWND hwnd, HDC hdc, UINT) {
    WindowSystem& ws = WindowSystem::Get();
    if (!ws.Find(hwnd) || !hdc)
        return FALSE;
    ws.PaintAllPending(); // the state a person sees, with every pending layout done
    SendMessageW(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(hdc),
                 PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    if (hwnd && !ws.Find(hwnd))
        return nullptr;
    return ws.OpenDc(hwnd, false, nullptr, false);
}

// Unlike GetDC, the origin is the window's top-left corner, so the border can be drawn on.
HDC GetWindowDC(HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    if (hwnd && !ws.Find(hwnd))
        return nullptr;
    return ws.OpenDc(hwnd, false, nullptr, true);
}

int ReleaseDC(HWND, HDC hdc) {
    WindowSystem& ws = WindowSystem::Get();
    // A device not recorded by OpenDc is refused here, before CloseDc could delete it.
    if (!hdc || !ws.dcs.count(hdc))
        return 0;
    ws.CloseDc(hdc);
    return 1;
}
