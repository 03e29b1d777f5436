// Keeps a laid-out chart's axes true while a person works with it: listens to the chart's
// events as any host does and watches its window's size, and asks the layout to plan again
// after every zoom, unzoom and resize, to plan the time axis again when its range moves (a chart
// that follows its newest data), and to note the scooters' instants before the chart may move
// them. Made by ChartLayout for the chart it fills; holds no reference to the chart, and
// lets go of it when the chart's window goes.
#pragma once

#include "platform/win/WinUser.h"
#include "plotvia/IConnectionPoint.h"
#include "plotvia/IUnknown.h"
#include "plotvia/WinTypes.h"

#include <memory>

class CDispatchEventSink;
class ChartLayout;

class ChartFollower {
public:
    ChartFollower(ChartLayout& layout, IUnknown* control);
    ~ChartFollower();
    ChartFollower(const ChartFollower&) = delete;
    ChartFollower& operator=(const ChartFollower&) = delete;

    bool Follows(IUnknown* control) const { return control == m_control; }

private:
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT OnEvent(DISPID event);
    void Unhook();
    class TimeScaleSink;

    ChartLayout& m_layout;
    IUnknown* m_control;
    HWND m_window = nullptr;
    WNDPROC m_previous = nullptr;
    IConnectionPoint* m_events = nullptr; // a part of the chart: alive while its window is
    CDispatchEventSink* m_sink = nullptr;
    DWORD m_cookie = 0;
    IConnectionPoint* m_timeEvents = nullptr; // the chart's time scale's, alive as the chart is
    TimeScaleSink* m_timeSink = nullptr;
    DWORD m_timeCookie = 0;
    std::shared_ptr<ChartFollower*> m_self; // what the sink reaches: null once this is gone
};
