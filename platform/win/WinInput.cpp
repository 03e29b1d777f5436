// Routing of input: mouse steps go to the capture window or the window under the mouse (after
// WM_NCHITTEST, activation and WM_SETCURSOR), button presses become double clicks by time and
// distance, keys go to the focus window; key state, capture and cursors.
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr UINT kDoubleClickMs = 500;

// Codes 2 and 4 are the right and middle button; any other value is treated as the left one, here
// and in DownMessage.
UINT KeyOfButton(UINT button) {
    switch (button) {
    case 2:
        return VK_RBUTTON;
    case 4:
        return VK_MBUTTON;
    default:
        return VK_LBUTTON;
    }
}

UINT DownMessage(UINT button) {
    switch (button) {
    case 2:
        return WM_RBUTTONDOWN;
    case 4:
        return WM_MBUTTONDOWN;
    default:
        return WM_LBUTTONDOWN;
    }
}

// Each coordinate keeps its low 16 bits, so a negative one survives the trip: -5 is stored as
// 0xFFFB, and GET_X_LPARAM reads it back as -5.
LPARAM Pack(POINT p) {
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

// The unsigned time difference stays right when the millisecond clock wraps: from 0xFFFFFFF0 to
// 0x10 is 32 ms. The metrics give the full size of the area, so half of it is allowed on either
// side of the first press.
bool IsDoubleClick(const ClickRecord& last, const ClickRecord& now) {
    return last.valid && last.button == now.button && last.hwnd == now.hwnd &&
           now.time - last.time <= kDoubleClickMs &&
           std::abs(now.pos.x - last.pos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
           std::abs(now.pos.y - last.pos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

// Asks the target, not its top-level window, whether the press may activate; nothing is sent when
// that top-level window is already active. The handler may destroy windows, so top is looked up
// again before activation.
void MouseActivate(WindowSystem& ws, HWND target, int hit, UINT message) {
    HWND top = ws.TopLevelOf(target);
    if (!top || top == ws.active)
        return;
    LRESULT how = ws.Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                          MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
    if ((how == MA_ACTIVATE || how == 2) && ws.Find(top))
        ws.Activate(top, WA_CLICKACTIVE);
}

// The message a button press becomes: a double click when the class asks for them and the press
// repeats the previous one soon enough and near enough.
UINT PressMessage(WindowSystem& ws, HWND target, UINT button, DWORD time) {
    // The target must exist, because its record is used unchecked; MouseMessage makes sure of that
    // just before the call.
    ClickRecord now{true, button, target, time, ws.cursorPos};
    UINT message = DownMessage(button);
    bool wantsDouble = (ws.Find(target)->wc.style & CS_DBLCLKS) != 0;
    if (wantsDouble && IsDoubleClick(ws.lastClick, now)) {
        // Forgetting the click keeps a third quick press from pairing with the second: three
        // presses give down, double click, down.
        ws.lastClick.valid = false;
        // In the Win32 numbering each button's double click lies two above its press:
        // WM_LBUTTONDOWN is 0x0201, WM_LBUTTONDBLCLK 0x0203.
        return message + 2;
    }
    ws.lastClick = now;
    return message;
}

// Turns one mouse step into a message, or nothing when no window is hit, a handler destroys the
// target, or the mouse is outside the client area. A capture window skips hit testing, activation
// and WM_SETCURSOR, and counts as hit in its client area wherever the mouse is.
std::optional<MSG> MouseMessage(WindowSystem& ws, UINT message, UINT button, DWORD time) {
    HWND target = ws.capture;
    int hit = HTCLIENT;
    if (!target) {
        target = ws.HitTest(ws.cursorPos);
        if (!target)
            return std::nullopt;
        hit = static_cast<int>(ws.Send(target, WM_NCHITTEST, 0, Pack(ws.cursorPos)));
        if (!ws.Find(target))
            return std::nullopt;
    }
    bool captured = ws.capture != nullptr;
    if (message == WM_LBUTTONDOWN) {
        if (!captured)
            MouseActivate(ws, target, hit, DownMessage(button));
        // Activation runs window procedures that may destroy the target, and PressMessage needs
        // its record.
        if (!ws.Find(target))
            return std::nullopt;
        message = hit == HTCLIENT ? PressMessage(ws, target, button, time) : DownMessage(button);
    }
    // Recorded before WM_SETCURSOR goes out, so a handler that calls GetMessagePos or
    // GetMessageTime already sees this step.
    ws.lastMsgPos = ws.cursorPos;
    ws.lastMsgTime = time;
    if (!captured) {
        ws.Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
        if (!ws.Find(target) || hit != HTCLIENT)
            return std::nullopt;
    }
    // Under capture the mouse may be outside the window, so client coordinates can be negative:
    // cursor (90, 120) with origin (100, 100) gives (-10, 20).
    POINT origin = ws.ClientOriginOnScreen(target);
    POINT client{ws.cursorPos.x - origin.x, ws.cursorPos.y - origin.y};
    MSG m;
    m.hwnd = target;
    m.message = message;
    // Route has already updated the key table, so a press reports its own button as down and a
    // release does not.
    m.wParam = ws.MouseKeyFlags();
    m.lParam = Pack(client);
    m.time = time;
    m.pt = ws.cursorPos;
    return m;
}

std::optional<MSG> KeyMessage(WindowSystem& ws, UINT vk, bool down, DWORD time) {
    bool wasDown = ws.keys[vk & 0xFF];
    ws.SetKey(vk, down, ws.keys);
    ws.SetKey(vk, down, ws.asyncKeys);
    HWND target = ws.focus ? ws.focus : ws.active;
    if (!target)
        return std::nullopt;
    bool alt = ws.keys[VK_MENU];
    bool system = vk == VK_F10 || vk == VK_MENU || alt;
    MSG m;
    m.hwnd = target;
    m.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = vk;
    DWORD flags =
        1u | (alt ? 1u << 29 : 0u) | ((wasDown || !down) ? 1u << 30 : 0u) | (down ? 0u : 1u << 31);
    m.lParam = static_cast<LPARAM>(static_cast<LONG>(flags));
    m.time = time;
    m.pt = ws.cursorPos;
    return m;
}
// The wheel turns for the focus window, wherever the mouse is (as on the desktop); the position
// is the mouse's on the screen.
std::optional<MSG> WheelMessage(WindowSystem& ws, int turn, DWORD time) {
    HWND target = ws.focus ? ws.focus : ws.active;
    if (!target)
        return std::nullopt;
    MSG m;
    m.hwnd = target;
    m.message = WM_MOUSEWHEEL;
    m.wParam =
        MAKEWPARAM(static_cast<WORD>(ws.MouseKeyFlags()),
                   static_cast<WORD>(static_cast<std::int16_t>(std::clamp(turn, -32768, 32767))));
    m.lParam = Pack(ws.cursorPos);
    m.time = time;
    m.pt = ws.cursorPos;
    return m;
}
} // namespace

std::optional<MSG> WindowSystem::Route(const RawInput& in) {
    DWORD time = in.hasTime ? in.time : Now();
    switch (in.kind) {
    case RawInput::MouseMove:
        cursorPos = in.screen;
        return MouseMessage(*this, WM_MOUSEMOVE, 0, time);
    case RawInput::ButtonDown:
        SetKey(KeyOfButton(in.button), true, keys);
        SetKey(KeyOfButton(in.button), true, asyncKeys);
        // Every press goes through the double-click decision; the base message names the button.
        return MouseMessage(*this, WM_LBUTTONDOWN, in.button, time);
    case RawInput::ButtonUp:
        SetKey(KeyOfButton(in.button), false, keys);
        SetKey(KeyOfButton(in.button), false, asyncKeys);
        return MouseMessage(*this, DownMessage(in.button) + 1, in.button, time);
    case RawInput::KeyDown:
    case RawInput::KeyUp:
        return KeyMessage(*this, in.key, in.kind == RawInput::KeyDown, time);
    case RawInput::Char: {
        HWND target = focus ? focus : active;
        if (!target)
            return std::nullopt;
        MSG m;
        m.hwnd = target;
        m.message = WM_CHAR;
        m.wParam = in.ch;
        m.lParam = 1;
        m.time = time;
        m.pt = cursorPos;
        return m;
    }
    case RawInput::Wheel:
        return WheelMessage(*this, in.wheel, time);
    case RawInput::Wait:
        break;
    }
    return std::nullopt;
}

void WindowSystem::SetCaptureWindow(HWND hwnd) {
    HWND previous = capture;
    if (previous == hwnd)
        return;
    // The new owner is stored before the old one is told, so GetCapture inside WM_CAPTURECHANGED
    // already answers with the new window. The old window may be gone by now, hence the lookup.
    capture = hwnd;
    if (previous && Find(previous))
        Send(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
}

// A change to a left or right key also updates the generic one: releasing left Shift while right
// Shift is held leaves VK_SHIFT down. Setting the generic key directly does not touch the two
// sides.
void WindowSystem::SetKey(UINT vk, bool down, std::array<bool, 256>& table) {
    table[vk & 0xFF] = down;
    auto both = [&](UINT generic, UINT left, UINT right) {
        if (vk == left || vk == right)
            table[generic] = table[left] || table[right];
    };
    both(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    both(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    both(VK_MENU, VK_LMENU, VK_RMENU);
}

UINT WindowSystem::MouseKeyFlags() const {
    UINT flags = 0;
    flags |= keys[VK_LBUTTON] ? MK_LBUTTON : 0;
    flags |= keys[VK_RBUTTON] ? MK_RBUTTON : 0;
    flags |= keys[VK_MBUTTON] ? MK_MBUTTON : 0;
    flags |= keys[VK_SHIFT] ? MK_SHIFT : 0;
    flags |= keys[VK_CONTROL] ? MK_CONTROL : 0;
    return flags;
}

// ---- free functions --------------------------------------------------------------------------

HWND SetCapture(HWND hwnd) {
    // A null or unknown handle leaves the capture as it is; ReleaseCapture is the way to clear it.
    // The answer is the owner before the call.
    WindowSystem& ws = WindowSystem::Get();
    HWND previous = ws.capture;
    if (hwnd && ws.Find(hwnd))
        ws.SetCaptureWindow(hwnd);
    return previous;
}

BOOL ReleaseCapture() {
    WindowSystem::Get().SetCaptureWindow(nullptr);
    return TRUE;
}

HWND GetCapture() {
    return WindowSystem::Get().capture;
}

SHORT GetKeyState(int virtualKey) {
    // The set top bit makes the SHORT negative, which is why callers test for a value below 0.
    return WindowSystem::Get().keys[virtualKey & 0xFF] ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int virtualKey) {
    return WindowSystem::Get().asyncKeys[virtualKey & 0xFF] ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetCursorPos(POINT* out) {
    if (!out)
        return FALSE;
    *out = WindowSystem::Get().cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    WindowSystem::Get().cursorPos = POINT{x, y};
    return TRUE;
}

UINT GetDoubleClickTime() {
    return kDoubleClickMs;
}

namespace {
bool IsKnownCursor(WORD id) {
    return (id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32646) ||
           (id >= 32648 && id <= 32651) || (id >= 30977 && id <= 30988);
}
} // namespace

// The handle is simply the identifier, so nothing is allocated and GetCursorId can read it back.
// Names given as strings and unlisted identifiers give null.
HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    return IsKnownCursor(id) ? reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(id)) : nullptr;
}

HCURSOR AfxLoadCursor(UINT id) {
    return LoadCursorW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(id)));
}

// The backend hears only of real changes; this matters because WM_SETCURSOR is sent for each
// uncaptured mouse step and usually sets the same cursor again.
HCURSOR SetCursor(HCURSOR cursor) {
    WindowSystem& ws = WindowSystem::Get();
    HCURSOR previous = ws.cursor;
    ws.cursor = cursor;
    if (previous != cursor)
        ws.backend->CursorChanged(cursor);
    return previous;
}

HCURSOR GetCursor() {
    return WindowSystem::Get().cursor;
}

WORD GetCursorId(HCURSOR cursor) {
    return static_cast<WORD>(reinterpret_cast<ULONG_PTR>(cursor) & 0xFFFF);
}
