// Where the control's events arrive for a widget: an IDispatch advised on the control's
// IKvPlotviaEvents connection point, handing each event (its number and arguments) to a function.
// Connected for as long as the sink object lives.
#pragma once

#include "plotvia/IConnectionPoint.h"
#include "plotvia/IDispatch.h"
#include "plotvia/PlotviaPtr.h"

#include <functional>

class QtEventSink {
public:
    using Handler = std::function<void(DISPID event, const DISPPARAMS& params)>;

    // Connects to the events of control; Connected() tells whether the control took the sink.
    QtEventSink(IUnknown* control, Handler handler);
    ~QtEventSink(); // disconnects
    QtEventSink(const QtEventSink&) = delete;
    QtEventSink& operator=(const QtEventSink&) = delete;

    bool Connected() const { return m_cookie != 0; }

    // Argument i of an event, in declaration order, as a 32-bit integer or a number (0 when the
    // event has no such argument or it does not convert).
    static LONG Long(const DISPPARAMS& params, UINT i);
    static double Double(const DISPPARAMS& params, UINT i);

private:
    class Receiver;

    PlotviaPtr<IConnectionPoint> m_point;
    Receiver* m_receiver = nullptr;
    DWORD m_cookie = 0;
};
