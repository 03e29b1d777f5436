// The host API of include/plotvia/PlotviaHost.h.
#include "plotvia/PlotviaHost.h"

#include "control/KvHostWindow.h"
#include "control/KvPlotvia.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "kvtime/KvTimeModule.h"
#include "module/KvPlotviaApp.h"
#include "platform/ole/CPropertyBag.h"
#include "platform/win/Platform.h"
#include "render/KvStdFont.h"
#include "render/KvStdPalette.h"

#include <cmath>
#include <new>
#include <vector>

namespace {
// The chart control behind any of its interfaces; null for anything else.
KvPlotvia* ControlOf(IUnknown* control) {
    // dynamic_cast passes a null on and turns an object of another class into null, so callers
    // need only one test.
    return dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control));
}
} // namespace

// The platform comes first and the chart module second. The result is false as soon as one of them
// fails, and error may be null.
bool PlotviaStart(const std::string& backend, std::string* error) {
    if (!PlatformStart(backend, error))
        return false;
    if (!KvPlotviaApp::Get().InitInstance()) {
        KvPlotviaApp::Get().ExitInstance();
        if (error != nullptr)
            *error = "the chart module could not start: Could Not Register Message Used For "
                     "Graphics Communication.";
        return false;
    }
    KvTimeModule::RegisterClassFactories();
    KvMemorySampleSource::Factory(); // "Norvane.SampleSource.1" for hosts that create by name
    // The shared font and palette are fetched once at the start; PlotviaStop lets go of them.
    GetStdFont();
    GetStdPalette();
    return true;
}

void PlotviaStop() {
    KvPlotviaApp::Get().ExitInstance();
    PlatformStop();
    KvStdFont::ReleaseShared();
    KvStdPalette::ReleaseShared();
}

HWND PlotviaCreateHostWindow(int width, int height, const std::u16string& title) {
    auto* window = new KvHostWindow;
    // On failure the window object is deleted here. On success only its handle leaves the
    // function, so the object must outlive this call.
    if (!window->CreateHost(width, height, title.c_str())) {
        delete window;
        return nullptr;
    }
    return window->m_hWnd;
}

HWND PlotviaCreateEmbeddedHostWindow(int width, int height) {
    auto* window = new KvHostWindow;
    if (!window->CreateHost(width, height, u"", true)) {
        delete window;
        return nullptr;
    }
    return window->m_hWnd;
}

// An explicit rect wins over the host's client area; with neither, the control starts with an
// empty rectangle. The reference made by new passes to the caller, who gives it back through
// PlotviaReleaseControl.
IUnknown* PlotviaCreateControl(HWND host, const RECT* rect) {
    RECT r{};
    if (rect)
        r = *rect;
    else if (host)
        ::GetClientRect(host, &r);
    auto* control = new KvPlotvia;
    if (!control->CreateControlWindow(host, r)) {
        // The control is reference counted, so its first reference is released instead of deleting
        // the object.
        control->ExternalRelease();
        return nullptr;
    }
    return control->GetControllingUnknown();
}

// Gives a window to a control that exists without one. A control that already has its window is
// refused, and after a failure the caller still holds the control.
bool PlotviaSiteControl(IUnknown* control, HWND host, const RECT* rect) {
    KvPlotvia* p = ControlOf(control);
    if (p == nullptr || p->m_hWnd != nullptr)
        return false;
    RECT r{};
    if (rect)
        r = *rect;
    else if (host)
        ::GetClientRect(host, &r);
    return p->CreateControlWindow(host, r) != FALSE;
}

HRESULT PlotviaSaveControlProperties(IUnknown* control, const std::string& path,
                                     std::string* error) {
    KvPlotvia* p = ControlOf(control);
    if (p == nullptr)
        return E_INVALIDARG;
    CPropertyBag bag;
    p->SaveProperties(bag);
    return bag.SaveToFile(path, error);
}

HRESULT PlotviaLoadControlProperties(IUnknown* control, const std::string& path,
                                     std::string* error) {
    KvPlotvia* p = ControlOf(control);
    if (p == nullptr)
        return E_INVALIDARG;
    CPropertyBag bag;
    // The bag reports its own reading errors into error. Only a failure to apply the properties is
    // composed below, with the path in front of the reason.
    HRESULT hr = bag.LoadFromFile(path, error);
    if (FAILED(hr))
        return hr;
    std::string why;
    hr = p->LoadProperties(bag, &why);
    if (FAILED(hr) && error != nullptr)
        *error = path + ": " + why;
    return hr;
}

HRESULT PlotviaResetControlProperties(IUnknown* control) {
    KvPlotvia* p = ControlOf(control);
    return p != nullptr ? p->ResetProperties() : E_INVALIDARG;
}

HRESULT DllRegisterServer() {
    return KvPlotviaApp::RegisterServer();
}

HRESULT DllUnregisterServer() {
    return KvPlotviaApp::UnregisterServer();
}

// Null for a foreign object and also for a control that has not been given a window yet.
HWND PlotviaGetControlWindow(IUnknown* control) {
    KvPlotvia* p = ControlOf(control);
    return p ? p->m_hWnd : nullptr;
}

// Gives back one reference; the control lives on while a host holds others.
void PlotviaReleaseControl(IUnknown* control) {
    if (KvPlotvia* p = ControlOf(control))
        p->ExternalRelease();
}

void PlotviaPumpMessages() {
    PumpMessages();
}

void PlotviaRunFor(HWND window, int seconds) {
    // Runs in steps of 50 ms, so 2 seconds make 40 steps. Zero seconds run until the window is
    // gone, and a negative number makes no step. The window is tested before each step because
    // handling messages can destroy it.
    for (long ms = 0; (seconds == 0 || ms < seconds * 1000L) && ::IsWindow(window); ms += 50)
        AdvanceTime(50);
}

bool PlotviaSaveWindowPng(HWND window, const std::string& path) {
    return SaveWindowPng(window, path);
}

bool PlotviaSaveWindowJpeg(HWND window, const std::string& path, int quality) {
    return SaveWindowJpeg(window, path, quality);
}

// times, values and, if given, qualities must each hold count elements. Times are seconds since
// 1970, fractions allowed.
IKvSampleSource* PlotviaCreateSampleSource(const double* times, const double* values,
                                           std::size_t count, const LONG* qualities) {
    constexpr double kUnixEpochTicks = 116444736000000000.0; // 1970-01-01 as a file time
    IKvSampleSource* source = nullptr;
    try {
        std::vector<KvSample> samples(count);
        for (std::size_t i = 0; i < count; ++i) {
            KvSample& s = samples[i];
            // Rounded, not cut off, because the sum is rarely exact: near 1.3e17 a double steps by
            // 16 ticks, or 1.6 microseconds. A time of 0.5 gives the epoch plus 5000000 ticks.
            s.time = static_cast<LONGLONG>(
                std::llround(kUnixEpochTicks + times[i] * KV_TICKS_PER_SECOND));
            // A value of bad quality (other than -1) is not drawn, as in a CSV file.
            s.valid = !std::isnan(values[i]) && (!qualities || qualities[i] == KV_QUALITY_GOOD);
            // Invalid samples store 0, which keeps NaN out of later arithmetic. Without qualities,
            // a NaN also makes the sample's quality bad.
            s.value = s.valid ? values[i] : 0.0;
            s.quality = qualities ? qualities[i] : (s.valid ? KV_QUALITY_GOOD : KV_QUALITY_BAD);
        }
        if (FAILED(KvMemorySampleSource::Create(std::move(samples), &source)))
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return source;
}
