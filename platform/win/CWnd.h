// A window object: owns one window handle, receives its messages through the virtual WindowProc and
// splits them into virtual handlers. A handler's base version runs the default handling of the
// message (Default()), so an override that wants the default must call the base.
#pragma once

#include "platform/sys/CPoint.h"
#include "platform/sys/CRect.h"
#include "platform/win/WinUser.h"

#include <string>

class CDC;
class CScrollBar;

class CWnd {
public:
    // ---- construction -------------------------------------------------------------------------
    CWnd();
    virtual ~CWnd(); // destroys a window that still exists
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // A child window (style should hold WS_CHILD); null class name: the platform's default class.
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                          const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menuOrId, void* param = nullptr);
    virtual BOOL DestroyWindow();
    // Lets a derived class change the creation record (style, class, ...). Return FALSE to stop.
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);

    // Binds an existing handle to this object (messages then reach WindowProc) / unbinds it.
    BOOL Attach(HWND hwnd);
    HWND Detach();
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }
    // The object bound to a handle; for a handle without object a temporary wrapper that lives
    // until the handle is destroyed (or the platform stops).
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);

    // ---- messages -----------------------------------------------------------------------------
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of a message: the window class's own procedure when the object took
    // over a window of another class, else DefWindowProcW.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(); // DefWindowProc with the message being handled now
    // The message being handled (its pt: the mouse position when it was retrieved); outside a
    // handler, the time and place of the last retrieved message. Never null.
    static const MSG* GetCurrentMessage();
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Called after the last message (WM_NCDESTROY); the handle is already unbound. Override to
    // delete a heap-allocated object that should die with its window.
    virtual void PostNcDestroy();

    // ---- geometry -----------------------------------------------------------------------------
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT p) const;
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const;
    void ScreenToClient(LPRECT r) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;

    // ---- tree ---------------------------------------------------------------------------------
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* newParent);
    CWnd* GetTopLevelParent() const;
    static CWnd* GetDesktopWindow();
    static CWnd* GetActiveWindow();
    CWnd* SetActiveWindow();
    static CWnd* GetFocus();
    CWnd* SetFocus();
    static CWnd* WindowFromPoint(POINT screen);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    int GetDlgCtrlID() const;
    void SetWindowText(LPCWSTR text);
    std::u16string GetWindowText() const;

    // ---- painting -----------------------------------------------------------------------------
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void InvalidateRgn(HRGN region, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    CDC* BeginPaint(PAINTSTRUCT* ps);
    void EndPaint(PAINTSTRUCT* ps);
    // A device for the client area; give it back with ReleaseDC.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);

    // ---- input --------------------------------------------------------------------------------
    CWnd* SetCapture();
    static CWnd* GetCapture();
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

    HWND m_hWnd = nullptr;

    // The special places in the z-order, for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

protected:
    // Splits a message into the handlers below; answers whether one took it (result in *result).
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // ---- handlers: the base versions run Default() and answer what it answers ------------------
    virtual int OnCreate(LPCREATESTRUCTW cs); // -1 stops the creation
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    // WM_PRINTCLIENT: draw the client area into dc (a printer, a vector page), in client
    // coordinates. The base does the default handling, which draws nothing.
    virtual void OnPrintClient(CDC* dc, UINT flags);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnMButtonDown(UINT flags, CPoint point);
    virtual void OnMButtonUp(UINT flags, CPoint point);
    virtual void OnMButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnRButtonDblClk(UINT flags, CPoint point);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    virtual void OnContextMenu(CWnd* wnd, CPoint screenPos); // (-1, -1) from the keyboard
    virtual void OnTimer(UINT_PTR id);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual BOOL OnQueryEndSession();
    virtual void OnEndSession(BOOL ending);
    virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual void OnCaptureChanged(CWnd* wnd);
    virtual void OnCancelMode();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    // The procedure of the window's class when the object took over a window of a foreign class.
    WNDPROC m_pfnSuper = nullptr;

private:
    explicit CWnd(HWND special) : m_hWnd(special) {}
    BOOL DispatchMouse(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL DispatchLifecycle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL DispatchKeysAndFocus(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL DispatchOther(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    friend LRESULT PlvObjectWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class WindowSystem;
};
