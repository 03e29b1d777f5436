// plotvia.FileTime: the file-time record (100-nanosecond ticks since 1601, UTC) that hidden
// members take and give, e.g. IKvChartTimeScale.SetFileTimeRange: exact where an automation date
// holds about a microsecond. Made from ticks, a datetime or a numpy.datetime64.
#pragma once

#include "plotvia/WinTypes.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

class PyFileTime {
public:
    explicit PyFileTime(LONGLONG ticks = 0);
    // From an int (ticks), a datetime, a date, a numpy.datetime64 or another FileTime.
    static PyFileTime FromPython(py::handle value);
    static void Register(py::module_& m);

    LONGLONG Ticks() const;
    // The record itself, for a variant that borrows it during a call.
    FILETIME* Record() { return &m_record; }

private:
    FILETIME m_record{};
};
