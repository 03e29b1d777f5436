// plotvia.ComError: a failed automation call as Python sees it. It carries the status code
// (`hresult`, an unsigned 32-bit number, and `code`, its name), the member, and for an argument
// the dispatcher refused, its index in the argument array of the call (`arg_index`, as Invoke
// reports it: the last argument is 0) and where it stood in the Python call (`argument`: a
// 0-based position or a keyword's name). plotvia.UnknownMemberError, for a name the object does
// not know, is also an AttributeError, so hasattr() and getattr() with a default work.
#pragma once

#include "plotvia/WinTypes.h"

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace py = pybind11;

class PyComError {
public:
    struct Failure {
        HRESULT hr = 0;
        std::string member; // "IKvTrends.Add"
        std::optional<UINT> argIndex;
        py::object argument = py::none();
        std::string argumentText; // "argument 2 (Top)"
        std::string description;  // the object's own, when it gave one
    };

    static void Register(py::module_& m);
    [[noreturn]] static void Raise(const Failure& failure);
    // "DISP_E_TYPEMISMATCH", or the number in hexadecimal for a code without a name here.
    static std::string Name(HRESULT hr);
    static std::string Hex(HRESULT hr);
};
