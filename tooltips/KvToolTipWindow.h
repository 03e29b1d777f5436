// The popup that shows one tool tip at a time. It holds hot spots (rectangles in the client
// coordinates of the chart's window, each with its text), and watches the cursor with three
// timers of its own: 100 ms after the mouse stops on a hot spot the tip is rendered and shown
// next to the cursor (on the screen, also near its edges); it goes between 1.1 and 2.2 s after
// the cursor leaves the hot spot, and after 10 s in any case, until the cursor moves and rests
// again. The popup never takes the activation from the chart.
//
// The window is a top-level popup (override-redirect on X11). While no tip shows it stays visible
// as one pixel at (0, 10).
#pragma once

#include "platform/gdi/CBitmap.h"
#include "platform/win/CWnd.h"

#include <memory>
#include <string>
#include <vector>

class CDC;
class KvToolTipEntry;

class KvToolTipWindow : public CWnd {
public:
    // The timers of the window and their periods.
    static constexpr UINT_PTR kShowTimer = 888; // one shot, after the mouse stops
    static constexpr UINT_PTR kLeaveTimer = 887;
    static constexpr UINT_PTR kIdleTimer = 889;
    static constexpr UINT kShowDelayMs = 100;
    static constexpr UINT kLeavePeriodMs = 1100;
    static constexpr UINT kIdleTimeoutMs = 10000;
    // Tips wrap at word breaks to this width and get this much more room around their text.
    static constexpr int kWrapWidth = 450;
    static constexpr int kPadding = 9;
    static constexpr POINT kTextOrigin{7, 3};
    static constexpr COLORREF kTipColor = 0xCFFEFF; // light yellow

    // ---- construction: creates the popup window (a failure leaves it without one) -----------
    explicit KvToolTipWindow(HWND owner);
    ~KvToolTipWindow() override; // destroys the window; deletes the entries and the bitmap

    // ---- for the tool tip collection ----------------------------------------------------------
    // Appends a hot spot (owner client coordinates); one with an equal rectangle is replaced.
    // False for no entry; the window takes ownership of the entry either way.
    bool AddHotSpot(const RECT& rect, std::unique_ptr<KvToolTipEntry> entry);
    // The cursor moved over the chart: the show check starts again.
    void NoteMouseMove();

    // ---- state (tests and the collection) ------------------------------------------------------
    int GetHotSpotCount() const { return static_cast<int>(m_hotSpotRects.size()); }
    RECT GetHotSpotRect(int index) const { return m_hotSpotRects.at(static_cast<size_t>(index)); }
    int GetCurrent() const { return m_current; }
    bool IsTipShown() const { return m_tipShown; }
    SIZE GetTipSize() const { return SIZE{m_tipWidth, m_tipHeight}; }
    // How often a tip was rendered, for checks that resting does not render again.
    int GetRenderCount() const { return m_renderCount; }

protected:
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnPaint() override;
    void OnPrintClient(CDC* dc, UINT flags) override;
    void OnTimer(UINT_PTR id) override;

private:
    void ShowCheck();
    void LeaveCheck();
    void IdleTimeout();
    void Hide();
    // The tip's face: its colour and its text, at the top left of dc.
    void DrawTip(CDC* dc, const std::u16string& text) const;
    // Hot spot index on the screen: its window's rectangle, else its own converted.
    RECT ScreenRectOf(size_t index) const;
    // The first hot spot holding the screen point, or -1.
    int HotSpotAt(POINT screen) const;
    bool CursorInCurrent() const;
    void Measure(const std::u16string& text);
    void Render(const std::u16string& text);
    void Place();
    void CopyBitmap(CDC* dc);
    void StopTips();

    HWND m_ownerWindow;
    bool m_firstShow = true;
    bool m_tipShown = false;
    int m_leaveTicks = 0;
    POINT m_cursorPos{0, 0};
    POINT m_restPos{0, 0};
    bool m_suppressed = false;
    CBitmap m_tipBitmap;
    int m_tipWidth = 300;
    int m_tipHeight = 100;
    int m_current = -1;
    int m_renderCount = 0;
    std::vector<HWND> m_hotSpotWindows;
    std::vector<RECT> m_hotSpotRects;
    std::vector<std::unique_ptr<KvToolTipEntry>> m_entries;
};
