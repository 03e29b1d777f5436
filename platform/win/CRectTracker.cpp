/*
 * Tracks a rubber band by pulling messages straight from the queue while the mouse is captured,
 * and paints it with inverting pattern fills. TrackRubberBand sets the starting point and the
 * capture, RunLoop moves the far corner, and DrawBand passes a fresh client device to the virtual
 * DrawTrackerRect. Erasing is a second identical draw, so RunLoop has to remember exactly which
 * rectangle is on the screen.
 */
#include "platform/win/CRectTracker.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/win/CClientDC.h"
#include "platform/win/CWnd.h"

#include <algorithm>

namespace {
CRect Normalized(CRect r) {
    r.NormalizeRect();
    return r;
}

// One long side is enough: with a minimum of 4 by 4, a band of 10 by 0 passes and one of 3 by 3
// fails.
bool LongEnough(const CRect& band, CSize min) {
    CRect n = Normalized(band);
    return n.Width() >= min.cx || n.Height() >= min.cy;
}
} // namespace

CRectTracker::CRectTracker(LPCRECT rect, UINT style) : m_rect(*rect), m_nStyle(style) {}

BOOL CRectTracker::TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert) {
    if (!wnd || !::IsWindow(wnd->GetSafeHwnd()) || ::GetCapture())
        return FALSE;
    m_rect = CRect(point.x, point.y, point.x, point.y);
    wnd->SetCapture();
    // Pending paint is flushed first; if it ran over a drawn band, the inverting erase would leave
    // marks.
    wnd->UpdateWindow();
    BOOL done = RunLoop(wnd, allowInvert);
    // The loop also ends when another window takes the capture, and that capture must stay.
    if (::GetCapture() == wnd->GetSafeHwnd())
        ::ReleaseCapture();
    return done;
}

// Runs until the button is released (TRUE when the band is large enough) or tracking is
// cancelled. The band on the screen is always erased before returning.
BOOL CRectTracker::RunLoop(CWnd* wnd, BOOL allowInvert) {
    HWND hwnd = wnd->GetSafeHwnd();
    CRect shown;
    bool visible = false;
    auto show = [&](const CRect& band) {
        if (visible)
            DrawBand(wnd, shown);
        visible = !Normalized(band).IsRectEmpty();
        shown = band;
        if (visible)
            DrawBand(wnd, shown);
    };
    MSG msg;
    for (;;) {
        if (::GetCapture() != hwnd || !::GetMessageW(&msg, nullptr, 0, 0))
            break;
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            CRect old = m_rect;
            // Left and top stay at the starting point, so dragging up or left gives a negative
            // width or height until the rectangle is normalised.
            m_rect.right = GET_X_LPARAM(msg.lParam);
            m_rect.bottom = GET_Y_LPARAM(msg.lParam);
            if (!m_rect.EqualRect(&old))
                OnChangedRect(old);
            show(m_rect);
            if (msg.message == WM_LBUTTONUP) {
                show(CRect());
                if (!allowInvert)
                    m_rect.NormalizeRect();
                return LongEnough(m_rect, m_sizeMin) ? TRUE : FALSE;
            }
        } else if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) ||
                   msg.message == WM_RBUTTONDOWN) {
            break;
        } else {
            ::DispatchMessageW(&msg);
        }
    }
    show(CRect());
    return FALSE;
}

void CRectTracker::DrawBand(CWnd* wnd, const CRect& band) {
    CClientDC dc(wnd);
    DrawTrackerRect(&band, wnd, &dc, wnd);
}

void CRectTracker::DrawTrackerRect(LPCRECT rect, CWnd*, CDC* dc, CWnd*) {
    CRect r = Normalized(CRect(*rect));
    // Edges one pixel wide, each pixel inverted once, so drawing twice restores the screen.
    CBrush* old = dc->SelectObject(CDC::GetHalftoneBrush());
    COLORREF text = dc->SetTextColor(RGB(0, 0, 0));
    COLORREF back = dc->SetBkColor(RGB(255, 255, 255));
    int w = std::max(1, r.Width());
    int h = std::max(1, r.Height());
    dc->PatBlt(r.left, r.top, w, 1, PATINVERT);
    if (h > 1)
        dc->PatBlt(r.left, r.top + h - 1, w, 1, PATINVERT);
    // The sides skip the corner rows, since a pixel inverted twice would vanish: a height of 5
    // leaves rows 1 to 3.
    if (h > 2) {
        dc->PatBlt(r.left, r.top + 1, 1, h - 2, PATINVERT);
        if (w > 1)
            dc->PatBlt(r.left + w - 1, r.top + 1, 1, h - 2, PATINVERT);
    }
    dc->SetBkColor(back);
    dc->SetTextColor(text);
    dc->SelectObject(old);
}

void CRectTracker::OnChangedRect(const CRect&) {}
