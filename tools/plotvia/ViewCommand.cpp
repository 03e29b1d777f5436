#include "tools/plotvia/ViewCommand.h"

#include "look/ViewInteraction.h"
#include "platform/sys/WideText.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"
#include "plotvia/PlotviaHost.h"
#include "tools/plotvia/ChartSetup.h"

#include <filesystem>

namespace {

bool IsQuitKey(const MSG& msg) {
    return msg.message == WM_KEYDOWN && (msg.wParam == 'Q' || msg.wParam == VK_ESCAPE);
}

std::u16string TitleFor(const std::string& dataPath) {
    return u"Plotvia - " + WideFromUtf8(std::filesystem::path(dataPath).filename().string());
}

} // namespace

ViewCommand::ViewCommand(RenderOptions options) : m_options(std::move(options)) {}

ViewCommand::~ViewCommand() {
    Close();
}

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
    m_setup = std::make_unique<ChartSetup>(m_options);
    ChartSetup& setup = *m_setup;
    setup.SetShowProgress(m_showProgress);
    setup.SetNoteSink(m_noteSink);
    if (!setup.Load()) {
        const std::string error = setup.Error();
        m_setup.reset();
        return Fail(kBadInput, error);
    }
    std::string error;
    // Only a real display shows a window: the headless window system would leave view running
    // with nothing to see, so PLOTVIA_BACKEND plays no part here.
    if (!PlotviaStart("x11", &error)) {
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
        const int status = setup.BadInput() ? kBadInput : kFailed;
        const std::string why = setup.Error();
        Close();
        return Fail(status, why);
    }
    m_interaction =
        std::make_unique<ViewInteraction>(m_control, m_host, TitleFor(m_options.dataPath));
    m_interaction->SetPrintStem(std::filesystem::path(m_options.dataPath).stem().string());
    if (!m_interaction->Connect()) {
        Close();
        return Fail(kFailed, "cannot connect to the chart's events");
    }
    // Keys go to the chart, where the message loop sees them.
    SetFocus(ChartWindow());
    return kOk;
}

int ViewCommand::RunLoop() {
    MSG msg;
    while (IsWindow(m_host) && GetMessageW(&msg, nullptr, 0, 0)) {
        if (IsQuitKey(msg)) {
            // The chart as the person leaves it.
            if (!m_options.describePath.empty() && Describe(m_options.describePath) != kOk)
                return kFailed;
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
    if (!ChartSetup::SavePicture(ChartWindow(), path, m_options.dpi, &error))
        return Fail(kFailed, error);
    return kOk;
}

int ViewCommand::Describe(const std::string& path) {
    std::string error;
    if (m_setup == nullptr || m_control == nullptr)
        return Fail(kFailed, path + ": no chart to describe");
    PlotviaPumpMessages();
    if (!ChartSetup::SaveText(m_setup->Describe(m_control), path, &error))
        return Fail(kFailed, error);
    return kOk;
}

void ViewCommand::Close() {
    m_interaction.reset();
    if (m_setup != nullptr) {
        m_setup->StopFollowing();
        m_setup->ReleasePanels();
    }
    if (m_control != nullptr)
        PlotviaReleaseControl(m_control);
    m_control = nullptr;
    m_setup.reset();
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
    if (!m_options.describePath.empty())
        status = Describe(m_options.describePath); // the chart as first shown
    if (status == kOk && !m_options.snapshotPath.empty())
        status = Snapshot(m_options.snapshotPath);
    else if (status == kOk)
        status = RunLoop();

    Close();
    return status;
}
