/*
 * Lets the user place, drag and remove vertical scooters over a plot and keeps a label for each in
 * a separate band. To get texts, a method prepares m_record, sends a registered message that
 * carries a pointer to it, and reads the chart's answer from the same record once the send
 * returns. The chart may change the scooters while it answers, so they are found again by handle
 * afterwards. OnMouseMove sets the hover state on which the cursor, context menu and button
 * handlers depend. A drag runs in its own message loop, and FinishDrag then settles the result.
 */
#include "plots/KvVertScooterMgrObject.h"

#include "layout/KvMapRect.h"
#include "platform/gdi/CDC.h"
#include "platform/win/CWnd.h"
#include "platform/win/WinUser.h"
#include "render/KvPointTextPrimitive.h"

#include <cstdlib>

namespace {

// Swallowed by the drag loop.
constexpr UINT kPrivateDragMessage = WM_USER + 1;

// The rectangle ends on the last pixel inside the client area: a client of 0 to 200 is mapped as 0
// to 199. FinishDrag uses the same right-hand limit when it decides whether a scooter was dropped
// outside.
RECT MappedClient(KvStdDrawObject& object) {
    RECT c;
    object.GetClientRect(c);
    c.right -= 1;
    c.bottom -= 1;
    return c;
}

} // namespace

KvVertScooterMgrObject::KvVertScooterMgrObject() {
    // A registration that fails leaves 0 here, which Send takes as a sign to send nothing.
    m_msgNeedScooterInfo = ::RegisterWindowMessageW(u"KVWM_NEEDSCOOTERINFO");
    m_msgAlertScooterContext = ::RegisterWindowMessageW(u"KVWM_ALERTSCOOTERCONTEXT");
    m_msgAlertScooterMoved = ::RegisterWindowMessageW(u"KVWM_ALERTSCOOTERMOVED");
    // The base constructor chose the window colours before this object's own hooks existed.
    m_shadowColor = ::GetSysColor(COLOR_BTNSHADOW);
    m_highlightColor = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    m_lineColor = m_ghost.GetColor();
    // Drawing the ghost a second time at the same place erases it; DragLoop depends on this.
    m_ghost.xorMode = 1;
    RECT L;
    GetLogicalRect(L);
    m_ghost.SetExtent(L.left, L.right, false);
}

KvVertScooterMgrObject::~KvVertScooterMgrObject() {
    // The labels sit in the band's graphic and would stay there after the manager is gone. The
    // band must still exist at this point, or have been detached before with
    // SetLabelBand(nullptr).
    if (m_labelBand != nullptr)
        for (KvDrawPrimitive* p : GetGraphic()->GetList())
            DeleteLabel(Handle(p));
}

// ---- lookups ------------------------------------------------------------------------------

int KvVertScooterMgrObject::GetCount() const {
    return const_cast<KvVertScooterMgrObject*>(this)->GetGraphic()->GetCount();
}

KvScooterPrimitive* KvVertScooterMgrObject::FindScooter(LONG handle) const {
    if (handle == -1)
        return nullptr;
    KvGraphic* graphic = const_cast<KvVertScooterMgrObject*>(this)->GetGraphic();
    // The cast holds because AddScooter, which puts primitives into this graphic, adds nothing but
    // scooters.
    return static_cast<KvScooterPrimitive*>(graphic->FindByTag(handle));
}

KvPointTextPrimitive* KvVertScooterMgrObject::FindLabel(LONG handle) const {
    if (m_labelBand == nullptr || handle == -1)
        return nullptr;
    return static_cast<KvPointTextPrimitive*>(m_labelBand->GetGraphic()->FindByTag(handle));
}

bool KvVertScooterMgrObject::GetScooterHandle(int index, LONG& handle) const {
    // Set before the range check, so a caller that ignores the result still gets a handle that
    // names no scooter.
    handle = -1;
    KvGraphic* graphic = const_cast<KvVertScooterMgrObject*>(this)->GetGraphic();
    if (index < 0 || index >= graphic->GetCount())
        return false;
    handle = Handle(graphic->GetAt(index));
    return true;
}

bool KvVertScooterMgrObject::HasScooterWithin(int a, int b,
                                              const KvScooterPrimitive* except) const {
    for (KvDrawPrimitive* p : const_cast<KvVertScooterMgrObject*>(this)->GetGraphic()->GetList()) {
        auto* s = static_cast<KvScooterPrimitive*>(p);
        if (s != except && s->GetPosition() >= a && s->GetPosition() <= b)
            return true;
    }
    return false;
}

bool KvVertScooterMgrObject::HasScooterAt(int x, const KvScooterPrimitive* except) const {
    return HasScooterWithin(x, x, except);
}

// A label that was never drawn has an empty box: it is not in anybody's way.
KvScooterPrimitive*
KvVertScooterMgrObject::FindOverlappingLabel(int left, int right,
                                             const KvScooterPrimitive* except) const {
    KvScooterPrimitive* best = nullptr;
    for (KvDrawPrimitive* p : const_cast<KvVertScooterMgrObject*>(this)->GetGraphic()->GetList()) {
        auto* s = static_cast<KvScooterPrimitive*>(p);
        const RECT& box = s->labelBox;
        if (s == except || IsRectEmpty(&box))
            continue;
        const bool overlaps =
            (box.left >= left && box.left <= right) || (box.right >= left && box.right <= right);
        // With a range of 40 to 80, the boxes 30 to 50 and 55 to 90 both overlap; their left edges
        // are 10 and 15 away from 40, so the first wins. On a tie the scooter created earlier
        // stays, because the comparison is strict.
        if (overlaps &&
            (best == nullptr || std::labs(box.left - left) < std::labs(best->labelBox.left - left)))
            best = s;
    }
    return best;
}

bool KvVertScooterMgrObject::FindNeighbourLabel(int left, int right, const KvDrawPrimitive* owner,
                                                RECT& neighbourBox, bool& neighbourBefore) {
    auto* self = static_cast<const KvScooterPrimitive*>(owner);
    KvScooterPrimitive* other = FindOverlappingLabel(left, right, self);
    if (other == nullptr)
        return false;
    neighbourBox = other->labelBox;
    // The order comes from the scooters' lines, not from their label boxes, which may have been
    // shifted to make room. Both output arguments are left untouched when there is no neighbour.
    neighbourBefore = other->GetPosition() < self->GetPosition();
    return true;
}

void KvVertScooterMgrObject::StoreLabelBox(const KvDrawPrimitive* owner, const RECT& box) {
    // The stored box is what FindOverlappingLabel compares later, when the other labels look for
    // their place.
    if (KvScooterPrimitive* s = FindScooter(Handle(owner)))
        s->labelBox = box;
}

// ---- messages to the chart ----------------------------------------------------------------

HWND KvVertScooterMgrObject::ChartWindow() {
    CWnd* window = GetWindow();
    return window != nullptr && ::IsWindow(window->m_hWnd) ? window->m_hWnd : nullptr;
}

// SendMessageW returns only after the chart has handled the message, so the caller can read the
// answer from m_record straight away. Without a window nothing is sent and the record keeps what
// the caller put into it.
void KvVertScooterMgrObject::Send(UINT message, LONG handle) {
    if (message == 0)
        return; // the message could not be registered
    if (HWND hwnd = ChartWindow())
        ::SendMessageW(hwnd, message, static_cast<WPARAM>(static_cast<LPARAM>(handle)),
                       reinterpret_cast<LPARAM>(&m_record));
}

// Handles are small positive numbers, unique among this manager's scooters.
LONG KvVertScooterMgrObject::NewHandle() const {
    static LONG next = 0;
    do {
        // The counter is shared by all managers. It wraps from 0x7FFFFFFF to 1, so it yields
        // neither 0, which AddScooter returns for "none added", nor -1, which names no scooter.
        // After a wrap the loop skips handles still in use.
        next = next >= 0x7FFFFFFF ? 1 : next + 1;
    } while (FindScooter(next) != nullptr);
    return next;
}

// ---- labels -------------------------------------------------------------------------------

double KvVertScooterMgrObject::RelativeX(int x) {
    RECT L;
    GetLogicalRect(L);
    return L.right == L.left
               ? 0.0
               : static_cast<double>(x - L.left) / static_cast<double>(L.right - L.left);
}

void KvVertScooterMgrObject::LabelColours(LONG handle, const KvScooterPrimitive* scooter,
                                          COLORREF& text, LOGBRUSH& back) const {
    // Colours that the chart once gave a label are offered back to it in the next record, so they
    // last until the chart changes them.
    if (KvPointTextPrimitive* label = FindLabel(handle)) {
        text = label->GetColor();
        back = label->GetBackBrush();
        return;
    }
    text = const_cast<KvVertScooterMgrObject*>(this)->GetForeColor();
    back = scooter->bubbleBrush;
}

// A boxed label half-way down the band, at the scooter's x, kept inside the band.
void KvVertScooterMgrObject::CreateLabel(KvScooterPrimitive* scooter) {
    if (m_labelBand == nullptr)
        return;
    // The label carries the scooter's handle as its tag, by which FindLabel and DeleteLabel find
    // it again. Its colours are read from m_record, so the record must have been filled for this
    // very scooter before the call.
    auto* label = new KvPointTextPrimitive(scooter->GetTag());
    label->SetPlacement(this, scooter);
    label->SetColor(m_record.textColor);
    label->SetBackBrush(m_record.background);
    label->SetX(RelativeX(scooter->GetPosition()), true);
    label->SetY(0.5, true);
    label->SetTransparent(false);
    label->SetBoxed(true);
    label->SetKeepInside(true);
    label->SetWidthInChars(m_labelWidthInChars);
    label->SetText(scooter->label);
    m_labelBand->GetGraphic()->AddPrimitive(label);
}

void KvVertScooterMgrObject::DeleteLabel(LONG handle) {
    if (m_labelBand != nullptr && handle != -1)
        m_labelBand->GetGraphic()->DeleteByTag(handle);
}

// ---- adding, moving, removing -------------------------------------------------------------

LONG KvVertScooterMgrObject::AddScooter(int x) {
    // The limit is checked before anything is created or sent, so the chart hears nothing of a
    // refused scooter.
    if (GetCount() >= m_maxScooters)
        return 0;
    RECT L;
    GetLogicalRect(L);
    auto* scooter = new KvScooterPrimitive(NewHandle());
    scooter->SetColor(m_lineColor);
    scooter->shadowColor = m_shadowColor;
    scooter->highlightColor = m_highlightColor;
    scooter->SetBubbleWidthInChars(m_bubbleWidthInChars);
    scooter->SetExtent(L.left, L.right, false);
    scooter->bubbleBrush.lbColor = GetBackColor();
    scooter->manager = this;
    const LONG handle = Handle(scooter);

    m_record.Prepare(KvScooterInfo::kAdded, x);
    m_record.textColor = GetForeColor();
    m_record.background = scooter->bubbleBrush;
    // The scooter is not in the graphic yet while the chart answers, so a lookup of its handle
    // finds nothing during this call.
    Send(m_msgAlertScooterMoved, handle);
    // The test uses the chart's x, not the requested one: a double-click at 103 that the chart
    // snaps to 100 is discarded when a scooter already stands at 100. The new scooter is not in
    // the graphic, so it needs no exception and must be deleted here.
    if (m_discardDuplicates && HasScooterAt(m_record.x, nullptr)) {
        delete scooter;
        return 0;
    }
    GetGraphic()->AddPrimitive(scooter);
    scooter->SetPositionAndTexts(m_record.x, &m_record.valueTexts, &m_record.valueColors);
    if (!m_customLabels)
        scooter->label = m_record.label;
    // Comes last because the label copies the scooter's position and text.
    CreateLabel(scooter);
    m_currentScooter = handle;
    Invalidate(true);
    return handle;
}

// The chart may snap the scooter to its data while it answers: the scooter stands where the chart
// says, so that its line and its texts name the same time.
void KvVertScooterMgrObject::TakeChartsPosition(LONG handle, int x) {
    KvScooterPrimitive* scooter = FindScooter(handle);
    // x is the position the chart was asked about. If it was 57 and the record now says 60, both
    // the line and its label go to 60; if the two are equal, nothing has to move.
    if (scooter == nullptr || m_record.x == x)
        return;
    scooter->SetPositionAndTexts(m_record.x, nullptr, nullptr);
    if (KvPointTextPrimitive* label = FindLabel(handle))
        label->SetX(RelativeX(m_record.x), true);
}

bool KvVertScooterMgrObject::MoveScooter(LONG handle, int x) {
    KvScooterPrimitive* scooter = FindScooter(handle);
    if (scooter == nullptr)
        return false;
    COLORREF text = 0;
    LOGBRUSH back{};
    // Read before the record is prepared, so that the chart receives the label's present colours
    // together with the new position.
    LabelColours(handle, scooter, text, back);
    m_record.Prepare(KvScooterInfo::kMoved, x);
    m_record.textColor = text;
    m_record.background = back;
    scooter->SetPositionAndTexts(x, nullptr, nullptr);
    if (!m_customLabels)
        scooter->label = m_record.label;
    if (KvPointTextPrimitive* label = FindLabel(handle)) {
        label->SetX(RelativeX(x), true);
        label->SetColor(text);
        label->SetBackBrush(back);
        label->SetText(scooter->label);
    }
    Invalidate(true);
    // The scooter already stands at x when the chart is told. The pointer is not used after this
    // line, since the chart may remove the scooter while it handles the message;
    // TakeChartsPosition looks it up afresh.
    Send(m_msgAlertScooterMoved, handle);
    TakeChartsPosition(handle, x);
    return true;
}

// Removing the scooter under the mouse also ends the hover over it.
bool KvVertScooterMgrObject::RemoveScooter(LONG handle) {
    // Cleared even when the handle turns out to be unknown. FinishDrag relies on this: after a
    // removal it sends m_currentScooter, which is then -1. A caller that still needs the handle
    // has to keep its own copy.
    m_currentScooter = -1;
    KvScooterPrimitive* scooter = FindScooter(handle);
    if (scooter == nullptr)
        return false;
    GetGraphic()->DeleteByTag(handle);
    DeleteLabel(handle);
    if (m_hotScooter == handle) {
        m_hotScooter = -1;
        m_hovering = false;
    }
    Invalidate(true);
    return true;
}

void KvVertScooterMgrObject::RemoveAllScooters() {
    KvGraphic* graphic = GetGraphic();
    // Takes the first scooter until none is left, because each deletion shifts the list.
    while (graphic->GetCount() > 0) {
        const LONG handle = Handle(graphic->GetAt(0));
        DeleteLabel(handle);
        graphic->DeleteByTag(handle);
    }
    m_currentScooter = -1;
    m_hotScooter = -1;
    m_hovering = false;
    Invalidate(true);
}

void KvVertScooterMgrObject::RefreshScooters(LONG handle) {
    m_currentScooter = -1;
    // The chart may remove scooters while it answers: walk a copy of the handles.
    std::vector<LONG> handles;
    for (KvDrawPrimitive* p : GetGraphic()->GetList())
        if (handle == -1 || Handle(p) == handle)
            handles.push_back(Handle(p));
    for (LONG h : handles) {
        KvScooterPrimitive* scooter = FindScooter(h);
        if (scooter == nullptr)
            continue;
        COLORREF text = 0;
        LOGBRUSH back{};
        LabelColours(h, scooter, text, back);
        m_record.Prepare(KvScooterInfo::kRefresh, scooter->GetPosition());
        m_record.textColor = text;
        m_record.background = back;
        // Remembered before the message goes out, so that TakeChartsPosition can tell whether the
        // chart moved the scooter.
        const int position = scooter->GetPosition();
        Send(m_msgNeedScooterInfo, handle);
        // The old pointer may be dangling after the send, so it is replaced by a new lookup, and a
        // scooter that has gone is skipped.
        if ((scooter = FindScooter(h)) == nullptr)
            continue;
        TakeChartsPosition(h, position);
        scooter->SetPositionAndTexts(scooter->GetPosition(), &m_record.valueTexts,
                                     &m_record.valueColors);
        if (!m_customLabels)
            scooter->label = m_record.label;
        if (KvPointTextPrimitive* label = FindLabel(h)) {
            label->SetX(RelativeX(scooter->GetPosition()), true);
            label->SetColor(m_record.textColor);
            label->SetBackBrush(m_record.background);
            label->SetText(scooter->label);
        } else {
            // A label can be absent because FinishDrag deleted it or because SetLabelBand has just
            // switched bands. It is made anew from the answer that is still in the record.
            CreateLabel(scooter);
        }
    }
    // The chart's answers may have set a current scooter again. OnLButtonDown copes with -1 here
    // by falling back on the hot scooter.
    m_currentScooter = -1;
}

// The label on the screen changes with it, not only at the next refresh.
bool KvVertScooterMgrObject::SetScooterLabel(LONG handle, const std::u16string& text) {
    KvScooterPrimitive* scooter = FindScooter(handle);
    if (scooter == nullptr)
        return false;
    scooter->label = text;
    // The flag belongs to the manager, not to the scooter: naming one scooter also stops the
    // chart's labels from reaching the others.
    m_customLabels = true;
    if (KvPointTextPrimitive* label = FindLabel(handle))
        label->SetText(text);
    Invalidate(true);
    return true;
}

// ---- settings -----------------------------------------------------------------------------

void KvVertScooterMgrObject::SetLineColor(COLORREF color) {
    m_lineColor = color;
    for (KvDrawPrimitive* p : GetGraphic()->GetList())
        p->SetColor(color);
}

void KvVertScooterMgrObject::SetHighlightColor(COLORREF color) {
    // Stored before the scheme changes, because the SetColorScheme override copies this member to
    // the scooters.
    m_highlightColor = color;
    SetColorScheme(0, false);
    for (KvDrawPrimitive* p : GetGraphic()->GetList())
        static_cast<KvScooterPrimitive*>(p)->highlightColor = color;
}

void KvVertScooterMgrObject::SetShadowColor(COLORREF color) {
    m_shadowColor = color;
    SetColorScheme(0, false);
    for (KvDrawPrimitive* p : GetGraphic()->GetList())
        static_cast<KvScooterPrimitive*>(p)->shadowColor = color;
}

void KvVertScooterMgrObject::SetLabelBand(KvStdDrawObject* band) {
    // The old labels have to go while m_labelBand still points to the old band, since DeleteLabel
    // works through that member. The refresh then finds no labels in the new band and creates them
    // there; with a null band it only updates the scooters themselves.
    if (m_labelBand != nullptr)
        for (KvDrawPrimitive* p : GetGraphic()->GetList())
            DeleteLabel(Handle(p));
    m_labelBand = band;
    RefreshScooters(-1);
}

// ---- draw object slots --------------------------------------------------------------------

void KvVertScooterMgrObject::SetLogicalRect(const RECT& rect) {
    KvStdDrawObject::SetLogicalRect(rect);
    for (KvDrawPrimitive* p : GetGraphic()->GetList())
        static_cast<KvScooterPrimitive*>(p)->SetExtent(rect.left, rect.right, false);
    // The ghost is not part of the graphic, so the loop above does not reach it.
    m_ghost.SetExtent(rect.left, rect.right, false);
}

void KvVertScooterMgrObject::SetColorScheme(int scheme, bool propagate) {
    KvStdDrawObject::SetColorScheme(scheme, propagate);
    // Read after the base call, so that the bubbles take the background that the new scheme has
    // set.
    const COLORREF back = GetBackColor();
    for (KvDrawPrimitive* p : GetGraphic()->GetList()) {
        auto* s = static_cast<KvScooterPrimitive*>(p);
        s->bubbleBrush.lbColor = back;
        s->shadowColor = m_shadowColor;
        s->highlightColor = m_highlightColor;
    }
}

void KvVertScooterMgrObject::SetBackColor(COLORREF color, bool propagate) {
    KvStdDrawObject::SetBackColor(color, propagate);
    for (KvDrawPrimitive* p : GetGraphic()->GetList()) {
        static_cast<KvScooterPrimitive*>(p)->bubbleBrush.lbColor = color;
        if (KvPointTextPrimitive* label = FindLabel(Handle(p))) {
            // The brush is copied and only its colour replaced, which keeps the style the chart
            // may have chosen for the label.
            LOGBRUSH brush = label->GetBackBrush();
            brush.lbColor = color;
            label->SetBackBrush(brush);
        }
    }
}

// Scooters made from now on take the system's edge colours; existing ones keep theirs.
void KvVertScooterMgrObject::UpdateSysColors() {
    KvStdDrawObject::UpdateSysColors();
    const int scheme = GetColorScheme();
    // Scheme 0, which SetHighlightColor and SetShadowColor select, keeps the edge colours they
    // were given.
    if (scheme == 1 || scheme == 2) {
        m_shadowColor = ::GetSysColor(COLOR_BTNSHADOW);
        m_highlightColor = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    }
}

// ---- the mouse ----------------------------------------------------------------------------

bool KvVertScooterMgrObject::OnMouseMove(UINT, int x, int) {
    if (!IsInteractive())
        return false;
    for (KvDrawPrimitive* p : GetGraphic()->GetList()) {
        POINT d{static_cast<KvScooterPrimitive*>(p)->GetPosition(), 0};
        LogicalToDevicePoint(d);
        // The distance is measured in device pixels, so it does not change with the scale of the
        // plot: a scooter at pixel 100 is hit from 98 to 102. Where two are in reach, the one
        // created first is taken.
        if (std::abs(d.x - x) <= kHoverDistance) {
            m_hotScooter = m_currentScooter = Handle(p);
            m_hovering = true;
            return true;
        }
    }
    // The hot scooter keeps its old value here, so it means something only while m_hovering is
    // set.
    m_hovering = false;
    return false;
}

bool KvVertScooterMgrObject::OnSetCursor(CWnd*, int, int, UINT) {
    if (!IsInteractive() || !m_hovering)
        return false;
    ::SetCursor(::AfxLoadCursor(AFX_IDC_TRACKWE));
    return true;
}

bool KvVertScooterMgrObject::OnContextMenu(CWnd*, int, int) {
    HWND hwnd = ChartWindow();
    if (!IsInteractive() || !m_hovering || hwnd == nullptr)
        return false;
    KvScooterPrimitive* scooter = FindScooter(m_currentScooter);
    const int position = scooter != nullptr ? scooter->GetPosition() : 0;
    ::SendMessageW(hwnd, m_msgAlertScooterContext, static_cast<WPARAM>(position),
                   static_cast<LPARAM>(m_currentScooter));
    return true;
}

bool KvVertScooterMgrObject::OnLButtonDblClk(UINT, int x, int y) {
    if (!IsInteractive())
        return false;
    // The request is used up by a single double-click, even one over a scooter, as this test comes
    // before the hover test.
    if (m_skipNextDoubleClick) {
        m_skipNextDoubleClick = false;
        return false;
    }
    if (m_hovering)
        return false;
    POINT p{x, y};
    DeviceToLogicalPoint(p);
    if (AddScooter(p.x) == 0)
        return false;
    // The hover starts at once, so the new scooter can be dragged without a mouse move in between.
    m_hovering = true;
    m_hotScooter = m_currentScooter;
    // The chart turns this second announcement into its ScooterMoved event.
    m_record.state = KvScooterInfo::kMoved;
    Send(m_msgAlertScooterMoved, m_currentScooter);
    return true;
}

bool KvVertScooterMgrObject::OnLButtonDown(UINT, int x, int y) {
    HWND hwnd = ChartWindow();
    // A capture that is already held means that another mouse operation is running, and a drag
    // must not cut into it.
    if (!IsInteractive() || !m_hovering || hwnd == nullptr || ::GetCapture() != nullptr)
        return false;
    // A refresh resets the current scooter while the mouse still rests on it; the hot scooter
    // remembers which one it was.
    if (m_currentScooter == -1)
        m_currentScooter = m_hotScooter;
    if (FindScooter(m_currentScooter) == nullptr)
        return false;
    CWnd* window = GetWindow();
    window->SetCapture();
    // Pending painting is finished before the ghost appears. A repaint over a visible ghost would
    // wipe it out, and the next exclusive-or drawing would then leave a line instead of removing
    // one.
    window->UpdateWindow();
    CDC* dc = window->GetDC();
    RECT L;
    GetLogicalRect(L);
    POINT last{x, y};
    DeviceToLogicalPoint(last);
    bool moved = false;
    {
        KvMapRect map(dc, MappedClient(*this), L, true, MM_ANISOTROPIC, GetOrigin(), true);
        moved = DragLoop(dc, last);
        // The mapping has to be undone before the device context is released below.
        map.Restore();
    }
    window->ReleaseDC(dc);
    // Released only if the chart window still holds it, because the loop also ends when another
    // window has taken the capture.
    if (::GetCapture() == hwnd)
        ::ReleaseCapture();
    FinishDrag(moved, last);
    return true;
}

// Runs until the button is released (true when the scooter moved), Escape (not moved) or the
// capture goes elsewhere (not moved). The ghost is never left on the screen.
bool KvVertScooterMgrObject::DragLoop(CDC* dc, POINT& last) {
    HWND hwnd = ChartWindow();
    bool ghostShown = false;
    bool moved = false;
    // ghostShown has to follow every drawing of the ghost, since the same call both shows and
    // erases it.
    auto toggleGhost = [&] {
        m_ghost.Draw(dc, RECT{});
        ghostShown = !ghostShown;
    };
    MSG msg;
    for (;;) {
        // The capture is tested before each wait, so a dispatched message that takes it away ends
        // the drag.
        if (::GetCapture() != hwnd || !::GetMessageW(&msg, nullptr, 0, 0))
            break;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            break;
        if (msg.message == kPrivateDragMessage)
            continue;
        // Other messages are passed on, so windows keep painting and timers keep running during
        // the drag.
        if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) {
            ::DispatchMessageW(&msg);
            continue;
        }
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        DeviceToLogicalPoint(p);
        if (msg.message == WM_LBUTTONUP) {
            if (ghostShown)
                toggleGhost();
            // The last mouse move has usually set last.x to the release point already, so
            // comparing the two is not enough. From 50 to 60 and released at 60, only the flag
            // tells that the scooter moved.
            moved = moved || p.x != last.x;
            last = p;
            return moved;
        }
        if (p.x != last.x) {
            // The ghost must be erased before its position changes, because exclusive-or drawing
            // removes it only where it was drawn.
            if (ghostShown)
                toggleGhost();
            m_ghost.SetPositionAndTexts(p.x, nullptr, nullptr);
            toggleGhost();
            UpdateDragTexts(dc, p.x);
            moved = true;
        }
        last = p;
    }
    if (ghostShown)
        toggleGhost();
    return false;
}

// The bubbles of the dragged scooter show the values at x at once (at the scooter's old place),
// and so does its label.
void KvVertScooterMgrObject::UpdateDragTexts(CDC* dc, int x) {
    KvScooterPrimitive* scooter = FindScooter(m_currentScooter);
    if (scooter == nullptr)
        return;
    // The scooter's own position stays as it is during the drag; x goes only into the record, to
    // ask the chart for the values there.
    m_record.Prepare(KvScooterInfo::kMoved, x);
    Send(m_msgNeedScooterInfo, m_currentScooter);
    if ((scooter = FindScooter(m_currentScooter)) == nullptr)
        return;
    scooter->UpdateTexts(dc, &m_record.valueTexts, &m_record.valueColors);
    if (!m_customLabels)
        scooter->label = m_record.label;
    if (KvPointTextPrimitive* label = FindLabel(m_currentScooter)) {
        label->SetColor(m_record.textColor);
        label->SetBackBrush(m_record.background);
        label->SetText(scooter->label);
        DrawLabelNow(label);
    }
}

void KvVertScooterMgrObject::DrawLabelNow(KvPointTextPrimitive* label) {
    // The caller has found a label before it comes here, so the band is not null.
    CWnd* window = m_labelBand->GetWindow();
    if (window == nullptr || !::IsWindow(window->m_hWnd))
        return;
    CDC* dc = window->GetDC();
    RECT L;
    m_labelBand->GetLogicalRect(L);
    {
        // The label is placed in the band's coordinates, so it needs the band's own window,
        // rectangle and origin rather than the mapping set up for the drag.
        KvMapRect map(dc, MappedClient(*m_labelBand), L, true, MM_ANISOTROPIC,
                      m_labelBand->GetOrigin(), true);
        label->Draw(dc, RECT{});
        map.Restore();
    }
    window->ReleaseDC(dc);
}

// A scooter released outside the plot is removed; so is one released on another while
// duplicates are discarded, and the chart hears of a removal with the handle -1. The picture is
// painted again afterwards: what the drag drew directly (bubbles, label) goes.
void KvVertScooterMgrObject::FinishDrag(bool moved, POINT last) {
    // Copied because RemoveScooter and RefreshScooters both reset m_currentScooter.
    const LONG handle = m_currentScooter;
    // Without its label, the scooter offers the chart the manager's default colours in the next
    // record; the refresh at the end makes a new label.
    DeleteLabel(handle);
    if (moved) {
        POINT d = last;
        LogicalToDevicePoint(d);
        RECT c;
        GetClientRect(c);
        bool removed = false;
        // With a client area from 0 to 200, a release at pixel 0 or 199 keeps the scooter, while
        // -1 or 200 removes it. Only x counts, so dropping it above or below the plot does no
        // harm.
        if (d.x < c.left || d.x > c.right - 1) {
            removed = RemoveScooter(handle);
        } else if (MoveScooter(handle, last.x) && m_discardDuplicates) {
            // Duplicates are looked for after the move, because the chart may have snapped the
            // scooter onto another one.
            KvScooterPrimitive* scooter = FindScooter(handle);
            if (scooter != nullptr && HasScooterAt(scooter->GetPosition(), scooter))
                removed = RemoveScooter(handle);
        }
        if (removed) {
            m_record.state = KvScooterInfo::kMoved;
            Send(m_msgAlertScooterMoved, m_currentScooter);
        }
    }
    // Also runs after a cancelled drag, since the texts shown on the way have replaced the
    // scooter's own. After a removal the current scooter is -1, and the test keeps that from
    // refreshing all the others.
    if (m_currentScooter != -1)
        RefreshScooters(m_currentScooter);
    Invalidate(true);
}
