// One late-bound call, made as a script host makes it. The Python arguments become DISPPARAMS:
// positional ones last-first, keywords (and the value of a property put) as named arguments, a
// plotvia.Ref by reference. Out parameters the type information declares and the caller left out
// get cells of the call's own, and their values come back after the member's:
//
//     chart.GetMargins()                       -> (left, right, top, bottom)
//     trend.ComputeAutoscaleRange(0, 97, 10)   -> (plot minimum, plot maximum)
//     source.LoadCsv(path, "TI101")            -> the count (the member's result)
//
// A failure raises plotvia.ComError with the status and, for a refused argument, its index in
// the argument array and where it stood in the Python call.
#pragma once

#include "platform/ole/DispTable.h"

#include <pybind11/pybind11.h>

#include <deque>
#include <string>
#include <vector>

namespace py = pybind11;

class PyInvocation {
public:
    // member is the member's entry in the type information (null without one); where names it
    // in messages ("IKvTrends.Add").
    PyInvocation(IDispatch* target, std::string where, DISPID dispid, WORD flags,
                 const CDispMember* member);
    ~PyInvocation();
    PyInvocation(const PyInvocation&) = delete;
    PyInvocation& operator=(const PyInvocation&) = delete;

    // ---- arguments, in the order of the Python call -----------------------------------------
    void Positional(py::handle value);
    void Named(DISPID param, py::handle value, const std::string& keyword);
    void PutValue(py::handle value);

    // ---- the call ----------------------------------------------------------------------------
    // Invokes and answers the status (no exception for a failed call).
    HRESULT Invoke();
    // After a successful Invoke: the result as described above; plotvia.Ref values updated.
    py::object Results();
    // After a failed Invoke: raises plotvia.ComError.
    [[noreturn]] void Fail(HRESULT hr) const;
    // Invoke, then Results or Fail.
    py::object Run();

private:
    struct Argument {
        VARIANT value;       // what Invoke gets (a by-reference variant for refs and outs)
        VARIANT* cell;       // the variant a by-reference argument points at, or null
        py::object ref;      // the plotvia.Ref to update, or None
        bool collected;      // an out value the result lists
        DISPID named;        // DISPID_UNKNOWN for a positional argument
        int param;           // its parameter in the type information, or -1
        py::object argument; // its position or keyword in the Python call, or None
        std::string label;   // "argument 2 (Top)"
    };
    Argument& Add(py::handle value, DISPID named, int param, py::object argument,
                  std::string label);
    void AddLeftOutOuts();
    std::string ParamName(int param) const;
    VARTYPE DeclaredType(int param) const;

    IDispatch* m_target;
    std::string m_where;
    DISPID m_dispid;
    WORD m_flags;
    const CDispMember* m_member;
    std::deque<Argument> m_args; // stable addresses: by-reference variants point into them
    std::deque<VARIANT> m_cells;
    size_t m_positional = 0;
    VARIANT m_result;
    UINT m_argErr = ~0u;
    EXCEPINFO m_excep{};
    std::vector<size_t> m_order; // m_args in the order of rgvarg
};
