#include "tools/plotvia/ViewCommand.h"

#include "look/ViewInteraction.h"
#include "platform/sys/WideText.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"
#include "plotvia/PlotviaHost.h"
#include "sources/KvMqttUrl.h"
#include "tools/plotvia/ChartSetup.h"
#include "tools/plotvia/LiveView.h"

#include <filesystem>

namespace {

bool IsQuitKey(const MSG& msg) {
    return msg.message == WM_KEYDOWN && (msg.wParam == 'Q' || msg.wParam == VK_ESCAPE);
}

// The file's name, or a feed's URL as it stands.
std::u16string TitleFor(const std::string& dataPath) {
    const std::string shown = KvMqttUrl::IsMqtt(dataPath)
                                  ? dataPath
                                  : std::filesystem::path(dataPath).filename().string();
    return u"Plotvia - " + WideFromUtf8(shown);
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
    if (m_options.IsLive()) {
        m_live = std::make_unique<LiveView>(m_options);
        m_live->SetMessageSink(m_noteSink);
        if (!m_live->Open())
            return Fail(kBadInput, m_live->Error());
        return OpenWindow([this](HWND host) { return m_live->CreateChart(host); },
                          [this] { return m_live->BadInput(); });
    }
    ChartSetup setup(m_options);
    setup.SetShowProgress(m_showProgress);
    setup.SetNoteSink(m_noteSink);
    if (!setup.Load())
        return Fail(kBadInput, setup.Error());
    const int status = OpenWindow([&](HWND host) { return setup.CreateChart(host); },
                                  [&] { return setup.BadInput(); });
    if (status != kOk && m_error.empty())
        m_error = setup.Error();
    return status;
}

int ViewCommand::OpenWindow(const std::function<IUnknown*(HWND)>& createChart,
                            const std::function<bool()>& badInput) {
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
    m_control = createChart(m_host);
    if (m_control == nullptr) {
        const bool bad = badInput();
        const std::string why = m_live ? m_live->Error() : std::string();
        Close();
        return Fail(bad ? kBadInput : kFailed, why);
    }
    m_interaction =
        std::make_unique<ViewInteraction>(m_control, m_host, TitleFor(m_options.dataPath));
    m_interaction->SetPrintStem(m_options.IsMqtt()
                                    ? std::string("mqtt")
                                    : std::filesystem::path(m_options.dataPath).stem().string());
    if (!m_interaction->Connect()) {
        Close();
        return Fail(kFailed, "cannot connect to the chart's events");
    }
    if (m_live)
        m_live->ShowIn(m_interaction.get(), TitleFor(m_options.dataPath));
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
    if (!ChartSetup::SavePicture(ChartWindow(), path, m_options.dpi, &error))
        return Fail(kFailed, error);
    return kOk;
}

void ViewCommand::Close() {
    m_live.reset(); // no more polls: the feed and its timer go
    m_interaction.reset();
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
