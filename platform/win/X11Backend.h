// The X11 backend: every top-level window is a real X window (popups are override-redirect), the
// back buffer goes to the screen in one image transfer, the X connection's events feed the window
// system's input queue, and time is the real clock. Xlib stays inside X11Backend.cpp.
//
// Without a window manager nobody gives a new window the keyboard: the server sends key presses
// to whatever window the pointer is over. So when the window system activates a top-level window
// and no window manager runs, the window takes the keyboard itself as soon as it is viewable.
#pragma once

#include "platform/win/WinBackend.h"

#include <memory>

class X11Backend : public WinBackend {
public:
    X11Backend();
    ~X11Backend() override;

    const char* Name() const override { return "x11"; }
    bool Open(std::string& error) override;
    SIZE ScreenSize() const override;
    bool HasVirtualClock() const override { return false; }
    DWORD Now() override;
    bool Lost() const override;
    void WindowCreated(HWND hwnd, const RECT& screen, DWORD style, DWORD exStyle) override;
    void WindowDestroyed(HWND hwnd) override;
    void WindowMoved(HWND hwnd, const RECT& screen) override;
    void WindowShown(HWND hwnd, bool shown) override;
    void WindowTitle(HWND hwnd, const std::u16string& title) override;
    void WindowActivated(HWND hwnd) override;
    void Present(HWND hwnd, const PixelSurface& buffer) override;
    void CursorChanged(HCURSOR cursor) override;
    bool ReadScreen(PixelSurface& out) override;
    void Poll() override;
    bool WaitForEvents(DWORD timeoutMs) override;
    void Inject(const RawInput& input) override;

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};
