// A rubber-band tracker: TrackRubberBand captures the mouse and runs its own message loop, drawing
// the band with the exclusive-or halftone pattern until the left button is released (other
// messages, such as paints and timers, keep being dispatched). Escape, a right button press or the
// loss of the capture cancels. The screen is left as it was.
#pragma once

#include "platform/sys/CPoint.h"
#include "platform/sys/CRect.h"
#include "platform/sys/CSize.h"
#include "platform/win/WinUser.h"

class CDC;
class CWnd;

class CRectTracker {
public:
    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32
    };

    CRectTracker() = default;
    CRectTracker(LPCRECT rect, UINT style);
    virtual ~CRectTracker() = default;

    // Tracks from point (client coordinates of wnd). TRUE when the button was released with a
    // band at least m_sizeMin wide or high; m_rect then holds it (normalised unless allowInvert).
    BOOL TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert = TRUE);

    // ---- hooks for derived classes (the base versions need not be called) ----------------------
    // Draws or erases the band (exclusive-or: drawing the same rectangle twice erases it).
    virtual void DrawTrackerRect(LPCRECT rect, CWnd* clipTo, CDC* dc, CWnd* wnd);
    // Called with the band each time it changes.
    virtual void OnChangedRect(const CRect& rectOld);

    CRect m_rect;
    CSize m_sizeMin{4, 4};
    UINT m_nStyle = 0;
    int m_nHandleSize = 4;

private:
    BOOL RunLoop(CWnd* wnd, BOOL allowInvert);
    void DrawBand(CWnd* wnd, const CRect& band);
};
