/*
 * Routes a window's messages to the hooks of a draw object tree and paints that tree. The input
 * calls first ask IsShown, which also guards against a null root, and those that carry a position
 * then ask IsInside; a false answer leaves the message to the window. Size, timer and session
 * calls need only a root. The host keeps plain pointers to the window and the root and deletes
 * neither.
 */
#include "layout/KvDrawTreeHost.h"

#include "layout/KvStdDrawObject.h"
#include "platform/gdi/CDC.h"
#include "platform/win/CWnd.h"
#include "render/KvStdDCHelper.h"

KvDrawTreeHost::KvDrawTreeHost(CWnd* window) : m_window(window) {}

bool KvDrawTreeHost::IsShown() const {
    return m_root && m_root->IsVisible();
}

// Needs a root: callers test IsShown first, and short-circuit evaluation stops them before this
// call when there is none.
bool KvDrawTreeHost::IsInside(int x, int y) const {
    RECT r;
    m_root->GetClientRect(r);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool KvDrawTreeHost::Mouse(UINT message, UINT flags, int x, int y) {
    if (!IsShown() || !IsInside(x, y))
        return false;
    switch (message) {
    case WM_LBUTTONDOWN:
        return m_root->OnLButtonDown(flags, x, y);
    case WM_LBUTTONUP:
        return m_root->OnLButtonUp(flags, x, y);
    case WM_LBUTTONDBLCLK:
        return m_root->OnLButtonDblClk(flags, x, y);
    case WM_MBUTTONDOWN:
        return m_root->OnMButtonDown(flags, x, y);
    case WM_MBUTTONUP:
        return m_root->OnMButtonUp(flags, x, y);
    case WM_MBUTTONDBLCLK:
        return m_root->OnMButtonDblClk(flags, x, y);
    case WM_RBUTTONDOWN:
        return m_root->OnRButtonDown(flags, x, y);
    case WM_RBUTTONUP:
        return m_root->OnRButtonUp(flags, x, y);
    case WM_RBUTTONDBLCLK:
        return m_root->OnRButtonDblClk(flags, x, y);
    case WM_MOUSEMOVE:
        return m_root->OnMouseMove(flags, x, y);
    default:
        return false;
    }
}

bool KvDrawTreeHost::Char(UINT ch, UINT repeat, UINT flags) {
    return IsShown() && m_root->OnChar(ch, repeat, flags);
}

bool KvDrawTreeHost::Command(UINT id) {
    return IsShown() && m_root->OnCommand(id);
}

bool KvDrawTreeHost::ContextMenu(CWnd* clicked, POINT screen, POINT& client) {
    // client is filled before any test, so the caller has the position even when the answer is
    // false. Without a window handle it stays in screen coordinates.
    client = screen;
    CWnd* target = clicked ? clicked : m_window;
    if (target && target->m_hWnd)
        target->ScreenToClient(&client);
    return IsShown() && IsInside(client.x, client.y) &&
           m_root->OnContextMenu(clicked, client.x, client.y);
}

bool KvDrawTreeHost::SetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (hitTest != static_cast<UINT>(HTCLIENT) && hitTest != static_cast<UINT>(HTNOWHERE))
        return false;
    // The message's point is in screen coordinates, hence the conversion below; with no current
    // message it starts from screen point (0, 0).
    const MSG* current = CWnd::GetCurrentMessage();
    POINT p = current ? current->pt : POINT{};
    if (m_window && m_window->m_hWnd)
        m_window->ScreenToClient(&p);
    return IsShown() && IsInside(p.x, p.y) && m_root->OnSetCursor(wnd, p.x, p.y, message);
}

bool KvDrawTreeHost::HScroll(UINT code, UINT pos, CScrollBar* bar) {
    return IsShown() && m_root->OnHScroll(code, pos, bar);
}

bool KvDrawTreeHost::VScroll(UINT code, UINT pos, CScrollBar* bar) {
    return IsShown() && m_root->OnVScroll(code, pos, bar);
}

void KvDrawTreeHost::FocusChange(bool gained) {
    if (IsShown())
        m_root->OnFocusChange(gained);
}

void KvDrawTreeHost::Size(UINT type, int cx, int cy) {
    if (m_root)
        m_root->OnSize(type, cx, cy);
}

void KvDrawTreeHost::Timer(UINT_PTR id) {
    if (m_root)
        m_root->OnTimer(id);
}

bool KvDrawTreeHost::QueryEndSession() {
    // No root means no objection, so the session may end.
    return !m_root || m_root->OnQueryEndSession();
}

void KvDrawTreeHost::EndSession(bool ending) {
    if (m_root)
        m_root->OnEndSession(ending);
}

void KvDrawTreeHost::Paint(CDC* pDC, const RECT& area, COLORREF backColor, const RECT& clip) {
    // The fill runs even for a hidden or missing root, so the area does not keep old pixels.
    pDC->FillSolidRect(&area, backColor);
    if (!IsShown())
        return;
    m_root->PaintBackground(pDC);
    KvStdDCHelper helper(pDC);
    helper.SaveClip();
    // A windowless root is cut to its own rectangle. Intersecting can only shrink the clip region,
    // so RestoreClip must undo it before anything else is drawn on this device.
    if (m_root->IsWindowless()) {
        RECT r;
        m_root->GetWindowRect(r);
        pDC->IntersectClipRect(&r);
    }
    m_root->Draw(pDC, clip);
    helper.RestoreClip();
}
