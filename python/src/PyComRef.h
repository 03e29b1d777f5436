// One reference to an interface, held for a Python object and given back on the module's thread
// (see PyHold). Get() is null once the reference was given back.
#pragma once

#include "PyHold.h"

#include "plotvia/IUnknown.h"

template <class I> class PyComRef {
public:
    PyComRef() = default;
    // Takes over a reference the caller owns.
    explicit PyComRef(I* owned)
        : m_p(owned),
          m_hold(owned != nullptr
                     ? PyHold([owned] { owned->Release(); }, PyApartment::Order::Reference)
                     : PyHold()) {}
    // Adds a reference of its own.
    static PyComRef Share(I* p) {
        if (p != nullptr)
            p->AddRef();
        return PyComRef(p);
    }

    I* Get() const { return m_p != nullptr && m_hold.IsHeld() ? m_p : nullptr; }
    void Reset() {
        m_hold.Let();
        m_p = nullptr;
    }

private:
    I* m_p = nullptr;
    PyHold m_hold;
};
