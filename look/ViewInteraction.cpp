#include "look/ViewInteraction.h"

#include "look/PrintJob.h"
#include "platform/ole/CDispatchEventSink.h"
#include "platform/sys/WideText.h"
#include "platform/win/WinUser.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaHost.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Events of IKvPlotviaEvents the viewer answers.
enum : DISPID { kZoomChanged = 3, kScooterMoved = 4, kMouseDown = 6, kMouseUp = 7, kKeyDown = 9 };
constexpr LONG kLeftButton = 1;
constexpr LONG kMostLevels = 10;
constexpr LONG kDragPixels = 2; // a press that moves further is a drag, not a click's jitter

// Argument i (in declaration order) of an event as a 32-bit integer.
LONG Argument(const DISPPARAMS* params, UINT i) {
    if (params == nullptr || i >= params->cArgs)
        return 0;
    VARIANT value{};
    if (FAILED(VariantChangeType(&value, &params->rgvarg[params->cArgs - 1 - i], 0, VT_I4)))
        return 0;
    return value.lVal;
}

} // namespace

ViewInteraction::ViewInteraction(IUnknown* control, HWND titleWindow, std::u16string title)
    : m_chart(PlotviaPtr<IKvPlotvia>::Query(control)), m_titleWindow(titleWindow),
      m_title(std::move(title)) {}

ViewInteraction::~ViewInteraction() {
    if (m_boxesTaken)
        SetMessageBoxHandler(m_previousBoxes);
    if (m_events && m_cookie != 0)
        m_events->Unadvise(m_cookie);
    if (m_sink != nullptr)
        m_sink->Release();
}

bool ViewInteraction::Connect() {
    if (!m_chart || FAILED(m_chart->put_AllowSelection(VARIANT_TRUE)))
        return false;
    auto container = PlotviaPtr<IConnectionPointContainer>::Query(m_chart.Get());
    if (!container || FAILED(container->FindConnectionPoint(IID_IKvPlotviaEvents, m_events.Out())))
        return false;
    m_sink = new CDispatchEventSink(IID_IKvPlotviaEvents, [this](DISPID id, DISPPARAMS* params) {
        return OnEvent(id, params);
    });
    if (FAILED(m_events->Advise(m_sink, &m_cookie)))
        return false;
    m_previousBoxes = SetMessageBoxHandler([this](const MessageBoxRecord& box) {
        ShowNotice(box.text);
        return IDOK;
    });
    m_boxesTaken = true;
    return true;
}

void ViewInteraction::SetTitle(std::u16string title) {
    if (title == m_title)
        return;
    m_title = std::move(title);
    LONG level = 0;
    if (m_chart)
        m_chart->get_ZoomLevel(&level);
    SetWindowTextW(m_titleWindow, TitleAt(m_title, level).c_str());
}

std::u16string ViewInteraction::TitleAt(const std::u16string& title, LONG level) {
    if (level == 0)
        return title;
    const std::string number = std::to_string(level);
    return title + u" - zoom " + std::u16string(number.begin(), number.end()) + u" of 10";
}

// The press arms zoom mode before the chart looks at it: a rubber band from it zooms. A press
// that drags a scooter, or a click, leaves nothing behind that matters (the next press arms again).
HRESULT ViewInteraction::OnEvent(DISPID event, const DISPPARAMS* params) {
    switch (event) {
    case kMouseDown:
        if (Argument(params, 0) == kLeftButton) {
            m_chart->StartZoomMode();
            m_press = POINT{Argument(params, 1), Argument(params, 2)};
            m_pressed = true;
            m_handled = false;
        }
        break;
    case kMouseUp:
        if (Argument(params, 0) == kLeftButton)
            OnMouseUp(POINT{Argument(params, 1), Argument(params, 2)});
        break;
    case kScooterMoved:
        m_handled = true;
        break;
    case kZoomChanged:
        m_handled = true;
        m_zoomLevel = Argument(params, 0);
        SetWindowTextW(m_titleWindow, TitleAt(m_title, m_zoomLevel).c_str());
        break;
    case kKeyDown:
        OnKey(Argument(params, 0));
        break;
    default:
        break;
    }
    return S_OK;
}

void ViewInteraction::ShowNotice(const std::u16string& notice) {
    std::u16string line = notice;
    for (char16_t& c : line)
        if (c == u'\n')
            c = u' ';
    SetWindowTextW(m_titleWindow, (TitleAt(m_title, m_zoomLevel) + u" - " + line).c_str());
}

// A drag that neither zoomed nor moved a scooter says why: at the last level the chart draws no
// band, and a band no larger than a click it takes as a click (it then answers the press at the
// point of the press, wherever the pointer went).
void ViewInteraction::OnMouseUp(POINT at) {
    POINT pointer{};
    const HWND chart = PlotviaGetControlWindow(m_chart.Get());
    const bool known = GetCursorPos(&pointer) && ScreenToClient(chart, &pointer);
    const auto moved = [&](POINT p) {
        return std::abs(p.x - m_press.x) > kDragPixels || std::abs(p.y - m_press.y) > kDragPixels;
    };
    const bool dragged = m_pressed && !m_handled && known && moved(pointer);
    m_pressed = false;
    if (!dragged)
        return;
    if (m_zoomLevel >= kMostLevels)
        ShowNotice(u"Can't zoom in further: 10 levels are the most (u zooms out)");
    else if (!moved(at))
        ShowNotice(u"Can't zoom in. Area is too small.");
}

void ViewInteraction::OnKey(LONG key) {
    if (key == 'P' && GetKeyState(VK_CONTROL) < 0) {
        std::string error;
        const std::string name = Print(&error);
        ShowNotice(name.empty() ? u"cannot print: " + WideFromUtf8(error)
                                : u"printed to " + WideFromUtf8(name));
    } else if (key == 'U' || key == VK_BACK) {
        m_chart->UnZoom(1);
    } else if (key == VK_HOME) {
        m_chart->UnZoom(0); // every level
    }
}

// The window the person sees: the top-level host when there is one, else the chart itself.
HWND ViewInteraction::PrintedWindow() const {
    return m_titleWindow != nullptr ? m_titleWindow : PlotviaGetControlWindow(m_chart.Get());
}

std::string ViewInteraction::Print(std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = m_printStem + "-print-" + std::to_string(n) + ".pdf";
        if (fs::exists(fs::symlink_status(name, ec)))
            continue;
        if (!PrintJob::PrintToFile(PrintedWindow(), name, PrintJob::Page{}, error))
            return std::string();
        return name;
    }
    if (error != nullptr)
        *error = m_printStem + "-print-N.pdf: every name up to 1000 is taken";
    return std::string();
}
