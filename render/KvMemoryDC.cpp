/*
 * Gives painting code a surface that shares the target's logical coordinates, so it can draw here
 * exactly as it would on the target. Nothing drawn shows on the target until the copy call, which
 * therefore comes last in a paint. The target is held as a plain pointer and must still exist at
 * that call.
 */
#include "render/KvMemoryDC.h"

#include "platform/ole/CUserException.h"
#include "platform/win/WinUser.h"

KvMemoryDC::KvMemoryDC(CDC* pTarget, const RECT& targetRect)
    : m_target(pTarget), m_targetRect(targetRect) {
    if (!pTarget)
        AfxThrowUserException();
    CreateCompatibleDC(pTarget);
    // As large as the client area of the target's window; a target without a window (another
    // memory device) gets a surface that reaches the target rectangle.
    RECT client{0, 0, targetRect.right, targetRect.bottom};
    // Without a window, a target rectangle of {10, 20, 110, 70} gives a 110 by 70 bitmap, not 100
    // by 50, because drawing keeps the target's coordinates.
    if (HWND owner = ::WindowFromDC(pTarget->GetSafeHdc()))
        ::GetClientRect(owner, &client);
    // Made to match the target: a new memory device holds a one-pixel monochrome bitmap, and
    // matching that would lose the colours.
    m_bitmap.CreateCompatibleBitmap(pTarget, client.right - client.left,
                                    client.bottom - client.top);
    m_previousBitmap = SelectObject(&m_bitmap);
    // The mapping mode goes first, since the platform ignores extents set while a fixed mode is in
    // force.
    SetMapMode(pTarget->GetMapMode());
    POINT vo = pTarget->GetViewportOrg();
    SIZE ve = pTarget->GetViewportExt();
    POINT wo = pTarget->GetWindowOrg();
    SIZE we = pTarget->GetWindowExt();
    SetViewportOrg(vo.x, vo.y);
    SetViewportExt(ve.cx, ve.cy);
    SetWindowOrg(wo.x, wo.y);
    SetWindowExt(we.cx, we.cy);
}

KvMemoryDC::~KvMemoryDC() {
    try {
        // A bitmap cannot be deleted properly while it is still selected into a device.
        if (m_previousBitmap)
            SelectObject(m_previousBitmap);
        m_bitmap.DeleteObject();
        DeleteDC();
    } catch (...) {
    }
}

BOOL KvMemoryDC::CopyToTarget() {
    const RECT& r = m_targetRect;
    return m_target->BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, this, r.left, r.top,
                            SRCCOPY);
}

// The memory device's own handle is the surface: the base versions draw there, never on the
// target.
BOOL KvMemoryDC::TextOutW(int x, int y, LPCWSTR text, int count) {
    return CDC::TextOutW(x, y, text, count);
}

BOOL KvMemoryDC::ExtTextOutW(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count,
                             LPINT dx) {
    return CDC::ExtTextOutW(x, y, options, rect, text, count, dx);
}

CSize KvMemoryDC::TabbedTextOutW(int x, int y, LPCWSTR text, int count, int tabCount,
                                 LPINT tabStops, int tabOrigin) {
    return CDC::TabbedTextOutW(x, y, text, count, tabCount, tabStops, tabOrigin);
}

int KvMemoryDC::DrawTextW(LPCWSTR text, int count, LPRECT rect, UINT format) {
    return CDC::DrawTextW(text, count, rect, format);
}

int KvMemoryDC::DrawTextExW(LPWSTR text, int count, LPRECT rect, UINT format,
                            DRAWTEXTPARAMS* params) {
    return CDC::DrawTextExW(text, count, rect, format, params);
}

BOOL KvMemoryDC::PtVisible(int x, int y) const {
    return CDC::PtVisible(x, y);
}

BOOL KvMemoryDC::RectVisible(LPCRECT rect) const {
    return CDC::RectVisible(rect);
}
