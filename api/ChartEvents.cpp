/*
 * Links a callback to the control's connection point through a sink that Connect keeps and
 * Disconnect withdraws, and reads event arguments as numbers.
 */
#include "api/ChartEvents.h"

#include "platform/ole/CDispatchEventSink.h"
#include "plotvia/OleAuto.h"

namespace {

// Arguments are stored last first: of three, i = 0 is rgvarg[2]. The range test must come first,
// since the unsigned index would wrap.
bool Argument(const DISPPARAMS& params, UINT i, VARTYPE type, VARIANT& out) {
    VariantInit(&out);
    return i < params.cArgs &&
           SUCCEEDED(VariantChangeType(&out, &params.rgvarg[params.cArgs - 1 - i], 0, type));
}

} // namespace

HRESULT ChartEvents::Connect(IUnknown* control, Dispatch dispatch) {
    if (m_sink != nullptr)
        return S_OK;
    auto container = PlotviaPtr<IConnectionPointContainer>::Query(control);
    if (!container)
        return E_NOINTERFACE;
    PlotviaPtr<IConnectionPoint> point;
    HRESULT hr = container->FindConnectionPoint(IID_IKvPlotviaEvents, point.Out());
    if (FAILED(hr))
        return hr;
    auto* sink = new CDispatchEventSink(
        IID_IKvPlotviaEvents, [dispatch = std::move(dispatch)](DISPID id, DISPPARAMS* params) {
            static DISPPARAMS none{};
            dispatch(id, params != nullptr ? *params : none);
            return S_OK;
        });
    DWORD cookie = 0;
    hr = point->Advise(sink, &cookie);
    if (FAILED(hr)) {
        // Gives up the creator's reference; no member was set, so Connect can be tried again.
        sink->Release();
        return hr;
    }
    m_point = std::move(point);
    m_sink = sink;
    m_cookie = cookie;
    return S_OK;
}

void ChartEvents::Disconnect() {
    if (m_point && m_cookie != 0)
        m_point->Unadvise(m_cookie);
    if (m_sink != nullptr)
        m_sink->Release();
    // Everything is cleared, so a second call, as from the destructor, does nothing.
    m_point.Reset();
    m_sink = nullptr;
    m_cookie = 0;
}

LONG ChartEvents::Long(const DISPPARAMS& params, UINT i) {
    VARIANT value;
    return Argument(params, i, VT_I4, value) ? value.lVal : 0;
}

double ChartEvents::Double(const DISPPARAMS& params, UINT i) {
    VARIANT value;
    return Argument(params, i, VT_R8, value) ? value.dblVal : 0.0;
}
