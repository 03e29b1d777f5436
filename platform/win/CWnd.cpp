#include "platform/win/CWnd.h"

#include "platform/gdi/CDC.h"
#include "platform/win/CScrollBar.h"
#include "platform/win/WindowSystem.h"

namespace {
// Both halves are read as signed 16-bit values, so 0xFFFF becomes -1. A captured mouse left of or
// above the client area needs this.
CPoint PointOf(LPARAM lParam) {
    return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

// Keeps one stack entry per message in progress. A handler may send further messages; each nested
// one goes on top, and its destructor uncovers the outer message again, even when an exception
// passes through.
struct CurrentMessage {
    explicit CurrentMessage(const MSG& m) { WindowSystem::Get().current.push_back(m); }
    ~CurrentMessage() { WindowSystem::Get().current.pop_back(); }
    CurrentMessage(const CurrentMessage&) = delete;
    CurrentMessage& operator=(const CurrentMessage&) = delete;
};
} // namespace

// Routes a window's message to its bound object; a handle without a record or an object gets the
// default handling. Once WindowProc returns, only the message stack is touched and not the object,
// which a handler may have deleted.
LRESULT PlvObjectWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(hwnd);
    if (!w || !w->object)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    // A sent message carries no time or position of its own, so those of the last retrieved
    // message are used.
    m.time = ws.lastMsgTime;
    m.pt = ws.lastMsgPos;
    CurrentMessage scope(m);
    return w->object->WindowProc(message, wParam, lParam);
}

// ---- construction ----------------------------------------------------------------------------

CWnd::CWnd() = default;

// These four objects hold marker values instead of real windows. SetWindowPos reads their m_hWnd
// to pass the marker on.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::~CWnd() {
    // The z-order markers must not be looked up or destroyed as if they were windows.
    if (!m_hWnd || this == &wndTop || this == &wndBottom || this == &wndTopMost ||
        this == &wndNoTopMost)
        return;
    WindowRecord* w = WindowSystem::Get().Find(m_hWnd);
    // A temporary wrapper made by FromHandle also has a handle but is not the record's object, so
    // its destruction leaves the window alive.
    if (w && w->object == this) {
        // Unbind first: the derived parts of this object are gone, so its window dies as a
        // plain window.
        HWND hwnd = Detach();
        ::DestroyWindow(hwnd);
    }
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void*) {
    // WS_CHILD is added whatever the caller passed, and no creation parameter is handed on.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, nullptr);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* param) {
    // The corners become a position and a size: left 10 and right 110 give x 10 and width 100. The
    // child id travels in the menu argument.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, void* param) {
    // An object holds one window at a time, so creation fails while a handle is still set.
    if (m_hWnd)
        return FALSE;
    CREATESTRUCTW cs = PlvCreateStruct(exStyle, className, windowName, style, x, y, width, height,
                                       parent, menuOrId, AfxGetInstanceHandle(), param);
    // The hook may still edit cs here; FALSE stops before any window exists.
    if (!PreCreateWindow(cs))
        return FALSE;
    HWND hwnd = WindowSystem::Get().Create(cs, this);
    return hwnd ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    // m_hWnd is not read after the call, because a PostNcDestroy override may have deleted this
    // object by then.
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs) {
    // Only a null class name is replaced. An override that skips this base version must fill in a
    // class itself when the caller gave none.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
    return TRUE;
}

BOOL CWnd::Attach(HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(hwnd);
    // Refuses if this object already has a window, the handle is unknown, or another object is
    // bound to it; one window never gets two objects.
    if (m_hWnd || !w || w->object)
        return FALSE;
    // Drops the wrapper that FromHandle may have made for this handle. Pointers to that wrapper
    // are invalid from here on, while the window itself is untouched.
    ws.temporaries.erase(hwnd);
    ws.AttachObject(*w, this);
    return TRUE;
}

// Gives the handle back to the caller without destroying the window. The record changes only if it
// names this object, so detaching a temporary wrapper merely clears its handle.
HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (WindowRecord* w = WindowSystem::Get().Find(hwnd); w && w->object == this) {
        w->object = nullptr;
        // Later messages must no longer reach the object, so the window returns to the procedure
        // it had before, or to the default one.
        w->proc = m_pfnSuper ? m_pfnSuper : DefWindowProcW;
    }
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    return hwnd;
}

// Unlike FromHandle it makes no wrapper, so null means that no object is bound to the handle.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    WindowRecord* w = WindowSystem::Get().Find(hwnd);
    return w ? w->object : nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    if (!hwnd || !ws.Find(hwnd))
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(hwnd))
        return permanent;
    // The map owns the wrapper, and repeated calls for one handle return the same pointer. Callers
    // must not delete it.
    auto& slot = ws.temporaries[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        // The handle is set directly instead of through Attach, so the record stays unbound and
        // messages do not reach the wrapper.
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

// ---- messages --------------------------------------------------------------------------------

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Stays 0 for handlers that return nothing, the usual answer for a processed message.
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper)
        return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Runs the default handling for the message on top of the stack, or answers 0 when there is none.
// Call it on the object whose message is being handled: the parameters come from the stack, but
// the window comes from this object.
LRESULT CWnd::Default() {
    auto& current = WindowSystem::Get().current;
    if (current.empty())
        return 0;
    const MSG& m = current.back();
    // The fields are copied into the call, so nested messages that grow the stack do not disturb
    // them.
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* CWnd::GetCurrentMessage() {
    WindowSystem& ws = WindowSystem::Get();
    // Points into the message stack; copy whatever must outlive the handler.
    if (!ws.current.empty())
        return &ws.current.back();
    // Outside any handler: the last retrieved message's time and place.
    static MSG last;
    // One shared record is rewritten by each such call, so a pointer kept from an earlier call
    // sees the new values.
    last = MSG{};
    last.time = ws.lastMsgTime;
    last.pt = ws.lastMsgPos;
    return &last;
}

// Returns after the receiver has handled the message, so handlers can run nested inside the
// current one; PostMessage only queues it.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

// The base version deletes nothing, so an object that is a local variable or a member outlives its
// window.
void CWnd::PostNcDestroy() {}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // DispatchMouse has the final word for this range. Messages beyond it, such as the wheel, fail
    // the test, pass through the three groups below and end in the default handling.
    if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK)
        return DispatchMouse(message, wParam, lParam);
    if (DispatchLifecycle(message, wParam, lParam, result))
        return TRUE;
    if (DispatchKeysAndFocus(message, wParam, lParam))
        return TRUE;
    return DispatchOther(message, wParam, lParam, result);
}

// Takes no result pointer, so a handled mouse message is answered with the 0 set in WindowProc.
BOOL CWnd::DispatchMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    auto flags = static_cast<UINT>(wParam);
    CPoint p = PointOf(lParam);
    switch (message) {
    case WM_MOUSEMOVE:
        OnMouseMove(flags, p);
        return TRUE;
    case WM_LBUTTONDOWN:
        OnLButtonDown(flags, p);
        return TRUE;
    case WM_LBUTTONUP:
        OnLButtonUp(flags, p);
        return TRUE;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(flags, p);
        return TRUE;
    case WM_RBUTTONDOWN:
        OnRButtonDown(flags, p);
        return TRUE;
    case WM_RBUTTONUP:
        OnRButtonUp(flags, p);
        return TRUE;
    case WM_RBUTTONDBLCLK:
        OnRButtonDblClk(flags, p);
        return TRUE;
    case WM_MBUTTONDOWN:
        OnMButtonDown(flags, p);
        return TRUE;
    case WM_MBUTTONUP:
        OnMButtonUp(flags, p);
        return TRUE;
    case WM_MBUTTONDBLCLK:
        OnMButtonDblClk(flags, p);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CWnd::DispatchLifecycle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_CREATE:
        *result = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    case WM_NCDESTROY:
        OnNcDestroy();
        return TRUE;
    case WM_PAINT:
        OnPaint();
        return TRUE;
    case WM_ERASEBKGND:
        *result = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        return TRUE;
    case WM_PRINTCLIENT:
        OnPrintClient(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), static_cast<UINT>(lParam));
        return TRUE;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
               HIWORD(static_cast<DWORD_PTR>(lParam)));
        return TRUE;
    case WM_MOVE:
        OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        return TRUE;
    case WM_QUERYENDSESSION:
        *result = OnQueryEndSession();
        return TRUE;
    case WM_ENDSESSION:
        OnEndSession(static_cast<BOOL>(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CWnd::DispatchKeysAndFocus(UINT message, WPARAM wParam, LPARAM lParam) {
    auto key = static_cast<UINT>(wParam);
    // The low word is the repeat count and the high word the flags: 0x001E0003 gives repeat 3 and
    // flags 0x001E. Both are computed for the focus messages too, which do not use them.
    auto repeat = static_cast<UINT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
    auto flags = static_cast<UINT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
    switch (message) {
    case WM_CHAR:
        OnChar(key, repeat, flags);
        return TRUE;
    case WM_KEYDOWN:
        OnKeyDown(key, repeat, flags);
        return TRUE;
    case WM_KEYUP:
        OnKeyUp(key, repeat, flags);
        return TRUE;
    // The parameter names the window losing the focus, and in WM_KILLFOCUS the one gaining it. The
    // handler receives null if there is none.
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return TRUE;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return TRUE;
    case WM_ACTIVATE:
        // The low word holds the activation state and the high word the minimised flag.
        OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CWnd::DispatchOther(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_SETCURSOR:
        *result = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)),
                              LOWORD(static_cast<DWORD_PTR>(lParam)),
                              HIWORD(static_cast<DWORD_PTR>(lParam)));
        return TRUE;
    case WM_CONTEXTMENU:
        // The point is in screen coordinates. Signed halves turn the keyboard's 0xFFFFFFFF into
        // (-1, -1).
        OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)), PointOf(lParam));
        return TRUE;
    case WM_TIMER:
        OnTimer(wParam);
        return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // The bar is null for the window's own scroll bars and for a control not bound to a
        // CScrollBar object. A temporary wrapper would be a plain CWnd and fail the cast, so none
        // is created.
        auto* bar = dynamic_cast<CScrollBar*>(FromHandlePermanent(reinterpret_cast<HWND>(lParam)));
        // The position has only 16 bits here: 70000 would arrive as 4464.
        if (message == WM_HSCROLL)
            OnHScroll(LOWORD(wParam), HIWORD(wParam), bar);
        else
            OnVScroll(LOWORD(wParam), HIWORD(wParam), bar);
        return TRUE;
    }
    case WM_CAPTURECHANGED:
        // The parameter is the window that gains the capture, not the one that loses it.
        OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
        return TRUE;
    case WM_CANCELMODE:
        OnCancelMode();
        return TRUE;
    case WM_COMMAND:
        // The handler's answer decides: FALSE lets WindowProc go on to the default handling.
        return OnCommand(wParam, lParam);
    default:
        return FALSE;
    }
}

// ---- default handlers ------------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCTW) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnPrintClient(CDC*, UINT) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
BOOL CWnd::OnQueryEndSession() {
    return static_cast<BOOL>(Default());
}
void CWnd::OnEndSession(BOOL) {
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}
void CWnd::OnCancelMode() {
    Default();
}
BOOL CWnd::OnCommand(WPARAM, LPARAM) {
    return FALSE;
}

// ---- geometry --------------------------------------------------------------------------------

void CWnd::GetClientRect(LPRECT rect) const {
    ::GetClientRect(m_hWnd, rect);
}
void CWnd::GetWindowRect(LPRECT rect) const {
    ::GetWindowRect(m_hWnd, rect);
}
void CWnd::ClientToScreen(LPPOINT p) const {
    ::ClientToScreen(m_hWnd, p);
}
void CWnd::ScreenToClient(LPPOINT p) const {
    ::ScreenToClient(m_hWnd, p);
}

// A RECT has the layout of two POINTs, so both corners are mapped in one call with a count of 2.
// The null window stands for the screen.
void CWnd::ClientToScreen(LPRECT r) const {
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(r), 2);
}

// The same mapping with source and target exchanged.
void CWnd::ScreenToClient(LPRECT r) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(r), 2);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // A null insertAfter has the same value as HWND_TOP, so pass SWP_NOZORDER to keep the present
    // order.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

// ---- tree ------------------------------------------------------------------------------------

CWnd* CWnd::GetParent() const {
    // Null without a parent. A parent with no bound object comes back as a temporary wrapper, so a
    // cast to a derived class can fail.
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* newParent) {
    // The answer is the former parent, not the new one.
    return FromHandle(::SetParent(m_hWnd, newParent ? newParent->m_hWnd : nullptr));
}

CWnd* CWnd::GetTopLevelParent() const {
    return FromHandle(WindowSystem::Get().TopLevelOf(m_hWnd));
}

CWnd* CWnd::GetDesktopWindow() {
    return FromHandle(::GetDesktopWindow());
}
CWnd* CWnd::GetActiveWindow() {
    return FromHandle(::GetActiveWindow());
}
// Like SetFocus and SetCapture, answers the window that held the role before.
CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}
CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::WindowFromPoint(POINT screen) {
    return FromHandle(::WindowFromPoint(screen));
}

DWORD CWnd::GetStyle() const {
    // The cast keeps the low 32 bits, so a style with its top bit set compares correctly even if
    // the wider value was sign-extended.
    return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
    DWORD style = GetStyle();
    // Removal comes before adding, so a bit named in both ends up set. Style 6 with remove 2 and
    // add 9 becomes 4 | 9 = 13.
    DWORD changed = (style & ~remove) | add;
    // FALSE means that nothing had to change, not that the call failed.
    if (style == changed)
        return FALSE;
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE. Pass
    // SWP_FRAMECHANGED in swpFlags when the new style alters the frame.
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

// Follows the same rules as ModifyStyle, applied to the extended style bits.
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
    DWORD style = GetExStyle();
    DWORD changed = (style & ~remove) | add;
    if (style == changed)
        return FALSE;
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(changed));
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
void CWnd::SetWindowText(LPCWSTR text) {
    ::SetWindowTextW(m_hWnd, text);
}

std::u16string CWnd::GetWindowText() const {
    // The extra element is for the terminator, which the copy writes but does not count. A title
    // of 5 characters uses a buffer of 6, and the resize to 5 cuts the terminator off.
    std::u16string text(static_cast<size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, u'\0');
    int n = ::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(n));
    return text;
}

// ---- painting --------------------------------------------------------------------------------

void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}
// A null rect marks the whole client area, as Invalidate does.
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    ::InvalidateRect(m_hWnd, rect, erase);
}
void CWnd::InvalidateRgn(HRGN region, BOOL erase) {
    ::InvalidateRgn(m_hWnd, region, erase);
}
void CWnd::ValidateRect(LPCRECT rect) {
    ::ValidateRect(m_hWnd, rect);
}
BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL erase) {
    return ::GetUpdateRect(m_hWnd, rect, erase);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, HRGN region, UINT flags) {
    return ::RedrawWindow(m_hWnd, rect, region, flags);
}

// Needs a matching EndPaint with the same ps once drawing is done.
CDC* CWnd::BeginPaint(PAINTSTRUCT* ps) {
    return CDC::FromHandle(::BeginPaint(m_hWnd, ps));
}
void CWnd::EndPaint(PAINTSTRUCT* ps) {
    ::EndPaint(m_hWnd, ps);
}
CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}
CDC* CWnd::GetWindowDC() {
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}
int CWnd::ReleaseDC(CDC* dc) {
    // Null is ignored and answered with 0. The handle is read without being detached, so dc must
    // not be used for drawing afterwards.
    return dc ? ::ReleaseDC(m_hWnd, dc->GetSafeHdc()) : 0;
}

// ---- input -----------------------------------------------------------------------------------

CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}
CWnd* CWnd::GetCapture() {
    return FromHandle(::GetCapture());
}

// With a null proc the ticks arrive as WM_TIMER and reach OnTimer with this id; KillTimer takes
// the same id.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    return ::SetTimer(m_hWnd, id, elapseMs, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
    // The box runs its own message loop, so this object's handlers can be entered before the call
    // returns.
    return ::MessageBoxW(m_hWnd, text, caption, type);
}
