// Times between Python and the chart. The chart counts file times (100-nanosecond ticks since
// 1 January 1601, UTC) and automation dates (days since 30 December 1899, UTC: before that day
// the whole part counts days back and the fraction forward into the day). Python's datetime is
// taken as UTC when it is naive, as numpy counts datetime64; aware values are converted to UTC.
// Results are aware datetimes in UTC.
#pragma once

#include "plotvia/KvSampleRecord.h"

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

class PyTime {
public:
    static constexpr LONGLONG kUnixEpochTicks = 116444736000000000LL; // 1970-01-01 as a file time
    // The file times the chart can show: 1601-01-01 to 9999-12-31 (the last day of dates).
    static constexpr LONGLONG kMaxTicks = (2958466 + KV_DAYS_1601_TO_1899) * KV_TICKS_PER_DAY - 1;

    // ---- automation dates ------------------------------------------------------------------
    static DATE DateFromUnixMicroseconds(LONGLONG us);
    // Read to the millisecond, as the chart reads dates; value_error for a date out of range.
    static LONGLONG UnixMillisecondsFromDate(DATE date);

    // ---- Python objects
    // -------------------------------------------------------------------------- A
    // datetime.datetime or datetime.date (midnight) as microseconds since 1970; false for any other
    // object.
    static bool UnixMicrosecondsFromPython(py::handle value, LONGLONG& us);
    // A numpy.datetime64 scalar as a file time; false for any other object, value_error for NaT
    // or a time out of range.
    static bool TicksFromNumpyScalar(py::handle value, LONGLONG& ticks);
    // An aware datetime in UTC.
    static py::object DatetimeFromUnixMicroseconds(LONGLONG us);

    // ---- datetime64 units --------------------------------------------------------------------
    // How a count of a datetime64 unit becomes ticks: ticks = count * multiply / divide (divide
    // rounds down; one of the two is 1). False for a unit not handled here ("<M8[ns]" and the
    // like name the unit).
    struct Unit {
        LONGLONG multiply = 1;
        LONGLONG divide = 1;
    };
    static bool UnitOf(const std::string& dtypeText, Unit& unit);
    // count in unit as a file time; false when out of the range the chart shows. Inline: it
    // runs once per sample of a column.
    static bool TicksFromCount(LONGLONG count, const Unit& unit, LONGLONG& ticks) {
        if (unit.divide != 1) {
            const LONGLONG q = count / unit.divide;
            ticks = kUnixEpochTicks + (count % unit.divide < 0 ? q - 1 : q) * unit.multiply;
            return InRange(ticks);
        }
        // Checked in counts of the unit first, so that the product cannot overflow.
        if (count < -kUnixEpochTicks / unit.multiply - 1 ||
            count > (kMaxTicks - kUnixEpochTicks) / unit.multiply + 1)
            return false;
        ticks = kUnixEpochTicks + count * unit.multiply;
        return InRange(ticks);
    }

    // Microseconds since 1970 as a file time and back (rounding down).
    static LONGLONG TicksFromUnixMicroseconds(LONGLONG us) { return kUnixEpochTicks + us * 10; }
    static LONGLONG UnixMicrosecondsFromTicks(LONGLONG ticks);
    static bool InRange(LONGLONG ticks) { return ticks >= 0 && ticks <= kMaxTicks; }
};
