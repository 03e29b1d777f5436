#include "tools/plotvia/ViewCommand.h"

#include "look/ViewInteraction.h"
#include "platform/sys/WideText.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"
#include "plotvia/PlotviaHost.h"
#include "sources/KvMqttUrl.h"
#include "sources/KvTableUrl.h"
#include "tools/plotvia/ChartSetup.h"
#include "tools/plotvia/LiveView.h"

#include <cctype>
#include <filesystem>

namespace {

bool IsQuitKey(const MSG& msg) {
    return msg.message == WM_KEYDOWN && (msg.wParam == 'Q' || msg.wParam == VK_ESCAPE);
}

// The file's name, a feed's URL as it stands, or a database's URL without a password and the
// table.
std::u16string TitleFor(const std::string& dataPath, const std::string& table) {
    if (KvTableUrl::KindOf(dataPath) != KvTableUrl::Kind::None)
        return u"Plotvia - " + WideFromUtf8(KvTableUrl::Redacted(dataPath) + " " + table);
    const std::string shown = KvMqttUrl::IsMqtt(dataPath)
                                  ? dataPath
                                  : std::filesystem::path(dataPath).filename().string();
    return u"Plotvia - " + WideFromUtf8(shown);
}

// The name prints are saved under: the file's, or the table's (a URL may hold a password).
std::string PrintStemFor(const std::string& dataPath, const std::string& table) {
    if (KvTableUrl::KindOf(dataPath) == KvTableUrl::Kind::None)
        return std::filesystem::path(dataPath).stem().string();
    std::string stem = table;
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    return stem;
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
    // The setup stays while the chart is shown: its layout follows the chart.
    m_setup = std::make_unique<ChartSetup>(m_options);
    ChartSetup& setup = *m_setup;
    setup.SetShowProgress(m_showProgress);
    setup.SetNoteSink(m_noteSink);
    if (!setup.Load()) {
        const std::string error = setup.Error();
        m_setup.reset();
        return Fail(kBadInput, error);
    }
    std::string why; // the setup goes when the window cannot be had
    const int status = OpenWindow(
        [&](HWND host) {
            IUnknown* control = setup.CreateChart(host);
            why = control == nullptr ? setup.Error() : std::string();
            return control;
        },
        [&] { return setup.BadInput(); });
    if (status != kOk && m_error.empty())
        m_error = why;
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
    m_host = PlotviaCreateHostWindow(m_options.width, m_options.height,
                                     TitleFor(m_options.dataPath, m_options.table));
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
    m_interaction = std::make_unique<ViewInteraction>(
        m_control, m_host, TitleFor(m_options.dataPath, m_options.table));
    m_interaction->SetPrintStem(m_options.IsMqtt()
                                    ? std::string("mqtt")
                                    : PrintStemFor(m_options.dataPath, m_options.table));
    if (!m_interaction->Connect()) {
        Close();
        return Fail(kFailed, "cannot connect to the chart's events");
    }
    if (m_live)
        m_live->ShowIn(m_interaction.get(), TitleFor(m_options.dataPath, m_options.table));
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
    if (m_control == nullptr || (m_setup == nullptr && m_live == nullptr))
        return Fail(kFailed, path + ": no chart to describe");
    PlotviaPumpMessages();
    std::string error;
    const std::string text = m_live ? m_live->Describe(m_control) : m_setup->Describe(m_control);
    if (!ChartSetup::SaveText(text, path, &error))
        return Fail(kFailed, error);
    return kOk;
}

void ViewCommand::Close() {
    m_live.reset(); // no more polls: the feed and its timer go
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
