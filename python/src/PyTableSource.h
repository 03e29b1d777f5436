// plotvia.TableSource: one tag of a database table as a sample source a trend reads
// (trend.InitFromSamples(source)); the trend's pixel columns decide which rows the database
// hands out.
#pragma once

#include "PyDispatch.h"

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

class PyTableSource : public PyDispatch {
public:
    // Takes over a reference the caller owns to the source's IDispatch.
    explicit PyTableSource(IDispatch* owned) : PyDispatch(owned) {}
    static void Register(py::module_& m);
};
