// An interface pointer that owns one reference: released when it goes, so a host's code can
// stay a straight line of calls.
//
//     PlotviaPtr<IKvTrends> trends;
//     chart->get_Trends(trends.Out());            // receives the getter's reference
//     PlotviaPtr<IKvTrend> trend;
//     trends->Add(0, trend.Out());
//     PlotviaPtr<IKvPlotvia> same = PlotviaPtr<IKvPlotvia>::Query(control);
#pragma once

#include "plotvia/IUnknown.h"

template <class I> class PlotviaPtr {
public:
    PlotviaPtr() = default;
    // Takes over a reference the caller owns.
    explicit PlotviaPtr(I* owned) : m_p(owned) {}
    PlotviaPtr(const PlotviaPtr& other) : m_p(other.m_p) {
        if (m_p != nullptr)
            m_p->AddRef();
    }
    PlotviaPtr(PlotviaPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    PlotviaPtr& operator=(PlotviaPtr other) noexcept {
        I* old = m_p;
        m_p = other.m_p;
        other.m_p = old;
        return *this;
    }
    ~PlotviaPtr() { Reset(); }

    // The interface I of any object, with its own reference; empty when the object lacks it.
    static PlotviaPtr Query(IUnknown* object) {
        PlotviaPtr p;
        if (object != nullptr)
            PlvQueryInterface(object, &p.m_p);
        return p;
    }

    // For an out parameter: releases what is held and lets the callee write a new reference.
    I** Out() {
        Reset();
        return &m_p;
    }
    void Reset() {
        if (m_p != nullptr)
            m_p->Release();
        m_p = nullptr;
    }
    I* Get() const { return m_p; }
    I* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    I* m_p = nullptr;
};
