/*
 * Passes events fired by the control to a handler function. The constructor advises a
 * reference-counted receiver on the connection point, and the destructor unadvises it, detaches
 * the handler and drops its own reference. A receiver that is still referenced after that answers
 * events with S_OK and does nothing.
 */
#include "QtEventSink.h"

#include "plotvia/IKvPlotvia.h"
#include "plotvia/OleAuto.h"

#include <memory>

// The dispatch object itself: reference counted, as the connection point holds it too.
class QtEventSink::Receiver final : public IDispatch {
public:
    explicit Receiver(Handler handler) : m_handler(std::make_shared<Handler>(std::move(handler))) {}

    // Nothing more reaches the handler once the widget let go, also when it lets go from inside
    // the handler.
    void Detach() { m_handler.reset(); }

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        // Events arrive through Invoke alone, so the events interface is answered with the plain
        // IDispatch pointer.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, IID_IKvPlotviaEvents)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // An exception of the handler never crosses into the control.
    HRESULT Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        // The receiver and its handler stay for the call, whatever the handler lets go of.
        std::shared_ptr<Handler> handler = m_handler;
        if (!handler)
            return S_OK;
        AddRef();
        HRESULT hr = S_OK;
        try {
            static const DISPPARAMS none;
            (*handler)(event, params != nullptr ? *params : none);
        } catch (...) {
            hr = E_FAIL;
        }
        // May delete this object when the handler destroyed the sink, so no member is touched
        // afterwards and the result sits in a local.
        Release();
        return hr;
    }

private:
    std::shared_ptr<Handler> m_handler;
    // The first reference belongs to the sink, which gives it up in its destructor.
    ULONG m_refs = 1;
};

QtEventSink::QtEventSink(IUnknown* control, Handler handler) {
    auto container = PlotviaPtr<IConnectionPointContainer>::Query(control);
    if (!container || FAILED(container->FindConnectionPoint(IID_IKvPlotviaEvents, m_point.Out())))
        return;
    m_receiver = new Receiver(std::move(handler));
    // A zero cookie makes Connected() false and the destructor skip Unadvise; the receiver is
    // still released there.
    if (FAILED(m_point->Advise(m_receiver, &m_cookie)))
        m_cookie = 0;
}

QtEventSink::~QtEventSink() {
    if (m_point && m_cookie != 0)
        m_point->Unadvise(m_cookie);
    if (m_receiver != nullptr) {
        // Detach comes first because Release may delete the receiver.
        m_receiver->Detach();
        m_receiver->Release();
    }
}

namespace {
// Automation stores arguments last to first: with cArgs 3, argument 0 is rgvarg[2]. The callers
// ask for plain numbers only, so the result owns nothing to clear.
bool Argument(const DISPPARAMS& params, UINT i, VARTYPE type, VARIANT* out) {
    if (i >= params.cArgs || params.rgvarg == nullptr)
        return false;
    return SUCCEEDED(VariantChangeType(out, &params.rgvarg[params.cArgs - 1 - i], 0, type));
}
} // namespace

LONG QtEventSink::Long(const DISPPARAMS& params, UINT i) {
    VARIANT value{};
    return Argument(params, i, VT_I4, &value) ? value.lVal : 0;
}

double QtEventSink::Double(const DISPPARAMS& params, UINT i) {
    VARIANT value{};
    return Argument(params, i, VT_R8, &value) ? value.dblVal : 0.0;
}
