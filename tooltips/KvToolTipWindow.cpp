/*
 * Shows a text beside a cursor that rests on a hot spot, as a small state machine driven by
 * timers. A mouse move over the chart records the cursor and restarts the show timer; when that
 * fires with the cursor unmoved, the hot spot under it becomes m_current and its text is measured,
 * rendered into m_tipBitmap and placed, in that order, as each step needs the size or state set
 * before. Painting only copies the bitmap. The leave and idle timers clear m_current and shrink
 * the window again. Three parallel vectors describe the hot spots, so they must change together.
 */
#include "tooltips/KvToolTipWindow.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/sys/RectOps.h"
#include "platform/win/CPaintDC.h"
#include "tooltips/KvToolTipEntry.h"

#include <algorithm>

namespace {

constexpr UINT kQuietMove = SWP_NOACTIVATE | SWP_NOZORDER;
constexpr int kCursorGap = 15;
constexpr int kBottomRoom = 20; // below the cursor a tip needs a little more room than its gap

bool SamePoint(POINT a, POINT b) {
    return a.x == b.x && a.y == b.y;
}

// Left and top inclusive, right and bottom exclusive.
bool Holds(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// "Arial", 16 units high, normal weight: made for each measurement and rendering.
bool CreateTipFont(CFont& font) {
    return font.CreateFont(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH, u"Arial") != FALSE;
}

// Where a tip of `size` opens along one axis: after the cursor when it fits before the screen's
// end, else before the cursor; never off the screen.
int OpenAt(int cursor, int size, int screen, int room) {
    // On a screen 1920 wide, a tip of 129 at cursor 100 opens at 115. At cursor 1800, 1800 + 129 +
    // 15 passes the end, so it opens at 1800 - 129 - 15 = 1656.
    int at = cursor + size + room < screen ? cursor + kCursorGap : cursor - size - kCursorGap;
    // The maximum with 0 comes last, so a tip larger than the screen starts at its edge and loses
    // its end, not its beginning.
    return std::max(0, std::min(at, screen - size));
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

KvToolTipWindow::KvToolTipWindow(HWND owner) : m_ownerWindow(owner) {
    // The owner is not passed as parent: it serves only to convert hot spots and to get the
    // activation back. Callers learn of a failure from the null window handle.
    CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, AfxRegisterWndClass(0), u"", WS_POPUP | WS_BORDER, 0,
             0, 1, 1, nullptr, nullptr);
}

KvToolTipWindow::~KvToolTipWindow() {
    if (m_hWnd)
        DestroyWindow();
    m_tipBitmap.DeleteObject();
}

bool KvToolTipWindow::AddHotSpot(const RECT& rect, std::unique_ptr<KvToolTipEntry> entry) {
    if (!entry)
        return false;
    // At most one equal rectangle can exist, as each call removes it before appending. The new
    // spot goes to the end, so m_current must follow the shift: with 3 current and 1 removed, it
    // becomes 2.
    for (size_t i = 0; i < m_hotSpotRects.size(); ++i) {
        if (EqualRect(&m_hotSpotRects[i], &rect)) {
            m_hotSpotWindows.erase(m_hotSpotWindows.begin() + static_cast<long>(i));
            m_hotSpotRects.erase(m_hotSpotRects.begin() + static_cast<long>(i));
            m_entries.erase(m_entries.begin() + static_cast<long>(i));
            if (m_current == static_cast<int>(i))
                m_current = -1;
            else if (m_current > static_cast<int>(i))
                --m_current;
            break;
        }
    }
    m_hotSpotWindows.push_back(nullptr);
    m_hotSpotRects.push_back(rect);
    m_entries.push_back(std::move(entry));
    return true;
}

void KvToolTipWindow::NoteMouseMove() {
    if (!::GetCursorPos(&m_cursorPos))
        return;
    // The window is parked before it is first shown, so it never flashes up elsewhere. From then
    // on it stays visible, and showing a tip is only a move and a resize.
    if (m_firstShow) {
        Hide();
        ShowWindow(SW_SHOWNOACTIVATE);
        ValidateRect(nullptr);
        m_firstShow = false;
    }
    // Setting a timer that is already running restarts it, so the delay counts from the last move.
    SetTimer(kShowTimer, kShowDelayMs);
}

// ---- hit tests -------------------------------------------------------------------------------

RECT KvToolTipWindow::ScreenRectOf(size_t index) const {
    // Converted at every test instead of stored, so hot spots stay right when the owner window
    // moves on the screen.
    RECT r = m_hotSpotRects[index];
    if (HWND w = m_hotSpotWindows[index])
        ::GetWindowRect(w, &r);
    else if (CWnd* owner = CWnd::FromHandle(m_ownerWindow))
        owner->ClientToScreen(&r);
    return r;
}

int KvToolTipWindow::HotSpotAt(POINT screen) const {
    // Where hot spots of close points overlap, the one added earlier wins.
    for (size_t i = 0; i < m_hotSpotRects.size(); ++i)
        if (Holds(ScreenRectOf(i), screen))
            return static_cast<int>(i);
    return -1;
}

bool KvToolTipWindow::CursorInCurrent() const {
    POINT p{};
    if (m_current < 0 || !::GetCursorPos(&p))
        return false;
    return Holds(ScreenRectOf(static_cast<size_t>(m_current)), p);
}

// ---- timers ----------------------------------------------------------------------------------

// A failure inside a check (out of memory) only costs this tip.
void KvToolTipWindow::OnTimer(UINT_PTR id) {
    try {
        switch (id) {
        case kShowTimer:
            ShowCheck();
            break;
        case kLeaveTimer:
            LeaveCheck();
            break;
        case kIdleTimer:
            IdleTimeout();
            break;
        default:
            CWnd::OnTimer(id);
        }
    } catch (...) {
    }
}

void KvToolTipWindow::ShowCheck() {
    // Window timers repeat until they are killed; this makes the check a single shot.
    KillTimer(kShowTimer);
    POINT p{};
    if (!::GetCursorPos(&p))
        return;
    // A cursor that has moved since the last noted move is not at rest yet. After an idle timeout,
    // the place where it rested is refused as well until it moves.
    if (!SamePoint(p, m_cursorPos) || (m_suppressed && SamePoint(p, m_restPos)))
        return;
    m_suppressed = false;
    int i = HotSpotAt(m_cursorPos);
    // Over no hot spot, a tip still open is left to the leave timer. Over the current one nothing
    // restarts, so small moves inside it do not extend the idle limit.
    if (i < 0 || i == m_current)
        return;
    m_current = i;
    const std::u16string& text = m_entries[static_cast<size_t>(i)]->GetText();
    Measure(text);
    Render(text);
    Place();
    // Painted now, as a paint (a window system that draws windows again at a screen's pixel
    // ratio keeps what paints drew).
    Invalidate(FALSE);
    UpdateWindow();
    SetTimer(kLeaveTimer, kLeavePeriodMs);
    m_tipShown = true;
    m_leaveTicks = 0;
    SetTimer(kIdleTimer, kIdleTimeoutMs);
    m_restPos = m_cursorPos;
}

void KvToolTipWindow::LeaveCheck() {
    if (CursorInCurrent()) {
        m_leaveTicks = 0;
    } else if (m_leaveTicks == 0) {
        // A cursor that leaves 0.5 s into a period is first missed 0.6 s later and the tip goes
        // one period after that, at 1.7 s. Coming back in between sets the count to 0 again. The
        // tick after hiding stops the timer.
        m_leaveTicks = 1; // one more period of grace
    } else if (m_leaveTicks == 1) {
        m_tipShown = false;
        m_current = -1;
        KillTimer(kIdleTimer);
        Hide();
        m_leaveTicks = 2;
    } else {
        KillTimer(kLeaveTimer);
        KillTimer(kIdleTimer);
        m_current = -1;
        Hide();
    }
}

void KvToolTipWindow::IdleTimeout() {
    StopTips();
    // StopTips has cleared m_current, so without this flag a mouse message from an unmoved cursor
    // would open the same tip again. If the cursor can't be read, m_restPos keeps the position
    // from when the tip opened.
    m_suppressed = true;
    ::GetCursorPos(&m_restPos);
}

void KvToolTipWindow::StopTips() {
    // The show timer is left alone: a check already pending may still open the next tip.
    KillTimer(kIdleTimer);
    KillTimer(kLeaveTimer);
    m_current = -1;
    m_tipShown = false;
    m_leaveTicks = 0;
    Hide();
}

void KvToolTipWindow::Hide() {
    SetWindowPos(nullptr, 0, 10, 1, 1, kQuietMove);
}

// ---- the tip ---------------------------------------------------------------------------------

void KvToolTipWindow::Measure(const std::u16string& text) {
    CDC* dc = GetDC();
    if (dc == nullptr)
        return;
    CFont font;
    CFont* previous = CreateTipFont(font) ? dc->SelectObject(&font) : nullptr;
    // The width is the wrap limit going in and the text's real extent coming out. A text of 120 by
    // 16 makes a tip of 129 by 25.
    RECT r{0, 0, kWrapWidth, 1};
    dc->DrawTextW(text, &r, DT_CALCRECT | DT_WORDBREAK);
    m_tipWidth = r.right + kPadding;
    m_tipHeight = r.bottom + kPadding;
    if (previous)
        dc->SelectObject(previous);
    ReleaseDC(dc);
}

void KvToolTipWindow::Render(const std::u16string& text) {
    // The old bitmap goes first, so a failure below leaves none and the window can't paint the
    // previous text.
    m_tipBitmap.DeleteObject();
    CDC* window = GetDC();
    if (window == nullptr)
        return;
    CDC memory;
    if (memory.CreateCompatibleDC(window) &&
        m_tipBitmap.CreateCompatibleBitmap(window, m_tipWidth, m_tipHeight)) {
        CBitmap* previousBitmap = memory.SelectObject(&m_tipBitmap);
        DrawTip(&memory, text);
        // A bitmap can be selected into only one device context at a time, so it must be free
        // again before CopyBitmap selects it into another.
        memory.SelectObject(previousBitmap);
        ++m_renderCount;
    }
    ReleaseDC(window);
}

void KvToolTipWindow::DrawTip(CDC* dc, const std::u16string& text) const {
    CFont font;
    CFont* previousFont = CreateTipFont(font) ? dc->SelectObject(&font) : nullptr;
    RECT all{0, 0, m_tipWidth, m_tipHeight};
    dc->FillSolidRect(&all, kTipColor);
    dc->SetBkColor(kTipColor);
    dc->SetTextColor(RGB(0, 0, 0));
    // A tip 129 wide leaves 129 - 7 = 122 for a text measured at 120, so the offset does not force
    // new line breaks.
    RECT textRect{kTextOrigin.x, kTextOrigin.y, m_tipWidth, m_tipHeight};
    dc->DrawTextW(text, &textRect, DT_WORDBREAK);
    if (previousFont)
        dc->SelectObject(previousFont);
}

void KvToolTipWindow::Place() {
    if (m_current < 0 || m_tipWidth <= 0 || m_tipHeight <= 0) {
        Hide();
        return;
    }
    int x = OpenAt(m_cursorPos.x, m_tipWidth, ::GetSystemMetrics(SM_CXSCREEN), kCursorGap);
    int y = OpenAt(m_cursorPos.y, m_tipHeight, ::GetSystemMetrics(SM_CYSCREEN), kBottomRoom);
    SetWindowPos(nullptr, x, y, m_tipWidth, m_tipHeight, kQuietMove);
}

void KvToolTipWindow::CopyBitmap(CDC* dc) {
    if (m_tipBitmap.GetSafeHandle() == nullptr)
        return;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return;
    CBitmap* previous = memory.SelectObject(&m_tipBitmap);
    dc->BitBlt(0, 0, m_tipWidth, m_tipHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(previous);
}

// ---- messages --------------------------------------------------------------------------------

void KvToolTipWindow::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CWnd::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE)
        return;
    // Clicking the popup can activate it, so the activation is handed straight to the owner's
    // top-level window.
    if (CWnd* owner = CWnd::FromHandle(m_ownerWindow))
        if (CWnd* top = owner->GetTopLevelParent())
            top->SetActiveWindow();
}

BOOL KvToolTipWindow::OnEraseBkgnd(CDC*) {
    // Reported as erased because the bitmap covers the whole tip; erasing first would only
    // flicker.
    return TRUE;
}

void KvToolTipWindow::OnPaint() {
    // Made even when there is no bitmap to copy, since it is what validates the window; otherwise
    // paint messages would keep coming.
    CPaintDC dc(this);
    CopyBitmap(&dc);
}

// Drawn into another device (a vector page at a screen's pixel ratio): the tip itself, not its
// bitmap, so that its text is as sharp as the device can show it.
void KvToolTipWindow::OnPrintClient(CDC* dc, UINT) {
    if (dc != nullptr && m_current >= 0 && static_cast<size_t>(m_current) < m_entries.size() &&
        m_tipBitmap.GetSafeHandle() != nullptr)
        DrawTip(dc, m_entries[static_cast<size_t>(m_current)]->GetText());
}

void KvToolTipWindow::OnMouseMove(UINT flags, CPoint point) {
    // These are moves over the popup itself. Where the tip covers its own hot spot it stays;
    // elsewhere it goes at once, without the leave timer's grace.
    if (!CursorInCurrent())
        StopTips();
    CWnd::OnMouseMove(flags, point);
}
