// A method (or a property with index arguments) of a plotvia.Dispatch, as an attribute read
// gives it: calling it invokes the member. Its repr shows the parameters the type information
// declares.
#pragma once

#include "plotvia/WinTypes.h"

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

class PyBoundMember {
public:
    PyBoundMember(py::object dispatch, std::string name, WORD flags)
        : m_dispatch(std::move(dispatch)), m_name(std::move(name)), m_flags(flags) {}
    static void Register(py::module_& m);

    py::object Call(py::args args, py::kwargs kwargs) const;
    std::string Repr() const;

private:
    py::object m_dispatch; // the plotvia.Dispatch, kept alive by the bound member
    std::string m_name;
    WORD m_flags;
};
