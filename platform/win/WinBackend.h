// The narrow seam between the window system and a backend. The window system keeps every window,
// message and back buffer itself; a backend only shows top-level windows, supplies a clock and
// turns its native events into RawInput.
#pragma once

#include "platform/win/RawInput.h"
#include "platform/win/WinUser.h"

#include <string>

class PixelSurface;

class WinBackend {
public:
    virtual ~WinBackend() = default;

    virtual const char* Name() const = 0;
    // Connects to whatever the backend shows windows on; false with a reason on failure.
    virtual bool Open(std::string& error) = 0;
    virtual SIZE ScreenSize() const = 0;
    // True: time is the window system's virtual clock, moved only by waits and AdvanceTime.
    virtual bool HasVirtualClock() const = 0;
    virtual DWORD Now() = 0; // milliseconds; only asked when there is no virtual clock
    // True once what the backend shows windows on is gone for good (the X server went away).
    virtual bool Lost() const { return false; }

    // ---- top-level windows (screen rectangles) --------------------------------------------------
    virtual void WindowCreated(HWND hwnd, const RECT& screen, DWORD style, DWORD exStyle) = 0;
    virtual void WindowDestroyed(HWND hwnd) = 0;
    virtual void WindowMoved(HWND hwnd, const RECT& screen) = 0;
    virtual void WindowShown(HWND hwnd, bool shown) = 0;
    virtual void WindowTitle(HWND hwnd, const std::u16string& title) = 0;
    // The window system made this top-level window the active one: the keyboard is meant for it.
    virtual void WindowActivated(HWND hwnd) = 0;
    // Puts the whole back buffer of a top-level window on the screen in one transfer.
    virtual void Present(HWND hwnd, const PixelSurface& buffer) = 0;
    virtual void CursorChanged(HCURSOR cursor) = 0;
    // Reads what the screen really shows into `out` (0x00RRGGBB); false when the backend has no
    // screen of its own, and the window system composes its windows instead.
    virtual bool ReadScreen(PixelSurface& out) = 0;

    // ---- events ---------------------------------------------------------------------------------
    // Moves native events into the window system without waiting.
    virtual void Poll() = 0;
    // Waits up to timeoutMs (0xFFFFFFFF: no limit) for a native event; false when none can ever
    // come (headless).
    virtual bool WaitForEvents(DWORD timeoutMs) = 0;
    // Delivers one step of the input driver's script (headless: straight to the window system;
    // x11: as a synthetic event through the server).
    virtual void Inject(const RawInput& input) = 0;
    // Something was queued (a posted message, an invalidated window, a new timer). A backend whose
    // own event loop runs the program (Qt) ends its wait or schedules a pump; others ignore it.
    virtual void Wake() {}
    // Shows a message box in the backend's own kind of box and gives the answer; false when the
    // backend has none (the window system's default handler then records the box).
    virtual bool MessageBox(HWND, const std::u16string&, const std::u16string&, UINT, int*) {
        return false;
    }
};
