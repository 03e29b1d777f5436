/*
 * Subscribes to the chart's event connection point and to its time scale's, and replaces the chart
 * window's procedure, so that zooms, range moves and resizes each end in a call on the shared
 * layout. The constructor sets up each hook on its own, and one that can't be had is left out
 * without an error. Both sinks reach the follower through a weak pointer to a shared cell, which
 * the destructor nulls before it detaches anything. Since the chart isn't referenced, a live
 * window is the test for whether its connection points may still be touched.
 */
#include "look/ChartFollower.h"

#include "look/ChartLayout.h"
#include "platform/ole/CDispatchEventSink.h"
#include "platform/win/WinUser.h"
#include "plotvia/IKvChartScaleEvents.h"
#include "plotvia/IKvChartTimeScale.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"

#include <map>

namespace {

// Events of IKvPlotviaEvents the follower answers.
enum : DISPID { kZoomChanged = 3, kScooterMoved = 4, kMouseDown = 6, kDblClk = 8, kKeyDown = 9 };

// WindowProc is static and gets only a window handle, so this map leads it back to the follower;
// it holds one follower per window.
std::map<HWND, ChartFollower*>& Followers() {
    static std::map<HWND, ChartFollower*> followers;
    return followers;
}

} // namespace

// What the chart's time scale tells when its range changed; reaches the follower while it lives.
class ChartFollower::TimeScaleSink final : public IKvChartScaleEvents {
public:
    explicit TimeScaleSink(std::weak_ptr<ChartFollower*> follower)
        : m_follower(std::move(follower)) {}
    virtual ~TimeScaleSink() = default;
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IKvChartScaleEvents)
            return E_NOINTERFACE;
        *ppv = static_cast<IKvChartScaleEvents*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    // Two checks are needed: the cell holds null while the destructor runs, and the lock fails
    // once the follower's members are gone.
    HRESULT ValueChanged(IDispatch*) override {
        const auto alive = m_follower.lock();
        if (alive && *alive)
            (*alive)->m_layout.ReplanTime((*alive)->m_control);
        return S_OK;
    }
    HRESULT DisplayChanged(IDispatch*) override { return S_OK; }

private:
    std::weak_ptr<ChartFollower*> m_follower;
    // Starts at 1 for the creator's own reference, which the follower's destructor gives back.
    ULONG m_references = 1;
};

ChartFollower::ChartFollower(ChartLayout& layout, IUnknown* control)
    : m_layout(layout), m_control(control), m_self(std::make_shared<ChartFollower*>(this)) {
    m_window = PlotviaGetControlWindow(control);
    auto container = PlotviaPtr<IConnectionPointContainer>::Query(control);
    PlotviaPtr<IConnectionPoint> events;
    if (container &&
        SUCCEEDED(container->FindConnectionPoint(IID_IKvPlotviaEvents, events.Out()))) {
        std::weak_ptr<ChartFollower*> self = m_self;
        m_sink = new CDispatchEventSink(IID_IKvPlotviaEvents, [self](DISPID id, DISPPARAMS*) {
            const auto alive = self.lock();
            return alive && *alive ? (*alive)->OnEvent(id) : S_OK;
        });
        if (SUCCEEDED(events->Advise(m_sink, &m_cookie)))
            m_events = events.Get(); // no reference kept: it lives as long as the chart
    }
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvChartTimeScale> time;
    PlotviaPtr<IConnectionPoint> timeEvents;
    if (chart && SUCCEEDED(chart->get_TimeScale(time.Out()))) {
        auto scale = PlotviaPtr<IConnectionPointContainer>::Query(time.Get());
        if (scale &&
            SUCCEEDED(scale->FindConnectionPoint(IID_IKvChartScaleEvents, timeEvents.Out()))) {
            // Kept even when Advise fails, since the destructor releases it; only m_timeEvents,
            // set on success, leads to an Unadvise.
            m_timeSink = new TimeScaleSink(m_self);
            if (SUCCEEDED(timeEvents->Advise(m_timeSink, &m_timeCookie)))
                m_timeEvents = timeEvents.Get();
        }
    }
    // Hooking a window twice would make WindowProc its own m_previous and have it call itself
    // without end.
    if (m_window != nullptr && IsWindow(m_window) && Followers().count(m_window) == 0) {
        Followers()[m_window] = this;
        m_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChartFollower::WindowProc)));
    }
}

ChartFollower::~ChartFollower() {
    *m_self = nullptr;
    // With the window gone the raw connection point pointers may dangle, so Unadvise is skipped.
    const bool chartAlive = m_window != nullptr && IsWindow(m_window);
    if (chartAlive && m_events != nullptr && m_cookie != 0)
        m_events->Unadvise(m_cookie);
    if (chartAlive && m_timeEvents != nullptr && m_timeCookie != 0)
        m_timeEvents->Unadvise(m_timeCookie);
    Unhook();
    if (m_sink != nullptr)
        m_sink->Release();
    if (m_timeSink != nullptr)
        m_timeSink->Release();
}

void ChartFollower::Unhook() {
    const auto it = Followers().find(m_window);
    if (it == Followers().end() || it->second != this)
        return;
    // Restores the old procedure only while ours is the current one; otherwise this would cut off
    // whoever replaced the procedure later.
    if (IsWindow(m_window) && GetWindowLongPtrW(m_window, GWLP_WNDPROC) ==
                                  reinterpret_cast<LONG_PTR>(&ChartFollower::WindowProc))
        SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    Followers().erase(it);
}

LRESULT ChartFollower::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto it = Followers().find(hwnd);
    if (it == Followers().end())
        return DefWindowProcW(hwnd, message, wParam, lParam);
    ChartFollower* follower = it->second;
    const WNDPROC previous = follower->m_previous;
    // Last chance to let go: the pointers are nulled so that the destructor, run later, doesn't
    // use them.
    if (message == WM_NCDESTROY) {
        follower->Unhook();
        follower->m_events = nullptr; // the chart goes with its window
        follower->m_timeEvents = nullptr;
        return CallWindowProcW(previous, hwnd, message, wParam, lParam);
    }
    // The chart handles the message first, so a replan sees it at its new size.
    const LRESULT result = CallWindowProcW(previous, hwnd, message, wParam, lParam);
    // The low word is the width, the high word the height: 640 by 480 replans, while the 0 by 0 of
    // a minimised window doesn't.
    if (message == WM_SIZE && LOWORD(lParam) > 0 && HIWORD(lParam) > 0)
        follower->m_layout.Replan(follower->m_control);
    return result;
}

HRESULT ChartFollower::OnEvent(DISPID event) {
    switch (event) {
    case kZoomChanged:
        m_layout.Replan(m_control);
        break;
    // These events leave the axes alone and only have the scooters' instants noted.
    case kScooterMoved:
    case kMouseDown:
    case kDblClk:
    case kKeyDown:
        m_layout.NoteScooters(m_control);
        break;
    default:
        break;
    }
    return S_OK;
}
