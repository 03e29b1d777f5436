// Backend choice, message pumping, the clock, pictures of windows and the screen, message boxes
// and fault injection.
#include "platform/win/Platform.h"

#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/gdi/VectorTarget.h"
#include "platform/sys/RectOps.h"
#include "platform/sys/WideText.h"
#include "platform/win/ExternalBackend.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/MessageBoxWnd.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

std::unique_ptr<WinBackend> PlvMakeX11Backend(); // null when the x11 backend is not built
#ifndef PLOTVIA_HAVE_X11
std::unique_ptr<WinBackend> PlvMakeX11Backend() {
    return nullptr;
}
#endif

namespace {
// GetRecordedMessageBoxes gives out a reference to this one list, so a caller that holds it sees
// later boxes arrive and a clear empty it.
std::vector<MessageBoxRecord>& Boxes() {
    static std::vector<MessageBoxRecord> boxes;
    return boxes;
}

int DefaultMessageBox(const MessageBoxRecord& box) {
    // Recorded before the backend is asked, so the entry is there while a box is still open.
    Boxes().push_back(box);
    int answer = IDOK;
    if (WindowSystem::Get().backend->MessageBox(box.owner, box.text, box.caption, box.type,
                                                &answer))
        return answer; // the backend's own box (qt: a QMessageBox)
    // No box was shown, so outside headless the text goes to standard error, where a person may
    // see it.
    if (PlatformBackendName() != "headless")
        std::fprintf(stderr, "%s: %s\n", Utf8FromWide(box.caption).c_str(),
                     Utf8FromWide(box.text).c_str());
    return IDOK;
}

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler = DefaultMessageBox;
    return handler;
}

// The screen as a person would see it: the real one where the backend has it, else top-level
// windows in z-order over the desktop colour.
PixelSurface ComposeScreen() {
    WindowSystem& ws = WindowSystem::Get();
    // Paint, then present, then read: a backend that reads the real display would otherwise return
    // the pixels from before the pending paints.
    ws.PaintAllPending();
    ws.PresentDirty();
    PixelSurface screen;
    if (ws.backend->ReadScreen(screen))
        return screen;
    SIZE size = ws.ScreenSize();
    screen.Resize(size.cx, size.cy, PixelSurface::FromColorref(GetSysColor(COLOR_DESKTOP)));
    // Bottom to top, so that later windows cover earlier ones. Hidden windows and those without a
    // buffer are left out.
    for (HWND h : ws.topLevels) {
        WindowRecord* w = ws.Find(h);
        if (!(w->style & WS_VISIBLE) || !w->buffer)
            continue;
        screen.CopyRect(*w->buffer, 0, 0, w->rect.left, w->rect.top, w->buffer->Width(),
                        w->buffer->Height());
    }
    return screen;
}
} // namespace

bool PlatformStart(const std::string& backend, std::string* error) {
    std::unique_ptr<WinBackend> chosen;
    if (backend == "headless")
        chosen = std::make_unique<HeadlessBackend>(WindowSystem::HeadlessScreenSize());
    else if (backend == "x11")
        chosen = PlvMakeX11Backend();
    else
        chosen = ExternalBackend::Make(backend);
    if (!chosen) {
        if (error)
            *error = backend == "x11" ? "the x11 backend was not built (Xlib was not found)"
                                      : "unknown window backend \"" + backend +
                                            "\" (use headless or x11" + ExternalBackend::Names() +
                                            "; the qt backend comes with Plotvia::qt)";
        // Headless is started in place of the missing backend so that the window system still has
        // one to call. The answer stays false, and the reason has already been written.
        WindowSystem::Start(std::make_unique<HeadlessBackend>(WindowSystem::HeadlessScreenSize()),
                            nullptr);
        return false;
    }
    return WindowSystem::Start(std::move(chosen), error);
}

bool PlatformStartFromEnvironment(std::string* error) {
    const char* name = std::getenv("PLOTVIA_BACKEND");
    // A variable that is set but empty counts as unset.
    return PlatformStart(name && *name ? name : "headless", error);
}

void PlatformStop() {
    // The boxes are cleared after the stop, so one recorded while windows are being destroyed goes
    // too.
    WindowSystem::Stop();
    Boxes().clear();
}

std::string PlatformBackendName() {
    return WindowSystem::Get().backend->Name();
}
bool PlatformHasVirtualClock() {
    return WindowSystem::Get().backend->HasVirtualClock();
}
bool PlatformDisplayLost() {
    return WindowSystem::Get().backend->Lost();
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A quit message is dropped and the loop goes on, since this function has to empty the
        // queue rather than end an application.
        if (msg.message == WM_QUIT)
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    WindowSystem::Get().PresentDirty();
}

void AdvanceTime(DWORD ms) {
    WindowSystem& ws = WindowSystem::Get();
    if (ws.backend->HasVirtualClock()) {
        // The pause goes behind the input already queued, so those steps are taken before it.
        // PumpMessages then takes the pause itself, which is what moves the clock.
        RawInput pause;
        pause.kind = RawInput::Wait;
        pause.ms = ms;
        ws.input.push_back(pause);
        PumpMessages();
        return;
    }
    DWORD start = ws.Now();
    for (;;) {
        PumpMessages();
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32.
        DWORD elapsed = ws.Now() - start;
        if (elapsed >= ms)
            break;
        DWORD left = ms - elapsed; // never wraps: elapsed < ms
        if (std::optional<DWORD> due = ws.NextTimerDue()) {
            // Read as signed, a timer 5 ms overdue gives -5 and so no wait, where an unsigned
            // value would be over four billion. With 100 ms left and a timer due in 30, the wait
            // is 30 and the loop then pumps again.
            auto untilDue = static_cast<std::int32_t>(*due - ws.Now());
            left = untilDue <= 0 ? 0 : std::min(left, static_cast<DWORD>(untilDue));
        }
        ws.backend->WaitForEvents(left);
    }
}

DWORD PlatformNow() {
    return WindowSystem::Get().Now();
}

void PlatformSetScreenSize(int width, int height) {
    // HeadlessScreenSize answers a reference, and PlatformStart reads it when it makes the next
    // headless backend.
    WindowSystem::HeadlessScreenSize() = SIZE{width, height};
}

bool CaptureWindow(HWND hwnd, PixelSurface* out) {
    WindowSystem& ws = WindowSystem::Get();
    if (!out || !ws.Find(hwnd) || hwnd == ws.desktop)
        return false;
    ws.PaintAllPending();
    // A child has no picture of its own here: its pixels lie in the top-level window's buffer.
    // SurfaceOffset shifts its screen rectangle to the place in that buffer from which the copy is
    // taken.
    WindowRecord* top = ws.Find(ws.TopLevelOf(hwnd));
    RECT r = ws.WindowRectOnScreen(hwnd);
    POINT off = ws.SurfaceOffset(hwnd);
    OffsetRect(&r, off.x, off.y);
    out->Resize(r.right - r.left, r.bottom - r.top, 0);
    out->CopyRect(*top->buffer, r.left, r.top, 0, 0, out->Width(), out->Height());
    return true;
}

bool SaveWindowPng(HWND hwnd, const std::string& path) {
    PixelSurface picture;
    return CaptureWindow(hwnd, &picture) && picture.SavePng(path);
}

bool SaveWindowJpeg(HWND hwnd, const std::string& path, int quality) {
    PixelSurface picture;
    return CaptureWindow(hwnd, &picture) && picture.SaveJpeg(path, quality);
}

bool SaveScreenPng(const std::string& path) {
    return ComposeScreen().SavePng(path);
}

DWORD GetScreenPixel(int x, int y) {
    return ComposeScreen().Pixel(x, y);
}

PixelSurface CaptureScreen() {
    return ComposeScreen();
}

// A page of the client's size, one device unit to a screen pixel, rasterised at dpi.
bool DrawClientAt(HWND hwnd, double dpi, PixelSurface* out, std::string* error) {
    RECT client{};
    // An empty client area is refused along with a missing window, under the same message, as a
    // page needs a size.
    if (!IsWindow(hwnd) || !GetClientRect(hwnd, &client) || client.right <= 0 ||
        client.bottom <= 0) {
        if (error != nullptr)
            *error = "the chart's window is gone";
        return false;
    }
    // The page keeps the layout of 96 to the inch and only the pixels grow: a client 200 wide at
    // 144 dpi gives 300 pixels across.
    VectorTarget target(VectorTarget::Format::Image, client.right, client.bottom, 96, dpi);
    HDC dc = CreateVectorDC(&target, false);
    // The DC draws onto target, so it is deleted, and drawing has ended, before FinishImage makes
    // the pixels. It is deleted after a failed print as well.
    bool drawn = dc != nullptr && PrintWindow(hwnd, dc, PW_CLIENTONLY) != FALSE;
    if (dc != nullptr)
        DeleteDC(dc);
    if (!drawn && error != nullptr)
        *error = "the chart's window is gone";
    return drawn && target.FinishImage(out, error);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    // Copied before the replacement, so a caller can put the old handler back later. A null
    // handler brings back the default one.
    MessageBoxHandler previous = Handler();
    Handler() = handler ? std::move(handler) : MessageBoxHandler(DefaultMessageBox);
    return previous;
}

const std::vector<MessageBoxRecord>& GetRecordedMessageBoxes() {
    return Boxes();
}

int ShowMessageBoxWindow(const MessageBoxRecord& box) {
    // The box window lives on the stack for the length of Run, so it is gone when the answer is
    // returned.
    MessageBoxWnd wnd(box);
    return wnd.Run();
}
void ClearRecordedMessageBoxes() {
    Boxes().clear();
}

void PlatformInjectFault(PlatformFault fault, int nth) {
    // A count of zero or less is ignored. A new count for the same operation replaces the one
    // still pending.
    if (nth > 0)
        WindowSystem::Get().faults[fault] = nth;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    MessageBoxRecord box;
    // Null is replaced here because the record holds strings, which cannot be built from a null
    // pointer. A null caption becomes "Error", as in Win32.
    box.owner = owner;
    box.text = text ? text : u"";
    box.caption = caption ? caption : u"Error";
    box.type = type;
    return Handler()(box);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    return MessageBoxW(GetActiveWindow(), text, u"Plotvia", type);
}

int GetSystemMetrics(int index) {
    SIZE screen = WindowSystem::Get().ScreenSize();
    // Only the screen size comes from the running backend. The other measures are fixed, so a
    // layout built on them is the same with each backend, and an index not listed gives 0.
    switch (index) {
    case SM_CXSCREEN:
        return screen.cx;
    case SM_CYSCREEN:
        return screen.cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CMOUSEBUTTONS:
        return 3;
    default:
        return 0;
    }
}
