// The default window procedure: what a window does with a message nobody handled.
#include "platform/gdi/CDC.h"
#include "platform/sys/RectOps.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <cstring>

namespace {
bool IsChildWindow(HWND hwnd) {
    return GetParent(hwnd) != nullptr;
}

// Answers 1 only after filling the client area; 0 tells the sender that the background was not
// erased, for want of a window, a class brush or a device context.
LRESULT EraseBackground(HWND hwnd, HDC hdc) {
    WindowRecord* w = WindowSystem::Get().Find(hwnd);
    if (!w || !w->wc.background || !hdc)
        return 0;
    RECT client;
    GetClientRect(hwnd, &client);
    // The brush field holds either a real handle or a small number. The offset of one keeps colour
    // index 0 apart from a null brush: a value of 6 asks for GetSysColor(5).
    auto value = reinterpret_cast<ULONG_PTR>(w->wc.background);
    if (value <= 64) // a system colour index + 1
        CDC::FromHandle(hdc)->FillSolidRect(&client, GetSysColor(static_cast<int>(value - 1)));
    else
        FillRect(hdc, &client, w->wc.background);
    return 1;
}

// WM_PRINT: the window's background and client area into hdc, then each visible child from the
// bottom of the z-order up, in its own client coordinates and clipped to its rectangle.
LRESULT PrintDefault(HWND hwnd, HDC hdc, UINT flags) {
    if (!hdc || ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)))
        return 0;
    if (flags & PRF_ERASEBKGND)
        SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    if (flags & PRF_CLIENT)
        SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), flags);
    if (!(flags & PRF_CHILDREN))
        return 0;
    for (HWND child = GetWindow(GetWindow(hwnd, GW_CHILD), GW_HWNDLAST); child;
         child = GetWindow(child, GW_HWNDPREV)) {
        if (!IsWindowVisible(child))
            continue;
        POINT at{0, 0};
        MapWindowPoints(child, hwnd, &at, 1);
        RECT client;
        GetClientRect(child, &client);
        int saved = SaveDC(hdc);
        IntersectClipRect(hdc, at.x, at.y, at.x + client.right, at.y + client.bottom);
        OffsetWindowOrgEx(hdc, -at.x, -at.y, nullptr);
        SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(hdc), flags | PRF_CHECKVISIBLE);
        RestoreDC(hdc, saved);
    }
    return 0;
}

// The parent is asked first, with wParam unchanged so that it can tell which window the mouse is
// over; a nonzero answer means it has set the cursor and ends the search.
LRESULT SetCursorDefault(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (HWND parent = GetParent(hwnd))
        if (SendMessageW(parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
    // The hit code is signed, so the low word goes through SHORT: 0xFFFF has to become -1, not
    // 65535.
    int hit = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
    WindowRecord* w = WindowSystem::Get().Find(hwnd);
    if (hit == HTCLIENT) {
        // A parent asked on behalf of a child leaves the child's own class cursor to it.
        if (w && w->wc.cursor && reinterpret_cast<HWND>(wParam) == hwnd) {
            SetCursor(w->wc.cursor);
            return TRUE;
        }
        return FALSE;
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return FALSE;
}

// The point arrives in screen coordinates and is converted only for the client test. Whatever lies
// in the window but outside its client area counts as HTBORDER, for which MouseMessage produces no
// client message.
LRESULT HitTestDefault(HWND hwnd, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT window;
    GetWindowRect(hwnd, &window);
    if (!PtInRect(&window, p))
        return HTNOWHERE;
    POINT c = p;
    ScreenToClient(hwnd, &c);
    RECT client;
    GetClientRect(hwnd, &client);
    return PtInRect(&client, c) ? HTCLIENT : HTBORDER;
}

LRESULT TextMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(hwnd);
    if (!w)
        return 0;
    if (message == WM_SETTEXT) {
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        w->text = text ? std::u16string(text) : std::u16string();
        // Only top-level windows are known to the backend, so a child's text changes in its record
        // alone.
        if (!w->parent)
            ws.backend->WindowTitle(hwnd, w->text);
        return TRUE;
    }
    if (message == WM_GETTEXTLENGTH)
        return static_cast<LRESULT>(w->text.size());
    auto buffer = reinterpret_cast<LPWSTR>(lParam);
    auto capacity = static_cast<size_t>(wParam);
    if (!buffer || capacity == 0)
        return 0;
    // One unit is reserved for the terminator: with room for 5 and a text of 7, four units are
    // copied, buffer[4] becomes 0 and the answer is 4.
    size_t n = std::min(capacity - 1, w->text.size());
    std::copy_n(w->text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<LRESULT>(n);
}

// Climbs one parent at a time as long as the parents also use the default; wParam keeps naming the
// window where the request began.
LRESULT ContextMenuDefault(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (IsChildWindow(hwnd))
        SendMessageW(GetParent(hwnd), WM_CONTEXTMENU, wParam, lParam);
    return 0;
}

// An lParam of -1 is the Win32 mark for a menu requested by keyboard, so the receiver has to
// choose a position itself.
void SendKeyboardContextMenu(HWND hwnd) {
    SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
}

// Any nonzero answer from the parent decides. The window's own WS_EX_NOACTIVATE style counts only
// when it has no parent or the parent answers 0.
LRESULT MouseActivateDefault(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (HWND parent = GetParent(hwnd))
        if (LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam))
            return r;
    return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) ? MA_NOACTIVATE : MA_ACTIVATE;
}
} // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return EraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_PRINT:
        return PrintDefault(hwnd, reinterpret_cast<HDC>(wParam), static_cast<UINT>(lParam));
    case WM_PRINTCLIENT:
        ++WindowSystem::Get().unprintedClients;
        return 0;
    case WM_SETCURSOR:
        return SetCursorDefault(hwnd, wParam, lParam);
    case WM_NCHITTEST:
        return HitTestDefault(hwnd, lParam);
    case WM_MOUSEACTIVATE:
        return MouseActivateDefault(hwnd, wParam, lParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            HWND focus = GetFocus();
            if (focus != hwnd && !IsChild(hwnd, focus))
                SetFocus(hwnd);
        }
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                     MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
    }
    case WM_CONTEXTMENU:
        return ContextMenuDefault(hwnd, wParam, lParam);
    case WM_MOUSEWHEEL: // a turn nobody takes goes up to the parent
        return IsChildWindow(hwnd) ? SendMessageW(GetParent(hwnd), message, wParam, lParam) : 0;
    case WM_KEYUP:
        if (wParam == VK_APPS)
            SendKeyboardContextMenu(hwnd);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)
            SendKeyboardContextMenu(hwnd);
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return TextMessage(hwnd, message, wParam, lParam);
    default:
        return 0;
    }
}
