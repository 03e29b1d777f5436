// A window-system backend that lives outside libplotvia, such as the Qt one of Plotvia::qt: the
// window system keeps every window, message, timer and back buffer itself, and asks a backend
// only to show top-level windows, to tell the time and to turn its native events into input.
//
// A backend is registered under a name and chosen by that name (PlotviaStart("qt")), never as a
// silent fallback:
//
//     PlotviaRegisterWindowBackend("qt", [] { return std::make_unique<MyBackend>(); });
//     PlotviaStart("qt");
//
// Everything here runs on the user-interface thread, the one that started the window system.
#pragma once

#include "plotvia/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One step of user input before the window system has routed it: what a backend's native events
// become and what the input driver's script is made of. Routing (target window, capture, double
// clicks) happens when a message loop takes the step.
struct PlotviaRawInput {
    enum Kind { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, Char, Wait, Wheel };
    Kind kind = MouseMove;
    POINT screen;    // MouseMove: where the mouse goes (screen coordinates of the window system)
    UINT button = 0; // ButtonDown / ButtonUp: 1 left, 2 right, 4 middle
    UINT key = 0;    // KeyDown / KeyUp: virtual key
    WCHAR ch = 0;    // Char
    DWORD ms = 0;    // Wait: milliseconds of the pause
    int wheel = 0;   // Wheel: the turn where the mouse is, 120 a notch, positive away from the user
    bool hasTime = false;
    DWORD time = 0; // when the backend knows the event's own time; else the clock at routing
};

class PlotviaWindowBackend {
public:
    virtual ~PlotviaWindowBackend() = default;

    // ---- start and clock ------------------------------------------------------------------------
    // Connects to whatever the backend shows windows on; false with a reason on failure.
    virtual bool Open(std::string& error) = 0;
    virtual SIZE ScreenSize() const = 0;
    // The time in milliseconds; timers and double clicks are measured with it.
    virtual DWORD Now() = 0;
    // True once what the backend shows windows on is gone for good: waiting loops then end.
    virtual bool Lost() const { return false; }

    // ---- top-level windows (screen rectangles) --------------------------------------------------
    virtual void WindowCreated(HWND hwnd, const RECT& screen, DWORD style, DWORD exStyle) = 0;
    virtual void WindowDestroyed(HWND hwnd) = 0;
    virtual void WindowMoved(HWND hwnd, const RECT& screen) = 0;
    virtual void WindowShown(HWND hwnd, bool shown) = 0;
    virtual void WindowTitle(HWND hwnd, const std::u16string& title) = 0;
    // The window system made this top-level window the active one: the keyboard is meant for it.
    virtual void WindowActivated(HWND hwnd) = 0;
    // The whole back buffer of a top-level window: width x height words 0x00RRGGBB, row by row
    // from the top. The pixels are the window system's; copy what is kept.
    virtual void Present(HWND hwnd, const std::uint32_t* pixels, int width, int height) = 0;
    // The cursor the window system shows now, by its resource number (IDC_ARROW 32512 ...); 0
    // for none.
    virtual void CursorChanged(WORD cursorId) = 0;
    // Fills `pixels` (ScreenSize() words 0x00RRGGBB, row by row) with what the screen really shows;
    // false when the backend cannot, and the window system composes its windows instead.
    virtual bool ReadScreen(std::uint32_t* pixels, int width, int height) = 0;

    // ---- events ---------------------------------------------------------------------------------
    // Moves native events into the window system without waiting.
    virtual void Poll() = 0;
    // Waits up to timeoutMs (0xFFFFFFFF: no limit) for a native event or a Wake; false when none
    // can ever come.
    virtual bool WaitForEvents(DWORD timeoutMs) = 0;
    // Delivers one step of the input driver's script, as native input where the backend can.
    virtual void Inject(const PlotviaRawInput& input) = 0;
    // Something was queued (a posted message, an invalidated window, a new timer): a backend whose
    // own event loop runs the program ends its wait or schedules a pump of the window system.
    virtual void Wake() {}

    // ---- message boxes --------------------------------------------------------------------------
    // Shows a message box of the chart (MB_OK, MB_OKCANCEL ... with an MB_ICON... flag) in the
    // backend's own kind of box, waiting for the person's answer (IDOK, IDCANCEL ...) in *answer;
    // false leaves the box to the window system (it records the box and answers IDOK). A host's
    // own handler, when it set one, comes first.
    virtual bool MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
                            UINT type, int* answer) {
        (void)owner, (void)text, (void)caption, (void)type, (void)answer;
        return false;
    }
};

using PlotviaWindowBackendFactory = std::function<std::unique_ptr<PlotviaWindowBackend>()>;

// Makes a backend available under `name` for PlotviaStart and PLOTVIA_BACKEND; a later
// registration under the same name replaces the earlier one. False for an empty name or factory
// and for the names of the built-in backends ("headless", "x11").
bool PlotviaRegisterWindowBackend(const std::string& name, PlotviaWindowBackendFactory factory);

// ---- what a backend calls ---------------------------------------------------------------------
// Queues one step of native input for the next message loop that looks for input.
void PlotviaBackendQueueInput(const PlotviaRawInput& input);
// The native window of a top-level window was moved or resized to `screen` by someone else (the
// user, a layout): the window system takes the rectangle without calling WindowMoved back.
void PlotviaBackendPlaceWindow(HWND topLevel, const RECT& screen);
// The native window of hwnd's top-level window lost its pixels: the whole top-level window
// paints again.
void PlotviaBackendExpose(HWND hwnd);
// The user asked to close the native window: the window gets WM_CLOSE.
void PlotviaBackendRequestClose(HWND topLevel);
// The native window of hwnd's top-level window got the keyboard: it becomes the active window and
// hwnd the focus window. Null: the keyboard went elsewhere, no window of the system has it.
void PlotviaBackendSetFocus(HWND hwnd);
// The visible top-level window under a screen point, topmost first; null when there is none.
HWND PlotviaBackendWindowAt(POINT screen);
// The active top-level window, null when there is none.
HWND PlotviaBackendActiveWindow();
// The top-level window of the window holding the mouse capture, null when there is none.
HWND PlotviaBackendCaptureWindow();
// Takes the mouse capture away, as when the widget showing a window goes in the middle of a drag:
// the capture window gets WM_CAPTURECHANGED, and a loop waiting for the mouse wakes and ends.
void PlotviaBackendReleaseCapture();
// When the next timer falls due (on the backend's clock); false when no timer runs.
bool PlotviaBackendNextTimerDue(DWORD* due);

// ---- windows on a screen of several device pixels to a pixel (high DPI) -----------------------
// The window system lays windows out in the screen's logical pixels. A backend shows a window
// sharp on such a screen by having it drawn again at the screen's ratio; what the window drew
// straight onto itself between its paints (a dragged scooter's ghost, a rubber band) is where its
// back buffer differs from the pixels its paints left.
//
// Keeps, beside topLevel's back buffer, the pixels as its paints alone left them; false stops.
void PlotviaBackendKeepPainted(HWND topLevel, bool keep);
// The pixels kept for topLevel (the back buffer's size, 0x00RRGGBB), null when none are kept.
// *paints (when given) counts the paints that went into the back buffer so far, kept or not.
const std::uint32_t* PlotviaBackendPaintedPixels(HWND topLevel, unsigned* paints);
// topLevel drawn again at `ratio` device pixels to a pixel, as a PNG of ratio x 96 dots per inch
// draws it: the client area through the drawing device's vector page, the frame from the painted
// pixels. A window in it that draws itself only on WM_PAINT (not on WM_PRINTCLIENT) leaves the
// whole drawn from the painted pixels, each pixel a block of device pixels. *width and *height
// become ceil(window width x ratio) and ceil(height x ratio); pixels gets that many words
// 0x00RRGGBB, row by row. False when the window is unknown or too large.
bool PlotviaBackendDrawScaled(HWND topLevel, double ratio, std::vector<std::uint32_t>* pixels,
                              int* width, int* height);
