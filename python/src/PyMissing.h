// plotvia.Missing: an optional argument left out in the middle of a call, so that the member uses
// its default (a variant holding DISP_E_PARAMNOTFOUND, as script hosts pass it). One instance.
#pragma once

#include <pybind11/pybind11.h>

namespace py = pybind11;

class PyMissing {
public:
    static void Register(py::module_& m) {
        py::class_<PyMissing>(m, "MissingType", "The type of plotvia.Missing.")
            .def("__repr__", [](const PyMissing&) { return "plotvia.Missing"; })
            .def("__bool__", [](const PyMissing&) { return false; });
        Instance() = py::cast(PyMissing{}).release().ptr(); // kept to the process's end
        m.attr("Missing") = py::handle(Instance());
    }
    // The one instance (a borrowed reference).
    static py::object Get() { return py::reinterpret_borrow<py::object>(Instance()); }

private:
    static PyObject*& Instance() {
        static PyObject* instance = nullptr;
        return instance;
    }
};
