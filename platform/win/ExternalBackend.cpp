/*
 * Joins a window backend supplied from outside to the window system, in both directions. Make
 * turns a registered factory into an adapter, and the window system's calls then pass through that
 * adapter to the backend it owns. The free functions carry traffic the other way: input, native
 * placement, exposure, close and focus requests go into the WindowSystem singleton. The last part
 * serves windows shown at a pixel ratio, from kept copies of their pixels or by drawing them again
 * at a higher resolution.
 */
#include "platform/win/ExternalBackend.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RectOps.h"
#include "platform/win/Platform.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {
// The map is built on the first call, so a backend may register from a static initialiser in
// another source file, whatever order those run in.
std::map<std::string, PlotviaWindowBackendFactory>& Registry() {
    static std::map<std::string, PlotviaWindowBackendFactory> registry;
    return registry;
}
} // namespace

ExternalBackend::ExternalBackend(std::string name, std::unique_ptr<PlotviaWindowBackend> backend)
    : m_name(std::move(name)), m(std::move(backend)) {}

// The factory runs on each call, so no two adapters share a backend through this code. An unknown
// name and a factory that answers null both give null, and PlatformStart reports them with the
// same message.
std::unique_ptr<WinBackend> ExternalBackend::Make(const std::string& name) {
    auto it = Registry().find(name);
    if (it == Registry().end())
        return nullptr;
    std::unique_ptr<PlotviaWindowBackend> backend = it->second();
    if (!backend)
        return nullptr;
    return std::make_unique<ExternalBackend>(name, std::move(backend));
}

bool ExternalBackend::Register(const std::string& name, PlotviaWindowBackendFactory factory) {
    // PlatformStart compares with these two names before it asks Make, so a backend registered
    // under one of them could never be reached.
    if (name.empty() || !factory || name == "headless" || name == "x11")
        return false;
    Registry()[name] = std::move(factory);
    return true;
}

std::string ExternalBackend::Names() {
    // Each name brings its own leading comma: with "qt" registered the result is ", qt", which
    // PlatformStart puts straight after "use headless or x11". With none registered it is empty
    // and that sentence still reads well.
    std::string names;
    for (const auto& [name, factory] : Registry())
        names += ", " + name;
    return names;
}

ExternalBackend* ExternalBackend::Running() {
    return dynamic_cast<ExternalBackend*>(WindowSystem::Get().backend.get());
}

void ExternalBackend::PlaceNatively(HWND topLevel, const RECT& screen) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(topLevel);
    // Only a known top-level window other than the desktop is placed. An equal rectangle ends
    // here, so a repeated native report causes no second move.
    if (!w || w->parent || topLevel == ws.desktop || EqualRect(&screen, &w->rect))
        return;
    // While the flag is up, WindowMoved passes nothing on. Without it the backend would be told to
    // move a native window that is already there, and could answer with another placement.
    m_placing = true;
    ws.SetPosition(topLevel, nullptr, screen, SWP_NOZORDER | SWP_NOACTIVATE);
    m_placing = false;
}

void ExternalBackend::WindowMoved(HWND hwnd, const RECT& screen) {
    if (!m_placing)
        m->WindowMoved(hwnd, screen);
}

void ExternalBackend::Present(HWND hwnd, const PixelSurface& buffer) {
    if (!buffer.Empty())
        m->Present(hwnd, buffer.Data(), buffer.Width(), buffer.Height());
}

void ExternalBackend::CursorChanged(HCURSOR cursor) {
    m->CursorChanged(cursor ? GetCursorId(cursor) : 0);
}

bool ExternalBackend::ReadScreen(PixelSurface& out) {
    SIZE size = ScreenSize();
    if (size.cx <= 0 || size.cy <= 0)
        return false;
    // The surface must have its full size first, because the backend writes straight into its
    // memory. When the backend then answers false, the surface is left resized, and ComposeScreen
    // sizes and fills it anew.
    out.Resize(size.cx, size.cy, 0);
    return m->ReadScreen(out.Data(), size.cx, size.cy);
}

// ---- the public interface ---------------------------------------------------------------------

bool PlotviaRegisterWindowBackend(const std::string& name, PlotviaWindowBackendFactory factory) {
    return ExternalBackend::Register(name, std::move(factory));
}

void PlotviaBackendQueueInput(const PlotviaRawInput& input) {
    WindowSystem& ws = WindowSystem::Get();
    // Queued before Wake, so that a loop roused by it finds the input there.
    ws.input.push_back(input);
    ws.backend->Wake();
}

void PlotviaBackendPlaceWindow(HWND topLevel, const RECT& screen) {
    if (ExternalBackend* backend = ExternalBackend::Running())
        backend->PlaceNatively(topLevel, screen);
}

void PlotviaBackendExpose(HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    if (!ws.Find(hwnd) || hwnd == ws.desktop)
        return;
    HWND topLevel = ws.TopLevelOf(hwnd);
    WindowRecord* w = ws.Find(topLevel);
    // The whole top-level window is marked, frame and children too, even when hwnd is a child.
    // Nothing is painted here; Wake gets the loop to do it.
    w->frameDirty = true;
    w->dirty = true;
    ws.Invalidate(topLevel, nullptr, false, RDW_ALLCHILDREN);
    ws.backend->Wake();
}

void PlotviaBackendRequestClose(HWND topLevel) {
    PostMessageW(topLevel, WM_CLOSE, 0, 0);
}

void PlotviaBackendSetFocus(HWND hwnd) {
    WindowSystem& ws = WindowSystem::Get();
    if (hwnd && (!ws.Find(hwnd) || hwnd == ws.desktop))
        return;
    if (!hwnd) {
        ws.ChangeFocus(nullptr);
        ws.Activate(nullptr, WA_INACTIVE);
        return;
    }
    // Activation comes first so that the focus set afterwards is the one that stays. Window code
    // run by the activation may destroy hwnd, hence the second Find.
    ws.Activate(ws.TopLevelOf(hwnd), WA_ACTIVE);
    if (ws.Find(hwnd))
        ws.ChangeFocus(hwnd);
}

HWND PlotviaBackendWindowAt(POINT screen) {
    WindowSystem& ws = WindowSystem::Get();
    // The list runs from bottom to top, so the backward walk meets the uppermost window first.
    // PtInRect leaves out the right and bottom edges: a window from 0 to 100 holds x = 99 but not
    // 100.
    for (auto it = ws.topLevels.rbegin(); it != ws.topLevels.rend(); ++it) {
        WindowRecord* w = ws.Find(*it);
        if ((w->style & WS_VISIBLE) && PtInRect(&w->rect, screen))
            return *it;
    }
    return nullptr;
}

HWND PlotviaBackendActiveWindow() {
    return WindowSystem::Get().active;
}

HWND PlotviaBackendCaptureWindow() {
    WindowSystem& ws = WindowSystem::Get();
    return ws.capture ? ws.TopLevelOf(ws.capture) : nullptr;
}

void PlotviaBackendReleaseCapture() {
    WindowSystem& ws = WindowSystem::Get();
    HWND held = ws.capture;
    if (!held)
        return;
    ws.SetCaptureWindow(nullptr);
    PostMessageW(held, WM_NULL, 0,
                 0); // the loop's GetMessageW answers, and it sees the capture gone
}

bool PlotviaBackendNextTimerDue(DWORD* due) {
    std::optional<DWORD> next = WindowSystem::Get().NextTimerDue();
    if (next && due)
        *due = *next;
    return next.has_value();
}

// ---- windows at a pixel ratio -------------------------------------------------------------------

void PlotviaBackendKeepPainted(HWND topLevel, bool keep) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(topLevel);
    // The last test leaves when the wanted state already holds, so asking twice to keep the pixels
    // does not replace the kept copy.
    if (!w || w->parent || topLevel == ws.desktop || !w->buffer || keep == (w->painted != nullptr))
        return;
    if (keep)
        w->painted = std::make_unique<PixelSurface>(*w->buffer);
    else
        w->painted.reset();
}

const std::uint32_t* PlotviaBackendPaintedPixels(HWND topLevel, unsigned* paints) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(topLevel);
    if (!w || w->parent || topLevel == ws.desktop)
        return nullptr;
    // The count is written even when no copy is kept and the answer is null. The pixels belong to
    // the window's record, so the pointer ends with PlotviaBackendKeepPainted(topLevel, false).
    if (paints)
        *paints = w->paints;
    return w->painted ? w->painted->Data() : nullptr;
}

namespace {
// The device pixels of `from` at `ratio`: each device pixel shows the pixel its centre falls in.
void Upscale(const PixelSurface& from, double ratio, int width, int height,
             std::vector<std::uint32_t>* to) {
    // The source columns are worked out once and used for every row. The clamp is needed where the
    // size was rounded up: 3 pixels at ratio 1.1 give 4 device pixels, and the last, 3.5 / 1.1 =
    // 3.18, would read column 3 instead of 2.
    std::vector<int> column(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        column[static_cast<std::size_t>(x)] =
            std::min(from.Width() - 1, static_cast<int>((x + 0.5) / ratio));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row =
            from.Row(std::min(from.Height() - 1, static_cast<int>((y + 0.5) / ratio)));
        std::uint32_t* out = to->data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = row[column[static_cast<std::size_t>(x)]];
    }
}
} // namespace

bool PlotviaBackendDrawScaled(HWND topLevel, double ratio, std::vector<std::uint32_t>* pixels,
                              int* width, int* height) {
    WindowSystem& ws = WindowSystem::Get();
    WindowRecord* w = ws.Find(topLevel);
    if (!w || w->parent || topLevel == ws.desktop || !w->buffer || w->buffer->Empty() ||
        !(ratio > 0) || !pixels || !width || !height)
        return false;
    ws.PaintAllPending();
    const PixelSurface& frame = w->painted ? *w->painted : *w->buffer;
    // Part of a device pixel counts as a whole one: 101 at 1.5 is 151.5 and gives 152. The small
    // subtraction absorbs floating-point error, as 100 * 1.1 comes out just above 110 and would
    // become 111.
    const int cx = static_cast<int>(std::ceil(frame.Width() * ratio - 1e-6));
    const int cy = static_cast<int>(std::ceil(frame.Height() * ratio - 1e-6));
    RECT area{};
    GetClientRect(topLevel, &area);
    PixelSurface client;
    const unsigned unprinted = ws.unprintedClients;
    if (!IsRectEmpty(&area) && !DrawClientAt(topLevel, ratio * 96.0, &client))
        return false;
    pixels->resize(static_cast<std::size_t>(cx) * cy);
    if (ws.unprintedClients != unprinted) {
        // A window in it draws only on WM_PAINT: its pixels, each as a block of device pixels.
        Upscale(frame, ratio, cx, cy, pixels);
        *width = cx;
        *height = cy;
        return true;
    }
    POINT origin = ws.ClientOriginOnScreen(topLevel);
    // Where the client area starts inside the window, in device pixels: an offset of 8 across and
    // 31 down at ratio 1.5 gives 12 and 47, as 46.5 rounds away from zero.
    const int left = static_cast<int>(std::lround((origin.x - w->rect.left) * ratio));
    const int top = static_cast<int>(std::lround((origin.y - w->rect.top) * ratio));
    // The enlarged frame goes down first and the sharp client pixels over it. It is skipped only
    // when the client covers the whole picture.
    if (left != 0 || top != 0 || client.Width() != cx || client.Height() != cy)
        Upscale(frame, ratio, cx, cy, pixels);
    const int across = std::min(client.Width(), cx - left);
    for (int y = 0; across > 0 && y < client.Height() && top + y < cy; ++y)
        std::copy_n(client.Row(y), across,
                    pixels->data() + static_cast<std::size_t>(top + y) * cx + left);
    *width = cx;
    *height = cy;
    return true;
}
