/*
 * Builds and runs a modal message box from a MessageBoxRecord. The constructor picks the buttons,
 * Run() calls Layout() for the sizes and creates the window, and its loop dispatches messages
 * until a mouse or key handler sets m_answer. Zero there means "not answered yet". Layout() has to
 * come before the window exists, because creation needs m_size and painting and hit testing use
 * the rectangles it stores.
 */
#include "platform/win/MessageBoxWnd.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/win/CPaintDC.h"

#include <algorithm>

namespace {
constexpr int kCaption = 24;
constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kGap = 8;
constexpr int kTextWidth = 420;

// The low four bits hold the button set; icon and default-button flags lie above them. MB_YESNO |
// MB_ICONQUESTION is 0x24, which masks to 4, Yes and No. The list is never empty, which the calls
// to m_buttons.front() rely on. Layout() fills in the empty rectangles.
std::vector<MessageBoxWnd::Button> ButtonsFor(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {{IDOK, u"OK", {}}, {IDCANCEL, u"Cancel", {}}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, u"Abort", {}}, {IDRETRY, u"Retry", {}}, {IDIGNORE, u"Ignore", {}}};
    case MB_YESNOCANCEL:
        return {{IDYES, u"Yes", {}}, {IDNO, u"No", {}}, {IDCANCEL, u"Cancel", {}}};
    case MB_YESNO:
        return {{IDYES, u"Yes", {}}, {IDNO, u"No", {}}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, u"Retry", {}}, {IDCANCEL, u"Cancel", {}}};
    default:
        return {{IDOK, u"OK", {}}};
    }
}
} // namespace

MessageBoxWnd::MessageBoxWnd(const MessageBoxRecord& box)
    : m_box(box), m_buttons(ButtonsFor(box.type)) {}

// Measures the text with the dialog font and places the text and the buttons.
void MessageBoxWnd::Layout() {
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    // DT_CALCRECT draws nothing; it shrinks or extends this rectangle to the wrapped text, so
    // right and bottom become the measured size.
    RECT text{0, 0, kTextWidth, 1};
    DrawTextW(hdc, m_box.text.c_str(), static_cast<int>(m_box.text.size()), &text,
              DT_CALCRECT | DT_WORDBREAK);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    // The last button has no gap after it: two buttons take 2 * 88 - 8 = 168. With short text the
    // minimum of 200 wins, so width is 232, the row starts at x = 32 and the second button at 120.
    int rowWidth = static_cast<int>(m_buttons.size()) * (kButtonWidth + kGap) - kGap;
    int width = std::max({static_cast<int>(text.right), rowWidth, 200}) + 2 * kMargin;
    int height = kCaption + kMargin + text.bottom + kMargin + kButtonHeight + kMargin;
    m_size = CSize(width + 2, height + 2); // and the border
    m_textRect =
        CRect(kMargin, kCaption + kMargin, width - kMargin, kCaption + kMargin + text.bottom);
    int x = (width - rowWidth) / 2;
    int y = height - kMargin - kButtonHeight;
    for (Button& b : m_buttons) {
        b.rect = CRect(x, y, x + kButtonWidth, y + kButtonHeight);
        x += kButtonWidth + kGap;
    }
}

int MessageBoxWnd::FallbackAnswer() const {
    for (const Button& b : m_buttons)
        if (b.id == IDCANCEL)
            return IDCANCEL;
    return m_buttons.front().id;
}

// Only this box takes input while it runs; everything else (paints, timers, posted messages) is
// dispatched as usual.
bool MessageBoxWnd::TakesMessage(const MSG& msg) const {
    bool input = (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                 (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST);
    return !input || msg.hwnd == m_hWnd;
}

int MessageBoxWnd::Run() {
    Layout();
    int x = (GetSystemMetrics(SM_CXSCREEN) - m_size.cx) / 2;
    // A third of the free height goes above the box: with 600 pixels to spare, 200 lie above it
    // and 400 below.
    int y = (GetSystemMetrics(SM_CYSCREEN) - m_size.cy) / 3;
    HWND previousFocus = ::GetFocus();
    // As on the desktop, the owner's window is disabled while the box is up, so that clicks there
    // neither reach it nor take the activation away from the box.
    CWnd* ownerWnd = CWnd::FromHandle(m_box.owner);
    HWND owner = ownerWnd ? ownerWnd->GetTopLevelParent()->GetSafeHwnd() : nullptr;
    // EnableWindow answers zero when the window was enabled before. The flag is thus set only if
    // this call did the disabling, and an owner that was already disabled stays so afterwards.
    bool disabled = owner && ::IsWindowEnabled(owner) && !::EnableWindow(owner, FALSE);
    if (!CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW)),
                  m_box.caption.c_str(), WS_POPUP | WS_BORDER | WS_VISIBLE, x, y, m_size.cx,
                  m_size.cy, nullptr, nullptr)) {
        if (disabled)
            ::EnableWindow(owner, TRUE);
        return FallbackAnswer();
    }
    SetFocus();
    MSG msg;
    while (!m_answer && ::IsWindow(m_hWnd) && ::GetMessageW(&msg, nullptr, 0, 0)) {
        // GetMessageW has already removed the message from the queue, so skipping it discards it
        // for good.
        if (!TakesMessage(msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (!m_answer && msg.message == WM_QUIT && msg.wParam)
        PostQuitMessage(static_cast<int>(msg.wParam)); // the outer loop must see the quit too
    int answer = m_answer ? m_answer : FallbackAnswer();
    // The owner is enabled before the focus is restored, since a disabled window cannot take the
    // focus.
    if (disabled)
        ::EnableWindow(owner, TRUE);
    DestroyWindow();
    if (::IsWindow(previousFocus))
        ::SetFocus(previousFocus);
    return answer;
}

// OnPaint fills the whole client area, so a separate erase would be wasted.
BOOL MessageBoxWnd::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void MessageBoxWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(0, 0, client.right, kCaption, GetSysColor(COLOR_ACTIVECAPTION));
    CGdiObject* oldFont = dc.SelectStockObject(DEFAULT_GUI_FONT);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_CAPTIONTEXT));
    CRect caption(kMargin / 2, 0, client.right, kCaption);
    dc.DrawTextW(m_box.caption, &caption, DT_SINGLELINE | DT_VCENTER);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    CRect text = m_textRect;
    dc.DrawTextW(m_box.text, &text, DT_WORDBREAK);
    for (const Button& b : m_buttons) {
        CRect r = b.rect;
        dc.Draw3dRect(&r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        dc.DrawTextW(b.label, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    dc.SelectObject(oldFont);
}

// Only the place of the release counts. Outside the buttons m_answer keeps its value and the loop
// in Run() goes on.
void MessageBoxWnd::OnLButtonUp(UINT, CPoint point) {
    for (const Button& b : m_buttons)
        if (b.rect.PtInRect(point))
            m_answer = b.id;
}

void MessageBoxWnd::OnKeyDown(UINT key, UINT, UINT) {
    if (key == VK_RETURN || key == VK_SPACE)
        m_answer = m_buttons.front().id;
    else if (key == VK_ESCAPE)
        m_answer = FallbackAnswer();
}
