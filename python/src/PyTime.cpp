/*
 * Converts Python and numpy times to counts since 1970, file-time ticks and automation dates, and
 * counts back to aware datetimes. UnixMicrosecondsFromPython measures a datetime as its difference
 * from the shared Epoch object, and DatetimeFromUnixMicroseconds adds such a difference back.
 * ImportDatetime has to run before the C datetime macros or Epoch are used.
 */
#include "PyTime.h"

#include <datetime.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr LONGLONG kUsPerDay = 86400LL * 1000000;
constexpr LONGLONG kDays1899To1970 = 25569;

void ImportDatetime() {
    if (PyDateTimeAPI == nullptr) {
        PyDateTime_IMPORT;
        if (PyDateTimeAPI == nullptr)
            throw py::error_already_set();
    }
}

// 1970-01-01 00:00 UTC as an aware datetime, made once (kept to the process's end).
PyObject* Epoch() {
    static PyObject* epoch = PyDateTimeAPI->DateTime_FromDateAndTime(
        1970, 1, 1, 0, 0, 0, 0, PyDateTime_TimeZone_UTC, PyDateTimeAPI->DateTimeType);
    if (epoch == nullptr)
        throw py::error_already_set();
    return epoch;
}

// C++ division cuts toward zero, which would put times before an epoch in the wrong day.
// FloorDiv(-1, 10) has quotient 0 and remainder -1, so it returns -1.
LONGLONG FloorDiv(LONGLONG a, LONGLONG b) {
    const LONGLONG q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

DATE PyTime::DateFromUnixMicroseconds(LONGLONG us) {
    const LONGLONG since1899 = us + kDays1899To1970 * kUsPerDay;
    const LONGLONG day = FloorDiv(since1899, kUsPerDay);
    const double fraction =
        static_cast<double>(since1899 - day * kUsPerDay) / static_cast<double>(kUsPerDay);
    // Before day 0 the fraction is subtracted, because it still counts forward into the day. Six
    // hours before 30 December 1899 gives day -1 and fraction 0.75, so the date is -1.75.
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

LONGLONG PyTime::UnixMillisecondsFromDate(DATE date) {
    // Python's datetime reaches from year 1 to 9999; dates count from 30 December 1899.
    if (!std::isfinite(date) || date < -693593.0 || date >= 2958466.0)
        throw py::value_error("the automation date " + std::to_string(date) +
                              " is outside the years 1 to 9999");
    // The mirror of the split above: -1.75 gives whole -1 and fraction 0.75, that is 18:00 on day
    // -1. The range test comes first, as casting NaN or a huge double to an integer is undefined.
    const double whole = std::trunc(date);
    const double fraction = std::fabs(date - whole);
    const auto ms = static_cast<LONGLONG>(std::llround(fraction * 86400000.0));
    return (static_cast<LONGLONG>(whole) - kDays1899To1970) * 86400000LL + ms;
}

bool PyTime::UnixMicrosecondsFromPython(py::handle value, LONGLONG& us) {
    ImportDatetime();
    PyObject* o = value.ptr();
    py::object instant;
    // Tested before PyDate_Check, which also accepts a datetime and would drop its time of day.
    if (PyDateTime_Check(o)) {
        instant = py::reinterpret_borrow<py::object>(value);
        if (value.attr("utcoffset")().is_none()) // naive: UTC
            instant =
                instant.attr("replace")(py::arg("tzinfo") = py::handle(PyDateTime_TimeZone_UTC));
    } else if (PyDate_Check(o)) {
        instant = py::reinterpret_steal<py::object>(PyDateTimeAPI->DateTime_FromDateAndTime(
            PyDateTime_GET_YEAR(o), PyDateTime_GET_MONTH(o), PyDateTime_GET_DAY(o), 0, 0, 0, 0,
            PyDateTime_TimeZone_UTC, PyDateTimeAPI->DateTimeType));
        if (!instant)
            throw py::error_already_set();
    } else {
        return false;
    }
    py::object since = instant - py::handle(Epoch());
    PyObject* d = since.ptr();
    // A timedelta keeps seconds and microseconds non-negative and puts the sign in the days: one
    // second before 1970 is -1 day and 86399 seconds, which adds up to -1000000.
    us = (PyDateTime_DELTA_GET_DAYS(d) * 86400LL + PyDateTime_DELTA_GET_SECONDS(d)) * 1000000 +
         PyDateTime_DELTA_GET_MICROSECONDS(d);
    return true;
}

bool PyTime::TicksFromNumpyScalar(py::handle value, LONGLONG& ticks) {
    py::object numpy = py::module_::import("sys").attr("modules").attr("get")("numpy");
    if (numpy.is_none() || !py::isinstance(value, numpy.attr("datetime64")))
        return false;
    const auto us = value.attr("astype")("datetime64[us]").attr("astype")("int64").cast<LONGLONG>();
    // numpy stores NaT as the smallest int64, so it has to be caught before the count is used as a
    // time.
    if (us == std::numeric_limits<LONGLONG>::min())
        throw py::value_error("NaT is not a time");
    ticks = TicksFromUnixMicroseconds(us);
    if (!InRange(ticks))
        throw py::value_error("the time " + py::str(value).cast<std::string>() +
                              " is outside the years 1601 to 9999");
    return true;
}

py::object PyTime::DatetimeFromUnixMicroseconds(LONGLONG us) {
    ImportDatetime();
    const LONGLONG day = FloorDiv(us, kUsPerDay);
    const LONGLONG within = us - day * kUsPerDay;
    // Tested before the day is narrowed to int for PyDelta_FromDSU.
    if (day < -719162 || day > 2932896) // 0001-01-01 and 9999-12-31
        throw py::value_error("the time is outside the years 1 to 9999");
    py::object since = py::reinterpret_steal<py::object>(
        PyDelta_FromDSU(static_cast<int>(day), static_cast<int>(within / 1000000),
                        static_cast<int>(within % 1000000)));
    if (!since)
        throw py::error_already_set();
    return py::handle(Epoch()) + since;
}

bool PyTime::UnitOf(const std::string& dtypeText, Unit& unit) {
    const auto open = dtypeText.find('[');
    const auto close = dtypeText.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    // "<M8[ns]" yields "ns". A multiple such as "[10ms]" matches no entry and returns false.
    const std::string name = dtypeText.substr(open + 1, close - open - 1);
    const struct {
        const char* name;
        Unit unit;
    } units[] = {
        {"ns", {1, 100}},
        {"us", {10, 1}},
        {"ms", {10000, 1}},
        {"s", {KV_TICKS_PER_SECOND, 1}},
        {"m", {60 * KV_TICKS_PER_SECOND, 1}},
        {"h", {3600 * KV_TICKS_PER_SECOND, 1}},
        {"D", {KV_TICKS_PER_DAY, 1}},
        {"W", {7 * KV_TICKS_PER_DAY, 1}},
    };
    for (const auto& u : units)
        if (name == u.name) {
            unit = u.unit;
            return true;
        }
    return false;
}

LONGLONG PyTime::UnixMicrosecondsFromTicks(LONGLONG ticks) {
    return FloorDiv(ticks - kUnixEpochTicks, 10);
}
