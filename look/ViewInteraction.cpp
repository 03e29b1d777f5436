#include "look/ViewInteraction.h"

#include "platform/ole/CDispatchEventSink.h"
#include "platform/win/WinUser.h"
#include "plotvia/OleAuto.h"

namespace {

// Events of IKvPlotviaEvents the viewer answers.
enum : DISPID { kZoomChanged = 3, kMouseDown = 6, kKeyDown = 9 };
constexpr LONG kLeftButton = 1;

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
    return SUCCEEDED(m_events->Advise(m_sink, &m_cookie));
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
        if (Argument(params, 0) == kLeftButton)
            m_chart->StartZoomMode();
        break;
    case kZoomChanged:
        SetWindowTextW(m_titleWindow, TitleAt(m_title, Argument(params, 0)).c_str());
        break;
    case kKeyDown:
        OnKey(Argument(params, 0));
        break;
    default:
        break;
    }
    return S_OK;
}

void ViewInteraction::OnKey(LONG key) {
    if (key == 'U' || key == VK_BACK)
        m_chart->UnZoom(1);
    else if (key == VK_HOME)
        m_chart->UnZoom(0); // every level
}
