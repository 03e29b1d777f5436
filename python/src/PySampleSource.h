// plotvia.SampleSource: the in-memory sample source, a Dispatch of IKvMemorySampleSource that a
// trend takes in InitFromSamples. from_numpy fills it from arrays in one pass without a Python
// loop, on several threads: times as datetime64 (any unit) or seconds since 1970 (UTC), values
// as numbers (NaN or an infinity: a sample without a value), qualities as integers of a
// convention (KvQuality: by default -1 good; without qualities a sample is good where there is a
// value and 0, bad, where there is none). A pandas Series, Index or DataFrame column
// goes in the same way (tz-aware times are converted to UTC).
#pragma once

#include "PyDispatch.h"

#include "kvsamples/KvQuality.h"
#include "kvsamples/KvSampleTypes.h"

#include <pybind11/numpy.h>

#include <string>

class KvMemorySampleSource;

class PySampleSource : public PyDispatch {
public:
    // Takes over a reference the caller owns to the source's IDispatch.
    explicit PySampleSource(IDispatch* owned) : PyDispatch(owned) {}
    static std::unique_ptr<PySampleSource> CreateEmpty();
    static std::unique_ptr<PySampleSource> FromNumpy(py::object times, py::object values,
                                                     py::object quality,
                                                     const std::string& qualityCodes = "minus-one",
                                                     const std::string& uncertain = "keep");
    static void Register(py::module_& m);
    // Adds the columns' samples after those held (readers hear of them once).
    void AppendNumpy(py::object times, py::object values, py::object quality,
                     const std::string& qualityCodes = "minus-one",
                     const std::string& uncertain = "keep");

    // (times as datetime64[ns], values as float64 with NaN where there is no value, qualities as
    // int32), copies of what the source holds.
    py::tuple ToNumpy() const;
    // (first, last) time as FileTime, or None without samples.
    py::object TimeRange() const;
    // The source itself, for a layout whose trend reads it.
    KvMemorySampleSource* Memory() const { return Source(); }

private:
    KvMemorySampleSource* Source() const;
    // Replaces the samples by the columns' (or adds them, append).
    void Write(py::object times, py::object values, py::object quality,
               const std::string& qualityCodes, const std::string& uncertain, bool append);

    // The qualities written so far: quality_codes 'auto' decides an append from them and the
    // appended ones together, not from the appended ones alone.
    KvQuality::Detector m_qualitySeen;
};
