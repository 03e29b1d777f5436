/*
 * Carries an embeddable control from window creation through property loading and painting to its
 * last release. Moves and resizes refresh one container-relative rectangle, which later places the
 * drawing when the container supplies its own device. Window painting and container painting both
 * end in OnDraw. Saving and loading both run DoPropExchange, with the flag given to
 * CPropBagExchange choosing the direction. Events go nowhere until InitializeIIDs has received an
 * event interface.
 */
#include "platform/ole/COleControl.h"

#include "platform/gdi/CDC.h"
#include "platform/ole/DispTable.h"
#include "platform/sys/WideText.h"
#include "platform/win/CPaintDC.h"
#include "plotvia/OleAuto.h"

long COleControl::s_liveControls = 0;

COleControl::COleControl() {
    ++s_liveControls;
}

COleControl::~COleControl() {
    // The pointer is null for a control that never named an event interface.
    if (m_eventPoint)
        m_eventPoint->UnadviseAll();
    --s_liveControls;
}

long COleControl::GetLiveControlCount() {
    return s_liveControls;
}

// ---- site
// -----------------------------------------------------------------------------------------

BOOL COleControl::CreateControlWindow(HWND container, const RECT& rect, UINT id) {
    RECT r = rect;
    // An empty or inverted rect keeps its top-left corner and takes the initial size: {10, 20, 10,
    // 20} with the default 100 by 50 becomes {10, 20, 110, 70}.
    if (r.right <= r.left || r.bottom <= r.top)
        r = RECT{rect.left, rect.top, rect.left + m_initialSize.cx, rect.top + m_initialSize.cy};
    LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
    DWORD style = WS_CHILD | WS_VISIBLE | (m_borderStyle == 1 ? WS_BORDER : 0);
    if (!CreateEx(0, cls, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, container,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    RememberPosition();
    return TRUE;
}

// Without a window the last rectangle stays. The window rectangle comes in screen coordinates and
// includes the border, so it is converted to the parent's client coordinates.
void COleControl::RememberPosition() {
    if (!m_hWnd)
        return;
    RECT r;
    GetWindowRect(&r);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&r);
    m_rectInContainer = r;
}

void COleControl::GetRectInContainer(RECT& rect) const {
    rect = m_rectInContainer;
}

// Does not resize an existing window; the size matters at the next CreateControlWindow with an
// empty rect.
void COleControl::SetInitialSize(int cx, int cy) {
    m_initialSize = SIZE{cx, cy};
}

void COleControl::OnMove(int x, int y) {
    CWnd::OnMove(x, y);
    RememberPosition();
}

void COleControl::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    RememberPosition();
}

BOOL COleControl::PreCreateWindow(CREATESTRUCTW& cs) {
    return CWnd::PreCreateWindow(cs);
}

// ---- identifiers and events
// -----------------------------------------------------------------------

void COleControl::InitializeIIDs(const IID* dispatchIID, const IID* eventsIID) {
    if (dispatchIID)
        m_dispatchIID = *dispatchIID;
    // Only the first event interface takes effect, since its connection point is registered by raw
    // pointer while m_eventPoint keeps ownership. A later call can still change the dispatch
    // identifier.
    if (eventsIID && !m_eventPoint) {
        m_eventPoint = std::make_unique<CConnectionPoint>(this, *eventsIID);
        EnableConnections();
        AddConnectionPoint(m_eventPoint.get());
    }
}

void COleControl::FireEvent(DISPID dispid, const VARIANT* args, UINT count) {
    if (m_eventPoint)
        m_eventPoint->FireDispatch(dispid, args, count);
}

// ---- invalidation and stock properties
// --------------------------------------------------------------

void COleControl::InvalidateControl(LPCRECT rect, BOOL erase) {
    if (m_hWnd)
        InvalidateRect(rect, erase);
}

HRESULT COleControl::SetBorderStyle(short style) {
    if (style != 0 && style != 1)
        return E_INVALIDARG;
    // Setting the current value again leaves the modified flag alone.
    if (style == m_borderStyle)
        return S_OK;
    m_borderStyle = style;
    // SWP_FRAMECHANGED makes the window recompute its frame; a changed border style bit alone
    // would not do that.
    if (m_hWnd)
        ModifyStyle(style ? 0 : WS_BORDER, style ? WS_BORDER : 0, SWP_FRAMECHANGED);
    SetModifiedFlag();
    InvalidateControl();
    return S_OK;
}

void COleControl::DoPropExchange(CPropExchange*) {}

BOOL COleControl::ExchangeVersion(CPropExchange* pPX, DWORD dwVersionDefault, BOOL bConvert) {
    DWORD version = dwVersionDefault;
    return pPX->ExchangeVersion(version, dwVersionDefault, bConvert);
}

HRESULT COleControl::SaveProperties(CPropertyBag& bag) {
    bag.Clear();
    CPropBagExchange exchange(bag, FALSE);
    DoPropExchange(&exchange);
    SetModifiedFlag(FALSE);
    return S_OK;
}

HRESULT COleControl::LoadProperties(const CPropertyBag& bag, std::string* error) {
    // What the control stores, and in which types: a save has no side effects.
    CPropertyBag stored;
    {
        // A trial save yields each stored name with its current type, which the loop below checks
        // the bag against.
        CPropBagExchange exchange(stored, FALSE);
        DoPropExchange(&exchange);
    }
    auto refuse = [&](const std::u16string& name, const std::string& why) {
        if (error != nullptr)
            *error = Utf8FromWide(name) + ": " + why;
        return E_INVALIDARG;
    };
    for (const auto& [name, value] : bag.GetItems()) {
        const VARIANT* current = stored.Read(name);
        if (current == nullptr)
            return refuse(name, "not a property of this control");
        // The converted value serves only the check; the load reads the bag's own values. If
        // BorderStyle is stored as VT_I2, the text "2" converts to 2 and is then refused.
        COleVariant converted;
        if (FAILED(VariantChangeType(&converted, &value, 0, current->vt)))
            return refuse(name, std::string("needs a value of type ") +
                                    CPropertyBag::TypeTag(current->vt));
        std::string why;
        if (!CheckStoredProperty(name, converted, why))
            return refuse(name, why);
    }
    CPropertyBag loaded = bag;
    CPropBagExchange exchange(loaded, TRUE);
    DoPropExchange(&exchange);
    OnPropertiesLoaded();
    // Cleared last, because setters run during the load, such as SetBorderStyle, may have set it.
    SetModifiedFlag(FALSE);
    return S_OK;
}

HRESULT COleControl::ResetProperties() {
    return LoadProperties(CPropertyBag());
}

void COleControl::OnPropertiesLoaded() {}

bool COleControl::CheckStoredProperty(std::u16string_view name, const VARIANT& value,
                                      std::string& why) {
    // The type is tested before iVal is read, as that member holds the number only for VT_I2.
    if (DispNamesEqual(name, u"BorderStyle") && value.vt == VT_I2 && value.iVal != 0 &&
        value.iVal != 1) {
        why = "must be 0 (none) or 1 (a single line)";
        return false;
    }
    return true;
}

// ---- painting
// -----------------------------------------------------------------------------------------

bool COleControl::TakeSkipNextRepaint() {
    bool skip = m_skipNextRepaint;
    m_skipNextRepaint = false;
    return skip;
}

void COleControl::OnPaint() {
    if (TakeSkipNextRepaint()) {
        // No paint device is opened on this path, so the update region must be cleared here or
        // WM_PAINT would keep coming.
        ValidateRect(nullptr);
        return;
    }
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    OnDraw(&dc, client, dc.m_ps.rcPaint);
}

void COleControl::OnPaint(CDC* pDC) {
    if (!pDC)
        return;
    int saved = pDC->SaveDC();
    BOOL wasPrinting = pDC->m_bPrinting;
    pDC->m_bPrinting = TRUE;
    // For a control at (30, 40) the window origin moves by (-30, -40), so with one-to-one mapping
    // its point (0, 0) lands at (30, 40).
    pDC->OffsetWindowOrg(-m_rectInContainer.left, -m_rectInContainer.top);
    RECT r{0, 0, m_rectInContainer.right - m_rectInContainer.left,
           m_rectInContainer.bottom - m_rectInContainer.top};
    OnDraw(pDC, r, r);
    pDC->RestoreDC(saved);
    // RestoreDC brings back the origin but not this member of the wrapper, so it is restored by
    // hand.
    pDC->m_bPrinting = wasPrinting;
}

void COleControl::OnDraw(CDC*, const RECT&, const RECT&) {}

void COleControl::OnDrawMetafile(CDC* pDC, const RECT& bounds) {
    OnDraw(pDC, bounds, bounds);
}

// ---- life
// -----------------------------------------------------------------------------------------------

void COleControl::OnFinalRelease() {
    // The window goes while the object is still whole, so messages sent during destruction find
    // working handlers.
    if (m_hWnd)
        DestroyWindow();
    CCmdTarget::OnFinalRelease();
}
