/*
 * Creates a window in two steps for an ordinary frame, first at the requested size and then
 * enlarged by its borders, and ties the object's lifetime to the window's. Painting fills the
 * whole client area, so background erasing is skipped.
 */
#include "control/KvHostWindow.h"

#include "platform/gdi/CDC.h"
#include "platform/win/CPaintDC.h"

bool KvHostWindow::CreateHost(int width, int height, LPCWSTR title, bool embedded) {
    LPCWSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW));
    DWORD style = embedded ? WS_POPUP | WS_CLIPCHILDREN : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    if (!CreateEx(0, cls, title, style, 0, 0, width, height, nullptr, nullptr))
        return false;
    if (embedded) {
        ShowWindow(SW_SHOWNOACTIVATE);
        return true;
    }
    // Grow the frame so that the client area gets the size asked for.
    RECT window;
    RECT client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // A client rectangle starts at 0,0, so its right and bottom are its size. Asked for 300 x 200
    // and given a client of 284 x 161, the frame takes 16 and 39, and the window becomes 316 x
    // 239.
    int frameX = (window.right - window.left) - client.right;
    int frameY = (window.bottom - window.top) - client.bottom;
    if (frameX != 0 || frameY != 0)
        MoveWindow(window.left, window.top, width + frameX, height + frameY, TRUE);
    ShowWindow(SW_SHOW);
    UpdateWindow();
    return true;
}

void KvHostWindow::OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_WINDOW));
}

void KvHostWindow::OnPrintClient(CDC* dc, UINT) {
    RECT client;
    GetClientRect(&client);
    if (dc != nullptr)
        dc->FillSolidRect(&client, ::GetSysColor(COLOR_WINDOW));
}

BOOL KvHostWindow::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void KvHostWindow::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::MoveWindow(child, 0, 0, cx, cy, TRUE);
}

void KvHostWindow::PostNcDestroy() {
    // The object must therefore be made with new, and nothing may touch it afterwards.
    delete this;
}
