// A child window that hosts one draw object (its owner): it forwards its window messages to the
// owner's hooks and paints the owner flicker-free through an off-screen device. It never erases
// its background.
#pragma once

#include "layout/KvDrawTreeHost.h"
#include "platform/win/CWnd.h"

class KvStdDrawObject;

class KvExtCWnd : public CWnd {
public:
    // ---- construction -------------------------------------------------------------------
    KvExtCWnd();
    ~KvExtCWnd() override;

    // Creates the window as a child of parent (the desktop when null) with WS_CHILD | WS_VISIBLE
    // added to style, in the class registered for draw object windows.
    bool CreateChild(const RECT& rect, CWnd* parent, DWORD style, DWORD exStyle);

    void SetOwner(KvStdDrawObject* owner);
    KvStdDrawObject* GetOwner() const { return m_host.GetRoot(); }

    // ---- painting and colours -----------------------------------------------------------------
    virtual void DrawContent(CDC* pDC);
    virtual void SetColorScheme(int scheme, bool propagate);
    virtual int GetColorScheme();
    virtual void SetForeColor(COLORREF color, bool propagate);
    virtual COLORREF GetForeColor();
    virtual void SetBackColor(COLORREF color, bool propagate);
    virtual COLORREF GetBackColor();

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

    static long GetLiveCount();

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMButtonDown(UINT flags, CPoint point) override;
    void OnMButtonUp(UINT flags, CPoint point) override;
    void OnMButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnContextMenu(CWnd* wnd, CPoint screenPos) override;
    void OnTimer(UINT_PTR id) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    BOOL OnQueryEndSession() override;
    void OnEndSession(BOOL ending) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateSysColors();
    // Offers a mouse message to the owner; runs the default handling when it declines.
    void ForwardMouse(UINT flags, CPoint point);

    KvDrawTreeHost m_host;
    COLORREF m_foreColor;
    COLORREF m_backColor;
    int m_colorScheme = 1;

    static long s_liveCount;
};
