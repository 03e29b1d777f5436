// The in-memory backend: nothing is shown, time is the window system's virtual clock, and input
// comes only from the input driver's script.
#pragma once

#include "platform/win/WinBackend.h"

class HeadlessBackend : public WinBackend {
public:
    explicit HeadlessBackend(SIZE screen) : m_screen(screen) {}

    const char* Name() const override { return "headless"; }
    bool Open(std::string&) override { return true; }
    SIZE ScreenSize() const override { return m_screen; }
    bool HasVirtualClock() const override { return true; }
    DWORD Now() override { return 0; }
    void WindowCreated(HWND, const RECT&, DWORD, DWORD) override {}
    void WindowDestroyed(HWND) override {}
    void WindowMoved(HWND, const RECT&) override {}
    void WindowShown(HWND, bool) override {}
    void WindowTitle(HWND, const std::u16string&) override {}
    void WindowActivated(HWND) override {}
    void Present(HWND, const PixelSurface&) override {}
    void CursorChanged(HCURSOR) override {}
    bool ReadScreen(PixelSurface&) override { return false; }
    void Poll() override {}
    bool WaitForEvents(DWORD) override { return false; }
    void Inject(const RawInput& input) override;

private:
    SIZE m_screen;
};
