/*
 * Paints a scooter in two passes, first the line with its edges and then the value bubbles over
 * it. Each bubble pass selects its own font, measures one common bubble size with it and places
 * the boxes from the extent, the position and the device's window. Texts and colours are set
 * together with the position, which keeps at least one colour per text for the drawing loop. Pens,
 * brush and font are made anew for each pass and deleted once the previous objects are selected
 * again.
 */
#include "plots/KvScooterPrimitive.h"

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"
#include "platform/win/WinUser.h"
#include "plots/KvVertScooterMgrObject.h"
#include "render/KvDeviceHelpers.h"
#include "render/KvDeviceUnits.h"
#include "render/KvStdFont.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Corner ellipse of a bubble, in logical units.
constexpr int kCorner = 150;

// Sizes are made positive, so that callers can add and compare them whatever sign the device
// gives.
SIZE Extent(CDC* pDC, const std::u16string& text) {
    SIZE s = pDC->GetTextExtent(text);
    return {std::abs(s.cx), std::abs(s.cy)};
}

// The standard font, sized for the device: point sizes on a printer, logical units on a screen.
bool CreateBubbleFont(CDC* pDC, CFont& font) {
    // Without a standard font this fails, and the bubbles are drawn in whatever font the device
    // already has.
    LOGFONTW lf{};
    if (!GetStdFont() || !GetStdFont()->GetLogFont(&lf))
        return false;
    if (pDC->IsPrinting()) {
        // CreatePointFontIndirect takes lfHeight in tenths of a point. A negative lfHeight is also
        // valid in a LOGFONT, hence the absolute value.
        lf.lfHeight = PixelsToDecipoints(std::abs(lf.lfHeight));
        return font.CreatePointFontIndirect(&lf, pDC) != FALSE;
    }
    return CreateLogicalFont(pDC, lf, font);
}

} // namespace

KvScooterPrimitive::KvScooterPrimitive() {
    Reset();
}

KvScooterPrimitive::KvScooterPrimitive(INT_PTR tag) : KvDrawPrimitive(tag) {
    Reset();
}

COLORREF KvScooterPrimitive::GetColor() const {
    return m_lineColor;
}

void KvScooterPrimitive::SetColor(COLORREF color) {
    m_lineColor = color;
}

void KvScooterPrimitive::Reset() {
    highlightColor = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    shadowColor = ::GetSysColor(COLOR_BTNSHADOW);
    m_lineColor = ::GetSysColor(COLOR_BTNFACE);
    bubbleOutlineColor = ::GetSysColor(COLOR_BTNTEXT);
    bubbleBrush = {BS_SOLID, 0xFFFFFF, HS_CROSS};
    m_begin = 0;
    m_end = 5000;
    m_horizontal = false;
    m_bubbleWidthInChars = 0;
    m_valueTexts.clear();
    m_valueColors.clear();
    xorMode = 0;
    m_position = 0;
    manager = nullptr;
    labelBox = {};
}

// ---- geometry and texts -------------------------------------------------------------------

void KvScooterPrimitive::SetExtent(int begin, int end, bool horizontal) {
    m_begin = begin;
    m_end = end;
    m_horizontal = horizontal;
}

void KvScooterPrimitive::GetExtent(int& begin, int& end, bool& horizontal) const {
    begin = m_begin;
    end = m_end;
    horizontal = m_horizontal;
}

// DrawBubbles indexes the colours by text number, so there must never be fewer colours than texts.
// Three texts with one colour get two more in the line colour; two texts with five colours keep
// all five.
void KvScooterPrimitive::SetPositionAndTexts(int position, const Texts* texts,
                                             const Colors* colors) {
    m_position = position;
    m_valueTexts = texts ? *texts : Texts{};
    m_valueColors = colors ? *colors : Colors{};
    m_valueColors.resize(std::max(m_valueColors.size(), m_valueTexts.size()), m_lineColor);
}

void KvScooterPrimitive::GetPositionAndTexts(int* position, Texts* texts, Colors* colors) const {
    if (position)
        *position = m_position;
    if (texts)
        *texts = m_valueTexts;
    if (colors)
        *colors = m_valueColors;
}

// Only the bubbles are painted here, not the line, and the old ones are not erased first.
void KvScooterPrimitive::UpdateTexts(CDC* pDC, const Texts* texts, const Colors* colors) {
    SetPositionAndTexts(m_position, texts, colors);
    DrawBubbles(pDC, true);
}

// ---- drawing ------------------------------------------------------------------------------

void KvScooterPrimitive::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    // A clip that does not cover the primitive leaves the undrawn flag set, although the drawing
    // below still takes place.
    if (IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);
    DrawLine(pDC);
    if (!m_valueTexts.empty())
        DrawBubbles(pDC, false);
}

// The centre line, and unless exclusive-or one line of highlight and one of shadow beside it, each
// one pixel wide plus a logical unit, so that the lines touch at any zoom.
void KvScooterPrimitive::DrawLine(CDC* pDC) {
    const SIZE p = KvDeviceUnits::OnePixel(pDC);
    // The thickness is measured across the line: vertical pixel size for a horizontal scooter,
    // horizontal pixel size for a vertical one.
    const int w = (m_horizontal ? p.cy : p.cx) + 1;
    CPen highlight, shadow, line;
    highlight.CreatePen(PS_SOLID, w, highlightColor);
    shadow.CreatePen(PS_SOLID, w, shadowColor);
    line.CreatePen(PS_SOLID, w, m_lineColor);
    const int previousRop = pDC->SetROP2(xorMode == 1 ? R2_XORPEN : R2_COPYPEN);
    CPen* previousPen = pDC->SelectObject(&line);
    // Draws one line parallel to the scooter at the given offset from its position.
    auto stroke = [&](int offset) {
        // LineTo leaves out its end point, so the end is moved on by one pixel.
        if (m_horizontal) {
            pDC->MoveTo(m_begin, m_position + offset);
            pDC->LineTo(m_end + p.cx, m_position + offset);
        } else {
            pDC->MoveTo(m_position + offset, m_begin);
            pDC->LineTo(m_position + offset, m_end + p.cy);
        }
    };
    stroke(0);
    if (xorMode != 1) {
        // The highlight stays on the on-screen left (or top) whichever way the axis runs.
        const bool flipped =
            m_horizontal ? KvDeviceUnits::IsFlippedY(pDC) : KvDeviceUnits::IsFlippedX(pDC);
        // With w = 16 and an unflipped axis the highlight lies at position - 16 and the shadow at
        // position + 16. On a flipped axis larger coordinates are further left or up, so the signs
        // change places.
        pDC->SelectObject(&highlight);
        stroke(flipped ? w : -w);
        pDC->SelectObject(&shadow);
        stroke(flipped ? -w : w);
    }
    // A pen must not be deleted while it is selected into a device, so the previous one goes back
    // first.
    pDC->SelectObject(previousPen);
    pDC->SetROP2(previousRop);
    highlight.DeleteObject();
    shadow.DeleteObject();
    line.DeleteObject();
}

// A fixed width ignores the texts: 8 characters with an "M" of 100 give 900. Otherwise the widest
// text plus one "M" counts, so widths of 300 and 450 give 550, and the tallest text sets the
// height. With no texts and no fixed width the size is zero.
SIZE KvScooterPrimitive::MeasureBubble(CDC* pDC) const {
    const SIZE m = Extent(pDC, u"M");
    if (m_bubbleWidthInChars != 0)
        return {(m_bubbleWidthInChars + 1) * m.cx, m.cy};
    SIZE bubble{0, 0};
    for (const std::u16string& text : m_valueTexts) {
        const SIZE t = Extent(pDC, text);
        bubble.cx = std::max(bubble.cx, t.cx + m.cx);
        bubble.cy = std::max(bubble.cy, t.cy);
    }
    return bubble;
}

// The box of bubble index: spread evenly along the line, beside it.
RECT KvScooterPrimitive::PlaceBubble(CDC* pDC, int index, SIZE bubble) const {
    // Needs at least one text, or this divides by zero; DrawBubbles returns early when there is
    // none. For an extent of 0 to 5000, two bubbles of height 500 get slots of 2500 and tops at
    // 1000 and 3500.
    const int slot = (m_end - m_begin) / GetValueCount();
    const CPoint origin = pDC->GetWindowOrg();
    const CSize extent = pDC->GetWindowExt();
    RECT box{};
    if (!m_horizontal) {
        // The gap to the line is a fifth of the bubble height. At position 1000 a bubble 900 wide
        // and 500 high spans 1100 to 2000, or 0 to 900 when moved to the left.
        const int offset = bubble.cy / 5;
        box.top = m_begin + (slot - bubble.cy) / 2 + index * slot;
        box.bottom = box.top + bubble.cy;
        box.left = m_position + offset;
        box.right = box.left + bubble.cx;
        // Running past the right edge moves the bubble left in any case. A neighbouring scooter
        // does so only if there is room on the left, so that a bubble is not pushed out of the
        // window just to avoid an overlap.
        const bool pastRightEdge = box.right > origin.x + extent.cx;
        const bool fitsOnLeft = m_position - offset - bubble.cx >= origin.x;
        if (pastRightEdge ||
            (fitsOnLeft && manager != nullptr &&
             manager->HasScooterWithin(m_position, m_position + offset + bubble.cx, this))) {
            box.right = m_position - offset;
            box.left = box.right - bubble.cx;
        }
        return box;
    }
    box.left = m_begin + (slot - bubble.cx) / 2 + index * slot;
    box.right = box.left + bubble.cx;
    box.top = m_position + bubble.cy;
    box.bottom = m_position + 2 * bubble.cy;
    // A box that would end before the window origin moves to the other side of the line, at the
    // same distance of one bubble height.
    if (m_position + 2 * bubble.cy < origin.y) {
        box.top = m_position - 2 * bubble.cy;
        box.bottom = m_position - bubble.cy;
    }
    return box;
}

void KvScooterPrimitive::DrawBubbles(CDC* pDC, bool solid) {
    if (m_valueTexts.empty())
        return;
    CFont font;
    CFont* previousFont = nullptr;
    // The font has to be selected before MeasureBubble, which measures with the device's current
    // font.
    if (CreateBubbleFont(pDC, font))
        previousFont = pDC->SelectObject(&font);
    const SIZE bubble = MeasureBubble(pDC);
    CPen outline;
    // Width 0 gives a pen of one device pixel at any mapping.
    outline.CreatePen(PS_SOLID, 0, bubbleOutlineColor);
    CBrush fill;
    if (solid)
        fill.CreateSolidBrush(bubbleBrush.lbColor);
    else
        fill.CreateBrushIndirect(&bubbleBrush);
    CPen* previousPen = pDC->SelectObject(&outline);
    CBrush* previousBrush = pDC->SelectObject(&fill);
    // Transparent mode keeps the text from painting its own background over the bubble's fill.
    const int previousMode = pDC->SetBkMode(TRANSPARENT);
    // Centred alignment makes the x passed to TextOutW the middle of the text, and y stays its
    // top.
    const UINT previousAlign = pDC->SetTextAlign(TA_CENTER);
    for (int i = 0; i < GetValueCount(); ++i) {
        const COLORREF previousText = pDC->SetTextColor(m_valueColors[static_cast<size_t>(i)]);
        const RECT box = PlaceBubble(pDC, i, bubble);
        pDC->RoundRect(box.left, box.top, box.right, box.bottom, kCorner, kCorner);
        const std::u16string& text = m_valueTexts[static_cast<size_t>(i)];
        pDC->TextOutW((box.left + box.right) / 2, box.top, text.c_str(),
                      static_cast<int>(text.size()));
        pDC->SetTextColor(previousText);
    }
    // Everything is put back before the objects are deleted, as GDI does not delete a selected
    // object properly. The font is put back only if one was selected.
    pDC->SetTextAlign(previousAlign);
    pDC->SetBkMode(previousMode);
    pDC->SelectObject(previousBrush);
    pDC->SelectObject(previousPen);
    if (previousFont)
        pDC->SelectObject(previousFont);
    fill.DeleteObject();
    outline.DeleteObject();
    font.DeleteObject();
}
