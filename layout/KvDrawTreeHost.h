// What a window does for the draw object tree it hosts (a child window of a draw object, or the
// control): forwards its messages to the root's hooks and paints the root. "Shown" means the root
// is set and visible; "inside" means a point lies in the root's client rectangle with the right
// and bottom edges excluded. Each call answers whether the root took the message; when it did
// not, the window runs its default handling.
#pragma once

#include "plotvia/WinTypes.h"

class CDC;
class CScrollBar;
class CWnd;
class KvStdDrawObject;

class KvDrawTreeHost {
public:
    explicit KvDrawTreeHost(CWnd* window);

    void SetRoot(KvStdDrawObject* root) { m_root = root; }
    KvStdDrawObject* GetRoot() const { return m_root; }
    bool IsShown() const;
    bool IsInside(int x, int y) const;

    // ---- input: true when the root handled it --------------------------------------------------
    // A mouse message (WM_MOUSEMOVE, WM_L/M/RBUTTONDOWN/UP/DBLCLK) at client (x, y).
    bool Mouse(UINT message, UINT flags, int x, int y);
    bool Char(UINT ch, UINT repeat, UINT flags);
    bool Command(UINT id);
    // screen: the message's position; client receives it in clicked's client coordinates.
    bool ContextMenu(CWnd* clicked, POINT screen, POINT& client);
    // Only for HTCLIENT and HTNOWHERE; the current message's position is used.
    bool SetCursor(CWnd* wnd, UINT hitTest, UINT message);
    bool HScroll(UINT code, UINT pos, CScrollBar* bar);
    bool VScroll(UINT code, UINT pos, CScrollBar* bar);

    // ---- notifications: size, timer and session hooks reach a hidden root too ------------------
    void FocusChange(bool gained);
    void Size(UINT type, int cx, int cy);
    void Timer(UINT_PTR id);
    // False when the root refuses the end of the session.
    bool QueryEndSession();
    void EndSession(bool ending);

    // ---- painting -----------------------------------------------------------------------------
    // Fills area with backColor, then (when shown) the root's PaintBackground and its Draw under a
    // saved clip region, clipped to the root's rectangle when it is windowless.
    void Paint(CDC* pDC, const RECT& area, COLORREF backColor, const RECT& clip);

private:
    CWnd* m_window;
    KvStdDrawObject* m_root = nullptr;
};
