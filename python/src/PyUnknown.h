// plotvia.Unknown: an object that answers no IDispatch, as a member handed it out. It can only be
// passed back to members that take it.
#pragma once

#include "PyComRef.h"

#include <pybind11/pybind11.h>

#include <stdexcept>

namespace py = pybind11;

class PyUnknown {
public:
    // Adds a reference of its own.
    explicit PyUnknown(IUnknown* object) : m_ref(PyComRef<IUnknown>::Share(object)) {}
    IUnknown* Get() const {
        IUnknown* p = m_ref.Get();
        if (p == nullptr)
            throw std::runtime_error("the object was given back (plotvia has shut down)");
        return p;
    }

private:
    PyComRef<IUnknown> m_ref;
};
