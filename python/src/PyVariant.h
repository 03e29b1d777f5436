// Conversions between Python objects and automation variants, both ways.
//
//   Python                          variant
//   None                            VT_EMPTY (VT_DISPATCH null where an object is declared)
//   bool, numpy.bool_               VT_BOOL
//   int, numpy integers             VT_I4, or VT_I8 beyond 32 bits
//   float, numpy floating           VT_R8 (VT_R4 comes back as float too)
//   str                             VT_BSTR
//   datetime, date, datetime64      VT_DATE (naive: UTC); dates come back as aware UTC datetimes
//   decimal.Decimal                 VT_CY (four decimals)
//   plotvia.Dispatch, Unknown       VT_DISPATCH, VT_UNKNOWN
//   plotvia.FileTime                VT_RECORD (the file-time record)
//   plotvia.Missing                 VT_ERROR DISP_E_PARAMNOTFOUND (an optional argument left out)
//   numpy.ndarray                   a safe array of its element type, any number of dimensions
//   list, tuple                     a one-dimensional safe array of variants
//   bytes                           a safe array of VT_UI1
//
// Safe arrays of numbers, booleans and dates come back as numpy arrays of their shape; arrays of
// texts, objects and variants as (nested) lists. Lower bounds are not kept.
#pragma once

#include "plotvia/OleAuto.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

class PyVariant {
public:
    // Fills out (which the caller clears) from value. declared is the parameter's type when the
    // type information names one (VT_EMPTY otherwise). Throws type_error or value_error for a
    // value without an automation form.
    static void FromPython(py::handle value, VARIANT& out, VARTYPE declared = VT_EMPTY);
    // The Python form of v (by-reference variants are followed); objects are wrapped again.
    static py::object ToPython(const VARIANT& v);
    // The name of a variant type, for messages ("VT_I4", "VT_ARRAY|VT_R8").
    static std::string TypeName(VARTYPE vt);

private:
    static SAFEARRAY* ArrayFromNumpy(py::handle array);
    static SAFEARRAY* ArrayFromSequence(py::handle sequence);
    static py::object ArrayToPython(SAFEARRAY* array);
    static py::object ElementToPython(SAFEARRAY* array, const void* element);
};
