// Starting and stopping the window system, choosing its backend, and the services a host or a test
// needs around it: pumping messages, the headless clock, saving windows as PNG, message boxes and
// fault injection.
//
// Backends: "headless" (the default: windows in memory, a virtual clock the host advances, input
// from InputDriver), "x11" (real windows on an X display; built when Xlib is found) and any
// registered through PlotviaWindowBackend.h ("qt", by Plotvia::qt). A backend is only ever chosen
// by name, never as a silent fallback.
#pragma once

#include "platform/win/WinUser.h"

#include <functional>
#include <string>
#include <vector>

class PixelSurface;

// ---- start and stop ---------------------------------------------------------------------------
// Starts the named backend ("headless", "x11" or a registered one), stopping a running one first.
// On failure (an unknown name, x11 not built, no display) answers false with a readable reason in
// *error and leaves the headless backend running.
bool PlatformStart(const std::string& backend, std::string* error = nullptr);
// The backend named by PLOTVIA_BACKEND (headless when unset), for tools.
bool PlatformStartFromEnvironment(std::string* error = nullptr);
// Destroys every window, drops every queued message, timer and registered message.
void PlatformStop();
// The running backend's name; the window system starts headless on first use.
std::string PlatformBackendName();
bool PlatformHasVirtualClock();
// True once the backend has lost its display (the X server went away). Its windows are then gone
// for good: a message loop waiting for them ends as if WM_QUIT came, and PlatformStop still
// releases everything.
bool PlatformDisplayLost();

// ---- running ----------------------------------------------------------------------------------
// Dispatches messages until nothing is left to do now (headless: the input script included).
void PumpMessages();
// Headless: moves the virtual clock forward by ms, firing every timer that falls due on the way in
// order of its due time and dispatching whatever that causes. x11: pumps messages for ms of real
// time.
void AdvanceTime(DWORD ms);
DWORD PlatformNow();

// ---- headless screen --------------------------------------------------------------------------
// Size of the headless screen (default 1024 x 768); takes effect at the next start.
void PlatformSetScreenSize(int width, int height);

// ---- pictures ---------------------------------------------------------------------------------
// Paints what is pending, then writes the window (its part of the top-level back buffer, children
// included) or the whole screen (headless: every visible top-level window in z-order over the
// desktop colour; x11: what the display shows) as a PNG file. False when the window is unknown or
// the file cannot be written.
bool SaveWindowPng(HWND hwnd, const std::string& path);
// The same as a JPEG of the given quality (1..100).
bool SaveWindowJpeg(HWND hwnd, const std::string& path, int quality = 90);
// The window's pixels as SaveWindowPng writes them; false for an unknown window.
bool CaptureWindow(HWND hwnd, PixelSurface* out);
bool SaveScreenPng(const std::string& path);
// The colour (0x00RRGGBB) of one screen pixel, after painting what is pending; for tests.
DWORD GetScreenPixel(int x, int y);
// The whole screen as a person would see it, after painting what is pending.
PixelSurface CaptureScreen();
// The client area of hwnd drawn again through WM_PRINT on the drawing device's vector page, as
// pixels at dpi dots per inch (which need not be whole): the screen's layout of 96 to the inch,
// with every text, line and margin dpi / 96 times as many pixels each way and sharp. False with
// the reason in *error when the window is gone or the picture cannot be made.
bool DrawClientAt(HWND hwnd, double dpi, PixelSurface* out, std::string* error = nullptr);

// ---- message boxes ----------------------------------------------------------------------------
struct MessageBoxRecord {
    HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
};
using MessageBoxHandler = std::function<int(const MessageBoxRecord&)>;
// Replaces the handler MessageBoxW calls; answers the previous one. The default records the box
// and answers IDOK (x11 also prints the text on standard error); on a backend with boxes of its
// own (qt) it records the box and gives the person's answer in one of them.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
const std::vector<MessageBoxRecord>& GetRecordedMessageBoxes();
// A handler that shows the box as a real window and waits for the answer in its own message loop
// (paints and timers of other windows go on, their input is dropped). A host that shows boxes to
// a person installs it: SetMessageBoxHandler(ShowMessageBoxWindow).
int ShowMessageBoxWindow(const MessageBoxRecord& box);
void ClearRecordedMessageBoxes();

// ---- fault injection (tests of error paths) ---------------------------------------------------
enum class PlatformFault { RegisterWindowMessage, SetTimer, CreateWindow };
// The n-th call (1 = the next one) of that operation from now on fails.
void PlatformInjectFault(PlatformFault fault, int nth);
