/*
 * Drives an X server through Xlib on behalf of the window system. Calls coming from WindowSystem
 * turn into X requests: windows are created, moved, mapped and titled, and finished pixel buffers
 * are copied onto them. In the other direction Poll hands X events to Translate, which queues
 * RawInput on WindowSystem, invalidates exposed areas or applies a new position. Inject sends
 * synthetic pointer, button, wheel and key events through the server, so they return by the same
 * path as real ones. Open must succeed before the other calls. Once the connection is lost,
 * requests stop and only client-side memory is freed.
 */
#include "platform/win/X11Backend.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RectOps.h"
#include "platform/sys/WideText.h"
#include "platform/win/WindowSystem.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <sys/select.h>
#include <thread>

// Xlib last: it defines macros (None, Bool, Status, ...) that must not reach other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

// The backend returned has no connection yet; Open makes it. One that was never opened, or failed
// to open, can be destroyed, because the destructor stops at a null display.
std::unique_ptr<WinBackend> PlvMakeX11Backend() {
    return std::make_unique<X11Backend>();
}

namespace {
// Xlib's default error handler ends the process. Returning instead lets a request fail quietly,
// for example one naming a window that no longer exists. The handler's return value is ignored.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// A lost connection (the server went away) is not the end of the process: the I/O error handler
// stays quiet, and the exit handler, called instead of exit(), marks the display lost.
int QuietIOError(Display*) {
    return 0;
}

// One pairing of a virtual key and a key symbol. Several symbols may share a virtual key, and then
// the order in the table matters: SymbolOf takes the first match, so VK_SHIFT is injected as the
// left shift key, while both shift symbols read back as VK_SHIFT.
struct KeyName {
    UINT vk;
    KeySym sym;
};

// Virtual keys and the key symbols they stand for; letters and digits are handled apart.
const KeyName kKeys[] = {
    {VK_BACK, XK_BackSpace},
    {VK_TAB, XK_Tab},
    {VK_RETURN, XK_Return},
    {VK_SHIFT, XK_Shift_L},
    {VK_SHIFT, XK_Shift_R},
    {VK_CONTROL, XK_Control_L},
    {VK_CONTROL, XK_Control_R},
    {VK_MENU, XK_Alt_L},
    {VK_MENU, XK_Alt_R},
    {VK_PAUSE, XK_Pause},
    {VK_CAPITAL, XK_Caps_Lock},
    {VK_ESCAPE, XK_Escape},
    {VK_SPACE, XK_space},
    {VK_PRIOR, XK_Prior},
    {VK_NEXT, XK_Next},
    {VK_END, XK_End},
    {VK_HOME, XK_Home},
    {VK_LEFT, XK_Left},
    {VK_UP, XK_Up},
    {VK_RIGHT, XK_Right},
    {VK_DOWN, XK_Down},
    {VK_INSERT, XK_Insert},
    {VK_DELETE, XK_Delete},
    {VK_APPS, XK_Menu},
    {VK_MULTIPLY, XK_KP_Multiply},
    {VK_ADD, XK_KP_Add},
    {VK_SUBTRACT, XK_KP_Subtract},
    {VK_DECIMAL, XK_KP_Decimal},
    {VK_DIVIDE, XK_KP_Divide},
};

// Runs of consecutive symbols are mapped by their offset, so XK_c gives 'A' + 2 = 'C'; the rest is
// looked up in kKeys. Both letter cases give the same key, since the shift state is not part of a
// virtual key. 0 means no known key, and TranslateKey drops the event.
UINT VirtualKeyOf(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<UINT>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<UINT>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<UINT>('0' + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return static_cast<UINT>(VK_NUMPAD0 + (sym - XK_KP_0));
    if (sym >= XK_F1 && sym <= XK_F12)
        return static_cast<UINT>(VK_F1 + (sym - XK_F1));
    for (const KeyName& k : kKeys)
        if (k.sym == sym)
            return k.vk;
    return 0;
}

// The reverse of VirtualKeyOf, used for injection. Letters give the lower-case symbol, which is
// what an unshifted key carries and what TranslateKey looks up.
KeySym SymbolOf(UINT vk) {
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return XK_KP_0 + (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F12)
        return XK_F1 + (vk - VK_F1);
    // The left and right variants are not in kKeys, so they are folded into the general key first;
    // both are then sent as the left-hand key.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        vk = VK_SHIFT;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        vk = VK_CONTROL;
    for (const KeyName& k : kKeys)
        if (k.vk == vk)
            return k.sym;
    return NoSymbol;
}

// Maps a cursor id to a shape of the standard X cursor font. Ids without a case of their own get
// the plain arrow, so CursorFor has a shape for whatever id it is given.
unsigned int FontCursorOf(WORD id) {
    switch (id) {
    case 32513:
        return XC_xterm;
    case 32514:
    case 32650:
        return XC_watch;
    case 32515:
        return XC_crosshair;
    case 32516:
        return XC_center_ptr;
    case 32642:
        return XC_bottom_right_corner;
    case 32643:
        return XC_bottom_left_corner;
    case 32644:
    case AFX_IDC_TRACKWE:
        return XC_sb_h_double_arrow;
    case 32645:
        return XC_sb_v_double_arrow;
    case 32646:
        return XC_fleur;
    case 32648:
        return XC_X_cursor;
    case 32649:
        return XC_hand2;
    case 32651:
        return XC_question_arrow;
    case AFX_IDC_MAGNIFY:
        return XC_target;
    default:
        return XC_left_ptr;
    }
}

// What one press of a wheel button counts for in RawInput::wheel. TranslateButton and Inject both
// use it, so an injected turn of whole notches comes back with the same total.
constexpr int kWheelNotch = 120;

// Looks at the first byte in memory of the value 1: it is 1 when the low byte comes first. Present
// needs the answer to describe its pixels.
bool HostIsLittleEndian() {
    const std::uint32_t probe = 1;
    return *reinterpret_cast<const unsigned char*>(&probe) == 1;
}
} // namespace

// The Xlib state, kept out of the header so that Xlib's macros don't reach the code that includes
// it. The maps hold top-level windows as WindowCreated reported them, and WindowDestroyed must
// take a window out of all of them.
struct X11Backend::Impl {
    // Null until Open succeeds, and null again when Open rejects the display; the destructor
    // relies on this.
    Display* dpy = nullptr;
    int screen = 0;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Atom deleteWindow = 0;
    // This map and handles are inverses of each other and change together. The lookups below give
    // 0 or null for an unknown window, which callers take as a reason to do nothing.
    std::map<HWND, Window> windows;
    std::map<Window, HWND> handles;
    std::map<HWND, GC> gcs;
    std::map<WORD, Cursor> cursors;
    std::set<Window> popups; // override-redirect: never given the keyboard
    // Filled by MapNotify and emptied by UnmapNotify, so it follows what the server has done and
    // not what was requested.
    std::set<Window> viewable;
    Window keyboardWindow = 0; // the active top-level window, which the keyboard is meant for
    // The cursor last set, 0 for none; windows created later start with it.
    Cursor current = 0;
    // The last position queued. It starts far off any screen, so that the first button event
    // counts as a new place and queues a move.
    POINT lastPointer{-1000000, -1000000};
    DWORD scriptOffset = 0; // pauses of the input driver's script, added to synthetic times
    // Where the last injected move went. Injected buttons, wheel turns and keys carry no position
    // of their own and use this one.
    POINT injectedPointer;
    // True while a position reported by the server is being applied; WindowMoved then sends
    // nothing back.
    bool applyingNative = false;
    bool lost = false; // the connection is gone: no requests, only freeing what Xlib holds
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // Milliseconds since this object was made, on a clock that does not jump when the system time
    // is changed. The value wraps to 0 after about 49.7 days.
    DWORD Now() const {
        auto d = std::chrono::steady_clock::now() - start;
        return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    }
    HWND HandleOf(Window w) const {
        auto it = handles.find(w);
        return it == handles.end() ? nullptr : it->second;
    }
    Window WindowOf(HWND h) const {
        auto it = windows.find(h);
        return it == windows.end() ? 0 : it->second;
    }
    // Font cursors are made on first use and kept until the destructor, so switching back and
    // forth between shapes creates no further server objects.
    Cursor CursorFor(WORD id) {
        auto it = cursors.find(id);
        if (it != cursors.end())
            return it->second;
        Cursor c = XCreateFontCursor(dpy, FontCursorOf(id));
        cursors[id] = c;
        return c;
    }

    void Translate(XEvent& ev);
    void TranslateButton(const XButtonEvent& b, bool down);
    void PushWheel(const XButtonEvent& b, int turn);
    void TranslateKey(XKeyEvent& k, bool down);
    void TranslateConfigure(const XConfigureEvent& c);
    bool WindowManagerRuns() const;
    void TakeKeyboard();
    void PushPointer(int x, int y, Time time, bool always);
    Window InjectTarget(POINT screen) const;
    void SendPointer(int type, unsigned int button);
    void SendKey(UINT vk, bool down);
    unsigned int ButtonState() const;
};

// A button event at a new place first moves the mouse there; motion events always move it.
void X11Backend::Impl::PushPointer(int x, int y, Time time, bool always) {
    if (!always && lastPointer.x == x && lastPointer.y == y)
        return;
    lastPointer = POINT{x, y};
    RawInput in;
    in.kind = RawInput::MouseMove;
    in.screen = lastPointer;
    in.hasTime = true;
    in.time = static_cast<DWORD>(time);
    WindowSystem::Get().input.push_back(in);
}

void X11Backend::Impl::PushWheel(const XButtonEvent& b, int turn) {
    // The move goes into the queue ahead of the turn, so the wheel acts at the place where the
    // event happened.
    PushPointer(b.x_root, b.y_root, b.time, false);
    RawInput in;
    in.kind = RawInput::Wheel;
    in.wheel = turn;
    in.hasTime = true;
    in.time = static_cast<DWORD>(b.time);
    WindowSystem::Get().input.push_back(in);
}

void X11Backend::Impl::TranslateButton(const XButtonEvent& b, bool down) {
    if (b.button == Button4 || b.button == Button5) { // a wheel notch: a press and its release
        if (down)
            PushWheel(b, b.button == Button4 ? kWheelNotch : -kWheelNotch);
        return;
    }
    // Converts X button numbers to RawInput's: 1 stays 1, 2 (middle) becomes 4 and 3 (right)
    // becomes 2. Further buttons give 0 and are ignored. Inject holds the reverse mapping, so the
    // two must change together.
    UINT button = b.button == Button1 ? 1 : b.button == Button2 ? 4 : b.button == Button3 ? 2 : 0;
    if (!button)
        return;
    PushPointer(b.x_root, b.y_root, b.time, false);
    RawInput in;
    in.kind = down ? RawInput::ButtonDown : RawInput::ButtonUp;
    in.button = button;
    in.hasTime = true;
    in.time = static_cast<DWORD>(b.time);
    WindowSystem::Get().input.push_back(in);
}

void X11Backend::Impl::TranslateKey(XKeyEvent& k, bool down) {
    // The queue is checked first because XPeekEvent blocks when there is no event. If a held key
    // gives a release and a press both stamped 5000 with the same keycode, the release is dropped
    // here and the press arrives as the next event.
    if (!down && XEventsQueued(dpy, QueuedAfterReading)) {
        // The server's auto-repeat sends release and press at the same time: keep the press only,
        // so the window sees a repeated key-down as on the desktop.
        XEvent next;
        XPeekEvent(dpy, &next);
        if (next.type == KeyPress && next.xkey.time == k.time && next.xkey.keycode == k.keycode)
            return;
    }
    // Index 0 asks for the symbol of the key without modifiers, so Shift+1 still reads as the 1
    // key where the layout has the digit unshifted.
    UINT vk = VirtualKeyOf(XLookupKeysym(&k, 0));
    if (!vk)
        return;
    RawInput in;
    in.kind = down ? RawInput::KeyDown : RawInput::KeyUp;
    in.key = vk;
    in.hasTime = true;
    in.time = static_cast<DWORD>(k.time);
    WindowSystem::Get().input.push_back(in);
}

void X11Backend::Impl::TranslateConfigure(const XConfigureEvent& c) {
    HWND hwnd = HandleOf(c.window);
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(hwnd);
    if (!w)
        return;
    int x = 0, y = 0;
    Window child;
    // The event's own x and y are relative to the parent, which may be a window manager's frame.
    // Translating the window's origin to the root gives screen coordinates: an origin at 100,50
    // with a size of 640 by 480 becomes the rectangle 100,50,740,530.
    XTranslateCoordinates(dpy, c.window, root, 0, 0, &x, &y, &child);
    RECT r{x, y, x + c.width, y + c.height};
    // Reports that only confirm the position already on record, such as the echo of our own
    // WindowMoved, end here.
    if (EqualRect(&r, &w->rect))
        return;
    // SetPosition may report the move to the backend again. The flag must cover the whole call, or
    // the server's own news would be returned to it as a new request.
    applyingNative = true;
    ws.SetPosition(hwnd, nullptr, r, SWP_NOZORDER | SWP_NOACTIVATE);
    applyingNative = false;
}

// A window manager is the one client that redirects the root window's structure requests.
bool X11Backend::Impl::WindowManagerRuns() const {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, root, &a) != 0 &&
           (a.all_event_masks & SubstructureRedirectMask) != 0;
}

// The server refuses the focus for a window that is not viewable yet: then the map does it.
void X11Backend::Impl::TakeKeyboard() {
    // The keyboard is left alone for a popup, for a window that is not mapped yet and whenever a
    // window manager runs, since handing out the focus is then its job. MapNotify calls this again
    // for the window that was waiting.
    if (keyboardWindow == 0 || popups.count(keyboardWindow) != 0 ||
        viewable.count(keyboardWindow) == 0 || WindowManagerRuns())
        return;
    XSetInputFocus(dpy, keyboardWindow, RevertToPointerRoot, CurrentTime);
    XFlush(dpy);
}

void X11Backend::Impl::Translate(XEvent& ev) {
    WindowSystem& ws = WindowSystem::Get();
    switch (ev.type) {
    case Expose: {
        HWND hwnd = HandleOf(ev.xexpose.window);
        WindowRecord* w = ws.Find(hwnd);
        if (!w)
            return;
        // The exposed part of the window, in its client coordinates, is painted again.
        int b = ws.BorderOf(*w);
        // X counts from the window's outer corner, client coordinates from inside the border. With
        // a border of 3, an exposed strip from 0 to 10 becomes -3 to 7.
        RECT r{ev.xexpose.x - b, ev.xexpose.y - b, ev.xexpose.x + ev.xexpose.width - b,
               ev.xexpose.y + ev.xexpose.height - b};
        // The frame lies outside the client area, so invalidating alone would not bring it back.
        // Setting dirty makes the buffer go out again even if no paint changes it.
        w->frameDirty = true;
        w->dirty = true;
        ws.Invalidate(hwnd, &r, false, RDW_ALLCHILDREN);
        return;
    }
    case MotionNotify:
        PushPointer(ev.xmotion.x_root, ev.xmotion.y_root, ev.xmotion.time, true);
        return;
    case ButtonPress:
    case ButtonRelease:
        TranslateButton(ev.xbutton, ev.type == ButtonPress);
        return;
    case KeyPress:
    case KeyRelease:
        TranslateKey(ev.xkey, ev.type == KeyPress);
        return;
    case ConfigureNotify:
        TranslateConfigure(ev.xconfigure);
        return;
    case MapNotify:
        viewable.insert(ev.xmap.window);
        if (ev.xmap.window == keyboardWindow)
            TakeKeyboard();
        return;
    case UnmapNotify:
        viewable.erase(ev.xunmap.window);
        return;
    case ClientMessage:
        // The window manager's close button arrives as this message, because WindowCreated
        // registered the protocol. WM_CLOSE is posted, not sent, so the window handles it from its
        // message loop and not in the middle of Poll.
        if (static_cast<Atom>(ev.xclient.data.l[0]) == deleteWindow)
            if (HWND hwnd = HandleOf(ev.xclient.window))
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return;
    default:
        return;
    }
}

// Synthetic events go to the top-level window under the point (any of ours when none is), with
// coordinates relative to it, exactly as the server would report a real pointer.
Window X11Backend::Impl::InjectTarget(POINT screen) const {
    WindowSystem& ws = WindowSystem::Get();
    // The hit may be a child window, but only top-level windows exist on the server, so it is
    // raised to its top level first.
    HWND hit = ws.TopLevelOf(ws.HitTest(screen));
    if (Window w = WindowOf(hit))
        return w;
    if (Window w = WindowOf(ws.active))
        return w;
    return windows.empty() ? 0 : windows.begin()->second;
}

unsigned int X11Backend::Impl::ButtonState() const {
    // XSendEvent does not change the server's own button and modifier state, so the state field is
    // filled from the window system's table instead.
    const auto& keys = WindowSystem::Get().asyncKeys;
    unsigned int state = 0;
    state |= keys[VK_LBUTTON] ? Button1Mask : 0;
    state |= keys[VK_MBUTTON] ? Button2Mask : 0;
    state |= keys[VK_RBUTTON] ? Button3Mask : 0;
    state |= keys[VK_SHIFT] ? ShiftMask : 0;
    state |= keys[VK_CONTROL] ? ControlMask : 0;
    return state;
}

namespace {
// Motion and button events share the fields that place the pointer.
template <class PointerEvent>
void Place(PointerEvent& e, Window root, Time time, POINT screen, const RECT& window,
           unsigned int state) {
    e.root = root;
    e.time = time;
    // Window-relative position: a screen x of 130 in a window whose left edge is at 100 gives 30.
    e.x = screen.x - window.left;
    e.y = screen.y - window.top;
    e.x_root = screen.x;
    e.y_root = screen.y;
    e.state = state;
    e.same_screen = True;
}
} // namespace

void X11Backend::Impl::SendPointer(int type, unsigned int button) {
    Window target = InjectTarget(injectedPointer);
    if (!target)
        return;
    RECT r = WindowSystem::Get().WindowRectOnScreen(HandleOf(target));
    XEvent ev{};
    ev.type = type;
    ev.xany.window = target;
    // Script pauses are not slept through, only added to the stamp. After a Wait of 500, an event
    // sent at 1000 is stamped 1500, so code that compares event times sees the pause.
    Time time = Now() + scriptOffset;
    long mask = PointerMotionMask;
    if (type == MotionNotify) {
        Place(ev.xmotion, root, time, injectedPointer, r, ButtonState());
    } else {
        Place(ev.xbutton, root, time, injectedPointer, r, ButtonState());
        ev.xbutton.button = button;
        mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    }
    // The server delivers to clients that selected an event in this mask on the target, so the
    // masks used here must stay among those WindowCreated selects.
    XSendEvent(dpy, target, False, mask, &ev);
    // Waits until the server has processed the request. The event is then in Xlib's queue for the
    // next Poll, and injected events keep their order.
    XSync(dpy, False);
}

void X11Backend::Impl::SendKey(UINT vk, bool down) {
    KeySym sym = SymbolOf(vk);
    // A keycode of 0 means that the current keyboard layout has no key for the symbol; such a key
    // is not sent.
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    Window target = InjectTarget(injectedPointer);
    if (!code || !target)
        return;
    XEvent ev{};
    XKeyEvent& k = ev.xkey;
    k.type = down ? KeyPress : KeyRelease;
    k.window = target;
    k.root = root;
    k.time = Now() + scriptOffset;
    k.state = ButtonState();
    k.keycode = code;
    k.same_screen = True;
    XSendEvent(dpy, target, False, down ? KeyPressMask : KeyReleaseMask, &ev);
    XSync(dpy, False);
}

// ---- backend ---------------------------------------------------------------------------------

X11Backend::X11Backend() : m(std::make_unique<Impl>()) {}

X11Backend::~X11Backend() {
    if (!m->dpy)
        return;
    // A lost server freed what it held; graphics contexts also hold memory here.
    for (auto& [hwnd, gc] : m->gcs)
        XFreeGC(m->dpy, gc);
    if (m->lost) {
        XCloseDisplay(m->dpy);
        return;
    }
    for (auto& [hwnd, w] : m->windows)
        XDestroyWindow(m->dpy, w);
    for (auto& [id, c] : m->cursors)
        XFreeCursor(m->dpy, c);
    XCloseDisplay(m->dpy);
}

bool X11Backend::Open(std::string& error) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        error = "x11 backend: no X display (DISPLAY is not set); start an X server such as "
                "Xvfb and set DISPLAY, or use the headless backend";
        return false;
    }
    // A server that resets when its last client leaves refuses connections for a moment; a few
    // tries ride that out.
    for (int attempt = 0; attempt < 5 && !m->dpy; ++attempt) {
        // The waits grow by 20 ms: none before the first try, then 20, 40, 60 and 80 ms, so a
        // server that stays away costs about 200 ms of sleep.
        if (attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
        m->dpy = XOpenDisplay(nullptr);
    }
    if (!m->dpy) {
        error = std::string("x11 backend: cannot open X display \"") + name + "\"";
        return false;
    }
    XSetErrorHandler(IgnoreXError);
    XSetIOErrorHandler(QuietIOError);
    // Xlib keeps the raw Impl pointer. Impl lives on the heap behind m, so its address stays valid
    // until the display is closed. The handler can run inside any Xlib call, which is why lost is
    // tested again after some of them.
    XSetIOErrorExitHandler(
        m->dpy, [](Display*, void* impl) { static_cast<Impl*>(impl)->lost = true; }, m.get());
    m->screen = DefaultScreen(m->dpy);
    m->root = RootWindow(m->dpy, m->screen);
    m->visual = DefaultVisual(m->dpy, m->screen);
    m->depth = DefaultDepth(m->dpy, m->screen);
    // Present copies 0x00RRGGBB words without converting them, so a palette or a shallower visual
    // cannot be served. The display is closed and reset to null, leaving the object as if it had
    // never been opened.
    if (m->visual->c_class != TrueColor || m->depth < 24) {
        error = "x11 backend: the display has no 24-bit true-colour visual";
        XCloseDisplay(m->dpy);
        m->dpy = nullptr;
        return false;
    }
    m->deleteWindow = XInternAtom(m->dpy, "WM_DELETE_WINDOW", False);
    return true;
}

SIZE X11Backend::ScreenSize() const {
    return SIZE{DisplayWidth(m->dpy, m->screen), DisplayHeight(m->dpy, m->screen)};
}

DWORD X11Backend::Now() {
    return m->Now();
}

bool X11Backend::Lost() const {
    return m->lost;
}

void X11Backend::WindowCreated(HWND hwnd, const RECT& r, DWORD style, DWORD) {
    if (m->lost)
        return;
    XSetWindowAttributes a{};
    a.background_pixmap = None; // the back buffer covers everything: no flash of background
    // Popups bypass the window manager, which therefore neither decorates nor places them.
    a.override_redirect = (style & WS_POPUP) ? True : False;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   KeyPressMask | KeyReleaseMask | StructureNotifyMask;
    // X refuses a window of zero width or height, so an empty rectangle still gets one pixel:
    // 10,10,10,30 becomes 1 by 20.
    unsigned int w = static_cast<unsigned int>(std::max<LONG>(1, r.right - r.left));
    unsigned int h = static_cast<unsigned int>(std::max<LONG>(1, r.bottom - r.top));
    Window win = XCreateWindow(m->dpy, m->root, r.left, r.top, w, h, 0, m->depth, InputOutput,
                               m->visual, CWBackPixmap | CWOverrideRedirect | CWEventMask, &a);
    // Marks position and size as chosen by the user, which asks the window manager to keep them
    // and not place the window itself.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = r.left;
    hints.y = r.top;
    hints.width = static_cast<int>(w);
    hints.height = static_cast<int>(h);
    XSetWMNormalHints(m->dpy, win, &hints);
    XSetWMProtocols(m->dpy, win, &m->deleteWindow, 1);
    XWMHints wm{};
    wm.flags = InputHint;
    wm.input = True; // the window manager may give it the keyboard
    XSetWMHints(m->dpy, win, &wm);
    if (m->current)
        XDefineCursor(m->dpy, win, m->current);
    m->windows[hwnd] = win;
    m->handles[win] = hwnd;
    if (a.override_redirect)
        m->popups.insert(win);
    m->gcs[hwnd] = XCreateGC(m->dpy, win, 0, nullptr);
    XFlush(m->dpy);
}

void X11Backend::WindowDestroyed(HWND hwnd) {
    Window win = m->WindowOf(hwnd);
    if (!win)
        return;
    // This has to come before the entry is erased; operator[] finds the context here because
    // WindowCreated fills windows and gcs together.
    XFreeGC(m->dpy, m->gcs[hwnd]); // its memory, also when the server is lost
    if (!m->lost)
        XDestroyWindow(m->dpy, win);
    m->gcs.erase(hwnd);
    m->windows.erase(hwnd);
    m->handles.erase(win);
    m->popups.erase(win);
    m->viewable.erase(win);
    // A destroyed window must not stay the keyboard's target, since a later TakeKeyboard would
    // name a dead window.
    if (m->keyboardWindow == win)
        m->keyboardWindow = 0;
    if (!m->lost)
        XFlush(m->dpy);
}

void X11Backend::WindowMoved(HWND hwnd, const RECT& r) {
    Window win = m->WindowOf(hwnd);
    if (!win || m->applyingNative || m->lost)
        return;
    XMoveResizeWindow(m->dpy, win, r.left, r.top,
                      static_cast<unsigned int>(std::max<LONG>(1, r.right - r.left)),
                      static_cast<unsigned int>(std::max<LONG>(1, r.bottom - r.top)));
    XFlush(m->dpy);
}

void X11Backend::WindowShown(HWND hwnd, bool shown) {
    Window win = m->WindowOf(hwnd);
    if (!win || m->lost)
        return;
    // The keyboard cannot be given at this point, because mapping takes effect only when the
    // server acts on it. MapNotify then records the window as viewable.
    if (shown)
        XMapRaised(m->dpy, win);
    else
        XUnmapWindow(m->dpy, win);
    XFlush(m->dpy);
}

void X11Backend::WindowTitle(HWND hwnd, const std::u16string& title) {
    Window win = m->WindowOf(hwnd);
    if (!win || m->lost)
        return;
    std::string text = Utf8FromWide(title);
    // The title is stored twice: as the classic name, and as UTF-8 in _NET_WM_NAME for window
    // managers that read that property. Nothing is flushed here, so the title travels with the
    // next flush or poll.
    XStoreName(m->dpy, win, text.c_str());
    Atom name = XInternAtom(m->dpy, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(m->dpy, "UTF8_STRING", False);
    XChangeProperty(m->dpy, win, name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
}

void X11Backend::WindowActivated(HWND hwnd) {
    if (m->lost)
        return;
    // A handle without an X window gives 0, which cancels a focus still waiting for a map.
    m->keyboardWindow = m->WindowOf(hwnd);
    m->TakeKeyboard();
}

void X11Backend::Present(HWND hwnd, const PixelSurface& buffer) {
    Window win = m->WindowOf(hwnd);
    if (!win || buffer.Empty() || m->lost)
        return;
    // The surface's 0x00RRGGBB words are what a 24-bit true-colour visual takes; the image is
    // told the host's byte order, so Xlib swaps for a server of the other order.
    auto* data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(buffer.Data()));
    // The image only borrows the surface's pixels; nothing is copied on this side. Rows are width
    // * 4 bytes with no padding, so the surface must store its rows back to back.
    XImage* image =
        XCreateImage(m->dpy, m->visual, static_cast<unsigned int>(m->depth), ZPixmap, 0, data,
                     static_cast<unsigned int>(buffer.Width()),
                     static_cast<unsigned int>(buffer.Height()), 32, buffer.Width() * 4);
    if (!image)
        return;
    image->byte_order = HostIsLittleEndian() ? LSBFirst : MSBFirst;
    XPutImage(m->dpy, win, m->gcs[hwnd], image, 0, 0, 0, 0,
              static_cast<unsigned int>(buffer.Width()),
              static_cast<unsigned int>(buffer.Height()));
    image->data = nullptr; // the surface keeps its pixels
    XDestroyImage(image);
    XFlush(m->dpy);
}

void X11Backend::CursorChanged(HCURSOR cursor) {
    if (m->lost)
        return;
    // Without a cursor the definition is removed from the windows, and the server then shows the
    // parent window's cursor.
    m->current = cursor ? m->CursorFor(GetCursorId(cursor)) : 0;
    for (auto& [hwnd, win] : m->windows) {
        if (m->current)
            XDefineCursor(m->dpy, win, m->current);
        else
            XUndefineCursor(m->dpy, win);
    }
    XFlush(m->dpy);
}

bool X11Backend::ReadScreen(PixelSurface& out) {
    if (m->lost)
        return false;
    SIZE size = ScreenSize();
    XSync(m->dpy, False);
    XImage* image = XGetImage(m->dpy, m->root, 0, 0, static_cast<unsigned int>(size.cx),
                              static_cast<unsigned int>(size.cy), AllPlanes, ZPixmap);
    if (!image)
        return false;
    out.Resize(size.cx, size.cy, 0);
    // XGetPixel sorts out the image's byte order and layout, at the price of one call per pixel.
    // The mask drops the bits above the 24 colour bits, which gives the surface's 0x00RRGGBB form.
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            out.Row(y)[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

void X11Backend::Poll() {
    while (!m->lost && XPending(m->dpy)) {
        XEvent ev;
        XNextEvent(m->dpy, &ev);
        // The connection can break inside XNextEvent; ev may then hold nothing, so it must not be
        // translated.
        if (!m->lost)
            m->Translate(ev);
    }
}

bool X11Backend::WaitForEvents(DWORD timeoutMs) {
    if (m->lost)
        return false;
    XFlush(m->dpy);
    // Events that Xlib has already read no longer make the socket readable. Without this check
    // select could sleep while input is waiting in the queue.
    if (XPending(m->dpy))
        return true;
    if (m->lost)
        return false;
    int fd = ConnectionNumber(m->dpy);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    // Splits the time into seconds and microseconds: 1500 ms gives 1 and 500000. The value
    // 0xFFFFFFFF does not use it and waits without limit.
    timeval tv{static_cast<time_t>(timeoutMs / 1000),
               static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
    int ready = select(fd + 1, &set, nullptr, nullptr, timeoutMs == 0xFFFFFFFFu ? nullptr : &tv);
    // True means that there is something to read, not that an event is certain. A timeout and a
    // failed or interrupted select both give false.
    return ready > 0;
}

void X11Backend::Inject(const RawInput& in) {
    if (m->lost)
        return;
    switch (in.kind) {
    case RawInput::MouseMove:
        m->injectedPointer = in.screen;
        m->SendPointer(MotionNotify, 0);
        return;
    case RawInput::ButtonDown:
    case RawInput::ButtonUp: {
        unsigned int button = in.button == 2 ? Button3 : in.button == 4 ? Button2 : Button1;
        m->SendPointer(in.kind == RawInput::ButtonDown ? ButtonPress : ButtonRelease, button);
        return;
    }
    case RawInput::KeyDown:
    case RawInput::KeyUp:
        m->SendKey(in.key, in.kind == RawInput::KeyDown);
        return;
    case RawInput::Wheel: // the server's wheel is a button per direction, pressed once a notch
        // Only whole notches are sent: 240 gives two presses of Button4, -120 one of Button5, and
        // 100 none. TranslateButton ignores the releases, which are sent to match a real wheel.
        for (int n = 0; n < std::abs(in.wheel) / kWheelNotch; ++n) {
            unsigned int button = in.wheel > 0 ? Button4 : Button5;
            m->SendPointer(ButtonPress, button);
            m->SendPointer(ButtonRelease, button);
        }
        return;
    case RawInput::Char:
        WindowSystem::Get().input.push_back(in); // the server has no event for a bare character
        return;
    case RawInput::Wait:
        m->scriptOffset += in.ms;
        return;
    }
}
