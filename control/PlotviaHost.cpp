// The host API of include/plotvia/PlotviaHost.h.
#include "plotvia/PlotviaHost.h"

#include "control/KvHostWindow.h"
#include "control/KvPlotvia.h"
#include "kvtime/KvTimeModule.h"
#include "platform/win/Platform.h"
#include "render/KvStdFont.h"
#include "render/KvStdPalette.h"

namespace {
KvPlotvia* ControlOf(IUnknown* control) {
    return static_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control));
}
} // namespace

bool PlotviaStart(const std::string& backend, std::string* error) {
    if (!PlatformStart(backend, error))
        return false;
    KvTimeModule::RegisterClassFactories();
    GetStdFont();
    GetStdPalette();
    return true;
}

void PlotviaStop() {
    PlatformStop();
    KvStdFont::ReleaseShared();
    KvStdPalette::ReleaseShared();
}

HWND PlotviaCreateHostWindow(int width, int height, const std::u16string& title) {
    auto* window = new KvHostWindow;
    if (!window->CreateHost(width, height, title.c_str())) {
        delete window;
        return nullptr;
    }
    return window->m_hWnd;
}

IUnknown* PlotviaCreateControl(HWND host, const RECT* rect) {
    RECT r{};
    if (rect)
        r = *rect;
    else if (host)
        ::GetClientRect(host, &r);
    auto* control = new KvPlotvia;
    if (!control->CreateControlWindow(host, r)) {
        control->ExternalRelease();
        return nullptr;
    }
    return control->GetControllingUnknown();
}

HWND PlotviaGetControlWindow(IUnknown* control) {
    KvPlotvia* p = ControlOf(control);
    return p ? p->m_hWnd : nullptr;
}

void PlotviaReleaseControl(IUnknown* control) {
    if (KvPlotvia* p = ControlOf(control))
        p->ExternalRelease();
}

void PlotviaPumpMessages() {
    PumpMessages();
}

bool PlotviaSaveWindowPng(HWND window, const std::string& path) {
    return SaveWindowPng(window, path);
}
