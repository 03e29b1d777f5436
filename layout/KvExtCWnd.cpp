#include "layout/KvExtCWnd.h"

#include "layout/KvStdDrawObject.h"
#include "platform/gdi/CDC.h"
#include "platform/win/CPaintDC.h"
#include "render/KvMemoryDC.h"
#include "render/KvStdDCHelper.h"

long KvExtCWnd::s_liveCount = 0;

KvExtCWnd::KvExtCWnd() {
    ++s_liveCount;
}

KvExtCWnd::~KvExtCWnd() {
    // The window goes while this object and its host still exist, because destroying it sends
    // messages that are handled here.
    if (m_hWnd)
        DestroyWindow();
    --s_liveCount;
}

long KvExtCWnd::GetLiveCount() {
    return s_liveCount;
}

bool KvExtCWnd::CreateChild(const RECT& rect, CWnd* parent, DWORD style, DWORD exStyle) {
    // CS_DBLCLKS is needed for the double-click messages the host forwards; without it Windows
    // sends plain button-down messages instead.
    LPCWSTR cls =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
                            reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
    CWnd* p = parent ? parent : CWnd::GetDesktopWindow();
    return CreateEx(exStyle, cls, u"", style | WS_CHILD | WS_VISIBLE, rect, p,
                    static_cast<UINT>(-1)) != FALSE;
}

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

void KvExtCWnd::OnPrintClient(CDC* pDC, UINT) {
    if (pDC != nullptr)
        DrawContent(pDC);
}

void KvExtCWnd::DrawContent(CDC* pDC) {
    KvStdDCHelper helper(pDC);
    helper.SelectStdPalette();
    RECT r;
    if (pDC->IsPrinting() && GetOwner()) {
        GetOwner()->GetClientRect(r);
        // FillSolidRect leaves out the right and bottom edges, so the extra unit makes a printed
        // background cover them.
        r.right += 1;
        r.bottom += 1;
    } else {
        GetClientRect(&r);
    }
    Host().Paint(pDC, r, GetBackColor(), RECT{});
    helper.RestorePalette();
}
