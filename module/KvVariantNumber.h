// Reading an automation variant as a number, the way every chart object reads a value a host
// passed in: an empty variant and one that does not coerce to a double read as 0.0. Text is
// parsed with the user's decimal separator; a by-reference variant is read through.
#pragma once

#include "plotvia/OleTypes.h"

class KvVariantNumber {
public:
    static double Read(const VARIANT& value);
};
