/*
 * Wraps a FILETIME as a Python value and converts to and from its tick count. FromPython is the
 * checked way in for Python values: it tries each accepted kind in turn, reduces it to ticks and
 * checks the range once at the end. Comparison, hashing and the datetime property all work from
 * Ticks.
 */
#include "PyFileTime.h"

#include "PyTime.h"

#include <string>

PyFileTime::PyFileTime(LONGLONG ticks) : m_record(TicksToFileTime(ticks)) {}

LONGLONG PyFileTime::Ticks() const {
    return FileTimeToTicks(m_record);
}

PyFileTime PyFileTime::FromPython(py::handle value) {
    if (py::isinstance<PyFileTime>(value))
        return value.cast<PyFileTime>();
    LONGLONG ticks = 0;
    LONGLONG us = 0;
    // A Python bool is also an int, so without the second test True would pass as one tick.
    if (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr())) {
        ticks = value.cast<LONGLONG>();
    } else if (PyTime::UnixMicrosecondsFromPython(value, us)) {
        ticks = PyTime::TicksFromUnixMicroseconds(us);
    } else if (!PyTime::TicksFromNumpyScalar(value, ticks)) {
        throw py::type_error("FileTime takes ticks (int), a datetime or a numpy.datetime64, not " +
                             py::str(py::type::of(value).attr("__name__")).cast<std::string>());
    }
    // Holds for every kind converted above, so a negative int is refused here; the constructor
    // itself checks nothing.
    if (!PyTime::InRange(ticks))
        throw py::value_error("a file time from 1601 to 9999 is 0 to " +
                              std::to_string(PyTime::kMaxTicks) + " ticks, not " +
                              std::to_string(ticks));
    return PyFileTime(ticks);
}

void PyFileTime::Register(py::module_& m) {
    py::class_<PyFileTime>(
        m, "FileTime",
        "A file time: 100-nanosecond ticks since 1 January 1601, UTC, the record "
        "the hidden file-time members take and give.")
        .def(py::init([](py::object value) { return FromPython(value); }), py::arg("value"),
             "From ticks (int), a datetime (naive: UTC), a date or a numpy.datetime64.")
        .def_property_readonly("ticks", &PyFileTime::Ticks)
        .def_property_readonly(
            "datetime",
            [](const PyFileTime& t) {
                // A microsecond is ten ticks, so the last decimal digit of the count does not
                // survive; ticks stays exact.
                return PyTime::DatetimeFromUnixMicroseconds(
                    PyTime::UnixMicrosecondsFromTicks(t.Ticks()));
            },
            "The time as an aware datetime in UTC (to the microsecond).")
        .def("__int__", &PyFileTime::Ticks)
        .def("__index__", &PyFileTime::Ticks)
        .def("__eq__",
             [](const PyFileTime& a, py::handle b) {
                 // Takes any object, so comparing with another type gives False instead of an
                 // error.
                 return py::isinstance<PyFileTime>(b) && a.Ticks() == b.cast<PyFileTime>().Ticks();
             })
        .def("__lt__",
             [](const PyFileTime& a, const PyFileTime& b) { return a.Ticks() < b.Ticks(); })
        .def("__hash__", [](const PyFileTime& t) { return py::hash(py::int_(t.Ticks())); })
        .def("__repr__", [](const PyFileTime& t) {
            return "plotvia.FileTime(" + std::to_string(t.Ticks()) + ")";
        });
}
