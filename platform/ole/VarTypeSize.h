// Storage sizes of the variant types, shared by safe arrays and member tables.
#pragma once

#include "plotvia/OleTypes.h"

#include <cstddef>

// Bytes of a plain value of type vt (numbers, booleans, errors, currency, dates); 0 otherwise.
inline size_t VarTypeScalarSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_INT:
    case VT_UINT:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    default:
        return 0;
    }
}
