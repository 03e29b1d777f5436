// The base of every node of the chart's layout tree. A draw object has a placement rectangle in a
// window (its own child window or one shared with its parent), a logical coordinate space (0..5000
// on both axes by default) mapped onto that rectangle, a list of retained primitives, a colour
// scheme, visibility flags, zoom and scroll, and input hooks that its hosting window forwards.
//
// Hooks return true when they handled the event; the base versions do nothing and return false
// unless noted. Overrides of hooks need not call the base; overrides of Draw, OnSize, SetWindow,
// SetWindowRect, the colour setters and the flatten pair should call it (collections rely on it).
#pragma once

#include "layout/KvValueScale.h"
#include "platform/ole/CCmdTarget.h"
#include "render/KvGraphic.h"

class CDC;
class CScrollBar;
class CWnd;
class KvExtCWnd;

class KvStdDrawObject : public CCmdTarget {
public:
    // ---- construction -------------------------------------------------------------------
    KvStdDrawObject();
    // Shares an existing window (not owned).
    explicit KvStdDrawObject(CWnd* window);
    ~KvStdDrawObject() override;
    KvStdDrawObject(const KvStdDrawObject&) = delete;
    KvStdDrawObject& operator=(const KvStdDrawObject&) = delete;

    // ---- owner link (kept, read by nobody) ---------------------------------------------------
    virtual KvStdDrawObject* GetOwner();
    virtual void SetOwner(KvStdDrawObject* owner);

    // ---- placement, extent and scroll ------------------------------------------------------
    // Windowless or without a window: the stored rect; else the window's rectangle in its
    // parent's client coordinates; all zero for a window object without a handle.
    virtual RECT GetWindowRect(RECT& rect);
    virtual void SetWindowRect(const RECT& rect);
    virtual RECT GetExtentRect(RECT& rect);
    virtual void SetExtentRect(const RECT& rect);
    virtual bool GetZoom(double& x, double& y);
    virtual RECT GetClientRect(RECT& rect);
    virtual POINT GetScrollOffset(POINT& offset);
    virtual void SetScrollOffset(const POINT& offset);
    virtual void ClampScrollOffset();

    // ---- logical coordinates ----------------------------------------------------------------
    virtual void SetLogicalRect(const RECT& rect);
    virtual RECT GetLogicalRect(RECT& rect);
    // 0x01 top, 0x04 bottom, 0x10 left, 0x40 right: the corner where logical (left, top) lies.
    virtual void SetOrigin(DWORD origin);
    virtual DWORD GetOrigin();

    // ---- colours: scheme 0 custom, 1 window colours, 2 button-face colours ----------------------
    virtual void SetColorScheme(int scheme, bool propagate);
    virtual int GetColorScheme();
    virtual void SetForeColor(COLORREF color, bool propagate);
    virtual COLORREF GetForeColor();
    virtual void SetBackColor(COLORREF color, bool propagate);
    virtual COLORREF GetBackColor();

    // ---- flattened mode: paint a whole tree into one device ------------------------------------
    virtual void BeginFlatten();
    virtual bool IsFlattened();
    virtual void EndFlatten();

    // ---- windows ----------------------------------------------------------------------------
    virtual CWnd* GetWindow();
    virtual void SetWindow(CWnd* window);
    virtual bool CreateChildWindow(const RECT& rect, CWnd* parent, DWORD style, DWORD exStyle);
    virtual bool SetWindowless(bool windowless); // always true
    virtual bool IsWindowless();

    // ---- content <-> client (scroll offset) and device <-> logical conversions ----------------
    virtual void ContentToClientRect(RECT& rect);
    virtual void ContentToClientPoint(POINT& point);
    virtual void ClientToContentRect(RECT& rect);
    virtual void ClientToContentPoint(POINT& point);
    virtual void DeviceToLogicalRect(RECT& rect);
    virtual void DeviceToLogicalPoint(POINT& point);
    virtual void LogicalToDeviceRect(RECT& rect);
    virtual void LogicalToDevicePoint(POINT& point);

    // ---- painting -----------------------------------------------------------------------------
    // Invalidates the whole client area of the window (when it is live).
    virtual void Invalidate(bool erase);
    virtual KvGraphic* GetGraphic();
    // Paints the object's primitives mapped onto its client rectangle; derived objects call it.
    virtual void Draw(CDC* pDC, const RECT& clip);
    virtual void SetVisible(bool visible);
    virtual bool IsVisible();
    virtual void SetInteractive(bool interactive);
    virtual bool IsInteractive();

    // ---- input and life-cycle hooks (x, y in client coordinates of the window) -----------------
    virtual bool OnCommand(UINT id);
    virtual bool OnLButtonDown(UINT flags, int x, int y);
    virtual bool OnLButtonUp(UINT flags, int x, int y);
    virtual bool OnLButtonDblClk(UINT flags, int x, int y);
    virtual bool OnMButtonDown(UINT flags, int x, int y);
    virtual bool OnMButtonUp(UINT flags, int x, int y);
    virtual bool OnMButtonDblClk(UINT flags, int x, int y);
    virtual bool OnRButtonDown(UINT flags, int x, int y);
    virtual bool OnRButtonUp(UINT flags, int x, int y);
    virtual bool OnRButtonDblClk(UINT flags, int x, int y);
    virtual bool OnMouseMove(UINT flags, int x, int y);
    virtual bool OnContextMenu(CWnd* window, int x, int y);
    // True means the hook set the cursor.
    virtual bool OnSetCursor(CWnd* window, int x, int y, UINT message);
    virtual void OnFocusChange(bool gained);
    virtual bool OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    virtual bool OnVScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    // Called before Draw; true means something was painted.
    virtual bool PaintBackground(CDC* pDC);
    virtual bool OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnTimer(UINT_PTR id);
    virtual bool OnQueryEndSession(); // base: true
    virtual void OnEndSession(bool ending);
    // Base: refreshes the device ranges of the scales from GetClientRect. Overrides call it.
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void UpdateSysColors();

    // ---- helpers ------------------------------------------------------------------------
    void RebuildLogicalMapping();
    RECT GetScrolledClientRect(RECT& rect);
    // Number of draw objects alive in the process (leak checks in tests).
    static long GetLiveCount();

protected:
    // Device ranges of both scales from GetClientRect (x: left..right-1, y: top..bottom-1).
    void RefreshDeviceRanges();
    // The rectangle zoom and scroll are relative to.
    RECT GetBaseRect();
    // True when the window exists and has a live handle.
    bool HasLiveWindow();
    void ReleaseOwnedWindow();

    KvValueScale<int, int>& XScale() { return m_xScale; }
    KvValueScale<int, int>& YScale() { return m_yScale; }

private:
    void Initialise();

    CWnd* m_window = nullptr;
    bool m_ownsWindow = false;
    bool m_windowless = false;
    double m_zoomX = 1.0;
    double m_zoomY = 1.0;
    double m_scrollX = 0.0;
    double m_scrollY = 0.0;
    KvStdDrawObject* m_owner = nullptr;
    RECT m_rect{};
    KvGraphic m_graphic;
    bool m_visible = true;
    bool m_interactive = true;
    RECT m_logicalRect{0, 0, 5000, 5000};
    DWORD m_origin = 0x11;
    COLORREF m_foreColor = 0;
    COLORREF m_backColor = 0;
    int m_colorScheme = 1;
    bool m_flattened = false;
    bool m_savedWindowless = false;
    KvValueScale<int, int> m_xScale;
    KvValueScale<int, int> m_yScale;

    static long s_liveCount;
};
