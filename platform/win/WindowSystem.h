// The window system's state on the user-interface thread: windows and their tree, classes, the
// message queues, paint state, input state, timers and cursors. The free functions of WinUser.h
// and Platform.h work on the one instance; backends see it only through WinBackend.
#pragma once

#include "platform/win/Platform.h"
#include "platform/win/RawInput.h"
#include "platform/win/WinBackend.h"
#include "platform/win/WinUser.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CWnd;
class PixelSurface;

struct WindowClassRecord {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ATOM atom = 0;
};

struct WindowRecord {
    HWND handle = nullptr;
    WindowClassRecord wc;
    WNDPROC proc = nullptr; // the procedure messages go to (an attached object's trampoline)
    CWnd* object = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;      // null for top-level windows
    std::vector<HWND> children; // z-order, bottom first (the order they paint in)
    RECT rect;                  // parent's client coordinates, or screen for top-level windows
    std::u16string text;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    bool hasUpdate = false;
    bool erase = false;
    RECT update; // client coordinates; the bounding box of what was invalidated
    bool frameDirty = true;
    unsigned validations = 0; // BeginPaint and ValidateRect calls, to spot a silent paint
    bool destroying = false;
    std::unique_ptr<PixelSurface> buffer; // top-level windows only: window rectangle in pixels
    bool dirty = false;                   // buffer changed since it was last presented
    // Top-level windows whose backend asks for it: the buffer as the paints alone left it,
    // without what was drawn straight onto the window between them (a dragged scooter's ghost).
    std::unique_ptr<PixelSurface> painted;
    unsigned paints = 0; // paints (and frames) that went into the buffer
};

struct TimerRecord {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
    std::uint64_t seq = 0;
};

struct ClickRecord {
    bool valid = false;
    UINT button = 0;
    HWND hwnd = nullptr;
    DWORD time = 0;
    POINT pos;
};

struct DcRecord {
    HWND hwnd = nullptr;
    bool paint = false;
    bool painting = false; // a paint's device or its background's: what it draws is painted
    RECT clip{};           // in the top-level buffer
    std::vector<std::pair<RECT, std::vector<DWORD>>> saved; // child pixels kept by WS_CLIPCHILDREN
};

class WindowSystem {
public:
    // The running instance; starts the headless backend on first use.
    static WindowSystem& Get();
    static bool Start(std::unique_ptr<WinBackend> backend, std::string* error);
    static void Stop();
    static SIZE& HeadlessScreenSize();

    WindowRecord* Find(HWND hwnd);
    DWORD Now();
    SIZE ScreenSize() const { return backend->ScreenSize(); }

    // ---- tree and geometry (WinWindows.cpp) ----------------------------------------------------
    HWND Create(const CREATESTRUCTW& cs, CWnd* object);
    HWND AddRecord(const CREATESTRUCTW& cs, const WindowClassRecord& wc, HWND parent);
    void SendSizeAndMove(HWND hwnd, bool sized, bool moved);
    void Destroy(HWND hwnd);
    HWND TopLevelOf(HWND hwnd);
    bool IsShown(HWND hwnd);
    int BorderOf(const WindowRecord& w) const;
    RECT ClientRectOf(const WindowRecord& w) const;
    POINT ClientOriginOnScreen(HWND hwnd);
    RECT WindowRectOnScreen(HWND hwnd);
    POINT SurfaceOffset(HWND hwnd); // screen to top-level buffer coordinates
    RECT VisibleClientInSurface(HWND hwnd);
    HWND HitTest(POINT screen);
    void SetPosition(HWND hwnd, HWND after, RECT rect, UINT flags);
    void ApplyZOrder(WindowRecord& w, HWND after);
    void Show(HWND hwnd, int command);
    void Activate(HWND top, WORD how);
    void ChangeFocus(HWND hwnd);
    void RaiseTopLevel(HWND hwnd);
    void AttachObject(WindowRecord& w, CWnd* object);

    // ---- messages (WinMessages.cpp) -----------------------------------------------------------
    LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool Fetch(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool block);
    LRESULT Dispatch(const MSG& msg);
    void PresentDirty();

    // ---- painting (WinPaint.cpp) ---------------------------------------------------------------
    void Invalidate(HWND hwnd, const RECT* rect, bool erase, UINT childMode);
    void Validate(HWND hwnd, const RECT* rect);
    HWND NextPaintWindow(HWND filter, const std::vector<HWND>* skip = nullptr);
    void PaintNow(HWND hwnd, bool children);
    // Sends WM_PAINT; a window that neither began painting nor validated is validated, so that
    // it is not asked to paint for ever.
    void SendPaint(HWND hwnd);
    void PaintAllPending();
    bool CoveredByChild(const WindowRecord& w, const RECT& clip, POINT offset);
    HDC OpenDc(HWND hwnd, bool paint, const RECT* paintRect, bool wholeWindow);
    void CloseDc(HDC hdc);
    void DrawFrame(WindowRecord& w);
    void ResizeBuffer(WindowRecord& w);
    void KeepPainted(WindowRecord& top, const RECT& r,
                     const std::vector<std::pair<RECT, std::vector<DWORD>>>& keep);

    // ---- input (WinInput.cpp) ------------------------------------------------------------------
    std::optional<MSG> Route(const RawInput& in);
    void SetCaptureWindow(HWND hwnd);
    void SetKey(UINT vk, bool down, std::array<bool, 256>& table);
    UINT MouseKeyFlags() const;

    // ---- timers (WinTimers.cpp) ----------------------------------------------------------------
    const TimerRecord* DueTimer(HWND filter);
    std::optional<DWORD> NextTimerDue();
    void KillTimersOf(HWND hwnd);
    bool StepWait();

    bool Fail(PlatformFault fault);

    std::unique_ptr<WinBackend> backend;
    std::map<HWND, std::unique_ptr<WindowRecord>> windows;
    std::vector<HWND> topLevels; // z-order, bottom first
    HWND desktop = nullptr;
    std::map<std::u16string, WindowClassRecord> classes; // by lower-case name
    ATOM nextAtom = 0xC000;
    std::map<std::u16string, UINT> registered;
    UINT nextRegistered = PLV_FIRST_REGISTERED_MESSAGE;
    std::uintptr_t nextHandle = 0x1000;

    std::deque<MSG> posted;
    std::deque<RawInput> input;
    std::deque<MSG> ready; // routed input not yet removed (PM_NOREMOVE)
    bool quitPosted = false;
    int quitCode = 0;
    bool waitActive = false;
    DWORD waitUntil = 0;
    DWORD virtualNow = 1000;
    int sendDepth = 0;
    // WM_PRINTCLIENT that reached the default window procedure: a window that draws itself only
    // on WM_PAINT left its client area out of a print.
    unsigned unprintedClients = 0;
    std::vector<MSG> current; // messages being handled by window objects, innermost last

    std::vector<TimerRecord> timers;
    std::uint64_t timerSeq = 0;

    std::array<bool, 256> keys{};      // as of the last retrieved message
    std::array<bool, 256> asyncKeys{}; // as the user's hands are now
    POINT cursorPos;
    POINT lastMsgPos;
    DWORD lastMsgTime = 0;
    HWND capture = nullptr;
    HWND focus = nullptr;
    HWND active = nullptr;
    ClickRecord lastClick;
    HCURSOR cursor = nullptr;

    std::map<HDC, DcRecord> dcs;
    std::unique_ptr<PixelSurface> desktopSurface;
    std::map<HWND, std::unique_ptr<CWnd>> temporaries;
    std::map<PlatformFault, int> faults;
};

// The window procedure of every window bound to a CWnd.
LRESULT PlvObjectWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The lower-case form of a name, for class and message lookups.
std::u16string PlvLowerName(LPCWSTR name);
// The creation record of CreateWindowExW's arguments.
CREATESTRUCTW PlvCreateStruct(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                              int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                              HINSTANCE instance, void* param);
