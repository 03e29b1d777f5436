// Creating and destroying windows, the window tree, rectangles and coordinate conversions.
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RectOps.h"
#include "platform/win/CWnd.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>

namespace {
// Equals the smallest int. InitialRect treats a coordinate or size with this value as left open by
// the caller.
constexpr int kDefaultCoordinate = static_cast<int>(0x80000000u);

// A name pointer may really be a small integer atom, which must be compared by value and not read
// as text. Null also counts as an integer resource, so it is excluded first and takes the text
// path, where a null or empty name selects the class from AfxRegisterWndClass(0). Names are looked
// up in the form PlvLowerName gives them. Returns null when no class matches.
WindowClassRecord* FindClass(WindowSystem& ws, LPCWSTR name) {
    if (name && IS_INTRESOURCE(name)) {
        auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& [key, wc] : ws.classes)
            if (wc.atom == atom)
                return &wc;
        return nullptr;
    }
    auto it = ws.classes.find(PlvLowerName(name && *name ? name : AfxRegisterWndClass(0)));
    return it == ws.classes.end() ? nullptr : &it->second;
}

// Erases every match and does nothing if hwnd is absent, so callers can remove before reinserting
// without checking.
void RemoveFrom(std::vector<HWND>& list, HWND hwnd) {
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
}

// Negative sizes are clamped to 0 so that right >= left and bottom >= top. For example, x default,
// y 40, cx default and cy -5 give {0, 40, 320, 40}.
RECT InitialRect(const CREATESTRUCTW& cs) {
    int x = cs.x == kDefaultCoordinate ? 0 : cs.x;
    int y = cs.y == kDefaultCoordinate ? 0 : cs.y;
    int cx = cs.cx == kDefaultCoordinate ? 320 : std::max(cs.cx, 0);
    int cy = cs.cy == kDefaultCoordinate ? 240 : std::max(cs.cy, 0);
    return RECT{x, y, x + cx, y + cy};
}

// Right and bottom edges are exclusive: {0, 0, 10, 10} holds (9, 9) but not (10, 9), so adjacent
// windows don't both claim a point.
bool IsInside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

// Links record and object in both directions and routes the window's messages through
// PlvObjectWndProc. The displaced procedure is kept in m_pfnSuper, with null standing for
// DefWindowProcW. If PlvObjectWndProc is already installed, m_pfnSuper is left alone; saving it
// again would make the procedure its own super.
void WindowSystem::AttachObject(WindowRecord& w, CWnd* object) {
    w.object = object;
    object->m_hWnd = w.handle;
    if (w.proc != PlvObjectWndProc) {
        object->m_pfnSuper = (w.proc == DefWindowProcW) ? nullptr : w.proc;
        w.proc = PlvObjectWndProc;
    }
}

// Builds the record and links it into the tree without sending any message; Create does that
// afterwards. The parent must be null or a live window, because it is dereferenced unchecked.
HWND WindowSystem::AddRecord(const CREATESTRUCTW& cs, const WindowClassRecord& wc, HWND parent) {
    auto rec = std::make_unique<WindowRecord>();
    WindowRecord& w = *rec;
    w.handle = reinterpret_cast<HWND>(nextHandle);
    nextHandle += 4;
    w.wc = wc;
    w.proc = wc.proc ? wc.proc : DefWindowProcW;
    // The window starts hidden even if WS_VISIBLE was requested. Create calls Show later, which
    // then sees a real change of state and does the full showing work.
    w.style = static_cast<DWORD>(cs.style) & ~WS_VISIBLE;
    w.exStyle = cs.dwExStyle;
    w.parent = parent;
    w.rect = InitialRect(cs);
    w.text = cs.lpszName ? std::u16string(cs.lpszName) : std::u16string();
    w.id = reinterpret_cast<LONG_PTR>(cs.hMenu);
    HWND hwnd = w.handle;
    // The record must be in the map before the steps below, since RaiseTopLevel looks it up by
    // handle. Moving the pointer doesn't move the record, so w stays valid.
    windows[hwnd] = std::move(rec);
    if (parent) {
        Find(parent)->children.push_back(hwnd);
    } else {
        topLevels.push_back(hwnd);
        // A plain append could put a normal window above topmost ones; this moves it to its proper
        // place.
        RaiseTopLevel(hwnd);
        ResizeBuffer(w);
        backend->WindowCreated(hwnd, w.rect, w.style, w.exStyle);
        backend->WindowTitle(hwnd, w.text);
    }
    return hwnd;
}

// Reports the client area, not the outer rectangle. With a border and rect {10, 20, 110, 80},
// WM_SIZE carries 98 x 58 and WM_MOVE carries (11, 21), relative to the parent's client area. The
// window is looked up again before each message because a WM_SIZE handler may destroy it.
void WindowSystem::SendSizeAndMove(HWND hwnd, bool sized, bool moved) {
    if (sized && Find(hwnd)) {
        RECT c = ClientRectOf(*Find(hwnd));
        Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    }
    if (moved && Find(hwnd)) {
        WindowRecord& w = *Find(hwnd);
        int b = BorderOf(w);
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(w.rect.left + b, w.rect.top + b));
    }
}

// Creates the window, lets its procedure refuse it, and then sizes and shows it. Returns null if
// the arguments are bad, if a handler refuses, or if the window no longer exists at the end.
HWND WindowSystem::Create(const CREATESTRUCTW& cs, CWnd* object) {
    WindowClassRecord* wc = FindClass(*this, cs.lpszClass);
    // The desktop as parent means a top-level window, stored as a null parent. The WS_CHILD test
    // below looks at the original cs.hwndParent, so a child style with the desktop as parent is
    // accepted while one with null is refused.
    HWND parent = cs.hwndParent == desktop ? nullptr : cs.hwndParent;
    if (!wc || (parent && !Find(parent)) || ((cs.style & WS_CHILD) && !cs.hwndParent) ||
        Fail(PlatformFault::CreateWindow))
        return nullptr;
    HWND hwnd = AddRecord(cs, *wc, parent);
    // Attached before the first message, so the object already has its m_hWnd and procedure when
    // WM_NCCREATE arrives.
    if (object)
        AttachObject(*Find(hwnd), object);
    // Handlers get a writable copy. Changes they make to it don't affect the visibility test
    // below, which reads the caller's cs.
    CREATESTRUCTW created = cs;
    // WM_NCCREATE refuses with 0 and WM_CREATE with -1. If the first refuses, the second isn't
    // sent.
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&created)) ||
        Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&created)) == -1) {
        Destroy(hwnd);
        return nullptr;
    }
    SendSizeAndMove(hwnd, true, true);
    if ((cs.style & WS_VISIBLE) && Find(hwnd))
        Show(hwnd, SW_SHOW);
    return Find(hwnd) ? hwnd : nullptr;
}

// Tears down a window and its subtree: WM_DESTROY goes to the parent first, then the children are
// destroyed completely, then the parent gets WM_NCDESTROY. The record stays in the map until the
// last message has returned, so handlers can still query the window.
void WindowSystem::Destroy(HWND hwnd) {
    WindowRecord* w = Find(hwnd);
    if (!w || w->destroying || hwnd == desktop)
        return;
    // Handlers below may call DestroyWindow on this same window; the flag makes that nested call
    // return at once, so the record can't vanish midway.
    w->destroying = true;
    // Done while the record is still linked and visible, because IsShown walks the parent chain.
    if (w->parent && IsShown(hwnd)) {
        RECT r = w->rect;
        Invalidate(w->parent, &r, true, 0);
    }
    if (capture && (capture == hwnd || IsChild(hwnd, capture)))
        SetCaptureWindow(nullptr);
    if (focus && (focus == hwnd || IsChild(hwnd, focus)))
        ChangeFocus(nullptr);
    Send(hwnd, WM_DESTROY, 0, 0);
    // A copy is needed because each child's Destroy removes that child from this window's own
    // list.
    std::vector<HWND> children = Find(hwnd)->children;
    for (HWND child : children)
        Destroy(child);
    // A WM_DESTROY handler may have set the focus back here. This time it is dropped without
    // sending WM_KILLFOCUS.
    if (focus && (focus == hwnd || IsChild(hwnd, focus)))
        focus = nullptr;
    if (active == hwnd)
        active = nullptr;
    KillTimersOf(hwnd);
    // Queued messages for this handle are discarded, so none is delivered after the window is
    // gone.
    std::erase_if(posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(ready, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    if (lastClick.hwnd == hwnd)
        lastClick.valid = false;
    Send(hwnd, WM_NCDESTROY, 0, 0);
    w = Find(hwnd);
    // Read after WM_NCDESTROY, in case a handler changed it, and before the record is erased.
    CWnd* object = w->object;
    if (w->parent)
        RemoveFrom(Find(w->parent)->children, hwnd);
    else {
        RemoveFrom(topLevels, hwnd);
        backend->WindowDestroyed(hwnd);
    }
    std::erase_if(dcs, [hwnd](const auto& entry) { return entry.second.hwnd == hwnd; });
    windows.erase(hwnd);
    temporaries.erase(hwnd);
    if (object) {
        // The object outlives the record, so its handle is cleared first. PostNcDestroy comes last
        // because an override commonly deletes the object; nothing may touch it afterwards.
        object->m_hWnd = nullptr;
        object->PostNcDestroy();
    }
}

HWND WindowSystem::TopLevelOf(HWND hwnd) {
    WindowRecord* w = Find(hwnd);
    while (w && w->parent)
        w = Find(w->parent);
    return w ? w->handle : nullptr;
}

// A window counts as shown when it and every ancestor have WS_VISIBLE. The last lookup makes an
// unknown handle return false, since the loop doesn't run for it.
bool WindowSystem::IsShown(HWND hwnd) {
    for (WindowRecord* w = Find(hwnd); w; w = w->parent ? Find(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE))
            return false;
    return Find(hwnd) != nullptr;
}

// The border is one pixel on each side, even when both styles are set.
int WindowSystem::BorderOf(const WindowRecord& w) const {
    if (w.handle == desktop)
        return 0;
    return ((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE)) ? 1 : 0;
}

// The client area has its own origin at (0, 0). Clamping keeps a window smaller than its borders
// at size 0 instead of negative.
RECT WindowSystem::ClientRectOf(const WindowRecord& w) const {
    int b = BorderOf(w);
    LONG cx = std::max<LONG>(0, w.rect.right - w.rect.left - 2 * b);
    LONG cy = std::max<LONG>(0, w.rect.bottom - w.rect.top - 2 * b);
    return RECT{0, 0, cx, cy};
}

// A record's rect is relative to its parent's client area, so origins add up along the chain. A
// bordered top-level window at (100, 50) has its client origin at (101, 51); a borderless child at
// (10, 20) in it starts at (111, 71).
POINT WindowSystem::ClientOriginOnScreen(HWND hwnd) {
    WindowRecord* w = Find(hwnd);
    if (!w)
        return POINT{};
    POINT base = w->parent ? ClientOriginOnScreen(w->parent) : POINT{};
    int b = BorderOf(*w);
    return POINT{base.x + w->rect.left + b, base.y + w->rect.top + b};
}

RECT WindowSystem::WindowRectOnScreen(HWND hwnd) {
    WindowRecord* w = Find(hwnd);
    if (!w)
        return RECT{};
    POINT base = w->parent ? ClientOriginOnScreen(w->parent) : POINT{};
    RECT r = w->rect;
    OffsetRect(&r, base.x, base.y);
    return r;
}

// Adding this offset turns screen coordinates into coordinates of the top-level window's surface,
// whose (0, 0) is the window's outer corner, border included. For a window at (100, 50) it is
// (-100, -50), so screen point (111, 71) becomes (11, 21).
POINT WindowSystem::SurfaceOffset(HWND hwnd) {
    RECT top = WindowRectOnScreen(TopLevelOf(hwnd));
    return POINT{-top.left, -top.top};
}

RECT WindowSystem::VisibleClientInSurface(HWND hwnd) {
    POINT off = SurfaceOffset(hwnd);
    // Starts practically unbounded, then shrinks to the overlap with the client area of the window
    // and of each ancestor. Visibility and overlapping siblings aren't considered here.
    RECT clip{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    for (HWND h = hwnd; h; h = Find(h)->parent) {
        RECT c = ClientRectOf(*Find(h));
        POINT o = ClientOriginOnScreen(h);
        OffsetRect(&c, o.x + off.x, o.y + off.y);
        IntersectRect(&clip, &clip, &c);
    }
    return clip;
}

// Lists run from bottom to top, so both searches go backwards and the first hit is the uppermost
// window. After a top-level window is found, the search descends until no child contains the
// point. Hidden and disabled windows are skipped, so a point over a disabled child falls to a
// sibling beneath it or to the parent.
HWND WindowSystem::HitTest(POINT screen) {
    HWND found = nullptr;
    for (auto it = topLevels.rbegin(); it != topLevels.rend() && !found; ++it) {
        WindowRecord* w = Find(*it);
        if ((w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && IsInside(w->rect, screen))
            found = *it;
    }
    while (found) {
        HWND deeper = nullptr;
        WindowRecord* w = Find(found);
        for (auto it = w->children.rbegin(); it != w->children.rend() && !deeper; ++it) {
            WindowRecord* c = Find(*it);
            if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) &&
                IsInside(WindowRectOnScreen(*it), screen))
                deeper = *it;
        }
        if (!deeper)
            break;
        found = deeper;
    }
    return found;
}

// Keeps topLevels ordered from bottom to top with topmost windows at the end. A normal window goes
// just before the first topmost one: raising A in [A, B, T], with T topmost, gives [B, A, T].
// Children are ignored.
void WindowSystem::RaiseTopLevel(HWND hwnd) {
    WindowRecord* w = Find(hwnd);
    if (!w || w->parent)
        return;
    RemoveFrom(topLevels, hwnd);
    auto pos = topLevels.end();
    if (!(w->exStyle & WS_EX_TOPMOST))
        pos = std::find_if(topLevels.begin(), topLevels.end(),
                           [this](HWND h) { return (Find(h)->exStyle & WS_EX_TOPMOST) != 0; });
    topLevels.insert(pos, hwnd);
}

// Top-level windows only: children keep their creation order.
void WindowSystem::ApplyZOrder(WindowRecord& w, HWND after) {
    if (w.parent)
        return;
    // The style bit is set before RaiseTopLevel, which reads it to choose the group. Values other
    // than the three special ones, a particular window included, raise the window to the top of
    // its group.
    if (after == HWND_TOPMOST)
        w.exStyle |= WS_EX_TOPMOST;
    else if (after == HWND_NOTOPMOST)
        w.exStyle &= ~WS_EX_TOPMOST;
    if (after != HWND_BOTTOM) {
        RaiseTopLevel(w.handle);
        return;
    }
    // The front of the list is below all normal windows, so the topmost bit has to go to keep
    // topmost windows together at the end.
    w.exStyle &= ~WS_EX_TOPMOST;
    RemoveFrom(topLevels, w.handle);
    topLevels.insert(topLevels.begin(), w.handle);
}

// Takes r in the parent's client coordinates, or in screen coordinates for a top-level window. The
// new rect is stored before WM_SIZE and WM_MOVE are sent, so handlers see the final geometry.
void WindowSystem::SetPosition(HWND hwnd, HWND after, RECT r, UINT flags) {
    WindowRecord* w = Find(hwnd);
    if (!w || hwnd == desktop)
        return;
    RECT old = w->rect;
    // Moves r back to the old corner but keeps its size. With old {10, 10, 110, 60} and r {0, 0,
    // 50, 50} this gives {10, 10, 60, 60}; adding SWP_NOSIZE then restores {10, 10, 110, 60}.
    if (flags & SWP_NOMOVE)
        OffsetRect(&r, old.left - r.left, old.top - r.top);
    if (flags & SWP_NOSIZE) {
        r.right = r.left + (old.right - old.left);
        r.bottom = r.top + (old.bottom - old.top);
    }
    if (!(flags & SWP_NOZORDER))
        ApplyZOrder(*w, after);
    bool moved = r.left != old.left || r.top != old.top;
    bool sized = (r.right - r.left) != (old.right - old.left) ||
                 (r.bottom - r.top) != (old.bottom - old.top);
    w->rect = r;
    if (sized || moved) {
        // The parent has to repaint the area the window leaves; the window's own invalidation
        // below covers the new place.
        if (w->parent && IsShown(hwnd) && !(flags & SWP_NOREDRAW))
            Invalidate(w->parent, &old, true, 0);
        if (!w->parent) {
            if (sized)
                ResizeBuffer(*w);
            backend->WindowMoved(hwnd, r);
        }
        w->frameDirty = true;
        // A new back buffer starts blank, so a resized top-level window always paints again.
        if (!(flags & SWP_NOREDRAW) || (sized && !w->parent))
            Invalidate(hwnd, nullptr, true, RDW_ALLCHILDREN);
    }
    SendSizeAndMove(hwnd, sized, moved);
    // A size or move handler may have destroyed the window.
    if (!Find(hwnd))
        return;
    if (flags & SWP_SHOWWINDOW)
        Show(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        Show(hwnd, SW_HIDE);
}

void WindowSystem::Show(HWND hwnd, int command) {
    WindowRecord* w = Find(hwnd);
    if (!w || hwnd == desktop)
        return;
    bool show = command != SW_HIDE;
    bool was = (w->style & WS_VISIBLE) != 0;
    // WM_SHOWWINDOW goes out while the style still holds the old state. The handler may destroy
    // the window, so the record is looked up again before the bit changes.
    if (show != was) {
        Send(hwnd, WM_SHOWWINDOW, show, 0);
        w = Find(hwnd);
        if (!w)
            return;
        if (show)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        if (w->parent) {
            RECT r = w->rect;
            Invalidate(w->parent, &r, true, 0);
        } else {
            backend->WindowShown(hwnd, show);
        }
        if (show) {
            w->frameDirty = true;
            Invalidate(hwnd, nullptr, true, RDW_ALLCHILDREN);
        }
        // A hidden window must not keep the focus, nor may any of its descendants.
        if (!show && (focus == hwnd || IsChild(hwnd, focus)))
            ChangeFocus(nullptr);
    }
    // Activation is separate from the visibility change, so showing an already visible window with
    // one of these commands still brings it forward. SW_SHOWNA is left out and shows without
    // activating.
    bool activates = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE ||
                     command == SW_SHOWMAXIMIZED;
    if (show && activates && !Find(hwnd)->parent && !(Find(hwnd)->exStyle & WS_EX_NOACTIVATE))
        Activate(hwnd, WA_ACTIVE);
}

// Expects a top-level window, or null to deactivate. The active field changes before any message
// is sent, so handlers see the new state and a nested call for the same window returns at once.
void WindowSystem::Activate(HWND top, WORD how) {
    if (top == active)
        return;
    HWND previous = active;
    active = top;
    if (previous && Find(previous))
        Send(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
    // Checked again because the WA_INACTIVE handler may have destroyed the window.
    if (top && Find(top)) {
        RaiseTopLevel(top);
        backend->WindowActivated(top);
        Send(top, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(previous));
    }
}

void WindowSystem::ChangeFocus(HWND hwnd) {
    if (hwnd == focus)
        return;
    HWND previous = focus;
    focus = hwnd;
    if (previous && Find(previous))
        Send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // A WM_KILLFOCUS handler may move the focus elsewhere or destroy hwnd. WM_SETFOCUS is sent
    // just when the focus is still meant for this window.
    if (hwnd && focus == hwnd && Find(hwnd))
        Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

// ---- free functions --------------------------------------------------------------------------

CREATESTRUCTW PlvCreateStruct(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                              int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                              HINSTANCE instance, void* param) {
    CREATESTRUCTW cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    // The struct holds the style as signed; AddRecord casts it back to DWORD, so the high bit
    // survives the round trip.
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = menuOrId;
    cs.hInstance = instance;
    cs.lpCreateParams = param;
    return cs;
}

// Passes no CWnd, so the window keeps its class procedure.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     void* param) {
    return WindowSystem::Get().Create(PlvCreateStruct(exStyle, className, windowName, style, x, y,
                                                      width, height, parent, menuOrId, instance,
                                                      param),
                                      nullptr);
}

BOOL DestroyWindow(HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    if (!ws.Find(hwnd) || hwnd == ws.desktop)
        return FALSE;
    ws.Destroy(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return hwnd && WindowSystem::Get().Find(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    return WindowSystem::Get().IsShown(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    WindowRecord* w = WindowSystem::Get().Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call succeeded. WM_ENABLE is
// sent when the state really changes: enabling an already enabled window compares 0 with 0 and
// sends nothing.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    WindowRecord* w = WindowSystem::Get().Find(hwnd);
    if (!w)
        return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (wasDisabled != !enable)
        SendMessageW(hwnd, WM_ENABLE, enable, 0);
    return wasDisabled;
}

// True for descendants at any depth, but not for the window itself.
BOOL IsChild(HWND parent, HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    for (WindowRecord* w = ws.Find(hwnd); w && w->parent; w = ws.Find(w->parent))
        if (w->parent == parent)
            return TRUE;
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    WindowRecord* w = WindowSystem::Get().Find(hwnd);
    return w ? w->parent : nullptr;
}

// Moves a window to another parent without changing the numbers in its rect, which from then on
// are relative to the new parent. Null or the desktop makes it top-level. A window can't go under
// itself or its own descendant, since the parent chain would become a loop.
HWND SetParent(HWND hwnd, HWND newParent) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(hwnd);
    if (newParent == ws.desktop)
        newParent = nullptr;
    if (!w || (newParent && (!ws.Find(newParent) || newParent == hwnd || IsChild(hwnd, newParent))))
        return nullptr;
    HWND old = w->parent;
    // Read before unlinking, while the old chain still decides whether the window was on screen.
    bool shown = ws.IsShown(hwnd);
    if (old) {
        RECT r = w->rect;
        if (shown)
            ws.Invalidate(old, &r, true, 0);
        RemoveFrom(ws.Find(old)->children, hwnd);
    } else {
        RemoveFrom(ws.topLevels, hwnd);
        // A top-level window has a backend window and a buffer of its own. Both are released here,
        // and the branch below creates them again if the window remains top-level.
        ws.backend->WindowDestroyed(hwnd);
        w->buffer.reset();
    }
    w->parent = newParent;
    if (newParent) {
        ws.Find(newParent)->children.push_back(hwnd);
    } else {
        ws.topLevels.push_back(hwnd);
        ws.RaiseTopLevel(hwnd);
        ws.ResizeBuffer(*w);
        ws.backend->WindowCreated(hwnd, w->rect, w->style, w->exStyle);
        if (w->style & WS_VISIBLE)
            ws.backend->WindowShown(hwnd, true);
    }
    w->frameDirty = true;
    ws.Invalidate(hwnd, nullptr, true, RDW_ALLCHILDREN);
    // Null already means failure, so a window that had no parent reports the desktop as its old
    // one.
    return old ? old : ws.desktop;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(hwnd);
    if (!w)
        return nullptr;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.back();
    if (relation == GW_OWNER)
        return nullptr;
    // Siblings, in the desktop API's order: first is the top of the z-order.
    std::vector<HWND>& list = w->parent ? ws.Find(w->parent)->children : ws.topLevels;
    auto it = std::find(list.begin(), list.end(), hwnd);
    // The lists are stored bottom to top, so "next" steps towards the front. For [A, B, C], first
    // is C, next after C is B, and previous of C is null.
    switch (relation) {
    case GW_HWNDFIRST:
        return list.back();
    case GW_HWNDLAST:
        return list.front();
    case GW_HWNDNEXT:
        return it == list.begin() ? nullptr : *(it - 1);
    case GW_HWNDPREV:
        return (it + 1) == list.end() ? nullptr : *(it + 1);
    default:
        return nullptr;
    }
}

HWND GetDesktopWindow() {
    return WindowSystem::Get().desktop;
}
HWND GetActiveWindow() {
    return WindowSystem::Get().active;
}
HWND GetForegroundWindow() {
    return WindowSystem::Get().active;
}
HWND GetFocus() {
    return WindowSystem::Get().focus;
}

// Accepts a child too and activates its top-level window. The result is the window active before
// the call, even if nothing changes.
HWND SetActiveWindow(HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    HWND previous = ws.active;
    HWND top = ws.TopLevelOf(hwnd);
    if (top && top != ws.desktop)
        ws.Activate(top, WA_ACTIVE);
    return previous;
}

HWND SetFocus(HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    HWND previous = ws.focus;
    if (hwnd && !ws.Find(hwnd))
        return nullptr;
    // The top-level window is activated first, so a focus change made by an activation handler is
    // overridden by the ChangeFocus below.
    if (hwnd && ws.TopLevelOf(hwnd) != ws.active)
        ws.Activate(ws.TopLevelOf(hwnd), WA_ACTIVE);
    ws.ChangeFocus(hwnd);
    return previous;
}

HWND WindowFromPoint(POINT screen) {
    WindowSystem& ws = WindowSystem::Get();
    HWND hit = ws.HitTest(screen);
    return hit ? hit : ws.desktop;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    WindowRecord* w = WindowSystem::Get().Find(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_ID:
        return w->id;
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    default:
        return 0;
    }
}

// Writes to the record alone and sends no message. The result 0 can mean an unknown window, an
// unsupported index or an old value of 0.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    WindowRecord* w = WindowSystem::Get().Find(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_ID:
        w->id = value;
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    default:
        break;
    }
    return old;
}

// Narrows the result to LONG, so pointer-valued entries such as GWLP_WNDPROC need the LongPtr form
// where pointers are wider.
LONG GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

int GetDlgCtrlID(HWND hwnd) {
    return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID));
}

// Text is set and read through messages, so a window procedure can supply or intercept it.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL GetWindowRect(HWND hwnd, RECT* out) {
    WindowSystem& ws = WindowSystem::Get();
    if (!ws.Find(hwnd) || !out)
        return FALSE;
    *out = ws.WindowRectOnScreen(hwnd);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(hwnd);
    if (!w || !out)
        return FALSE;
    *out = ws.ClientRectOf(*w);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
    WindowSystem& ws = WindowSystem::Get();
    if (!ws.Find(hwnd) || !p)
        return FALSE;
    POINT o = ws.ClientOriginOnScreen(hwnd);
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
    WindowSystem& ws = WindowSystem::Get();
    if (!ws.Find(hwnd) || !p)
        return FALSE;
    POINT o = ws.ClientOriginOnScreen(hwnd);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

// Null on either side means screen coordinates. With client origins (100, 50) and (30, 20), each
// point moves by (70, 30). The result packs the horizontal shift in the low word and the vertical
// shift in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    WindowSystem& ws = WindowSystem::Get();
    POINT a = from ? ws.ClientOriginOnScreen(from) : POINT{};
    POINT b = to ? ws.ClientOriginOnScreen(to) : POINT{};
    LONG dx = a.x - b.x;
    LONG dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    if (!IsWindow(hwnd))
        return FALSE;
    // SWP_NOZORDER makes SetPosition ignore the null insertAfter, which would otherwise raise the
    // window.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
    WindowSystem::Get().SetPosition(hwnd, nullptr, RECT{x, y, x + width, y + height}, flags);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!IsWindow(hwnd))
        return FALSE;
    WindowSystem::Get().SetPosition(hwnd, insertAfter, RECT{x, y, x + cx, y + cy}, flags);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(hwnd);
    if (!w)
        return FALSE;
    // Reports the window's own style bit from before the call; hidden ancestors don't count,
    // unlike in IsWindowVisible.
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    ws.Show(hwnd, command);
    return was;
}
