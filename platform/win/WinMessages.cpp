// The message queue: sending, posting, retrieval in the desktop order (posted messages, input,
// paints, timers), dispatching, translation of keys into characters, and registered messages.
#include "platform/gdi/PixelSurface.h"
#include "platform/win/WindowSystem.h"

namespace {
// A window filter also accepts messages for the children of that window; a range of 0 to 0 means
// no limit.
bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
    if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd))
        return false;
    return (min == 0 && max == 0) || (m.message >= min && m.message <= max);
}

// Tests whether two closed ranges overlap, so a whole source can be skipped early. A filter for
// WM_TIMER alone (0x0113) lies above WM_KEYLAST and so rules out the keys.
bool AcceptsRange(UINT min, UINT max, UINT first, UINT last) {
    return (min == 0 && max == 0) || (min <= last && max >= first);
}

// Takes the oldest match and leaves skipped messages in their order. Erasing invalidates the
// iterator, so the function returns without touching it again.
bool TakeFrom(std::deque<MSG>& queue, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, filter, min, max))
            continue;
        *out = *it;
        if (remove)
            queue.erase(it);
        return true;
    }
    return false;
}

// Routes queued input until one step gives a message (some steps give none).
bool TakeInput(WindowSystem& ws, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    // When the filter admits neither mouse nor keys, the input must stay unrouted, because Route
    // changes key state and sends messages to windows.
    bool mouse = AcceptsRange(min, max, WM_MOUSEFIRST, WM_MOUSELAST);
    bool keys = AcceptsRange(min, max, WM_KEYFIRST, WM_KEYLAST);
    if (!mouse && !keys)
        return false;
    // Holds messages that were routed earlier but only peeked at or did not pass the filter. They
    // are older than anything still in the input queue, so they go first.
    if (TakeFrom(ws.ready, out, filter, min, max, remove))
        return true;
    // A Wait step stays at the front and ends the routing, so the steps behind it are not played
    // too early.
    while (!ws.input.empty() && ws.input.front().kind != RawInput::Wait) {
        // The step leaves the queue before Route runs: window procedures called from there may
        // fetch messages themselves and must not meet the same step again.
        RawInput step = ws.input.front();
        ws.input.pop_front();
        std::optional<MSG> msg = ws.Route(step);
        if (!msg)
            continue;
        ws.ready.push_back(*msg);
        if (TakeFrom(ws.ready, out, filter, min, max, remove))
            return true;
    }
    return false;
}

MSG Make(HWND hwnd, UINT message, WPARAM w, LPARAM l, WindowSystem& ws) {
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = w;
    m.lParam = l;
    m.time = ws.Now();
    m.pt = ws.cursorPos;
    return m;
}

// Paints and timer ticks are made on demand and never queued here, so they come after everything
// else and do not pile up. Removing has no effect on WM_PAINT; it depends on NextPaintWindow
// whether the window is offered again.
bool TakeGenerated(WindowSystem& ws, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    if (AcceptsRange(min, max, WM_PAINT, WM_PAINT)) {
        if (HWND h = ws.NextPaintWindow(filter)) {
            *out = Make(h, WM_PAINT, 0, 0, ws);
            return true;
        }
    }
    if (AcceptsRange(min, max, WM_TIMER, WM_TIMER)) {
        if (const TimerRecord* t = ws.DueTimer(filter)) {
            *out = Make(t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), ws);
            if (remove) {
                auto* timer = const_cast<TimerRecord*>(t);
                // On the virtual clock the next tick counts from the planned time, on a real one
                // from now. With a tick due at 100, an interval of 50 and a fetch at 130, the next
                // is due at 150 or 180; a slow program on a real clock thus gets no burst of late
                // ticks.
                timer->due = ws.backend->HasVirtualClock() ? timer->due + timer->elapse
                                                           : ws.Now() + timer->elapse;
            }
            return true;
        }
    }
    return false;
}
} // namespace

LRESULT WindowSystem::Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = Find(hwnd);
    if (!w)
        return 0;
    // The procedure is copied out first, since the call may destroy the window and its record; w
    // is not used afterwards.
    WNDPROC proc = w->proc;
    ++sendDepth;
    LRESULT result = proc(hwnd, message, wParam, lParam);
    --sendDepth;
    return result;
}

// Tries the sources in order of priority and starts over after each wait. False means that a
// non-blocking call found nothing or that nothing can come any more; in the latter case out holds
// a WM_QUIT.
bool WindowSystem::Fetch(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool block) {
    for (;;) {
        backend->Poll();
        if (TakeFrom(posted, out, filter, min, max, remove))
            break;
        // Quit waits until no posted message matches the filter, and then ignores the filter
        // itself. Peeking without removal leaves the flag set, so the next call finds it again.
        if (quitPosted) {
            *out = Make(nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, *this);
            if (remove)
                quitPosted = false;
            break;
        }
        if (TakeInput(*this, out, filter, min, max, remove))
            break;
        if (TakeGenerated(*this, out, filter, min, max, remove))
            break;
        if (StepWait())
            continue;
        // Reached only when there is nothing left to handle, so several paints in a row go to the
        // screen as one transfer.
        PresentDirty();
        if (!block)
            return false;
        if (backend->Lost()) { // the display is gone: nothing can ever come
            *out = Make(nullptr, WM_QUIT, 0, 0, *this);
            return false;
        }
        std::optional<DWORD> due = NextTimerDue();
        // The signed difference copes with overdue timers and clock wrap: due at 1000 and now 1010
        // gives -10 and so a timeout of 0, where an unsigned value would wait for weeks.
        auto untilDue = due ? static_cast<std::int32_t>(*due - Now()) : 0;
        DWORD timeout = !due ? 0xFFFFFFFFu : untilDue > 0 ? static_cast<DWORD>(untilDue) : 0;
        // With a real clock and a pending timer, false may just mean that the time ran out, so the
        // loop goes round again to deliver the tick.
        if (backend->WaitForEvents(timeout) || (due && !backend->HasVirtualClock()))
            continue;
        if (capture) { // nothing can happen any more: a loop waiting for the mouse ends
            SetCaptureWindow(nullptr);
            continue;
        }
        *out = Make(nullptr, WM_QUIT, 0, 0, *this);
        return false;
    }
    // Only a message that is really taken counts for GetMessageTime and GetMessagePos; a peek
    // leaves both alone.
    if (remove) {
        lastMsgTime = out->time;
        lastMsgPos = out->pt;
    }
    return true;
}

LRESULT WindowSystem::Dispatch(const MSG& msg) {
    // Comes before the window check because a timer with its own procedure may have no window at
    // all.
    if (msg.message == WM_TIMER && msg.lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg.lParam);
        proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
        return 0;
    }
    if (!msg.hwnd || !Find(msg.hwnd))
        return 0;
    if (msg.message == WM_PAINT) {
        SendPaint(msg.hwnd);
        return 0;
    }
    return Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

void WindowSystem::PresentDirty() {
    for (HWND h : topLevels) {
        // Relies on each handle in topLevels having a record. The dirty mark is cleared before the
        // transfer, so a mark set during Present is not lost.
        WindowRecord* w = Find(h);
        if (w->dirty && w->buffer) {
            w->dirty = false;
            backend->Present(h, *w->buffer);
        }
    }
}

// ---- free functions --------------------------------------------------------------------------

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowSystem::Get().Send(hwnd, message, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowSystem& ws = WindowSystem::Get();
    if (hwnd && !ws.Find(hwnd))
        return FALSE;
    ws.posted.push_back(Make(hwnd, message, wParam, lParam, ws));
    ws.backend->Wake();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    WindowSystem& ws = WindowSystem::Get();
    ws.quitPosted = true;
    ws.quitCode = exitCode;
    ws.backend->Wake();
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    WindowSystem& ws = WindowSystem::Get();
    if (!ws.Fetch(msg, hwnd, filterMin, filterMax, true, true))
        return FALSE;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    return WindowSystem::Get().Fetch(msg, hwnd, filterMin, filterMax,
                                     (removeFlags & PM_REMOVE) != 0, false)
               ? TRUE
               : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    return msg ? WindowSystem::Get().Dispatch(*msg) : 0;
}

namespace {
// Letters give 1 to 26 with Control (Ctrl+C is 3), otherwise upper or lower case by Shift. Digits
// use Shift as an index into the US row, so Shift+5 gives '%'. Zero means the key has no
// character.
WCHAR CharForKey(UINT vk, bool shift, bool control) {
    if (vk >= 'A' && vk <= 'Z') {
        if (control)
            return static_cast<WCHAR>(vk - 'A' + 1);
        return static_cast<WCHAR>(shift ? vk : vk - 'A' + 'a');
    }
    if (control)
        return 0;
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    if (vk >= '0' && vk <= '9')
        return static_cast<WCHAR>(shift ? kShiftedDigits[vk - '0'] : vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return static_cast<WCHAR>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE:
        return u' ';
    case VK_RETURN:
        return u'\r';
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_ESCAPE:
        return 27;
    case VK_ADD:
        return u'+';
    case VK_SUBTRACT:
        return u'-';
    case VK_MULTIPLY:
        return u'*';
    case VK_DIVIDE:
        return u'/';
    case VK_DECIMAL:
        return u'.';
    default:
        return 0;
    }
}
} // namespace

BOOL TranslateMessage(const MSG* msg) {
    // WM_SYSKEYDOWN is left out, so keys pressed together with Alt produce no character.
    if (!msg || msg->message != WM_KEYDOWN)
        return FALSE;
    WCHAR ch = CharForKey(static_cast<UINT>(msg->wParam), GetKeyState(VK_SHIFT) < 0,
                          GetKeyState(VK_CONTROL) < 0);
    if (!ch)
        return FALSE;
    WindowSystem& ws = WindowSystem::Get();
    // The character comes next, before anything else that was posted.
    ws.posted.push_front(Make(msg->hwnd, WM_CHAR, ch, msg->lParam & 0xFFFF, ws));
    return TRUE;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
    WindowSystem& ws = WindowSystem::Get();
    // A null or empty name, or an injected fault, answers 0. Names that agree after PlvLowerName
    // share one number, and once 0xFFFF has been given out new names get 0 while known ones still
    // work.
    if (!name || !*name || ws.Fail(PlatformFault::RegisterWindowMessage))
        return 0;
    std::u16string key = PlvLowerName(name);
    auto it = ws.registered.find(key);
    if (it != ws.registered.end())
        return it->second;
    if (ws.nextRegistered > 0xFFFF)
        return 0;
    UINT id = ws.nextRegistered++;
    ws.registered[key] = id;
    return id;
}

DWORD GetMessagePos() {
    // Both halves are 16-bit values that can be negative on screens left of or above the origin,
    // so they should be read with GET_X_LPARAM and GET_Y_LPARAM.
    POINT p = WindowSystem::Get().lastMsgPos;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

LONG GetMessageTime() {
    return static_cast<LONG>(WindowSystem::Get().lastMsgTime);
}
// Every message comes from this thread, so none was sent from another one.
BOOL InSendMessage() {
    return FALSE;
}
DWORD GetTickCount() {
    return WindowSystem::Get().Now();
}
