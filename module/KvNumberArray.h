// A host's array of numbers read as doubles, the way the chart objects read the arrays hosts pass:
// an array (not by reference) of 16- or 32-bit integers, singles, doubles or dates (as their day
// numbers), taken from the lower to the upper bound of its first dimension. Nothing outside the
// array's data is ever read: an array whose element size does not match its type is refused.
#pragma once

#include "plotvia/OleTypes.h"

#include <cstddef>
#include <vector>

class KvNumberArray {
public:
    // True for the element types read as numbers.
    static bool IsNumberType(VARTYPE vt);
    // The size in bytes of an element of such a type.
    static std::size_t ElementSize(VARTYPE vt);
    // Element i of array data of such a type.
    static double Element(const void* data, VARTYPE vt, std::size_t i);
    // The number of elements of the first dimension, or -1 when the variant is no array (or a
    // by-reference one) or its bounds do not fit its data.
    static long Count(const VARIANT& array);
    // The values of a number array; false, with values untouched, for anything else.
    static bool Read(const VARIANT& array, std::vector<double>& values);
};
