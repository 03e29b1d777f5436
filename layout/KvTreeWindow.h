// The window side of hosting a draw object tree, shared by the draw objects' child window and the
// control: the root's colour scheme, and forwarding of every input and life-cycle message to the
// root (see KvDrawTreeHost). TWindow is CWnd or a class derived from it. The background is never
// erased; painting is left to the derived window.
#pragma once

#include "layout/KvDrawTreeHost.h"
#include "layout/KvStdDrawObject.h"
#include "platform/gdi/GdiApi.h"
#include "platform/win/CWnd.h"

template <class TWindow> class KvTreeWindow : public TWindow {
public:
    KvTreeWindow()
        : m_host(this), m_foreColor(::GetSysColor(COLOR_WINDOWTEXT)),
          m_backColor(::GetSysColor(COLOR_WINDOW)) {}

    // ---- colours: scheme 0 custom, 1 window colours, 2 button-face colours; no invalidation.
    // With propagate the root gets the same call (it calls back without propagation).
    virtual void SetColorScheme(int scheme, bool propagate) {
        m_colorScheme = scheme;
        if (scheme == 1) {
            m_backColor = ::GetSysColor(COLOR_WINDOW);
            m_foreColor = ::GetSysColor(COLOR_WINDOWTEXT);
        } else if (scheme == 2) {
            m_backColor = ::GetSysColor(COLOR_BTNFACE);
            m_foreColor = ::GetSysColor(COLOR_BTNTEXT);
        }
        if (propagate && Root())
            Root()->SetColorScheme(scheme, true);
    }
    virtual int GetColorScheme() { return m_colorScheme; }
    virtual void SetForeColor(COLORREF color, bool propagate) {
        SetColorScheme(0, false);
        m_foreColor = color;
        if (propagate && Root())
            Root()->SetForeColor(color, true);
    }
    virtual COLORREF GetForeColor() { return m_foreColor; }
    virtual void SetBackColor(COLORREF color, bool propagate) {
        SetColorScheme(0, false);
        m_backColor = color;
        if (propagate && Root())
            Root()->SetBackColor(color, true);
    }
    virtual COLORREF GetBackColor() { return m_backColor; }

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override {
        cs.style |= WS_CLIPCHILDREN;
        return TWindow::PreCreateWindow(cs);
    }

protected:
    KvStdDrawObject* Root() const { return m_host.GetRoot(); }
    KvDrawTreeHost& Host() { return m_host; }
    // Client coordinates of the last context-menu message.
    POINT m_contextMenuPoint{};

    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override { ForwardMouse(flags, point); }
    void OnLButtonUp(UINT flags, CPoint point) override { ForwardMouse(flags, point); }
    void OnLButtonDblClk(UINT flags, CPoint point) override { ForwardMouse(flags, point); }
    void OnMButtonDown(UINT flags, CPoint point) override { ForwardMouse(flags, point); }
    void OnMButtonUp(UINT flags, CPoint point) override { ForwardMouse(flags, point); }
    void OnMButtonDblClk(UINT flags, CPoint point) override { ForwardMouse(flags, point); }
    void OnRButtonDown(UINT flags, CPoint point) override { ForwardMouse(flags, point); }
    void OnRButtonUp(UINT flags, CPoint point) override { ForwardMouse(flags, point); }
    void OnRButtonDblClk(UINT flags, CPoint point) override { ForwardMouse(flags, point); }
    void OnMouseMove(UINT flags, CPoint point) override { ForwardMouse(flags, point); }

    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override {
        if (m_host.SetCursor(wnd, hitTest, message))
            return TRUE;
        return TWindow::OnSetCursor(wnd, hitTest, message);
    }
    void OnContextMenu(CWnd* wnd, CPoint screenPos) override {
        if (!m_host.ContextMenu(wnd, screenPos, m_contextMenuPoint))
            TWindow::OnContextMenu(wnd, screenPos);
    }
    void OnChar(UINT ch, UINT repeat, UINT flags) override {
        if (!m_host.Char(ch, repeat, flags))
            TWindow::OnChar(ch, repeat, flags);
    }
    void OnSetFocus(CWnd* oldWnd) override {
        TWindow::OnSetFocus(oldWnd);
        m_host.FocusChange(true);
    }
    void OnKillFocus(CWnd* newWnd) override {
        TWindow::OnKillFocus(newWnd);
        m_host.FocusChange(false);
    }
    void OnSize(UINT type, int cx, int cy) override {
        TWindow::OnSize(type, cx, cy);
        m_host.Size(type, cx, cy);
    }
    void OnTimer(UINT_PTR id) override {
        m_host.Timer(id);
        TWindow::OnTimer(id);
    }
    BOOL OnQueryEndSession() override {
        if (!m_host.QueryEndSession())
            return FALSE;
        return TWindow::OnQueryEndSession();
    }
    void OnEndSession(BOOL ending) override {
        m_host.EndSession(ending != FALSE);
        TWindow::OnEndSession(ending);
    }
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override {
        if (!m_host.HScroll(code, pos, bar))
            TWindow::OnHScroll(code, pos, bar);
    }
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override {
        if (!m_host.VScroll(code, pos, bar))
            TWindow::OnVScroll(code, pos, bar);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (m_host.Command(LOWORD(wParam)))
            return TRUE;
        return TWindow::OnCommand(wParam, lParam);
    }

private:
    // Offers a mouse message to the root; the default handling runs when it declines.
    void ForwardMouse(UINT flags, CPoint point) {
        const MSG* msg = CWnd::GetCurrentMessage();
        if (!msg || !m_host.Mouse(msg->message, flags, point.x, point.y))
            this->Default();
    }

    KvDrawTreeHost m_host;
    COLORREF m_foreColor;
    COLORREF m_backColor;
    int m_colorScheme = 1;
};
