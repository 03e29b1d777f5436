/*
 * Measures a line of text, places its box around an anchor and draws box and characters, or a
 * colour square in their place. Drawing runs in a fixed order: the font is selected, the layout is
 * computed from extents in that font, the box is painted, and the text goes on top. The box step
 * may still change the text origin, so the text must be drawn from the layout as the box step
 * leaves it. Sizes and positions are logical units, whose scale can differ between the two axes
 * and whose direction can be reversed, and much of the arithmetic here deals with that. Device
 * settings changed on the way are put back before drawing ends.
 */
#include "render/KvPointTextPrimitive.h"

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"
#include "platform/sys/RectOps.h"
#include "platform/win/CWnd.h"
#include "render/KvDeviceHelpers.h"
#include "render/KvDeviceUnits.h"
#include "render/KvLabelNeighbours.h"
#include "render/KvStdFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr char16_t kSwatchText[] = u"[III]";

using Mapping = KvAnchorPlacement::Mapping;
using Place = KvAnchorPlacement;

double Ratio(LONG a, LONG b) {
    // A zero extent counts as a scale of 1, which avoids a division by zero.
    return b == 0 ? 1.0 : static_cast<double>(a) / b;
}

int ToCoordinate(double v) {
    return Place::ToCoordinate(v);
}

// Shifts [low, high] back inside [lo, hi]: first off the far end, then off the near end, so a
// span larger than the window ends aligned to its origin.
void KeepSpanInside(LONG& low, LONG& high, LONG lo, LONG hi) {
    // With a window of 0 to 100, a span of 90 to 120 becomes 70 to 100. A span of -10 to 120 first
    // becomes -30 to 100 and then 0 to 130: its length is kept and the excess hangs over the far
    // end.
    if (high > hi) {
        // The near end moves first, while high still holds the old value that gives the distance.
        low -= high - hi;
        high = hi;
    }
    if (low < lo) {
        high += lo - low;
        low = lo;
    }
}

COLORREF Translate(COLORREF color) {
    COLORREF out = color;
    // Turns a system colour index into a real RGB value; a colour that cannot be translated is
    // used as it is.
    if (FAILED(OleTranslateColor(color, nullptr, &out)))
        return color;
    return out;
}

} // namespace

KvPointTextPrimitive::KvPointTextPrimitive() = default;
KvPointTextPrimitive::KvPointTextPrimitive(INT_PTR tag) : KvDrawPrimitive(tag) {}

// ---- primitive slots ---------------------------------------------------------------------

COLORREF KvPointTextPrimitive::GetColor() const {
    return m_textColor;
}
void KvPointTextPrimitive::SetColor(COLORREF color) {
    m_textColor = color;
}

void KvPointTextPrimitive::Reset() {
    m_textColor = 0;
    m_backBrush = {BS_SOLID, 0xFFFFFF, HS_CROSS};
    m_x = m_y = 0;
    m_xRelative = m_yRelative = false;
    m_text.clear();
    m_alignment = Place::kVCentre | Place::kHCentre;
    m_transparent = true;
    m_horizontal = 1;
    m_boxed = false;
    m_widthInChars = 0;
    m_keepInside = false;
    // The placement links are cleared too, so a label reused after Reset needs SetPlacement again
    // before it can avoid its neighbours.
    m_placementManager = nullptr;
    m_placementRecord = nullptr;
}

// ---- settings ----------------------------------------------------------------------------

LOGBRUSH KvPointTextPrimitive::GetBackBrush() const {
    return m_backBrush;
}
void KvPointTextPrimitive::SetBackBrush(const LOGBRUSH& brush) {
    m_backBrush = brush;
}
DWORD KvPointTextPrimitive::GetAlignment() const {
    return m_alignment;
}
void KvPointTextPrimitive::SetAlignment(DWORD alignment) {
    m_alignment = alignment;
}
bool KvPointTextPrimitive::IsTransparent() const {
    return m_transparent;
}
void KvPointTextPrimitive::SetTransparent(bool transparent) {
    m_transparent = transparent;
}
bool KvPointTextPrimitive::IsHorizontal() const {
    return m_horizontal != 0;
}
void KvPointTextPrimitive::SetHorizontal(bool horizontal) {
    m_horizontal = horizontal ? 1 : 0;
}
bool KvPointTextPrimitive::IsKeptInside() const {
    return m_keepInside;
}
void KvPointTextPrimitive::SetKeepInside(bool keepInside) {
    m_keepInside = keepInside;
}
bool KvPointTextPrimitive::IsBoxed() const {
    return m_boxed;
}
void KvPointTextPrimitive::SetBoxed(bool boxed) {
    m_boxed = boxed;
}
int KvPointTextPrimitive::GetWidthInChars() const {
    return m_widthInChars;
}
void KvPointTextPrimitive::SetWidthInChars(int chars) {
    // Zero means that the box is as wide as its text.
    m_widthInChars = chars < 0 ? 0 : chars;
}

void KvPointTextPrimitive::GetX(double& value, bool& relative) const {
    value = m_x;
    relative = m_xRelative;
}

void KvPointTextPrimitive::SetX(double value, bool relative) {
    m_x = value;
    m_xRelative = relative;
}

void KvPointTextPrimitive::GetY(double& value, bool& relative) const {
    value = m_y;
    relative = m_yRelative;
}

void KvPointTextPrimitive::SetY(double value, bool relative) {
    m_y = value;
    m_yRelative = relative;
}

std::u16string KvPointTextPrimitive::GetText() const {
    return m_text;
}
void KvPointTextPrimitive::SetText(const std::u16string& text) {
    m_text = text;
}

// ---- layout ------------------------------------------------------------------------------

// The box size and the size the text itself covers, both in logical units along the screen's
// axes. A box may be wider than its text (a width in "M"s); a turned text is as wide on screen as
// it is high and as high as it is wide, its sizes rescaled between the two axes' units.
KvPointTextPrimitive::Sizes KvPointTextPrimitive::MeasureSizes(CDC* pDC, SIZE letterM) const {
    SIZE extent = pDC->GetTextExtent(m_text);
    double length = std::labs(extent.cx);
    double height = std::labs(extent.cy);
    // With an "M" 8 units wide and a width of 6, the box is 48 units long whatever the text.
    // Longer text is not cut: it stays centred and runs over both ends.
    double boxLength = m_widthInChars != 0 ? std::labs(letterM.cx) * m_widthInChars : length;
    if (IsHorizontal())
        return {ToCoordinate(boxLength), ToCoordinate(height), ToCoordinate(length),
                ToCoordinate(height)};
    SIZE w = pDC->GetWindowExt(), v = pDC->GetViewportExt();
    // Converts a length along x to pixels and then to y units; toX does the reverse for the
    // height. With a window of 1000 by 2000 on a viewport of 500 by 500, toY is 0.5 * 4 = 2, so 30
    // x units (15 pixels) become 60 y units. toX is 0.25 * 2 = 0.5, so a height of 40 y units (10
    // pixels) becomes 20 x units.
    double toY = std::fabs(Ratio(v.cx, w.cx) * Ratio(w.cy, v.cy));
    double toX = std::fabs(Ratio(v.cy, w.cy) * Ratio(w.cx, v.cx));
    return {ToCoordinate(toX * height), ToCoordinate(toY * boxLength), ToCoordinate(toX * height),
            ToCoordinate(toY * length)};
}

KvPointTextPrimitive::Layout KvPointTextPrimitive::ComputeLayout(CDC* pDC, SIZE letterM) const {
    Sizes size = MeasureSizes(pDC, letterM);
    Mapping m = Place::ReadMapping(pDC);
    POINT anchor{Place::Anchor(m_x, m_xRelative, m.windowOrg.x, m.windowExt.cx),
                 Place::Anchor(m_y, m_yRelative, m.windowOrg.y, m.windowExt.cy)};
    Layout out;
    out.box = Place::PlaceBox(m_alignment, m, anchor, SIZE{size.boxWidth, size.boxHeight});
    RECT& box = out.box;
    // The margin is two device pixels at the sides and one above and below, converted so that it
    // looks the same under any scale. It is added before the box is kept inside, so the margin
    // stays in the window as well.
    SIZE pad{2, 1};
    pDC->DPtoLP(&pad);
    InflateRect(&box, pad.cx, pad.cy);
    if (m_keepInside) {
        LONG x0 = m.windowOrg.x, x1 = m.windowOrg.x + m.windowExt.cx;
        LONG y0 = m.windowOrg.y, y1 = m.windowOrg.y + m.windowExt.cy;
        // A window extent can be negative, so the two edges are sorted before they serve as
        // limits.
        KeepSpanInside(box.left, box.right, std::min(x0, x1), std::max(x0, x1));
        KeepSpanInside(box.top, box.bottom, std::min(y0, y1), std::max(y0, y1));
    }
    // Computed last, from the final box, so the text follows any shift made above.
    out.origin = TextOrigin(box, size, m);
    return out;
}

// The text is centred in the box. A horizontal text is drawn from its on-screen top-left corner;
// a turned text reads upward from its on-screen bottom-left corner.
POINT KvPointTextPrimitive::TextOrigin(const RECT& box, const Sizes& size, const Mapping& m) const {
    LONG insetX = (box.right - box.left - size.textWidth) / 2;
    LONG insetY = (box.bottom - box.top - size.textHeight) / 2;
    // On a flipped axis the larger coordinate is further left or higher on the screen, so the
    // on-screen left edge is box.right and the on-screen top is box.bottom. An inset is negative
    // when the text is longer than the box.
    LONG x = m.flipX ? box.right - insetX : box.left + insetX;
    if (IsHorizontal())
        return {x, m.flipY ? box.bottom - insetY : box.top + insetY};
    return {x, m.flipY ? box.top + insetY : box.bottom - insetY};
}

// ---- drawing -----------------------------------------------------------------------------

bool KvPointTextPrimitive::CreateFont(CDC* pDC, CFont& font) const {
    LOGFONTW lf{};
    // On failure Draw goes on with the font already selected in the device.
    if (!GetStdFont() || !GetStdFont()->GetLogFont(&lf))
        return false;
    // Escapement is in tenths of a degree, counter-clockwise, so 900 makes the text read upward.
    if (!IsHorizontal())
        lf.lfEscapement = 900;
    if (pDC->IsPrinting()) {
        HDC screen = GetDC(nullptr);
        int screenY = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        LONG h = lf.lfHeight;
        if (m_owner) {
            RECT client{};
            m_owner->GetClientRect(&client);
            LONG w = std::labs(client.right - client.left);
            // Without an owner, or with a client area of no width, the font's own height is used.
            if (w != 0)
                h = static_cast<LONG>(h * (static_cast<double>(h) / w * 72.0));
        }
        // A width of 0 lets the platform choose the character width that suits the new height.
        lf.lfWidth = 0;
        // Point sizes are positive whichever sign the pixel height had.
        LONG height = std::labs(h);
        // CreatePointFontIndirect expects tenths of a point, and an inch has 720 of them: 16
        // pixels on a 96 dpi screen give 16 * 720 / 96 = 120, which is 12 points.
        lf.lfHeight = screenY != 0 ? height * 720 / screenY : height;
        return font.CreatePointFontIndirect(&lf, pDC) != FALSE;
    }
    return CreateLogicalFont(pDC, lf, font);
}

void KvPointTextPrimitive::Draw(CDC* pDC, const RECT& /*clip*/) {
    if (!IsVisible())
        return;
    CFont font;
    CFont* previousFont = nullptr;
    if (CreateFont(pDC, font))
        previousFont = pDC->SelectObject(&font);
    // Text extents depend on the selected font, so measuring has to wait until the font is in the
    // device.
    SIZE letterM = pDC->GetTextExtent(std::u16string(u"M"));
    Layout layout = ComputeLayout(pDC, letterM);
    // The box is filled, so painting it after the text would cover the characters.
    if (m_boxed)
        DrawBox(pDC, layout);
    if (!DrawSwatch(pDC, layout, letterM))
        DrawText(pDC, layout);
    if (previousFont)
        pDC->SelectObject(previousFont);
    font.DeleteObject();
}

void KvPointTextPrimitive::DrawBox(CDC* pDC, Layout& layout) {
    CBrush brush;
    LOGBRUSH lb = m_backBrush;
    lb.lbColor = Translate(lb.lbColor);
    brush.CreateBrushIndirect(&lb);
    CPen pen;
    // A pen of width 0 is one pixel wide under any mapping.
    pen.CreatePen(PS_SOLID, 0, m_textColor);
    CBrush* previousBrush = pDC->SelectObject(&brush);
    CPen* previousPen = pDC->SelectObject(&pen);
    // Rectangle leaves out the right and bottom edges, so the box grows by one unit before it is
    // compared with its neighbours and drawn.
    layout.box.right += 1;
    layout.box.bottom += 1;
    AvoidNeighbours(layout);
    pDC->Rectangle(&layout.box);
    pDC->SelectObject(previousPen);
    pDC->SelectObject(previousBrush);
    pen.DeleteObject();
    brush.DeleteObject();
}

// A colour key: "[III]" with the background colour equal to the text colour draws a square one
// "M" high and as wide on screen, instead of the characters.
bool KvPointTextPrimitive::DrawSwatch(CDC* pDC, const Layout& layout, SIZE letterM) {
    COLORREF back = Translate(m_backBrush.lbColor);
    // The background is translated before the comparison, so a system colour that resolves to the
    // text colour also counts as equal.
    if (back != m_textColor || m_text != kSwatchText)
        return false;
    double c = 1.0;
    if (pDC->GetMapMode() == MM_ANISOTROPIC) {
        SIZE w = pDC->GetWindowExt();
        SIZE v = pDC->GetViewportExt();
        // c is the number of pixels per x unit divided by the number per y unit. With 0.5 and 0.25
        // it is 2, so an "M" 40 units high (10 pixels) gives a square 20 units wide, also 10
        // pixels. In the other mapping modes both axes have the same scale and c stays 1.
        c = std::fabs(Ratio(v.cx, w.cx) / Ratio(v.cy, w.cy));
    }
    LONG mh = std::labs(letterM.cy);
    RECT square{layout.box.left, layout.box.top, layout.box.left + ToCoordinate(mh / c),
                layout.box.top + mh};
    CPen pen;
    pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    CBrush brush;
    brush.CreateSolidBrush(back);
    CPen* previousPen = pDC->SelectObject(&pen);
    CBrush* previousBrush = pDC->SelectObject(&brush);
    pDC->Rectangle(&square);
    pDC->SelectObject(previousBrush);
    pDC->SelectObject(previousPen);
    brush.DeleteObject();
    pen.DeleteObject();
    return true;
}

void KvPointTextPrimitive::DrawText(CDC* pDC, const Layout& layout) {
    COLORREF previousText = pDC->SetTextColor(NearestDeviceColor(pDC, m_textColor));
    COLORREF previousBack = pDC->GetBkColor();
    int previousMode;
    if (m_transparent) {
        previousMode = pDC->SetBkMode(TRANSPARENT);
    } else {
        pDC->SetBkColor(Translate(m_backBrush.lbColor));
        previousMode = pDC->SetBkMode(OPAQUE);
    }
    // TextOrigin gives the text's own top-left corner, which for turned text is the bottom-left
    // corner on the screen. Other alignment flags left in the device would shift the text or
    // ignore the given position.
    UINT previousAlign = pDC->SetTextAlign(TA_LEFT | TA_TOP);
    pDC->TextOutW(layout.origin.x, layout.origin.y, m_text.c_str(),
                  static_cast<int>(m_text.size()));
    pDC->SetTextAlign(previousAlign);
    pDC->SetBkMode(previousMode);
    pDC->SetBkColor(previousBack);
    pDC->SetTextColor(previousText);
}

// A boxed label keeps clear of its neighbours' labels (KvLabelNeighbours::KeepApart).
void KvPointTextPrimitive::AvoidNeighbours(Layout& layout) {
    // The returned shift is added to the text origin so that the text moves along with its box.
    if (m_placementManager != nullptr && m_placementRecord != nullptr)
        layout.origin.x +=
            m_placementManager->KeepApart(layout.box, m_placementRecord, kNeighbourGap);
}
