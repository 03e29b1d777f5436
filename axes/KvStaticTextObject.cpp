/*
 * Paints one line of text across or up its extent rectangle in the standard font. Draw turns the
 * font by the escapement, shortens the text to the length of the extent, has StartPoint align it
 * and moves the start for a flipped text; the base draws its primitives before the text goes out.
 * The setters only store a value and invalidate, so the placement is worked out afresh at each
 * Draw from the members and the current extent.
 */
#include "axes/KvStaticTextObject.h"

#include "platform/gdi/CDC.h"
#include "platform/win/CWnd.h"
#include "render/KvStdDCHelper.h"
#include "render/KvStdFont.h"

namespace {

constexpr DWORD kTop = 0x01, kMiddle = 0x02, kBottom = 0x04;
constexpr DWORD kCentre = 0x10, kRight = 0x20;

// Escapement in tenths of a degree.
int Escapement(bool horizontal, bool flipped) {
    // GDI counts escapement counterclockwise from the x axis, so 900 runs up the screen and 2700
    // runs down it.
    if (horizontal)
        return flipped ? 1800 : 0;
    return flipped ? 2700 : 900;
}

} // namespace

KvStaticTextObject::KvStaticTextObject() = default;

KvStaticTextObject::~KvStaticTextObject() = default;

std::u16string KvStaticTextObject::GetText() {
    return m_text;
}

void KvStaticTextObject::SetText(const std::u16string& text) {
    m_text = text;
    Invalidate(true);
}

DWORD KvStaticTextObject::GetTextAlignment() {
    return m_alignment;
}

void KvStaticTextObject::SetTextAlignment(DWORD flags) {
    m_alignment = flags;
    Invalidate(true);
}

int KvStaticTextObject::IsHorizontal() {
    return m_horizontal;
}

void KvStaticTextObject::SetHorizontal(int horizontal) {
    m_horizontal = horizontal;
    Invalidate(true);
}

int KvStaticTextObject::IsFlipped() {
    return m_flipped;
}

void KvStaticTextObject::SetFlipped(int flipped) {
    m_flipped = flipped;
    Invalidate(true);
}

void KvStaticTextObject::GetPreferredRect(RECT& rect) {
    rect = RECT{};
    CWnd* desktop = CWnd::GetDesktopWindow();
    CDC* dc = desktop != nullptr ? desktop->GetDC() : nullptr;
    if (dc == nullptr)
        return;
    CFont* previous = dc->SelectObject(static_cast<CFont*>(GetStdFont()));
    const SIZE size = dc->GetTextExtent(m_text);
    dc->SelectObject(previous);
    desktop->ReleaseDC(dc);
    rect.right = m_horizontal ? size.cx : size.cy;
    rect.bottom = m_horizontal ? size.cy : size.cx;
}

// For an upward text y is the lower end, from which the text rises by cx. In an extent from 0 to
// 100 high, a text 40 long starts at 50 + 20 = 70 when centred and ends at 30; aligned to the top
// it starts at 40 and ends at 0.
POINT KvStaticTextObject::StartPoint(const RECT& e, SIZE size) {
    const LONG width = e.right - e.left;
    const LONG height = e.bottom - e.top;
    // Across the line, an upward text is cy wide.
    const LONG across = m_horizontal ? size.cx : size.cy;
    POINT p{e.left, e.top};
    if (m_alignment & kCentre)
        p.x = e.left + width / 2 - across / 2;
    else if (m_alignment & kRight)
        p.x = e.right - across;
    if (m_horizontal) {
        if (m_alignment & kMiddle)
            p.y = e.top + height / 2 - size.cy / 2;
        else if (m_alignment & kBottom)
            p.y = e.bottom - size.cy;
        return p;
    }
    if (m_alignment & kMiddle)
        p.y = e.top + height / 2 + size.cx / 2;
    else if (m_alignment & kBottom)
        p.y = e.bottom;
    else
        p.y = e.top + size.cx;
    return p;
}

void KvStaticTextObject::Draw(CDC* pDC, const RECT& clip) {
    std::u16string shown = m_text;
    RECT client{};
    GetClientRect(client);
    // Leaves before the device context is touched, so there is nothing to restore; the primitive
    // list is not drawn in this case either.
    if (!IsVisible() || client.right <= client.left || client.bottom <= client.top)
        return;

    KvStdDCHelper helper(pDC);
    helper.SelectStdPalette();
    UpdateSysColors();
    LOGFONTW lf{};
    if (GetStdFont() != nullptr)
        GetStdFont()->GetLogFont(&lf);
    // Only the value 1 turns the text; another non-zero value given to SetFlipped is stored but
    // drawn as unflipped.
    lf.lfEscapement = Escapement(m_horizontal != 0, m_flipped == 1);
    lf.lfOrientation = lf.lfEscapement;
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* previousFont = pDC->SelectObject(&font);
    const COLORREF previousColor = pDC->SetTextColor(pDC->GetNearestColor(GetForeColor()));
    const int previousMode = pDC->SetBkMode(TRANSPARENT);
    const UINT previousAlign = pDC->SetTextAlign(TA_LEFT | TA_TOP);

    RECT extent{};
    GetExtentRect(extent);
    const int length = m_horizontal ? extent.right - extent.left : extent.bottom - extent.top;
    // GDI measures text without regard to escapement, so cx is the length along the line for an
    // upward text too and can be compared with the height of the extent.
    shown = Shorten(m_text, length, [pDC](const std::u16string& s) {
        return static_cast<int>(pDC->GetTextExtent(s).cx);
    });
    const SIZE size = pDC->GetTextExtent(shown);
    POINT start = StartPoint(extent, size);
    // A turned text starts from the far corner of the same box, so it stays where the
    // unturned one would be.
    if (m_flipped == 1 && m_horizontal) {
        start.x += size.cx;
        start.y += size.cy;
    } else if (m_flipped == 1) {
        start.x += size.cy;
        start.y -= size.cx;
    }

    KvStdDrawObject::Draw(pDC, clip);

    POINT scroll{};
    GetScrollOffset(scroll);
    if (!shown.empty())
        pDC->TextOutW(start.x - scroll.x, start.y - scroll.y, shown);

    pDC->SetTextAlign(previousAlign);
    pDC->SetBkMode(previousMode);
    pDC->SetTextColor(previousColor);
    // A font must not be deleted while it is selected into a device context, so the previous one
    // goes back first.
    pDC->SelectObject(previousFont);
    font.DeleteObject();
    helper.RestorePalette();
}
