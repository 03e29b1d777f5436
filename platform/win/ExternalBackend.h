// A backend that lives outside the library (PlotviaWindowBackend.h), seen by the window system as
// any other: the adapter turns the window system's surfaces and cursors into the plain pixels and
// cursor numbers of the public interface, and keeps the registry of such backends by name.
#pragma once

#include "platform/win/WinBackend.h"
#include "plotvia/PlotviaWindowBackend.h"

#include <memory>
#include <string>

class ExternalBackend : public WinBackend {
public:
    ExternalBackend(std::string name, std::unique_ptr<PlotviaWindowBackend> backend);

    // The registered backend of that name, ready to open; null when none is registered.
    static std::unique_ptr<WinBackend> Make(const std::string& name);
    static bool Register(const std::string& name, PlotviaWindowBackendFactory factory);
    // The registered names, for a message that lists them.
    static std::string Names();

    // The running backend when it is an external one, else null.
    static ExternalBackend* Running();
    // Applies a rectangle the native window already has, without telling the backend back.
    void PlaceNatively(HWND topLevel, const RECT& screen);

    const char* Name() const override { return m_name.c_str(); }
    bool Open(std::string& error) override { return m->Open(error); }
    SIZE ScreenSize() const override { return m->ScreenSize(); }
    bool HasVirtualClock() const override { return false; }
    DWORD Now() override { return m->Now(); }
    bool Lost() const override { return m->Lost(); }
    void WindowCreated(HWND hwnd, const RECT& screen, DWORD style, DWORD exStyle) override {
        m->WindowCreated(hwnd, screen, style, exStyle);
    }
    void WindowDestroyed(HWND hwnd) override { m->WindowDestroyed(hwnd); }
    void WindowMoved(HWND hwnd, const RECT& screen) override;
    void WindowShown(HWND hwnd, bool shown) override { m->WindowShown(hwnd, shown); }
    void WindowTitle(HWND hwnd, const std::u16string& title) override {
        m->WindowTitle(hwnd, title);
    }
    void WindowActivated(HWND hwnd) override { m->WindowActivated(hwnd); }
    void Present(HWND hwnd, const PixelSurface& buffer) override;
    void CursorChanged(HCURSOR cursor) override;
    bool ReadScreen(PixelSurface& out) override;
    void Poll() override { m->Poll(); }
    bool WaitForEvents(DWORD timeoutMs) override { return m->WaitForEvents(timeoutMs); }
    void Inject(const RawInput& input) override { m->Inject(input); }
    void Wake() override { m->Wake(); }
    bool MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
                    UINT type, int* answer) override {
        return m->MessageBox(owner, text, caption, type, answer);
    }

private:
    std::string m_name;
    std::unique_ptr<PlotviaWindowBackend> m;
    bool m_placing = false;
};
