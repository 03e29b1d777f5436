/*
 * Arranges up to nine child draw objects in a three by three grid: a centre, four bands whose
 * thickness is a margin, and four corners. Attaching a child shows the bands its cell needs, and
 * changes to margins or children end in Layout, which derives cell rectangles from the extent and
 * the margins, frames the borders in logical units and places the children inside the insets. The
 * borders are primitives in the collection's graphic, looked up by cell number. Their colours are
 * pushed by SetColorScheme and SetForeColor, while RecomputeInsets derives the insets from border
 * width, visibility and resolution.
 */
#include "layout/KvMarginCollection.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/win/CWnd.h"
#include "render/KvBorderPrimitive.h"

#include <algorithm>
#include <stdexcept>

namespace {
// Bands shown when a child is attached to a cell: bit 1 top, 2 bottom, 4 left, 8 right.
constexpr int kCellBands[9] = {1 | 4, 1, 1 | 8, 4, 0, 8, 2 | 4, 2, 2 | 8};
// Lay-out order of the cells: centre first, then bands, then corners.
constexpr int kLayoutOrder[9] = {4, 1, 3, 5, 7, 0, 2, 6, 8};
} // namespace

KvMarginCollection::KvMarginCollection() {
    Construct();
}

KvMarginCollection::KvMarginCollection(CWnd* window) : KvStdDrawCollection(window) {
    Construct();
    // Must follow Construct, which resets the resolution to 1.
    ReadResolution(window);
}

void KvMarginCollection::Construct() {
    SetChildCount(9);
    for (int i = 0; i < 9; ++i)
        SetChild(i, nullptr);
    // Until RecomputeInsets first runs, the insets are the plain border width, not scaled by
    // resolution.
    m_insets.fill(SIZE{m_borderWidth, m_borderWidth});
    // Virtual calls do not reach a derived class during construction; the qualified name makes
    // that plain. It runs before the loop so that the borders can take the colours it sets.
    KvMarginCollection::UpdateSysColors();
    for (int cell = 0; cell < 9; ++cell) {
        // The cell number given here is the tag by which Border finds the primitive again.
        auto* border = new KvBorderPrimitive(cell);
        border->SetFrameColor(GetForeColor());
        border->SetShadowColor(m_shadowColor);
        border->SetHighlightColor(m_highlightColor);
        border->SetFrame(RECT{}, 0, m_borderWidth, 0x55);
        border->SetVisible(false);
        GetGraphic()->AddPrimitive(border);
    }
    m_dpiX = m_dpiY = 1;
}

void KvMarginCollection::CheckCell(int cell) {
    if (cell < 0 || cell > 8)
        throw std::invalid_argument("cell out of range");
}

// Answers null when no primitive carries the tag or it is not a border, so callers test the
// result.
KvBorderPrimitive* KvMarginCollection::Border(int cell) {
    return dynamic_cast<KvBorderPrimitive*>(GetGraphic()->FindByTag(cell));
}

void KvMarginCollection::ReadResolution(CWnd* window) {
    // Without a live window or a device context the previous resolution stays, also when SetWindow
    // passes null.
    if (!window || !window->m_hWnd)
        return;
    CDC* dc = window->GetDC();
    if (!dc)
        return;
    m_dpiX = dc->GetDeviceCaps(LOGPIXELSX);
    m_dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    window->ReleaseDC(dc);
}

// ---- cells --------------------------------------------------------------------------------------

bool KvMarginCollection::AttachCell(KvStdDrawObject* child, int cell) {
    CheckCell(cell);
    // An occupied cell is refused before anything changes; the present child must be detached
    // first.
    if (GetChild(cell))
        return false;
    // Cell 6 has bands 2 | 4, so attaching there shows the bottom and left margins. Each of these
    // calls already lays out the children present; the new one is stored later and placed by the
    // last Layout.
    int bands = kCellBands[cell];
    if (bands & 1)
        ShowTopMargin(true);
    if (bands & 2)
        ShowBottomMargin(true);
    if (bands & 4)
        ShowLeftMargin(true);
    if (bands & 8)
        ShowRightMargin(true);
    // A child with its own live window keeps it and is only moved under the collection's window,
    // or under the desktop when there is none. A child without a window borrows the collection's
    // and becomes windowless. child must not be null.
    if (CWnd* own = child->GetWindow(); own && own->m_hWnd && own != GetWindow()) {
        CWnd* mine = GetWindow();
        ::SetParent(own->m_hWnd, mine ? mine->m_hWnd : nullptr);
    } else if (!own) {
        child->SetWindow(GetWindow());
        child->SetWindowless(true);
    }
    SetChild(cell, child);
    if (KvBorderPrimitive* border = Border(cell))
        border->SetVisible(true);
    Layout();
    return true;
}

// Empties the cell but does not delete the child, and leaves the margins shown, so the bands keep
// their space.
bool KvMarginCollection::DetachCell(int cell) {
    CheckCell(cell);
    KvStdDrawObject* child = GetChild(cell);
    if (!child)
        return false;
    SetChild(cell, nullptr);
    if (KvBorderPrimitive* border = Border(cell))
        border->SetVisible(false);
    Layout();
    // Takes back only a window borrowed from the collection; a child with its own window keeps it.
    if (child->GetWindow() == GetWindow())
        child->SetWindow(nullptr);
    return true;
}

bool KvMarginCollection::DetachChild(KvStdDrawObject* child) {
    if (!child)
        return false;
    for (int cell = 0; cell < 9; ++cell)
        if (GetChild(cell) == child)
            return DetachCell(cell);
    return false;
}

// ---- margins ------------------------------------------------------------------------------------

// A margin of 0 or less shows as 1 pixel; one beyond any screen is taken as kMaxMargin, so
// that the cell rectangles stay within the coordinate range.
void KvMarginCollection::ApplyMargin(int& field, int pixels) {
    field = pixels <= 0 ? 1 : std::min(pixels, kMaxMargin);
    Layout();
}

void KvMarginCollection::SetTopMargin(int pixels) {
    ApplyMargin(m_topMargin, pixels);
}
// A hidden margin counts as 0 while its stored width survives for the next time it is shown.
// GetCellRect relies on this to collapse the band.
int KvMarginCollection::GetTopMargin() {
    return m_topShown ? m_topMargin : 0;
}
void KvMarginCollection::SetBottomMargin(int pixels) {
    ApplyMargin(m_bottomMargin, pixels);
}
int KvMarginCollection::GetBottomMargin() {
    return m_bottomShown ? m_bottomMargin : 0;
}
void KvMarginCollection::SetLeftMargin(int pixels) {
    ApplyMargin(m_leftMargin, pixels);
}
int KvMarginCollection::GetLeftMargin() {
    return m_leftShown ? m_leftMargin : 0;
}
void KvMarginCollection::SetRightMargin(int pixels) {
    ApplyMargin(m_rightMargin, pixels);
}
int KvMarginCollection::GetRightMargin() {
    return m_rightShown ? m_rightMargin : 0;
}

void KvMarginCollection::ShowTopMargin(bool show) {
    m_topShown = show;
    Layout();
}
bool KvMarginCollection::IsTopMarginShown() {
    return m_topShown;
}
void KvMarginCollection::ShowBottomMargin(bool show) {
    m_bottomShown = show;
    Layout();
}
bool KvMarginCollection::IsBottomMarginShown() {
    return m_bottomShown;
}
void KvMarginCollection::ShowLeftMargin(bool show) {
    m_leftShown = show;
    Layout();
}
bool KvMarginCollection::IsLeftMarginShown() {
    return m_leftShown;
}
void KvMarginCollection::ShowRightMargin(bool show) {
    m_rightShown = show;
    Layout();
}
bool KvMarginCollection::IsRightMarginShown() {
    return m_rightShown;
}

// ---- borders ------------------------------------------------------------------------------------

void KvMarginCollection::SetShadowColor(COLORREF color) {
    m_shadowColor = color;
    // Scheme 0 is outside the two schemes for which UpdateSysColors overwrites this colour, and
    // the call also pushes it to the borders.
    SetColorScheme(0, false);
}

COLORREF KvMarginCollection::GetShadowColor() {
    return m_shadowColor;
}

void KvMarginCollection::SetHighlightColor(COLORREF color) {
    m_highlightColor = color;
    SetColorScheme(0, false);
}

COLORREF KvMarginCollection::GetHighlightColor() {
    return m_highlightColor;
}

void KvMarginCollection::SetBorderWidth(int width) {
    // Negative widths are ignored. Zero is accepted, yet rows and columns with a visible border
    // still get an inset of 1.
    if (width < 0)
        return;
    m_borderWidth = width;
    RecomputeInsets();
}

int KvMarginCollection::GetBorderWidth() {
    return m_borderWidth;
}

void KvMarginCollection::SetCellBorderStyle(int cell, int style, bool themed) {
    KvBorderPrimitive* border = Border(cell);
    if (!border)
        return;
    RECT r;
    int oldStyle, width;
    DWORD edges;
    // SetFrame replaces all four values together, so the current ones are read first and only the
    // style changes.
    border->GetFrame(r, oldStyle, width, edges);
    border->SetFrame(r, style, width, edges);
    if (themed)
        border->SetThemedFrame(1);
}

int KvMarginCollection::GetCellBorderStyle(int cell) {
    KvBorderPrimitive* border = Border(cell);
    // The 0 for a missing border equals the initial style, so callers cannot tell the two apart.
    if (!border)
        return 0;
    RECT r;
    int style, width;
    DWORD edges;
    border->GetFrame(r, style, width, edges);
    return style;
}

void KvMarginCollection::SetCellBorderVisible(int cell, bool visible) {
    KvBorderPrimitive* border = Border(cell);
    if (!border)
        return;
    border->SetVisible(visible);
    // Visibility decides the insets of the whole row and column, so they are derived again after
    // the change.
    RecomputeInsets();
    RECT r;
    int style, width;
    DWORD edges;
    border->GetFrame(r, style, width, edges);
    // Gives the frame the current border width; Layout only hands back the width the frame already
    // has.
    border->SetFrame(r, style, m_borderWidth, edges);
}

bool KvMarginCollection::IsCellBorderVisible(int cell) {
    KvBorderPrimitive* border = Border(cell);
    return border && border->IsVisible();
}

// Rows share their vertical inset and columns their horizontal one, so neighbouring children
// stay aligned.
void KvMarginCollection::RecomputeInsets() {
    bool shown[9];
    for (int cell = 0; cell < 9; ++cell)
        shown[cell] = IsCellBorderVisible(cell);
    // The width scales as hundredths of the resolution in integer arithmetic: at 96 dpi, 5 gives
    // 480 / 100 = 4, and 1 gives 0, which is raised to 1 below.
    int cy = m_borderWidth * m_dpiY / 100;
    int cx = m_borderWidth * m_dpiX / 100;
    for (int row = 0; row < 3; ++row) {
        // One visible border is enough for the row: if only cell 1 shows its border, cells 0 and 2
        // get the same cy.
        bool any = shown[row * 3] || shown[row * 3 + 1] || shown[row * 3 + 2];
        for (int i = 0; i < 3; ++i)
            m_insets[row * 3 + i].cy = any ? (cy > 1 ? cy : 1) : 0;
    }
    for (int col = 0; col < 3; ++col) {
        bool any = shown[col] || shown[col + 3] || shown[col + 6];
        for (int i = 0; i < 3; ++i)
            m_insets[col + i * 3].cx = any ? (cx > 1 ? cx : 1) : 0;
    }
    // Asks for a repaint but does not call Layout, which is what applies the insets to the
    // children.
    Invalidate(true);
}

SIZE KvMarginCollection::GetInset(int cell) {
    CheckCell(cell);
    return m_insets[cell];
}

// ---- lay-out ------------------------------------------------------------------------------------

RECT KvMarginCollection::GetCellRect(int cell) {
    CheckCell(cell);
    RECT e;
    GetExtentRect(e);
    int lm = GetLeftMargin(), rm = GetRightMargin(), tm = GetTopMargin(), bm = GetBottomMargin();
    RECT c{e.left + lm, e.top + tm, e.right - rm, e.bottom - bm};
    // Margins wider than the extent leave an empty centre, not an inverted one: for an extent of 0
    // to 50 with margins of 30 on both sides, left is 30 and right goes from 20 to 30.
    if (c.right < c.left)
        c.right = c.left;
    if (c.bottom < c.top)
        c.bottom = c.top;
    switch (cell) {
    case 0:
        return RECT{e.left, e.top, e.left + lm, e.top + tm};
    case 1:
        return RECT{c.left, e.top, c.right, e.top + tm};
    case 2:
        // Outer cells are measured from their own edge and are not clamped, so in that same
        // example cells 0 and 2 cover 0 to 30 and 20 to 50 and overlap.
        return RECT{e.right - rm, e.top, e.right, e.top + tm};
    case 3:
        return RECT{e.left, c.top, e.left + lm, c.bottom};
    case 4:
        return c;
    case 5:
        return RECT{e.right - rm, c.top, e.right, c.bottom};
    case 6:
        return RECT{e.left, e.bottom - bm, e.left + lm, e.bottom};
    case 7:
        return RECT{c.left, e.bottom - bm, c.right, e.bottom};
    default:
        return RECT{e.right - rm, e.bottom - bm, e.right, e.bottom};
    }
}

void KvMarginCollection::Layout() {
    RECT l;
    GetLogicalRect(l);
    RECT e;
    GetExtentRect(e);
    // Borders are framed in logical units but children are placed in extent units, so these scales
    // convert the cell rectangles for the borders.
    KvValueScale<int, int> x;
    KvValueScale<int, int> y;
    x.SetDeviceRange(e.left, e.right);
    x.SetLogicalRange(l.left, l.right);
    y.SetDeviceRange(e.top, e.bottom);
    y.SetLogicalRange(l.top, l.bottom);
    for (int cell : kLayoutOrder) {
        KvStdDrawObject* child = GetChildArray()[cell];
        // An empty cell is skipped entirely, so its border keeps its old frame until a child is
        // attached.
        if (!child)
            continue;
        RECT r = GetCellRect(cell);
        if (KvBorderPrimitive* border = Border(cell)) {
            RECT old;
            int style, width;
            DWORD edges;
            border->GetFrame(old, style, width, edges);
            RECT logical{x.DeviceToLogical(r.left), y.DeviceToLogical(r.top),
                         x.DeviceToLogical(r.right), y.DeviceToLogical(r.bottom)};
            // The frame takes the full cell; only afterwards is r shrunk by the inset, so the
            // child sits inside its border.
            border->SetFrame(logical, style, width, edges);
        }
        ::InflateRect(&r, -m_insets[cell].cx, -m_insets[cell].cy);
        PlaceChild(child, r);
    }
    Invalidate(true);
}

void KvMarginCollection::PlaceChild(KvStdDrawObject* child, const RECT& rect) {
    CWnd* own = child->GetWindow();
    // A child that shares the collection's window, is not windowless or is part of a flattened
    // tree is told its rectangle directly.
    if (own == GetWindow() || !child->IsWindowless() || IsFlattened()) {
        child->SetWindowRect(rect);
        return;
    }
    // What remains is a windowless child hosted by another window, so that window is moved
    // instead. Without a live window nothing happens.
    if (own && own->m_hWnd) {
        own->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    }
}

// ---- overrides ----------------------------------------------------------------------------------

void KvMarginCollection::SetWindowRect(const RECT& rect) {
    KvStdDrawCollection::SetWindowRect(rect);
    // A collection that is not windowless is laid out from OnSize instead.
    if (IsWindowless())
        Layout();
}

void KvMarginCollection::SetLogicalRect(const RECT& rect) {
    KvStdDrawCollection::SetLogicalRect(rect);
    Layout();
}

void KvMarginCollection::SetColorScheme(int scheme, bool propagate) {
    // The base runs first so that GetForeColor below answers the colour of the new scheme.
    KvStdDrawCollection::SetColorScheme(scheme, propagate);
    for (int cell = 0; cell < 9; ++cell) {
        if (KvBorderPrimitive* border = Border(cell)) {
            border->SetFrameColor(GetForeColor());
            border->SetShadowColor(m_shadowColor);
            border->SetHighlightColor(m_highlightColor);
        }
    }
}

void KvMarginCollection::SetForeColor(COLORREF color, bool propagate) {
    KvStdDrawCollection::SetForeColor(color, propagate);
    for (int cell = 0; cell < 9; ++cell)
        if (KvBorderPrimitive* border = Border(cell))
            border->SetFrameColor(color);
}

void KvMarginCollection::SetWindow(CWnd* window) {
    // The base takes the new window first, because PlaceChild compares each child's window with
    // GetWindow.
    KvStdDrawCollection::SetWindow(window);
    ReadResolution(window);
    Layout();
}

void KvMarginCollection::OnSize(UINT type, int cx, int cy) {
    KvStdDrawCollection::OnSize(type, cx, cy);
    Layout();
}

// Changes only the stored colours; the border primitives receive them from Construct or the next
// SetColorScheme. In schemes other than 1 and 2 the colours set by the caller stay.
void KvMarginCollection::UpdateSysColors() {
    KvStdDrawCollection::UpdateSysColors();
    if (GetColorScheme() == 1 || GetColorScheme() == 2) {
        m_shadowColor = ::GetSysColor(COLOR_BTNSHADOW);
        m_highlightColor = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    }
}
