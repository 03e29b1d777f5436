/*
 * Builds the argument array for one IDispatch call, makes the call and turns its outcome back into
 * Python values or an error. Positional, Named and PutValue each append to m_args in call order;
 * Invoke adds the missing out parameters and lays everything out as DISPPARAMS, recording the
 * layout in m_order. Results and Fail read what Invoke left behind, so one of them follows it, as
 * Run does. The object owns the variants and error strings until it is destroyed.
 */
#include "PyInvocation.h"

#include "PyComError.h"
#include "PyRef.h"
#include "PyVariant.h"

#include "platform/sys/WideText.h"

#include <algorithm>

PyInvocation::PyInvocation(IDispatch* target, std::string where, DISPID dispid, WORD flags,
                           const CDispMember* member)
    : m_target(target), m_where(std::move(where)), m_dispid(dispid), m_flags(flags),
      m_member(member) {
    // The destructor clears the result even if Invoke never ran, so it must start as a valid empty
    // variant.
    VariantInit(&m_result);
}

PyInvocation::~PyInvocation() {
    for (Argument& a : m_args)
        if (a.cell == nullptr)
            VariantClear(&a.value); // a by-reference variant owns nothing itself
    // The cells own the by-reference values, including whatever the member wrote into them.
    for (VARIANT& cell : m_cells)
        VariantClear(&cell);
    VariantClear(&m_result);
    // Freeing a null string does nothing, and m_excep starts zeroed, so this also holds for calls
    // without an error.
    SysFreeString(m_excep.bstrSource);
    SysFreeString(m_excep.bstrDescription);
    SysFreeString(m_excep.bstrHelpFile);
}

std::string PyInvocation::ParamName(int param) const {
    if (m_member == nullptr || param < 0 || static_cast<size_t>(param) >= m_member->params.size())
        return std::string();
    return Utf8FromWide(m_member->params[static_cast<size_t>(param)].name);
}

// VT_EMPTY means that no declared type is known: no type information, or a param of -1 or past the
// declared ones.
VARTYPE PyInvocation::DeclaredType(int param) const {
    if (m_member == nullptr || param < 0 || static_cast<size_t>(param) >= m_member->params.size())
        return VT_EMPTY;
    return m_member->params[static_cast<size_t>(param)].vt;
}

PyInvocation::Argument& PyInvocation::Add(py::handle value, DISPID named, int param,
                                          py::object argument, std::string label) {
    // The entry is made valid and empty before converting, because a conversion that throws leaves
    // it in m_args for the destructor to clear.
    Argument& a = m_args.emplace_back();
    VariantInit(&a.value);
    a.cell = nullptr;
    a.ref = py::none();
    a.collected = false;
    a.named = named;
    a.param = param;
    a.argument = std::move(argument);
    a.label = std::move(label);
    try {
        if (py::isinstance<PyRef>(value)) {
            // The member gets a pointer to this cell, and a deque does not move its elements when
            // more are added, so the pointer stays good until the call.
            VARIANT& cell = m_cells.emplace_back();
            VariantInit(&cell);
            PyVariant::FromPython(value.cast<PyRef&>().value, cell, DeclaredType(param));
            a.cell = &cell;
            a.value.vt = VT_BYREF | VT_VARIANT;
            a.value.pvarVal = &cell;
            a.ref = py::reinterpret_borrow<py::object>(value);
        } else {
            PyVariant::FromPython(value, a.value, DeclaredType(param));
        }
    } catch (const py::type_error& e) {
        // Raised again with the place in front, such as "IKvTrends.Add, argument 2 (Top): ...",
        // keeping the Python exception type.
        throw py::type_error(m_where + ", " + a.label + ": " + e.what());
    } catch (const py::value_error& e) {
        throw py::value_error(m_where + ", " + a.label + ": " + e.what());
    }
    return a;
}

void PyInvocation::Positional(py::handle value) {
    const int position = static_cast<int>(m_positional++);
    const std::string name = ParamName(position);
    // An argument without a declared name gets param -1: with two declared parameters, a third
    // argument is "argument 2" and is converted without a declared type.
    Add(value, DISPID_UNKNOWN, name.empty() ? -1 : position, py::int_(position),
        "argument " + std::to_string(position) + (name.empty() ? "" : " (" + name + ")"));
}

void PyInvocation::Named(DISPID param, py::handle value, const std::string& keyword) {
    // The DISPID of a named parameter doubles as its index in the member's parameter list.
    Add(value, param, static_cast<int>(param), py::str(keyword), "argument '" + keyword + "'");
}

void PyInvocation::PutValue(py::handle value) {
    // The value is the last declared parameter: for a put declared as (Index, Value) that is 1.
    // With no parameters this gives -1.
    const int param = m_member != nullptr ? static_cast<int>(m_member->params.size()) - 1 : -1;
    Add(value, DISPID_PROPERTYPUT, param, py::none(), "the value");
}

void PyInvocation::AddLeftOutOuts() {
    if (m_member == nullptr)
        return;
    for (size_t p = 0; p < m_member->params.size(); ++p) {
        if (!m_member->params[p].out)
            continue;
        const int param = static_cast<int>(p);
        // Compares parameter indexes, so an out parameter counts as given whether it came by
        // position or by keyword.
        const bool given = std::any_of(m_args.begin(), m_args.end(),
                                       [&](const Argument& a) { return a.param == param; });
        if (given)
            continue;
        const std::string name = ParamName(param);
        // Added as a named argument, so optional parameters left out before it need no filler.
        Argument& a = Add(py::none(), static_cast<DISPID>(p), param, py::none(),
                          "out parameter '" + name + "'");
        VARIANT& cell = m_cells.emplace_back();
        VariantInit(&cell);
        a.cell = &cell;
        a.value.vt = VT_BYREF | VT_VARIANT;
        a.value.pvarVal = &cell;
        a.collected = true;
    }
}

HRESULT PyInvocation::Invoke() {
    // A second Invoke adds nothing, since the out parameters then count as given.
    AddLeftOutOuts();
    // Named arguments first, then the positional ones last-first.
    m_order.clear();
    // DISPPARAMS wants the named arguments at the front, parallel to their ids. For a call (A, B,
    // c=C), m_args is A, B, C, m_order becomes 2, 1, 0 and rgvarg is C, B, A with one id.
    for (size_t k = 0; k < m_args.size(); ++k)
        if (m_args[k].named != DISPID_UNKNOWN)
            m_order.push_back(k);
    const size_t named = m_order.size();
    for (size_t k = m_args.size(); k-- > 0;)
        if (m_args[k].named == DISPID_UNKNOWN)
            m_order.push_back(k);
    std::vector<VARIANT> rgvarg;
    std::vector<DISPID> ids;
    for (size_t i = 0; i < m_order.size(); ++i) {
        // A shallow copy: m_args and m_cells keep ownership, so rgvarg must not be cleared.
        rgvarg.push_back(m_args[m_order[i]].value);
        if (i < named)
            ids.push_back(m_args[m_order[i]].named);
    }
    DISPPARAMS params{rgvarg.data(), ids.data(), static_cast<UINT>(rgvarg.size()),
                      static_cast<UINT>(named)};
    // Larger than any index, so Fail can tell that no argument was singled out.
    m_argErr = ~0u;
    return m_target->Invoke(m_dispid, IID_NULL, 0, m_flags, &params, &m_result, &m_excep,
                            &m_argErr);
}

py::object PyInvocation::Results() {
    py::object result = PyVariant::ToPython(m_result);
    std::vector<const Argument*> outs;
    for (const Argument& a : m_args) {
        if (a.ref && !a.ref.is_none())
            a.ref.cast<PyRef&>().value = PyVariant::ToPython(*a.cell);
        if (a.collected)
            outs.push_back(&a);
    }
    if (outs.empty())
        return result;
    std::sort(outs.begin(), outs.end(),
              [](const Argument* x, const Argument* y) { return x->param < y->param; });
    py::list values;
    // Without a declared return value the result is left out, so the tuple holds out values only.
    if (m_member != nullptr && m_member->hasRetval)
        values.append(result);
    for (const Argument* a : outs)
        values.append(PyVariant::ToPython(*a->cell));
    // A single value comes back bare rather than as a tuple of one.
    if (values.size() == 1)
        return values[0];
    return py::tuple(values);
}

void PyInvocation::Fail(HRESULT hr) const {
    PyComError::Failure failure;
    failure.hr = hr;
    failure.member = m_where;
    if (m_argErr < m_order.size()) {
        // The index counts in rgvarg order; m_order leads back to the Python argument. In the
        // example in Invoke, index 0 is the keyword argument C.
        const Argument& a = m_args[m_order[m_argErr]];
        failure.argIndex = m_argErr;
        failure.argument = a.argument;
        failure.argumentText = a.label;
    }
    if (m_excep.bstrDescription != nullptr)
        failure.description = BstrToUtf8(m_excep.bstrDescription);
    PyComError::Raise(failure);
}

py::object PyInvocation::Run() {
    const HRESULT hr = Invoke();
    if (FAILED(hr))
        Fail(hr);
    return Results();
}
