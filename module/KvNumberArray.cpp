/*
 * Copies a host's numeric SAFEARRAY into doubles. Read relies on Count to check the variant and
 * its bounds, then compares element type and size before it locks the data. Element and
 * ElementSize treat an unlisted type as a double, so IsNumberType has to be asked first.
 */
#include "module/KvNumberArray.h"

#include "plotvia/OleAuto.h"

std::size_t KvNumberArray::ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I2:
        return sizeof(SHORT);
    case VT_I4:
        return sizeof(LONG);
    case VT_R4:
        return sizeof(float);
    default:
        return sizeof(double); // VT_R8 and VT_DATE
    }
}

bool KvNumberArray::IsNumberType(VARTYPE vt) {
    return vt == VT_I2 || vt == VT_I4 || vt == VT_R4 || vt == VT_R8 || vt == VT_DATE;
}

double KvNumberArray::Element(const void* data, VARTYPE vt, std::size_t i) {
    switch (vt) {
    case VT_I2:
        return static_cast<const SHORT*>(data)[i];
    case VT_I4:
        return static_cast<const LONG*>(data)[i];
    case VT_R4:
        return static_cast<const float*>(data)[i];
    default:
        return static_cast<const double*>(data)[i]; // VT_R8 and VT_DATE
    }
}

// The first dimension's elements come first in the data; all dimensions together bound it.
long KvNumberArray::Count(const VARIANT& array) {
    if ((array.vt & VT_ARRAY) == 0 || (array.vt & VT_BYREF) != 0 || array.parray == nullptr)
        return -1;
    SAFEARRAY* sa = array.parray;
    const UINT dims = SafeArrayGetDim(sa);
    if (dims == 0)
        return -1;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(sa, 1, &lower)) || FAILED(SafeArrayGetUBound(sa, 1, &upper)))
        return -1;
    // Widened first, since bounds from -2147483648 to 2147483647 would overflow a 32-bit LONG.
    // Bounds 5 to 9 give 5; an upper bound one below the lower gives 0, a valid empty array.
    const long long count = static_cast<long long>(upper) - lower + 1;
    long long total = 1;
    for (UINT d = 0; d < dims; ++d)
        total *= sa->rgsabound[d].cElements;
    // A 3 by 0 array has 3 elements in its first dimension but no data, so it is refused.
    if (count < 0 || count > total)
        return -1;
    return static_cast<long>(count);
}

bool KvNumberArray::Read(const VARIANT& array, std::vector<double>& values) {
    const VARTYPE vt = static_cast<VARTYPE>(array.vt & ~VT_ARRAY);
    const long count = Count(array);
    // The order matters: a negative count may mean a null parray, which must not reach
    // SafeArrayGetElemsize.
    if (count < 0 || !IsNumberType(vt) || SafeArrayGetElemsize(array.parray) != ElementSize(vt))
        return false;
    // Filled apart and swapped in at the end, so a failed lock leaves values as they were.
    std::vector<double> read(static_cast<std::size_t>(count));
    if (count > 0) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(array.parray, &data)))
            return false;
        for (std::size_t i = 0; i < read.size(); ++i)
            read[i] = Element(data, vt, i);
        SafeArrayUnaccessData(array.parray);
    }
    values.swap(read);
    return true;
}
