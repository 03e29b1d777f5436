/*
 * Gives a draw object its place, coordinates, colours and painting, whether it has a real window
 * or is a windowless area of a shared one. Windowless objects take their position from m_rect; the
 * others ask their window. From that rectangle come the device ranges of the two scales and, with
 * zoom and scroll, the extent of the content. Draw maps the logical rectangle onto the client
 * rectangle and paints the graphic through it. After a change of size, RefreshDeviceRanges has to
 * run before the scales give correct conversions. The input hooks at the end are defaults for
 * derived classes.
 */
#include "layout/KvStdDrawObject.h"

#include "layout/KvExtCWnd.h"
#include "layout/KvMapRect.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/win/CWnd.h"
#include "render/KvStdDCHelper.h"

#include <algorithm>

long KvStdDrawObject::s_liveCount = 0;

KvStdDrawObject::KvStdDrawObject() {
    Initialise();
}

KvStdDrawObject::KvStdDrawObject(CWnd* window) : m_window(window) {
    Initialise();
}

// Both constructors end here. Being called during construction, SetColorScheme runs this class's
// version, not a derived override. The object is its own owner until SetOwner says otherwise.
void KvStdDrawObject::Initialise() {
    ++s_liveCount;
    m_owner = this;
    SetColorScheme(1, false);
    RebuildLogicalMapping();
}

KvStdDrawObject::~KvStdDrawObject() {
    try {
        ReleaseOwnedWindow();
    } catch (...) {
    }
    --s_liveCount;
}

long KvStdDrawObject::GetLiveCount() {
    return s_liveCount;
}

// ---- windows ----------------------------------------------------------------------------------

bool KvStdDrawObject::HasLiveWindow() {
    // IsWindow covers the case where the CWnd still stores a handle but the window behind it has
    // been destroyed.
    return m_window && m_window->m_hWnd && ::IsWindow(m_window->m_hWnd);
}

void KvStdDrawObject::ReleaseOwnedWindow() {
    if (!m_ownsWindow)
        return;
    CWnd* window = m_window;
    // The fields are cleared first because DestroyWindow sends messages before it returns. Code
    // that comes back to this object meanwhile finds no window, and a nested call to this method
    // does nothing.
    m_window = nullptr;
    m_ownsWindow = false;
    if (window && window->m_hWnd)
        window->DestroyWindow();
    delete window;
}

CWnd* KvStdDrawObject::GetWindow() {
    return m_window;
}

// Drops an owned window, then invalidates the one still held so that its area is repainted without
// this object. The new window is borrowed: ownership is set only by CreateChildWindow. A
// windowless object keeps its device ranges, since they come from m_rect.
void KvStdDrawObject::SetWindow(CWnd* window) {
    ReleaseOwnedWindow();
    if (window != m_window)
        Invalidate(true);
    m_window = window;
    if (!m_windowless)
        RefreshDeviceRanges();
}

bool KvStdDrawObject::CreateChildWindow(const RECT& rect, CWnd* parent, DWORD style,
                                        DWORD exStyle) {
    // An owned window is gone from here on, even if creating the new one fails; a borrowed window
    // stays in place on failure.
    ReleaseOwnedWindow();
    auto* window = new KvExtCWnd();
    if (!window->CreateChild(rect, parent, style, exStyle)) {
        delete window;
        return false;
    }
    SetWindow(window);
    window->SetOwner(this);
    // Set after SetWindow, which begins by releasing an owned window. Setting it earlier would
    // make that call destroy a borrowed window still held in m_window.
    m_ownsWindow = true;
    return true;
}

bool KvStdDrawObject::SetWindowless(bool windowless) {
    if (windowless == m_windowless)
        return true;
    m_windowless = windowless;
    RECT r;
    if (windowless)
        SetWindowRect(GetWindowRect(r));
    else if (m_window && m_window->m_hWnd)
        m_window->SendMessage(WM_SIZE, SIZE_RESTORED, 0);
    Invalidate(true);
    return true;
}

bool KvStdDrawObject::IsWindowless() {
    return m_windowless;
}

// ---- placement --------------------------------------------------------------------------------

KvStdDrawObject* KvStdDrawObject::GetOwner() {
    return m_owner;
}
void KvStdDrawObject::SetOwner(KvStdDrawObject* owner) {
    m_owner = owner;
}

RECT KvStdDrawObject::GetWindowRect(RECT& rect) {
    if (m_windowless || !m_window) {
        rect = m_rect;
        return rect;
    }
    rect = RECT{};
    if (!m_window->m_hWnd)
        return rect;
    m_window->GetWindowRect(&rect);
    // Gives the position in the parent's client area, the same coordinates MoveWindow takes for a
    // child window. Without a parent the result stays in screen coordinates.
    if (CWnd* parent = m_window->GetParent())
        parent->ScreenToClient(&rect);
    return rect;
}

void KvStdDrawObject::SetWindowRect(const RECT& rect) {
    if (m_windowless || !m_window) {
        m_rect = rect;
        if (HasLiveWindow())
            m_window->InvalidateRect(&m_rect, TRUE);
        // For an object with a real window the ranges are refreshed from OnSize instead, once the
        // window has its new size.
        if (m_windowless)
            RefreshDeviceRanges();
        return;
    }
    if (m_window->m_hWnd)
        m_window->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                             TRUE);
}

RECT KvStdDrawObject::GetClientRect(RECT& rect) {
    if (m_windowless) {
        // A windowless object's client rectangle keeps its offset in the shared window, so left
        // and top need not be 0 as they are for a real window.
        rect = m_rect;
        return rect;
    }
    if (m_window && m_window->m_hWnd) {
        m_window->GetClientRect(&rect);
        return rect;
    }
    return GetWindowRect(rect);
}

RECT KvStdDrawObject::GetBaseRect() {
    if (m_windowless)
        return m_rect;
    // Unlike GetClientRect this does not fall back to m_rect: a windowed object without a live
    // window gets an empty base, and SetExtentRect then leaves the zoom alone.
    RECT r{};
    if (m_window && m_window->m_hWnd)
        m_window->GetClientRect(&r);
    return r;
}

void KvStdDrawObject::RefreshDeviceRanges() {
    RECT c;
    GetClientRect(c);
    // The scales take the last pixel inside the rectangle, not the edge after it: a client width
    // of 200 starting at 0 gives 0..199.
    m_xScale.SetDeviceRange(c.left, c.right - 1);
    m_yScale.SetDeviceRange(c.top, c.bottom - 1);
}

// ---- zoom and scroll --------------------------------------------------------------------------

RECT KvStdDrawObject::GetExtentRect(RECT& rect) {
    RECT b = GetBaseRect();
    rect.left = b.left;
    rect.top = b.top;
    // Zoom stretches the size and leaves the top left corner fixed: base 10..110 at zoom 1.5 gives
    // 10..160. Fractions are cut off.
    rect.right = static_cast<LONG>((b.right - b.left) * m_zoomX + b.left);
    rect.bottom = static_cast<LONG>((b.bottom - b.top) * m_zoomY + b.top);
    return rect;
}

void KvStdDrawObject::SetExtentRect(const RECT& rect) {
    // Only the size of the rectangle matters, not its position: a width of 250 over a base of 100
    // gives zoom 2.5. A base side of 0 keeps the old zoom and avoids a division by zero. The
    // scroll offset is limited again afterwards because the extent has changed.
    RECT b = GetBaseRect();
    if (b.right - b.left != 0)
        m_zoomX = static_cast<double>(rect.right - rect.left) / (b.right - b.left);
    if (b.bottom - b.top != 0)
        m_zoomY = static_cast<double>(rect.bottom - rect.top) / (b.bottom - b.top);
    ClampScrollOffset();
    Invalidate(true);
}

bool KvStdDrawObject::GetZoom(double& x, double& y) {
    // On false, x and y are left untouched. A windowless object also needs a window here.
    if (!m_window || !m_window->m_hWnd)
        return false;
    x = m_zoomX;
    y = m_zoomY;
    return true;
}

POINT KvStdDrawObject::GetScrollOffset(POINT& offset) {
    RECT s;
    GetExtentRect(s);
    // Scroll is stored as a fraction of the extent, so the view stays at the same relative place
    // when the zoom changes: 0.25 is 100 pixels of a 400 pixel extent and 200 of an 800 pixel one.
    offset.x = static_cast<LONG>((s.right - s.left) * m_scrollX);
    offset.y = static_cast<LONG>((s.bottom - s.top) * m_scrollY);
    return offset;
}

void KvStdDrawObject::SetScrollOffset(const POINT& offset) {
    RECT s;
    RECT c;
    GetExtentRect(s);
    GetClientRect(c);
    // The largest offset puts the end of the content at the end of the view. With an extent of
    // 0..400 and a client width of 100, xEnd is 300, so a request for 350 becomes 300 and is
    // stored as 0.75.
    int xEnd = s.right - (c.right - c.left);
    int yEnd = s.bottom - (c.bottom - c.top);
    int x = std::min<int>(std::max<int>(offset.x, 0), xEnd - s.left);
    int y = std::min<int>(std::max<int>(offset.y, 0), yEnd - s.top);
    // Content smaller than the view has nothing to scroll: an extent of 0..50 in a width of 100
    // gives xEnd = -50, and the offset becomes 0.
    if (xEnd < 0)
        x = 0;
    if (yEnd < 0)
        y = 0;
    GetExtentRect(s);
    if (s.right - s.left != 0)
        m_scrollX = static_cast<double>(x) / (s.right - s.left);
    if (s.bottom - s.top != 0)
        m_scrollY = static_cast<double>(y) / (s.bottom - s.top);
    Invalidate(true);
}

void KvStdDrawObject::ClampScrollOffset() {
    POINT p;
    // Setting the current offset again sends it through the limits in SetScrollOffset.
    SetScrollOffset(GetScrollOffset(p));
}

RECT KvStdDrawObject::GetScrolledClientRect(RECT& rect) {
    // The result is the visible part in content coordinates: client 0..100 scrolled by 300 gives
    // 300..400.
    GetClientRect(rect);
    POINT p;
    GetScrollOffset(p);
    ::OffsetRect(&rect, p.x, p.y);
    return rect;
}

// ---- logical coordinates ------------------------------------------------------------------------

void KvStdDrawObject::RebuildLogicalMapping() {
    const RECT& l = m_logicalRect;
    // Bit 0x40 reverses the x range and bit 0x04 the y range, so logical 0..1000 is passed as
    // 1000..0. Draw hands the same m_origin to KvMapRect.
    if (m_origin & 0x40)
        m_xScale.SetLogicalRange(l.right, l.left);
    else
        m_xScale.SetLogicalRange(l.left, l.right);
    if (m_origin & 0x04)
        m_yScale.SetLogicalRange(l.bottom, l.top);
    else
        m_yScale.SetLogicalRange(l.top, l.bottom);
    Invalidate(true);
}

void KvStdDrawObject::SetLogicalRect(const RECT& rect) {
    m_logicalRect = rect;
    RebuildLogicalMapping();
}

RECT KvStdDrawObject::GetLogicalRect(RECT& rect) {
    rect = m_logicalRect;
    return rect;
}

void KvStdDrawObject::SetOrigin(DWORD origin) {
    m_origin = origin;
    RebuildLogicalMapping();
}

DWORD KvStdDrawObject::GetOrigin() {
    return m_origin;
}

void KvStdDrawObject::ContentToClientRect(RECT& rect) {
    POINT p;
    // Content to client subtracts the scroll offset and client to content adds it: with an offset
    // of 300, content x 350 is client x 50.
    GetScrollOffset(p);
    ::OffsetRect(&rect, -p.x, -p.y);
}

void KvStdDrawObject::ContentToClientPoint(POINT& point) {
    POINT p;
    GetScrollOffset(p);
    point.x -= p.x;
    point.y -= p.y;
}

void KvStdDrawObject::ClientToContentRect(RECT& rect) {
    POINT p;
    GetScrollOffset(p);
    ::OffsetRect(&rect, p.x, p.y);
}

void KvStdDrawObject::ClientToContentPoint(POINT& point) {
    POINT p;
    GetScrollOffset(p);
    point.x += p.x;
    point.y += p.y;
}

void KvStdDrawObject::DeviceToLogicalRect(RECT& rect) {
    // Edges are converted one by one and not sorted, so on a reversed axis left can end up greater
    // than right. The scroll offset is not applied here.
    rect.left = m_xScale.DeviceToLogical(rect.left);
    rect.right = m_xScale.DeviceToLogical(rect.right);
    rect.top = m_yScale.DeviceToLogical(rect.top);
    rect.bottom = m_yScale.DeviceToLogical(rect.bottom);
}

void KvStdDrawObject::DeviceToLogicalPoint(POINT& point) {
    point.x = m_xScale.DeviceToLogical(point.x);
    point.y = m_yScale.DeviceToLogical(point.y);
}

void KvStdDrawObject::LogicalToDeviceRect(RECT& rect) {
    rect.left = m_xScale.LogicalToDevice(rect.left);
    rect.right = m_xScale.LogicalToDevice(rect.right);
    rect.top = m_yScale.LogicalToDevice(rect.top);
    rect.bottom = m_yScale.LogicalToDevice(rect.bottom);
}

void KvStdDrawObject::LogicalToDevicePoint(POINT& point) {
    point.x = m_xScale.LogicalToDevice(point.x);
    point.y = m_yScale.LogicalToDevice(point.y);
}

// ---- colours ----------------------------------------------------------------------------------

void KvStdDrawObject::UpdateSysColors() {
    // Any scheme other than 1 or 2 leaves both colours as they are, which lets explicitly set
    // colours survive a change of system colours.
    if (m_colorScheme == 1) {
        m_backColor = ::GetSysColor(COLOR_WINDOW);
        m_foreColor = ::GetSysColor(COLOR_WINDOWTEXT);
    } else if (m_colorScheme == 2) {
        m_backColor = ::GetSysColor(COLOR_BTNFACE);
        m_foreColor = ::GetSysColor(COLOR_BTNTEXT);
    }
}

void KvStdDrawObject::SetColorScheme(int scheme, bool propagate) {
    m_colorScheme = scheme;
    UpdateSysColors();
    if (propagate && m_ownsWindow)
        static_cast<KvExtCWnd*>(m_window)->SetColorScheme(scheme, false);
}

int KvStdDrawObject::GetColorScheme() {
    return m_colorScheme;
}

void KvStdDrawObject::SetForeColor(COLORREF color, bool propagate) {
    // Leaves the system scheme, or the next UpdateSysColors would overwrite the colour. The
    // background keeps its current value but no longer follows the system either.
    SetColorScheme(0, false);
    m_foreColor = color;
    if (propagate && m_ownsWindow)
        static_cast<KvExtCWnd*>(m_window)->SetForeColor(color, false);
}

COLORREF KvStdDrawObject::GetForeColor() {
    return m_foreColor;
}

void KvStdDrawObject::SetBackColor(COLORREF color, bool propagate) {
    SetColorScheme(0, false);
    m_backColor = color;
    if (propagate && m_ownsWindow)
        static_cast<KvExtCWnd*>(m_window)->SetBackColor(color, false);
}

COLORREF KvStdDrawObject::GetBackColor() {
    return m_backColor;
}

// ---- flattened mode -----------------------------------------------------------------------------

void KvStdDrawObject::BeginFlatten() {
    // A second call must not get past this point, or m_savedWindowless would record the flattened
    // state and EndFlatten could not restore the real one. Calls are not counted: one EndFlatten
    // ends the mode.
    if (m_flattened)
        return;
    m_flattened = true;
    m_savedWindowless = IsWindowless();
    SetWindowless(true);
}

bool KvStdDrawObject::IsFlattened() {
    return m_flattened;
}

void KvStdDrawObject::EndFlatten() {
    if (!m_flattened)
        return;
    m_flattened = false;
    SetWindowless(m_savedWindowless);
}

// ---- painting -----------------------------------------------------------------------------------

void KvStdDrawObject::Invalidate(bool erase) {
    // This marks the whole window, so a windowless object also causes its neighbours in the shared
    // window to be repainted.
    if (HasLiveWindow())
        m_window->Invalidate(erase ? TRUE : FALSE);
}

KvGraphic* KvStdDrawObject::GetGraphic() {
    return &m_graphic;
}

void KvStdDrawObject::Draw(CDC* pDC, const RECT& clip) {
    if (!m_visible)
        return;
    KvStdDCHelper helper(pDC);
    helper.SelectStdPalette();
    RECT c;
    GetClientRect(c);
    // Uses the last pixel inside the rectangle, as RefreshDeviceRanges does, so that painting and
    // the scales work from the same edges.
    c.right -= 1;
    c.bottom -= 1;
    KvMapRect map(pDC, c, m_logicalRect, true, 8, m_origin, true);
    RECT logicalClip = clip;
    // An all-zero clip is passed on as it is; any other is converted to logical units, because the
    // graphic is drawn in those.
    if (clip.left != 0 || clip.top != 0 || clip.right != 0 || clip.bottom != 0)
        map.ClipToLogical(logicalClip);
    m_graphic.Draw(pDC, logicalClip);
    map.Restore();
    helper.RestorePalette();
}

void KvStdDrawObject::SetVisible(bool visible) {
    // Only the flag changes; a real window is not hidden by this.
    m_visible = visible;
    Invalidate(true);
}

bool KvStdDrawObject::IsVisible() {
    return m_visible;
}

void KvStdDrawObject::SetInteractive(bool interactive) {
    m_interactive = interactive;
    Invalidate(true);
}

bool KvStdDrawObject::IsInteractive() {
    return m_interactive;
}

// ---- hooks --------------------------------------------------------------------------------------

bool KvStdDrawObject::OnCommand(UINT) {
    // False means not handled, so a collection goes on to its next child. Derived classes override
    // just the hooks they need.
    return false;
}
bool KvStdDrawObject::OnLButtonDown(UINT, int, int) {
    return false;
}
bool KvStdDrawObject::OnLButtonUp(UINT, int, int) {
    return false;
}
bool KvStdDrawObject::OnLButtonDblClk(UINT, int, int) {
    return false;
}
bool KvStdDrawObject::OnMButtonDown(UINT, int, int) {
    return false;
}
bool KvStdDrawObject::OnMButtonUp(UINT, int, int) {
    return false;
}
bool KvStdDrawObject::OnMButtonDblClk(UINT, int, int) {
    return false;
}
bool KvStdDrawObject::OnRButtonDown(UINT, int, int) {
    return false;
}
bool KvStdDrawObject::OnRButtonUp(UINT, int, int) {
    return false;
}
bool KvStdDrawObject::OnRButtonDblClk(UINT, int, int) {
    return false;
}
bool KvStdDrawObject::OnMouseMove(UINT, int, int) {
    return false;
}
bool KvStdDrawObject::OnContextMenu(CWnd*, int, int) {
    return false;
}
bool KvStdDrawObject::OnSetCursor(CWnd*, int, int, UINT) {
    return false;
}
void KvStdDrawObject::OnFocusChange(bool) {}
bool KvStdDrawObject::OnHScroll(UINT, UINT, CScrollBar*) {
    return false;
}
bool KvStdDrawObject::OnVScroll(UINT, UINT, CScrollBar*) {
    return false;
}
bool KvStdDrawObject::PaintBackground(CDC*) {
    return false;
}
bool KvStdDrawObject::OnChar(UINT, UINT, UINT) {
    return false;
}
void KvStdDrawObject::OnTimer(UINT_PTR) {}
bool KvStdDrawObject::OnQueryEndSession() {
    // The default must be true, since a collection treats false from a child as a veto.
    return true;
}
void KvStdDrawObject::OnEndSession(bool) {}
void KvStdDrawObject::OnSize(UINT, int, int) {
    // The reported sizes are ignored and the client rectangle is read instead, which also covers
    // the zero-sized message sent by SetWindowless.
    RefreshDeviceRanges();
}
