/*
 * Forwards a call on a member to PyDispatch::Call with the stored name and flags, and builds the
 * text that serves as both repr and __doc__.
 */
#include "PyBoundMember.h"

#include "PyDispatch.h"

py::object PyBoundMember::Call(py::args args, py::kwargs kwargs) const {
    return m_dispatch.cast<PyDispatch&>().Call(m_name, m_flags, std::move(args), std::move(kwargs));
}

std::string PyBoundMember::Repr() const {
    const PyDispatch& object = m_dispatch.cast<PyDispatch&>();
    const std::string signature = object.Signature(m_name);
    // Without a declared signature the bare name is shown, so a member Foo reads as Foo(...).
    return "<plotvia member " + object.InterfaceName() + "." +
           (signature.empty() ? m_name + "(...)" : signature) + ">";
}

void PyBoundMember::Register(py::module_& m) {
    py::class_<PyBoundMember>(m, "BoundMember",
                              "A member of an automation object; calling it invokes the member.")
        .def("__call__", &PyBoundMember::Call)
        .def("__repr__", &PyBoundMember::Repr)
        .def_property_readonly("__doc__", &PyBoundMember::Repr);
}
