#include "layout/KvExtCWnd.h"

#include "layout/KvStdDrawObject.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/win/CPaintDC.h"
#include "render/KvMemoryDC.h"
#include "render/KvStdDCHelper.h"

long KvExtCWnd::s_liveCount = 0;

KvExtCWnd::KvExtCWnd()
    : m_host(this), m_foreColor(::GetSysColor(COLOR_WINDOWTEXT)),
      m_backColor(::GetSysColor(COLOR_WINDOW)) {
    ++s_liveCount;
}

KvExtCWnd::~KvExtCWnd() {
    if (m_hWnd)
        DestroyWindow();
    --s_liveCount;
}

long KvExtCWnd::GetLiveCount() {
    return s_liveCount;
}

bool KvExtCWnd::CreateChild(const RECT& rect, CWnd* parent, DWORD style, DWORD exStyle) {
    LPCWSTR cls =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
                            reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
    CWnd* p = parent ? parent : CWnd::GetDesktopWindow();
    return CreateEx(exStyle, cls, u"", style | WS_CHILD | WS_VISIBLE, rect, p,
                    static_cast<UINT>(-1)) != FALSE;
}

void KvExtCWnd::SetOwner(KvStdDrawObject* owner) {
    m_host.SetRoot(owner);
}

BOOL KvExtCWnd::PreCreateWindow(CREATESTRUCTW& cs) {
    cs.style |= WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

// ---- colours ----------------------------------------------------------------------------------

void KvExtCWnd::UpdateSysColors() {
    if (m_colorScheme == 1) {
        m_backColor = ::GetSysColor(COLOR_WINDOW);
        m_foreColor = ::GetSysColor(COLOR_WINDOWTEXT);
    } else if (m_colorScheme == 2) {
        m_backColor = ::GetSysColor(COLOR_BTNFACE);
        m_foreColor = ::GetSysColor(COLOR_BTNTEXT);
    }
}

void KvExtCWnd::SetColorScheme(int scheme, bool propagate) {
    m_colorScheme = scheme;
    UpdateSysColors();
    if (propagate && GetOwner())
        GetOwner()->SetColorScheme(scheme, true);
}

int KvExtCWnd::GetColorScheme() {
    return m_colorScheme;
}

void KvExtCWnd::SetForeColor(COLORREF color, bool propagate) {
    SetColorScheme(0, false);
    m_foreColor = color;
    if (propagate && GetOwner())
        GetOwner()->SetForeColor(color, true);
}

COLORREF KvExtCWnd::GetForeColor() {
    return m_foreColor;
}

void KvExtCWnd::SetBackColor(COLORREF color, bool propagate) {
    SetColorScheme(0, false);
    m_backColor = color;
    if (propagate && GetOwner())
        GetOwner()->SetBackColor(color, true);
}

COLORREF KvExtCWnd::GetBackColor() {
    return m_backColor;
}

// ---- painting -----------------------------------------------------------------------------------

void KvExtCWnd::OnPaint() {
    CPaintDC paintDC(this);
    RECT r;
    if (GetOwner())
        GetOwner()->GetClientRect(r);
    else
        GetClientRect(&r);
    KvMemoryDC memDC(&paintDC, r);
    DrawContent(&memDC);
    memDC.CopyToTarget();
}

void KvExtCWnd::DrawContent(CDC* pDC) {
    KvStdDCHelper helper(pDC);
    helper.SelectStdPalette();
    RECT r;
    if (pDC->IsPrinting() && GetOwner()) {
        GetOwner()->GetClientRect(r);
        r.right += 1;
        r.bottom += 1;
    } else {
        GetClientRect(&r);
    }
    m_host.Paint(pDC, r, m_backColor, RECT{});
    helper.RestorePalette();
}

BOOL KvExtCWnd::OnEraseBkgnd(CDC*) {
    return TRUE;
}

// ---- forwarding ---------------------------------------------------------------------------------

void KvExtCWnd::ForwardMouse(UINT flags, CPoint point) {
    const MSG* msg = GetCurrentMessage();
    if (!msg || !m_host.Mouse(msg->message, flags, point.x, point.y))
        Default();
}

void KvExtCWnd::OnLButtonDown(UINT flags, CPoint point) {
    ForwardMouse(flags, point);
}
void KvExtCWnd::OnLButtonUp(UINT flags, CPoint point) {
    ForwardMouse(flags, point);
}
void KvExtCWnd::OnLButtonDblClk(UINT flags, CPoint point) {
    ForwardMouse(flags, point);
}
void KvExtCWnd::OnMButtonDown(UINT flags, CPoint point) {
    ForwardMouse(flags, point);
}
void KvExtCWnd::OnMButtonUp(UINT flags, CPoint point) {
    ForwardMouse(flags, point);
}
void KvExtCWnd::OnMButtonDblClk(UINT flags, CPoint point) {
    ForwardMouse(flags, point);
}
void KvExtCWnd::OnRButtonDown(UINT flags, CPoint point) {
    ForwardMouse(flags, point);
}
void KvExtCWnd::OnRButtonUp(UINT flags, CPoint point) {
    ForwardMouse(flags, point);
}
void KvExtCWnd::OnRButtonDblClk(UINT flags, CPoint point) {
    ForwardMouse(flags, point);
}
void KvExtCWnd::OnMouseMove(UINT flags, CPoint point) {
    ForwardMouse(flags, point);
}

BOOL KvExtCWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (m_host.SetCursor(wnd, hitTest, message))
        return TRUE;
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

void KvExtCWnd::OnContextMenu(CWnd* wnd, CPoint screenPos) {
    POINT client;
    if (!m_host.ContextMenu(wnd, screenPos, client))
        CWnd::OnContextMenu(wnd, screenPos);
}

void KvExtCWnd::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (!m_host.Char(ch, repeat, flags))
        CWnd::OnChar(ch, repeat, flags);
}

void KvExtCWnd::OnSetFocus(CWnd* oldWnd) {
    CWnd::OnSetFocus(oldWnd);
    m_host.FocusChange(true);
}

void KvExtCWnd::OnKillFocus(CWnd* newWnd) {
    CWnd::OnKillFocus(newWnd);
    m_host.FocusChange(false);
}

void KvExtCWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    m_host.Size(type, cx, cy);
}

void KvExtCWnd::OnTimer(UINT_PTR id) {
    m_host.Timer(id);
    CWnd::OnTimer(id);
}

BOOL KvExtCWnd::OnQueryEndSession() {
    if (!m_host.QueryEndSession())
        return FALSE;
    return CWnd::OnQueryEndSession();
}

void KvExtCWnd::OnEndSession(BOOL ending) {
    m_host.EndSession(ending != FALSE);
    CWnd::OnEndSession(ending);
}

void KvExtCWnd::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (!m_host.HScroll(code, pos, bar))
        CWnd::OnHScroll(code, pos, bar);
}

void KvExtCWnd::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (!m_host.VScroll(code, pos, bar))
        CWnd::OnVScroll(code, pos, bar);
}

BOOL KvExtCWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (m_host.Command(LOWORD(wParam)))
        return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}
