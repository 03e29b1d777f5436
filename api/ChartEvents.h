// The control's events (IKvPlotviaEvents) for plotvia::Chart: one connection to the control's
// connection point, made when the first callback is set, each event handed on by its DISPID with
// its arguments read in declaration order.
#pragma once

#include "plotvia/IConnectionPoint.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/PlotviaPtr.h"

#include <functional>

class CDispatchEventSink;

class ChartEvents {
public:
    using Dispatch = std::function<void(DISPID event, const DISPPARAMS& params)>;

    ChartEvents() = default;
    ChartEvents(const ChartEvents&) = delete;
    ChartEvents& operator=(const ChartEvents&) = delete;
    ~ChartEvents() { Disconnect(); }

    // Connects to the control's events once; every event then goes to dispatch. The failing
    // status.
    HRESULT Connect(IUnknown* control, Dispatch dispatch);
    bool Connected() const { return m_sink != nullptr; }
    void Disconnect();

    // Argument i (in declaration order) of an event; 0 where it is missing or does not convert.
    static LONG Long(const DISPPARAMS& params, UINT i);
    static double Double(const DISPPARAMS& params, UINT i);

private:
    PlotviaPtr<IConnectionPoint> m_point;
    CDispatchEventSink* m_sink = nullptr;
    DWORD m_cookie = 0;
};
