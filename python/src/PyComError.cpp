/*
 * Turns a failed automation call into a Python exception that carries the details as attributes.
 * Register creates the two exception types and keeps them in globals; Raise picks one, builds its
 * message and throws, so Register must have run first.
 */
#include "PyComError.h"

#include "plotvia/Chart.h"
#include "plotvia/WinError.h"

#include <cstdio>

namespace {

PyObject* g_comError = nullptr;
PyObject* g_unknownMember = nullptr;

} // namespace

// The names and meanings of the status codes are the C++ API's (plotvia::Error).
std::string PyComError::Hex(HRESULT hr) {
    // "0x", eight digits and the null take 11 of the 16 characters.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string PyComError::Name(HRESULT hr) {
    return plotvia::Error::statusName(hr);
}

void PyComError::Register(py::module_& m) {
    g_comError = PyErr_NewExceptionWithDoc(
        "plotvia.ComError",
        "A failed automation call: hresult (the status code), code (its name), member, "
        "arg_index (the refused argument's index in the call's argument array, the last "
        "argument being 0, or None), argument (its 0-based position or keyword in the Python "
        "call, or None) and description.",
        PyExc_Exception, nullptr);
    py::handle comError(g_comError);
    // Defaults on the class, so the attributes exist even on an instance that Raise did not fill;
    // UnknownMemberError inherits them.
    for (const char* field : {"hresult", "code", "member", "arg_index", "argument"})
        comError.attr(field) = py::none();
    comError.attr("description") = py::str("");
    py::tuple bases = py::make_tuple(comError, py::handle(PyExc_AttributeError));
    g_unknownMember = PyErr_NewExceptionWithDoc(
        "plotvia.UnknownMemberError",
        "A member or parameter name the object does not know (DISP_E_UNKNOWNNAME); also an "
        "AttributeError.",
        bases.ptr(), nullptr);
    // add_object takes its own reference, so the globals keep theirs.
    m.add_object("ComError", comError);
    m.add_object("UnknownMemberError", py::handle(g_unknownMember));
}

void PyComError::Raise(const Failure& f) {
    const std::string meaning = plotvia::Error::statusMeaning(f.hr);
    std::string message = f.member + ": " + Name(f.hr);
    if (!meaning.empty())
        message += " (" + Hex(f.hr) + "), " + meaning;
    if (!f.argumentText.empty())
        message += ", in " + f.argumentText;
    if (!f.description.empty())
        message += ": " + f.description;
    PyObject* type = f.hr == DISP_E_UNKNOWNNAME ? g_unknownMember : g_comError;
    py::object error = py::handle(type)(message);
    // Going through ULONG keeps the value unsigned: 0x80020005 arrives as 2147614725, not as a
    // negative number.
    error.attr("hresult") = py::int_(static_cast<unsigned long>(static_cast<ULONG>(f.hr)));
    error.attr("code") = Name(f.hr);
    error.attr("member") = f.member;
    // Tests whether an index is present, not its value: 0, the last argument, stays 0 and does not
    // become None.
    error.attr("arg_index") = f.argIndex ? py::object(py::int_(*f.argIndex)) : py::none();
    error.attr("argument") = f.argument;
    error.attr("description") = f.description;
    PyErr_SetObject(type, error.ptr());
    throw py::error_already_set();
}
