// A scale-event sink for tests: records every event as "V" (ValueChanged) or "D"
// (DisplayChanged) with the dispatch pointer it carried, and can run a hook inside the call.
#pragma once

#include "plotvia/IKvChartScaleEvents.h"

#include <functional>
#include <string>
#include <vector>

class RecordingScaleSink : public IKvChartScaleEvents {
public:
    struct Event {
        char kind;
        IDispatch* source;
    };

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IKvChartScaleEvents)
            return E_NOINTERFACE;
        *ppv = static_cast<IKvChartScaleEvents*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT ValueChanged(IDispatch* source) override { return Record('V', source); }
    HRESULT DisplayChanged(IDispatch* source) override { return Record('D', source); }

    // The kinds recorded so far, e.g. "VDD"; clears the record.
    std::string Take() {
        std::string kinds;
        for (const Event& e : events)
            kinds += e.kind;
        events.clear();
        return kinds;
    }

    std::vector<Event> events;
    std::function<void(char kind)> hook;
    ULONG refs = 1;

private:
    HRESULT Record(char kind, IDispatch* source) {
        events.push_back({kind, source});
        if (hook)
            hook(kind);
        return S_OK;
    }
};
