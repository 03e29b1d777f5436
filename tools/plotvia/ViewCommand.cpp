#include "tools/plotvia/ViewCommand.h"

#include "include/plotvia/PlotviaHost.h"
#include "platform/sys/WideText.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"
#include "tools/plotvia/ChartSetup.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The window system to use: PLOTVIA_BACKEND when set, otherwise a real display.
std::string BackendName() {
    const char* name = std::getenv("PLOTVIA_BACKEND");
    return name != nullptr && *name != '\0' ? name : "x11";
}

bool IsQuitKey(const MSG& msg) {
    return msg.message == WM_KEYDOWN && (msg.wParam == 'Q' || msg.wParam == VK_ESCAPE);
}

std::u16string TitleFor(const std::string& dataPath) {
    return u"Plotvia - " + WideFromUtf8(std::filesystem::path(dataPath).filename().string());
}

} // namespace

int ViewCommand::Fail(int status, std::string message) {
    m_error = std::move(message);
    return status;
}

HWND ViewCommand::ChartWindow() const {
    return m_control != nullptr ? PlotviaGetControlWindow(m_control) : nullptr;
}

int ViewCommand::Open() {
    Close();
    m_error.clear();
    ChartSetup setup(m_options);
    setup.SetShowProgress(m_showProgress);
    if (!setup.Load())
        return Fail(kBadInput, setup.Error());
    std::string error;
    if (!PlotviaStart(BackendName(), &error)) {
        PlotviaStop(); // the window system fell back to headless; leave nothing behind
        return Fail(kFailed, "cannot open a window: " + error);
    }
    m_started = true;
    m_host =
        PlotviaCreateHostWindow(m_options.width, m_options.height, TitleFor(m_options.dataPath));
    if (m_host == nullptr) {
        Close();
        return Fail(kFailed, "cannot open a window");
    }
    m_control = setup.CreateChart(m_host);
    if (m_control == nullptr) {
        Close();
        return Fail(kFailed, setup.Error());
    }
    // Keys go to the chart, where the message loop sees them.
    SetFocus(ChartWindow());
    return kOk;
}

int ViewCommand::RunLoop() {
    MSG msg;
    while (IsWindow(m_host) && GetMessageW(&msg, nullptr, 0, 0)) {
        if (IsQuitKey(msg)) {
            DestroyWindow(m_host);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return PlatformDisplayLost() ? Fail(kFailed, "lost the display") : kOk;
}

int ViewCommand::Snapshot(const std::string& path) {
    PlotviaPumpMessages();
    // The chart's window: the picture is exactly the client area, without the frame.
    std::string error;
    if (!ChartSetup::SavePicture(ChartWindow(), path, &error))
        return Fail(kFailed, error);
    return kOk;
}

void ViewCommand::Close() {
    if (m_control != nullptr)
        PlotviaReleaseControl(m_control);
    m_control = nullptr;
    if (m_host != nullptr && IsWindow(m_host))
        DestroyWindow(m_host);
    m_host = nullptr;
    if (m_started)
        PlotviaStop();
    m_started = false;
}

int ViewCommand::Run() {
    int status = Open();
    if (status != kOk)
        return status;
    if (!m_options.snapshotPath.empty())
        status = Snapshot(m_options.snapshotPath);
    else
        status = RunLoop();
    Close();
    return status;
}
