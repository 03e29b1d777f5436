/*
 * Owns the single WindowSystem instance and handles its start, shutdown and lookups by handle.
 * Start ends any running system, opens the backend, then builds the instance and enters a desktop
 * record in its window map; when the backend does not open, it starts a headless one in its place.
 * Get starts the headless system on demand.
 */
#include "platform/win/WindowSystem.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/win/CWnd.h"
#include "platform/win/HeadlessBackend.h"

namespace {
std::unique_ptr<WindowSystem> g_system;
bool g_starting = false;

void InitDesktop(WindowSystem& ws) {
    auto rec = std::make_unique<WindowRecord>();
    rec->handle = reinterpret_cast<HWND>(ws.nextHandle);
    ws.nextHandle += 4;
    SIZE s = ws.ScreenSize();
    rec->rect = RECT{0, 0, s.cx, s.cy};
    rec->style = WS_VISIBLE;
    rec->proc = DefWindowProcW;
    ws.desktop = rec->handle;
    ws.windows[rec->handle] = std::move(rec);
}
} // namespace

SIZE& WindowSystem::HeadlessScreenSize() {
    static SIZE size{1024, 768};
    return size;
}

WindowSystem& WindowSystem::Get() {
    if (!g_system && !g_starting)
        Start(std::make_unique<HeadlessBackend>(HeadlessScreenSize()), nullptr);
    return *g_system;
}

// False means the given backend failed and the headless one now runs instead; error, when not
// null, receives the reason.
bool WindowSystem::Start(std::unique_ptr<WinBackend> backend, std::string* error) {
    Stop();
    std::string reason;
    if (!backend->Open(reason)) {
        if (error)
            *error = reason;
        backend = std::make_unique<HeadlessBackend>(HeadlessScreenSize());
        Start(std::move(backend), nullptr);
        return false;
    }
    g_starting = true;
    g_system = std::make_unique<WindowSystem>();
    g_system->backend = std::move(backend);
    g_starting = false;
    InitDesktop(*g_system);
    return true;
}

void WindowSystem::Stop() {
    if (!g_system)
        return;
    WindowSystem& ws = *g_system;
    // Each Destroy must take its window off topLevels, or this loop would not end.
    while (!ws.topLevels.empty())
        ws.Destroy(ws.topLevels.back());
    ws.temporaries.clear();
    g_system.reset();
}

WindowRecord* WindowSystem::Find(HWND hwnd) {
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

DWORD WindowSystem::Now() {
    return backend->HasVirtualClock() ? virtualNow : backend->Now();
}

// Counts a planned fault down and reports it once: with a count of 3, two calls return false, the
// third returns true and removes the entry.
bool WindowSystem::Fail(PlatformFault fault) {
    auto it = faults.find(fault);
    if (it == faults.end())
        return false;
    if (--it->second > 0)
        return false;
    faults.erase(it);
    return true;
}

std::u16string PlvLowerName(LPCWSTR name) {
    std::u16string out;
    for (; name && *name; ++name) {
        WCHAR c = *name;
        out.push_back(c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c);
    }
    return out;
}
