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

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
    y -= m <= 2;
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, int& y, int& m, int& d) {
    z += 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<LONGLONG>(yoe) + era * 400 + (m <= 2));
}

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
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

LONGLONG PyTime::UnixMillisecondsFromDate(DATE date) {
    // Python's datetime reaches from year 1 to 9999; dates count from 30 December 1899.
    if (!std::isfinite(date) || date < -693593.0 || date >= 2958466.0)
        throw py::value_error("the automation date " + std::to_string(date) +
                              " is outside the years 1 to 9999");
    const double whole = std::trunc(date);
    const double fraction = std::fabs(date - whole);
    const auto ms = static_cast<LONGLONG>(std::llround(fraction * 86400000.0));
    return (static_cast<LONGLONG>(whole) - kDays1899To1970) * 86400000LL + ms;
}

bool PyTime::UnixMicrosecondsFromPython(py::handle value, LONGLONG& us) {
    ImportDatetime();
    PyObject* o = value.ptr();
    if (PyDateTime_Check(o)) {
        const LONGLONG days =
            DaysFromCivil(PyDateTime_GET_YEAR(o), PyDateTime_GET_MONTH(o), PyDateTime_GET_DAY(o));
        us = days * kUsPerDay +
             ((PyDateTime_DATE_GET_HOUR(o) * 60LL + PyDateTime_DATE_GET_MINUTE(o)) * 60 +
              PyDateTime_DATE_GET_SECOND(o)) *
                 1000000 +
             PyDateTime_DATE_GET_MICROSECOND(o);
        py::object offset = value.attr("utcoffset")();
        if (!offset.is_none()) {
            PyObject* d = offset.ptr();
            us -= (PyDateTime_DELTA_GET_DAYS(d) * 86400LL + PyDateTime_DELTA_GET_SECONDS(d)) *
                      1000000 +
                  PyDateTime_DELTA_GET_MICROSECONDS(d);
        }
        return true;
    }
    if (PyDate_Check(o)) {
        us = DaysFromCivil(PyDateTime_GET_YEAR(o), PyDateTime_GET_MONTH(o), PyDateTime_GET_DAY(o)) *
             kUsPerDay;
        return true;
    }
    return false;
}

bool PyTime::TicksFromNumpyScalar(py::handle value, LONGLONG& ticks) {
    py::object numpy = py::module_::import("sys").attr("modules").attr("get")("numpy");
    if (numpy.is_none() || !py::isinstance(value, numpy.attr("datetime64")))
        return false;
    const auto us = value.attr("astype")("datetime64[us]").attr("astype")("int64").cast<LONGLONG>();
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
    LONGLONG within = us - day * kUsPerDay;
    int y = 0, m = 0, d = 0;
    CivilFromDays(day, y, m, d);
    if (y < 1 || y > 9999)
        throw py::value_error("the time is outside the years 1 to 9999");
    const int micro = static_cast<int>(within % 1000000);
    within /= 1000000;
    PyObject* result = PyDateTimeAPI->DateTime_FromDateAndTime(
        y, m, d, static_cast<int>(within / 3600), static_cast<int>(within / 60 % 60),
        static_cast<int>(within % 60), micro, PyDateTime_TimeZone_UTC, PyDateTimeAPI->DateTimeType);
    if (result == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(result);
}

bool PyTime::UnitOf(const std::string& dtypeText, Unit& unit) {
    const auto open = dtypeText.find('[');
    const auto close = dtypeText.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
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
