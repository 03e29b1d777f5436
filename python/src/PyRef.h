// plotvia.Ref: an argument passed by reference. The member gets a variant it may change, holding
// `value` converted; after the call `value` holds what the member left there.
#pragma once

#include <pybind11/pybind11.h>

namespace py = pybind11;

struct PyRef {
    py::object value = py::none();
};
