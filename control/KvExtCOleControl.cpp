/*
 * Paints the control's window and draws the same picture into device contexts supplied by others.
 * The window paint, the container paint, the client print and the metafile all end in OnDraw,
 * which picks the palette and the rectangle and hands the drawing to Host().Paint. The window and
 * metafile paths draw into a memory bitmap first and copy it out; the other two draw straight into
 * the given context.
 */
#include "control/KvExtCOleControl.h"

#include "layout/KvStdDrawObject.h"
#include "platform/gdi/CDC.h"
#include "platform/win/CPaintDC.h"
#include "render/KvStdDCHelper.h"
#include "render/KvStdPalette.h"

KvExtCOleControl::KvExtCOleControl() = default;

KvExtCOleControl::~KvExtCOleControl() = default;

// ---- painting -----------------------------------------------------------------------------------

RECT KvExtCOleControl::GetPaintRect() {
    RECT r{};
    if (GetRoot())
        GetRoot()->GetClientRect(r);
    else if (m_hWnd)
        GetClientRect(&r);
    return r;
}

void KvExtCOleControl::OnPaint() {
    if (TakeSkipNextRepaint()) {
        // Without this the update region would stay and Windows would keep sending paint messages.
        ValidateRect(nullptr);
        return;
    }
    // Runs before CPaintDC takes the update region, so areas it invalidates still belong to this
    // paint.
    BeforePaint();
    RECT r = GetPaintRect();
    CPaintDC dc(this);
    if (!DrawOffscreen(&dc, r))
        OnDraw(&dc, r, dc.m_ps.rcPaint);
}

bool KvExtCOleControl::DrawOffscreen(CDC* pDC, const RECT& rect) {
    CDC mem;
    if (!mem.CreateCompatibleDC(pDC))
        return false;
    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(pDC, rect.right - rect.left, rect.bottom - rect.top))
        return false;
    CBitmap* previous = mem.SelectObject(&bitmap);
    // The whole rectangle counts as invalid, since a new bitmap holds no earlier picture to keep.
    OnDraw(&mem, rect, rect);
    CPalette* oldPalette = pDC->SelectPalette(GetStdPalette(), FALSE);
    pDC->RealizePalette();
    BOOL copied = pDC->BitBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                              &mem, rect.left, rect.top, SRCCOPY);
    pDC->SelectPalette(oldPalette, FALSE);
    // A bitmap must be out of its context before it is destroyed.
    mem.SelectObject(previous);
    return copied != FALSE;
}

void KvExtCOleControl::OnDraw(CDC* pDC, const RECT&, const RECT& invalid) {
    if (!m_hWnd)
        return;
    KvStdDCHelper helper(pDC);
    helper.SelectStdPalette();
    RECT r;
    if (pDC->IsPrinting() && GetRoot()) {
        GetRoot()->GetClientRect(r);
        r.right += 1;
        r.bottom += 1;
    } else {
        GetClientRect(&r);
    }
    Host().Paint(pDC, r, GetBackColor(), invalid);
    helper.RestorePalette();
}

void KvExtCOleControl::OnPaint(CDC* pDC) {
    if (!pDC)
        return;
    RECT container;
    GetRectInContainer(container);
    RECT r = GetPaintRect();
    int saved = pDC->SaveDC();
    BOOL wasPrinting = pDC->m_bPrinting;
    // Makes OnDraw measure by the root's rectangle, if there is one, instead of the window's.
    pDC->m_bPrinting = TRUE;
    // With the origin at 0,0 and a container at left 40, top 10, it becomes -40,-10, so the point
    // 0,0 lands at 40,10.
    pDC->OffsetWindowOrg(-container.left, -container.top);
    OnDraw(pDC, r, r);
    pDC->RestoreDC(saved);
    // RestoreDC does not cover this member of the wrapper.
    pDC->m_bPrinting = wasPrinting;
}

void KvExtCOleControl::OnPrintClient(CDC* pDC, UINT) {
    if (pDC == nullptr)
        return;
    RECT r = GetPaintRect();
    int saved = pDC->SaveDC();
    OnDraw(pDC, r, r);
    pDC->RestoreDC(saved);
}

void KvExtCOleControl::OnDrawMetafile(CDC* pDC, const RECT& bounds) {
    if (!m_hWnd)
        return;
    CPaintDC paint(this);
    CDC mem;
    CBitmap bitmap;
    int w = bounds.right - bounds.left;
    int h = bounds.bottom - bounds.top;
    if (!mem.CreateCompatibleDC(&paint) || !bitmap.CreateCompatibleBitmap(&paint, w, h))
        return;
    CBitmap* previous = mem.SelectObject(&bitmap);
    OnDraw(&mem, bounds, bounds);
    CPalette* oldPalette = pDC->SelectPalette(GetStdPalette(), FALSE);
    pDC->BitBlt(bounds.left, bounds.top, w, h, &mem, 0, 0, SRCCOPY);
    pDC->SelectPalette(oldPalette, FALSE);
    mem.SelectObject(previous);
}
