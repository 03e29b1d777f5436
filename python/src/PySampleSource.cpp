#include "PySampleSource.h"

#include "PyEntry.h"
#include "PyFileTime.h"
#include "PyTime.h"

#include "kvsamples/KvMemorySampleSource.h"
#include "kvsamples/KvQuality.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace {

// No sample can have this index, as FromNumpy caps the count at 2^31 - 1.
constexpr size_t kNoProblem = std::numeric_limits<size_t>::max();

py::module_ Numpy() {
    return py::module_::import("numpy");
}

// pandas times that carry a zone, converted to UTC without one; anything else as it is.
py::object WithoutZone(py::object times) {
    // A pandas Series shows its zone through dt, an index carries it directly, hence the two
    // tests. Converting to None moves the time to UTC before dropping the zone: 12:00+02:00
    // becomes 10:00.
    if (py::hasattr(times, "dt") && py::hasattr(times.attr("dt"), "tz") &&
        !times.attr("dt").attr("tz").is_none())
        return times.attr("dt").attr("tz_convert")(py::none());
    if (py::hasattr(times, "tz") && py::hasattr(times, "tz_convert") && !times.attr("tz").is_none())
        return times.attr("tz_convert")(py::none());
    return times;
}

// How one column of times is read: each reader answers false for a time it cannot take.
struct CountReader { // datetime64 counts, or whole seconds
    const LONGLONG* counts;
    PyTime::Unit unit;
    bool operator()(size_t i, LONGLONG& ticks) const {
        // The smallest 64-bit integer is how numpy stores NaT, so it is refused before any
        // arithmetic.
        return counts[i] != std::numeric_limits<LONGLONG>::min() &&
               PyTime::TicksFromCount(counts[i], unit, ticks);
    }
};
struct SecondsReader { // floating-point seconds since 1970
    const double* seconds;
    bool operator()(size_t i, LONGLONG& ticks) const {
        const double s = seconds[i];
        // Written as a negation because a comparison with NaN is false. The bounds also keep the
        // product below within 64 bits: 3e11 seconds is 3e18 ticks, and the limit is about 9.2e18.
        if (!(s > -2e10 && s < 3e11)) // NaN, infinities, far outside 1601 to 9999
            return false;
        // Rounds to the nearest tick, so 0.25 seconds is 2,500,000 ticks after 1970. Near 1.7e9
        // seconds a double is itself only fine to about two ticks.
        ticks = PyTime::kUnixEpochTicks +
                static_cast<LONGLONG>(std::llround(s * static_cast<double>(KV_TICKS_PER_SECOND)));
        // The bounds above are coarse; this is the exact limit.
        return PyTime::InRange(ticks);
    }
};

// What FillRecords could not take. It is only recorded there because the GIL is released; the
// message needs Python objects and is built later.
struct Problem {
    size_t index = kNoProblem;
    bool quality = false; // else the time
};

// How the qualities are read (KvQuality); without qualities a sample is good where it has a
// value.
struct QualityReading {
    const LONGLONG* raw = nullptr;
    KvQuality::Convention convention = KvQuality::Convention::MinusOne;
    bool uncertainAsBad = false;
};

// The first problem that threads filling runs at once have found.
class FirstProblem {
public:
    void Note(const Problem& problem) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (problem.index < m_problem.index)
            m_problem = problem;
    }
    Problem Get() const { return m_problem; }

private:
    std::mutex m_mutex;
    Problem m_problem;
};

// Writes the n records of the samples from first on; stops at the first time or quality it
// cannot take.
template <class Reader>
bool FillRecords(tagSampleStruct* run, size_t first, size_t n, const Reader& times,
                 const double* values, const QualityReading& quality, FirstProblem& problem) {
    for (size_t i = first; i < first + n; ++i) {
        tagSampleStruct& r = run[i - first];
        r = tagSampleStruct{};
        if (!times(i, r.time)) {
            problem.Note({i, false});
            return false;
        }
        const double v = values[i];
        const bool valid = std::isfinite(v);
        if (valid) {
            r.value.vt = VT_R8;
            r.value.dblVal = v;
        }
        if (quality.raw == nullptr) {
            r.quality = valid ? KV_QUALITY_GOOD : KV_QUALITY_BAD;
            r.isValid = valid ? VARIANT_TRUE : VARIANT_FALSE;
            continue;
        }
        // Codes above 2^31 - 1 (OPC UA's bad ones) keep their bits, as a quality file's do.
        const LONGLONG q = quality.raw[i];
        if (q < std::numeric_limits<LONG>::min() || q > std::numeric_limits<ULONG>::max()) {
            problem.Note({i, true});
            return false;
        }
        const auto raw = static_cast<LONG>(static_cast<ULONG>(q));
        // A value of bad quality is kept but not drawn, as the CSV reader keeps it.
        KvQuality::Mark(r, raw, KvQuality::Classify(raw, quality.convention), valid,
                        quality.uncertainAsBad);
    }
    return true;
}

py::array OneDimensional(py::object column, const char* what) {
    // Lists and pandas columns become arrays here, while an existing array passes through
    // uncopied. A single number has no dimension and is refused below.
    py::array a = Numpy().attr("asarray")(column);
    if (a.ndim() != 1)
        throw py::value_error(std::string(what) + " must be one-dimensional, not of shape " +
                              py::str(a.attr("shape")).cast<std::string>());
    return a;
}

std::string DtypeText(const py::array& a) {
    return py::str(a.dtype()).cast<std::string>();
}

} // namespace

std::unique_ptr<PySampleSource> PySampleSource::CreateEmpty() {
    // FromNumpy calls this from within its own entry, so entries into the apartment have to nest.
    return InApartment([] {
        auto* source = new KvMemorySampleSource; // holds its creator's reference
        IDispatch* dispatch = source->MemorySource();
        return std::make_unique<PySampleSource>(dispatch);
    });
}

// Finds the C++ object behind the dispatch pointer. The result is borrowed: it stays valid only
// while something, normally this wrapper, holds a reference to the object. It would be null for a
// dispatch of another class; both factories here create a KvMemorySampleSource.
KvMemorySampleSource* PySampleSource::Source() const {
    return dynamic_cast<KvMemorySampleSource*>(CCmdTarget::FromIDispatch(Get()));
}

namespace {

// quality_codes and uncertain as the reading of the qualities.
QualityReading ReadingOf(const std::string& codes, const std::string& uncertain) {
    QualityReading reading;
    if (codes == "words" || !KvQuality::FromName(codes, reading.convention))
        throw py::value_error("quality_codes is 'auto', 'minus-one', 'opc-da' or 'opc-ua', not '" +
                              codes + "'");
    if (uncertain != "keep" && uncertain != "bad")
        throw py::value_error("uncertain is 'keep' or 'bad', not '" + uncertain + "'");
    reading.uncertainAsBad = uncertain == "bad";
    return reading;
}

// The convention the qualities show with those seen before, for quality_codes 'auto'.
KvQuality::Convention Detect(const LONGLONG* raw, size_t count, KvQuality::Detector& seen) {
    for (size_t i = 0; i < count; ++i)
        seen.Add(static_cast<LONG>(static_cast<ULONG>(raw[i])));
    return seen.Decide();
}

} // namespace

std::unique_ptr<PySampleSource> PySampleSource::FromNumpy(py::object times, py::object values,
                                                          py::object quality,
                                                          const std::string& qualityCodes,
                                                          const std::string& uncertain) {
    auto source = CreateEmpty();
    source->Write(std::move(times), std::move(values), std::move(quality), qualityCodes, uncertain,
                  false);
    return source;
}

void PySampleSource::AppendNumpy(py::object times, py::object values, py::object quality,
                                 const std::string& qualityCodes, const std::string& uncertain) {
    Write(std::move(times), std::move(values), std::move(quality), qualityCodes, uncertain, true);
}

void PySampleSource::Write(py::object times, py::object values, py::object quality,
                           const std::string& qualityCodes, const std::string& uncertain,
                           bool append) {
    QualityReading reading = ReadingOf(qualityCodes, uncertain);
    py::module_ numpy = Numpy();
    py::array timeColumn = OneDimensional(WithoutZone(times), "times");
    if (py::hasattr(values, "to_numpy") && !py::isinstance<py::array>(values))
        values = values.attr("to_numpy")(py::arg("dtype") = "float64",
                                         py::arg("na_value") = std::nan(""));
    py::array valueColumn = OneDimensional(values, "values");
    const size_t count = static_cast<size_t>(timeColumn.size());
    if (static_cast<size_t>(valueColumn.size()) != count)
        throw py::value_error("times and values differ in length: " + std::to_string(count) +
                              " and " + std::to_string(valueColumn.size()));
    if (count > static_cast<size_t>(std::numeric_limits<LONG>::max()))
        throw py::value_error("a sample source holds at most 2^31 - 1 samples");
    if (std::string("biuf").find(valueColumn.dtype().kind()) == std::string::npos)
        throw py::type_error("values must be numbers, not " + DtypeText(valueColumn));
    auto valueArray =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(valueColumn);
    if (!valueArray)
        throw py::error_already_set();

    py::array_t<LONGLONG, py::array::c_style | py::array::forcecast> qualityArray;
    KvQuality::Detector seen = append ? m_qualitySeen : KvQuality::Detector{};
    if (!quality.is_none()) {
        py::array column = OneDimensional(quality, "quality");
        if (std::string("biu").find(column.dtype().kind()) == std::string::npos)
            throw py::type_error("quality must be integers (-1 good), not " + DtypeText(column));
        if (static_cast<size_t>(column.size()) != count)
            throw py::value_error("quality has " + std::to_string(column.size()) + " entries for " +
                                  std::to_string(count) + " samples");
        qualityArray =
            py::array_t<LONGLONG, py::array::c_style | py::array::forcecast>::ensure(column);
        if (reading.convention == KvQuality::Convention::Automatic)
            reading.convention = Detect(qualityArray.data(), count, seen);
    }

    // The times as counts of their unit, or as seconds.
    const char kind = timeColumn.dtype().kind();
    PyTime::Unit unit;
    py::array timeData;
    bool seconds = false;
    if (kind == 'M') {
        if (!PyTime::UnitOf(py::str(timeColumn.dtype().attr("str")), unit)) {
            timeColumn = timeColumn.attr("astype")("datetime64[ns]");
            PyTime::UnitOf("[ns]", unit);
        }
        timeData = numpy.attr("ascontiguousarray")(timeColumn.attr("view")("int64"));
    } else if (kind == 'i' || kind == 'u') {
        unit = PyTime::Unit{KV_TICKS_PER_SECOND, 1};
        timeData = numpy.attr("ascontiguousarray")(timeColumn, py::arg("dtype") = "int64");
    } else if (kind == 'f') {
        seconds = true;
        timeData = numpy.attr("ascontiguousarray")(timeColumn, py::arg("dtype") = "float64");
    } else if (kind == 'O' && count > 0) {
        // datetime objects (aware ones among them): one by one.
        py::array_t<LONGLONG> us(static_cast<py::ssize_t>(count));
        for (size_t i = 0; i < count; ++i) {
            LONGLONG value = 0;
            if (!PyTime::UnixMicrosecondsFromPython(timeColumn[py::int_(i)], value))
                throw py::type_error("times[" + std::to_string(i) + "] is no time");
            us.mutable_data()[i] = value;
        }
        unit = PyTime::Unit{10, 1};
        timeData = us;
    } else if (count > 0) {
        throw py::type_error("times must be datetime64 or seconds since 1970, not " +
                             DtypeText(timeColumn));
    }

    InApartment([&] {
        KvMemorySampleSource* target = Source();
        FirstProblem problem;
        const double* valueData = valueArray.data();
        reading.raw = quality.is_none() ? nullptr : qualityArray.data();
        const void* timePointer = count > 0 ? timeData.data() : nullptr;
        bool filled = false;
        const auto fill = [&](tagSampleStruct* run, std::size_t first, std::size_t n) {
            if (seconds)
                return FillRecords(run, first, n,
                                   SecondsReader{static_cast<const double*>(timePointer)},
                                   valueData, reading, problem);
            return FillRecords(run, first, n,
                               CountReader{static_cast<const LONGLONG*>(timePointer), unit},
                               valueData, reading, problem);
        };
        if (append) {
            // The source tells the trends that read it, on this thread.
            filled = target->AppendRecords(count, fill);
        } else {
            py::gil_scoped_release free; // plain memory from here on, filled on several threads
            filled = target->AssignRecords(count, fill, true);
        }
        if (!filled) {
            const Problem first = problem.Get();
            const std::string at = "[" + std::to_string(first.index) + "]";
            if (first.quality)
                throw py::value_error("quality" + at + " does not fit in 32 bits");
            throw py::value_error("times" + at + " = " +
                                  py::str(timeColumn[py::int_(first.index)]).cast<std::string>() +
                                  " is not a time from 1601 to 9999");
        }
    });
    m_qualitySeen = seen;
}

py::tuple PySampleSource::ToNumpy() const {
    return InApartment([&] {
        // A reference to the source's own records, not a copy; the arrays below are filled from it
        // within this one entry.
        const KvSampleRecords& records = Source()->Records();
        const auto n = static_cast<py::ssize_t>(records.size());
        py::array times(py::dtype("datetime64[ns]"), std::vector<py::ssize_t>{n});
        py::array_t<double> values(n);
        py::array_t<int32_t> qualities(n);
        // datetime64 elements are stored as 64-bit counts, so they can be written as such.
        auto* t = static_cast<LONGLONG*>(times.mutable_data());
        for (py::ssize_t i = 0; i < n; ++i) {
            const tagSampleStruct& r = records[static_cast<size_t>(i)];
            const LONGLONG since1970 = r.time - PyTime::kUnixEpochTicks;
            // Tested before multiplying, as a tick is 100 nanoseconds and the product could
            // overflow. The limit is about 9.2e16 ticks, or 292 years either side of 1970, and the
            // lower bound stays clear of the value numpy reads as NaT.
            if (since1970 > std::numeric_limits<LONGLONG>::max() / 100 ||
                since1970 < std::numeric_limits<LONGLONG>::min() / 100 + 1)
                throw py::value_error("sample " + std::to_string(i) +
                                      " lies outside the years datetime64[ns] holds (1678 to "
                                      "2261)");
            t[i] = since1970 * 100;
            // A sample without a value becomes NaN, which from_numpy reads back as a sample
            // without a value.
            values.mutable_data()[i] = r.isValid ? r.value.dblVal : std::nan("");
            qualities.mutable_data()[i] = r.quality;
        }
        return py::make_tuple(times, values, qualities);
    });
}

py::object PySampleSource::TimeRange() const {
    // The return type is spelled out because the two returns differ, None and a tuple.
    return InApartment([&]() -> py::object {
        const KvSampleRecords& records = Source()->Records();
        if (records.empty())
            return py::none();
        // Takes the ends of the list, so it relies on the records being in time order.
        return py::make_tuple(PyFileTime(records.front().time), PyFileTime(records.back().time));
    });
}

void PySampleSource::Register(py::module_& m) {
    // Registered with PyDispatch as its base, so a source is accepted wherever a Dispatch is,
    // connect() included.
    py::class_<PySampleSource, PyDispatch>(m, "SampleSource", R"(The in-memory sample source.

A Dispatch of IKvMemorySampleSource (Count, Decimals, Unit, Add, ValueAt, ...) that a trend
reads: trend.InitFromSamples(source). SampleSource() is empty; SampleSource.from_numpy fills one
from arrays.)")
        .def(py::init(&PySampleSource::CreateEmpty))
        .def_static("from_numpy", &PySampleSource::FromNumpy, py::arg("times"), py::arg("values"),
                    py::arg("quality") = py::none(), py::arg("quality_codes") = "minus-one",
                    py::arg("uncertain") = "keep",
                    R"(A source holding the samples of the given columns, in one pass.

times: datetime64 of any unit (naive values are UTC) or seconds since 1970-01-01 UTC (int or
float); tz-aware pandas times are converted to UTC. values: numbers; NaN or an infinity is a
sample without a value. quality: integers read as quality_codes says: "minus-one" (-1 good,
any other number bad), "opc-da" (192..255 good, 64..127 uncertain, else bad), "opc-ua" (status
codes: 0x0... good, 0x4... uncertain, 0x8... bad; up to 2^32 - 1) or "auto" (decided from the
qualities as a quality file's are). Without quality a sample is good where it has a value and
bad (0) where not. A bad sample is kept but not drawn; an uncertain one is drawn unless
uncertain="bad". Samples out of time order are sorted (stable).)")
        .def("append_numpy", &PySampleSource::AppendNumpy, py::arg("times"), py::arg("values"),
             py::arg("quality") = py::none(), py::arg("quality_codes") = "minus-one",
             py::arg("uncertain") = "keep",
             R"(Adds the samples of the given columns (as from_numpy reads them) after those held;
trends that read the source take just these. Samples earlier than the last one held are merged
in time order. On a bad time or quality nothing is added.)")
        .def("to_numpy", &PySampleSource::ToNumpy,
             "(times as datetime64[ns], values as float64 with NaN where there is no value, "
             "qualities as int32): copies of the samples held.")
        .def("time_range", &PySampleSource::TimeRange,
             "(first, last) time of the samples as FileTime, or None without samples.")
        .def("__repr__", [](const PySampleSource& s) {
            return "<plotvia.SampleSource, " + std::to_string(s.Source()->Records().size()) +
                   " samples>";
        });
}
