/*
 * Converts Python values to VARIANTs and VARIANTs to Python values, arrays included. FromPython
 * tries the Python types in a fixed order and hands arrays and sequences to ArrayFromNumpy and
 * ArrayFromSequence, which call it again for elements that are VARIANTs themselves. ToPython
 * resolves references first, then arrays through ArrayToPython, then single values, and the array
 * code comes back to it through ElementToPython. Strings, arrays and object references put into a
 * VARIANT belong to it, while a file-time record is only borrowed. Times pass through PyTime in
 * both directions.
 */
#include "PyVariant.h"

#include "PyDispatch.h"
#include "PyFileTime.h"
#include "PyMissing.h"
#include "PyTime.h"
#include "PyUnknown.h"

#include "platform/ole/VarTypeSize.h"

#include <pybind11/numpy.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// numpy when the program has imported it; None otherwise (numpy values cannot exist then).
py::object LoadedNumpy() {
    return py::module_::import("sys").attr("modules").attr("get")("numpy");
}

// A module of None makes the test false, so callers can pass LoadedNumpy's result without checking
// it.
bool IsInstance(py::handle value, const py::object& module, const char* type) {
    return !module.is_none() && py::isinstance(value, module.attr(type));
}

std::string TypeNameOf(py::handle value) {
    return py::str(py::type::of(value).attr("__name__")).cast<std::string>();
}

// Picks the first type that holds the value, in the order VT_I4, VT_I8, VT_UI8. So 2147483647
// becomes VT_I4, 2147483648 becomes VT_I8, 2 to the power 63 becomes VT_UI8, and 2 to the power 64
// raises value_error.
void FromInteger(py::handle value, VARIANT& out) {
    // PyNumber_Index takes ints and objects with __index__, such as numpy integers, but refuses
    // floats, so no fraction is cut off silently.
    py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number)
        throw py::error_already_set();
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow == 0) {
        const bool small =
            v >= std::numeric_limits<LONG>::min() && v <= std::numeric_limits<LONG>::max();
        out.vt = small ? VT_I4 : VT_I8;
        if (small)
            out.lVal = static_cast<LONG>(v);
        else
            out.llVal = v;
        return;
    }
    if (overflow > 0) {
        const unsigned long long u = PyLong_AsUnsignedLongLong(number.ptr());
        if (!PyErr_Occurred()) {
            out.vt = VT_UI8;
            out.ullVal = u;
            return;
        }
        // The pending OverflowError has to go before more Python calls are made for the message
        // below.
        PyErr_Clear();
    }
    throw py::value_error("the integer " + py::str(number).cast<std::string>() +
                          " does not fit in 64 bits");
}

// A currency value is a 64-bit count of ten-thousandths. Rounding follows the current decimal
// context, half to even by default: 12.34565 scales to 123456.5, is stored as 123456 and reads
// back as 12.3456.
void FromDecimal(py::handle value, VARIANT& out) {
    py::object scaled = (value * py::int_(10000)).attr("to_integral_value")();
    py::int_ units(scaled);
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(units.ptr(), &overflow);
    if (overflow != 0)
        throw py::value_error("the amount " + py::str(value).cast<std::string>() +
                              " does not fit in a currency value");
    out.vt = VT_CY;
    out.cyVal.int64 = v;
}

// Goes by way of whole microseconds, so a last digit of 100 nanoseconds is rounded down.
DATE DateFromTicks(LONGLONG ticks) {
    return PyTime::DateFromUnixMicroseconds(PyTime::UnixMicrosecondsFromTicks(ticks));
}

// The element type of a safe array for a numpy dtype; VT_EMPTY when there is none.
VARTYPE ElementTypeOf(const py::dtype& dtype) {
    const char kind = dtype.kind();
    const auto size = dtype.itemsize();
    switch (kind) {
    case 'b':
        return VT_BOOL;
    case 'i':
        return size == 1 ? VT_I1 : size == 2 ? VT_I2 : size == 4 ? VT_I4 : VT_I8;
    case 'u':
        return size == 1 ? VT_UI1 : size == 2 ? VT_UI2 : size == 4 ? VT_UI4 : VT_UI8;
    // A half-precision float widens to VT_R4, and a long double is reduced to VT_R8;
    // ArrayFromNumpy has numpy do the conversion.
    case 'f':
        return size <= 4 ? VT_R4 : VT_R8;
    case 'M':
        return VT_DATE;
    case 'U':
    case 'S':
        return VT_BSTR;
    case 'O':
        return VT_VARIANT;
    // Complex numbers, timedeltas and structured types end up here, and ArrayFromNumpy answers
    // VT_EMPTY with a type_error.
    default:
        return VT_EMPTY;
    }
}

// Names the numpy type with the same memory layout as the element type, which lets both array
// directions copy the whole block with memcpy. With nullptr the callers convert element by
// element, so a type may be listed here only if its bytes agree exactly.
const char* NumpyTypeOf(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
        return "i1";
    case VT_I2:
        return "i2";
    case VT_I4:
    case VT_INT:
        return "i4";
    case VT_I8:
        return "i8";
    case VT_UI1:
        return "u1";
    case VT_UI2:
        return "u2";
    case VT_UI4:
    case VT_UINT:
        return "u4";
    case VT_UI8:
        return "u8";
    case VT_R4:
        return "f4";
    case VT_R8:
        return "f8";
    default:
        return nullptr;
    }
}

// Access to a safe array's data for the length of a scope.
class ArrayData {
public:
    // When access fails the constructor throws and the destructor does not run, so each unaccess
    // has a matching access.
    explicit ArrayData(SAFEARRAY* array) : m_array(array) {
        if (FAILED(SafeArrayAccessData(array, &m_data)))
            throw py::value_error("the safe array cannot be read");
    }
    ~ArrayData() { SafeArrayUnaccessData(m_array); }
    ArrayData(const ArrayData&) = delete;
    ArrayData& operator=(const ArrayData&) = delete;
    void* Data() const { return m_data; }

private:
    SAFEARRAY* m_array;
    void* m_data = nullptr;
};

// A new safe array that is destroyed unless handed over.
class NewArray {
public:
    // The bounds are given leftmost dimension first, as SafeArrayCreate expects them.
    NewArray(VARTYPE vt, std::vector<SAFEARRAYBOUND>& bounds)
        : m_array(SafeArrayCreate(vt, static_cast<UINT>(bounds.size()), bounds.data())) {
        if (m_array == nullptr)
            throw py::value_error("the array is too large for a safe array");
    }
    ~NewArray() {
        if (m_array != nullptr)
            SafeArrayDestroy(m_array);
    }
    NewArray(const NewArray&) = delete;
    NewArray& operator=(const NewArray&) = delete;
    SAFEARRAY* Get() const { return m_array; }
    // Clearing m_array keeps the destructor from destroying the array; from here on the caller
    // owns it.
    SAFEARRAY* Release() {
        SAFEARRAY* a = m_array;
        m_array = nullptr;
        return a;
    }

private:
    SAFEARRAY* m_array;
};

} // namespace

// The order of the tests matters, since several Python types pass more than one of them. For
// strings, objects and arrays the type tag is set only once the resource has been obtained, so a
// conversion that throws leaves nothing in out to free.
void PyVariant::FromPython(py::handle value, VARIANT& out, VARTYPE declared) {
    // Overwrites out without clearing it, so the caller must not pass a VARIANT that still owns
    // something.
    VariantInit(&out);
    PyObject* o = value.ptr();
    if (value.is_none()) {
        if (declared == VT_DISPATCH || declared == VT_UNKNOWN)
            out.vt = declared; // a null object, as a script passes Nothing
        return;
    }
    if (py::isinstance<PyMissing>(value)) {
        out.vt = VT_ERROR;
        out.scode = DISP_E_PARAMNOTFOUND;
        return;
    }
    const bool dispatch = py::isinstance<PyDispatch>(value);
    if (dispatch || py::isinstance<PyUnknown>(value)) {
        IUnknown* object =
            dispatch ? value.cast<PyDispatch&>().Get() : value.cast<PyUnknown&>().Get();
        // This reference belongs to the VARIANT, and VariantClear releases it.
        object->AddRef();
        out.vt = dispatch ? VT_DISPATCH : VT_UNKNOWN;
        out.punkVal = object; // the same place as pdispVal
        return;
    }
    if (py::isinstance<PyFileTime>(value)) {
        out.vt = VT_RECORD; // borrowed for the call: the argument list keeps the object alive
        out.pvRecord = value.cast<PyFileTime&>().Record();
        return;
    }
    // Has to come before the integer test: bool derives from int, and True would otherwise be
    // passed as a VT_I4 of 1.
    if (PyBool_Check(o)) {
        out.vt = VT_BOOL;
        out.boolVal = o == Py_True ? VARIANT_TRUE : VARIANT_FALSE;
        return;
    }
    if (PyLong_Check(o)) {
        FromInteger(value, out);
        return;
    }
    // numpy's float64 derives from Python's float and is taken here too; float32 does not and
    // reaches the nb_float test near the end.
    if (PyFloat_Check(o)) {
        out.vt = VT_R8;
        out.dblVal = PyFloat_AS_DOUBLE(o);
        return;
    }
    if (PyUnicode_Check(o)) {
        // The length is passed along with the text, so an embedded null character does not end it
        // here. A string with a lone surrogate has no UTF-8 form and raises Python's own error.
        Py_ssize_t size = 0;
        const char* text = PyUnicode_AsUTF8AndSize(o, &size);
        if (text == nullptr)
            throw py::error_already_set();
        out.bstrVal = SysAllocStringUtf8(std::string_view(text, static_cast<size_t>(size)));
        out.vt = VT_BSTR;
        return;
    }
    LONGLONG us = 0;
    if (PyTime::UnixMicrosecondsFromPython(value, us)) {
        out.vt = VT_DATE;
        out.date = PyTime::DateFromUnixMicroseconds(us);
        return;
    }
    py::object numpy = LoadedNumpy();
    if (IsInstance(value, numpy, "ndarray")) {
        py::array array = py::reinterpret_borrow<py::array>(value);
        // A zero-dimensional array has no bounds to build a safe array from, so its one element is
        // converted as a single value.
        if (array.ndim() == 0) {
            FromPython(array.attr("item")(), out, declared);
            return;
        }
        SAFEARRAY* sa = ArrayFromNumpy(value);
        // The element type is read back from the finished array, so the tag always agrees with
        // what ArrayFromNumpy chose.
        VARTYPE element = VT_EMPTY;
        SafeArrayGetVartype(sa, &element);
        out.vt = static_cast<VARTYPE>(VT_ARRAY | element);
        out.parray = sa;
        return;
    }
    // numpy's bool_ does not derive from Python's bool, so PyBool_Check misses it, and without
    // this case it would go on to the number tests.
    if (IsInstance(value, numpy, "bool_")) {
        out.vt = VT_BOOL;
        out.boolVal = value.cast<bool>() ? VARIANT_TRUE : VARIANT_FALSE;
        return;
    }
    LONGLONG ticks = 0;
    if (PyTime::TicksFromNumpyScalar(value, ticks)) {
        out.vt = VT_DATE;
        out.date = DateFromTicks(ticks);
        return;
    }
    if (PyBytes_Check(o) || PyByteArray_Check(o)) {
        const std::string bytes = py::bytes(py::reinterpret_borrow<py::object>(value));
        std::vector<SAFEARRAYBOUND> bounds{{static_cast<ULONG>(bytes.size()), 0}};
        NewArray array(VT_UI1, bounds);
        // The temporary ArrayData lasts until the end of this statement, so the array is unlocked
        // again before it is handed over.
        std::memcpy(ArrayData(array.Get()).Data(), bytes.data(), bytes.size());
        out.vt = VT_ARRAY | VT_UI1;
        out.parray = array.Release();
        return;
    }
    if (PyList_Check(o) || PyTuple_Check(o)) {
        out.parray = ArrayFromSequence(value);
        out.vt = VT_ARRAY | VT_VARIANT;
        return;
    }
    // Has to come before the nb_float test, because Decimal can also be turned into a float and
    // would then lose its exact decimal digits.
    if (IsInstance(value, py::module_::import("decimal"), "Decimal")) {
        FromDecimal(value, out);
        return;
    }
    // Takes what is not an int but has __index__, numpy's integer scalars above all.
    if (PyIndex_Check(o)) {
        FromInteger(value, out);
        return;
    }
    if (Py_TYPE(o)->tp_as_number != nullptr && Py_TYPE(o)->tp_as_number->nb_float != nullptr) {
        out.vt = VT_R8;
        out.dblVal = value.cast<double>();
        return;
    }
    throw py::type_error("a " + TypeNameOf(value) +
                         " has no automation form (numbers, "
                         "booleans, texts, dates, arrays and plotvia objects have)");
}

// Lays the elements out flat in safe array order and then copies them in one of four ways: as a
// block for plain numbers, or one by one for booleans, times, and texts or objects. The rows 1 2 3
// and 4 5 6 of a 2 by 3 array are stored as 1 4 2 5 3 6. The caller owns the result.
SAFEARRAY* PyVariant::ArrayFromNumpy(py::handle value) {
    py::module_ numpy = py::module_::import("numpy");
    py::array array = py::reinterpret_borrow<py::array>(value);
    const VARTYPE vt = ElementTypeOf(array.dtype());
    if (vt == VT_EMPTY)
        throw py::type_error("a numpy array of " + py::str(array.dtype()).cast<std::string>() +
                             " has no automation form");
    if (array.ndim() > SAFEARRAY_MAX_DIMS)
        throw py::value_error("a safe array has at most 8 dimensions");
    std::vector<SAFEARRAYBOUND> bounds;
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
        // A bound holds a 32-bit count, and the cast below would turn a larger length into a small
        // one: 2 to the power 32 plus 1 would become 1.
        if (static_cast<unsigned long long>(array.shape(d)) > 0xFFFFFFFFull)
            throw py::value_error("the array is too large for a safe array");
        bounds.push_back({static_cast<ULONG>(array.shape(d)), 0});
    }
    NewArray result(vt, bounds);
    // A safe array keeps its leftmost index fastest: numpy's Fortran order.
    py::object flat = numpy.attr("ravel")(array, py::arg("order") = "F");
    const auto count = static_cast<size_t>(array.size());
    // Declared after result so that it is destroyed first: when a conversion below throws, the
    // array is unlocked before NewArray destroys it.
    ArrayData data(result.Get());
    if (const char* plain = NumpyTypeOf(vt)) {
        // Gives one contiguous block in native byte order and in exactly the element type, which
        // memcpy relies on. A big-endian or half-precision array is converted here.
        py::array items = numpy.attr("ascontiguousarray")(flat, py::arg("dtype") = plain);
        std::memcpy(data.Data(), items.data(), count * SafeArrayGetElemsize(result.Get()));
    } else if (vt == VT_BOOL) {
        py::array_t<bool> items = numpy.attr("ascontiguousarray")(flat, py::arg("dtype") = "bool");
        // numpy keeps a bool in one byte, whereas VARIANT_BOOL takes two and has -1 for true, so a
        // block copy would not do.
        auto* target = static_cast<VARIANT_BOOL*>(data.Data());
        for (size_t i = 0; i < count; ++i)
            target[i] = items.data()[i] ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (vt == VT_DATE) {
        PyTime::Unit unit;
        const std::string dtype = py::str(array.dtype().attr("str"));
        // UnitOf does not know months, years or multiples such as "[10ms]". numpy converts those
        // to microseconds, and unit is set to match.
        if (!PyTime::UnitOf(dtype, unit)) {
            flat = flat.attr("astype")("datetime64[us]");
            PyTime::UnitOf("[us]", unit);
        }
        py::array_t<LONGLONG> counts = flat.attr("astype")("int64");
        auto* target = static_cast<DATE*>(data.Data());
        for (size_t i = 0; i < count; ++i) {
            LONGLONG ticks = 0;
            if (!PyTime::TicksFromCount(counts.data()[i], unit, ticks))
                throw py::value_error("element " + std::to_string(i) +
                                      " is NaT or outside the years 1601 to 9999");
            target[i] = DateFromTicks(ticks);
        }
    } else {
        // tolist turns the elements into Python objects. Byte strings among them are decoded as
        // UTF-8, and a text that is not valid UTF-8 raises an error.
        py::list items = flat.attr("tolist")();
        auto* target = static_cast<char*>(data.Data());
        const UINT size = SafeArrayGetElemsize(result.Get());
        for (size_t i = 0; i < count; ++i) {
            py::object item = items[i];
            if (PyBytes_Check(item.ptr()))
                item = item.attr("decode")("utf-8");
            if (vt == VT_BSTR) {
                *reinterpret_cast<BSTR*>(target + i * size) =
                    SysAllocStringUtf8(item.cast<std::string>());
            } else {
                // Each slot is a whole VARIANT, so an object array may mix types and hold further
                // arrays.
                FromPython(item, *reinterpret_cast<VARIANT*>(target + i * size));
            }
        }
    }
    // The lock is released after this, when data goes out of scope; that works because ArrayData
    // keeps its own pointer to the array.
    return result.Release();
}

// Nested sequences become arrays within arrays, not further dimensions. The list 1, "a", (2, 3)
// gives three VARIANTs: a VT_I4, a VT_BSTR and a VT_ARRAY of VT_VARIANT with two elements.
SAFEARRAY* PyVariant::ArrayFromSequence(py::handle value) {
    py::sequence items = py::reinterpret_borrow<py::sequence>(value);
    std::vector<SAFEARRAYBOUND> bounds{{static_cast<ULONG>(items.size()), 0}};
    NewArray result(VT_VARIANT, bounds);
    ArrayData data(result.Get());
    auto* target = static_cast<VARIANT*>(data.Data());
    for (size_t i = 0; i < items.size(); ++i)
        FromPython(items[i], target[i]);
    return result.Release();
}

// Leaves v as it is and frees nothing in it: values are copied and objects are wrapped, so the
// caller still has to clear v.
py::object PyVariant::ToPython(const VARIANT& v) {
    if ((v.vt & VT_BYREF) != 0) {
        const VARTYPE base = v.vt & ~VT_BYREF;
        if (v.byref == nullptr)
            return py::none();
        // A reference to a VARIANT points to a complete one with its own type tag, so it is
        // converted directly.
        if (base == VT_VARIANT)
            return ToPython(*v.pvarVal);
        // Other references are read into a local VARIANT without the by-reference flag. For
        // arrays, strings and objects the referenced pointer is copied, for a record byref already
        // is the pointer, and for scalars just the bytes of the type are copied, four for VT_I4.
        // The union's members share one address, so writing through llVal fills the right one.
        VARIANT target;
        VariantInit(&target);
        target.vt = base;
        if ((base & VT_ARRAY) != 0 || base == VT_BSTR || base == VT_DISPATCH || base == VT_UNKNOWN)
            std::memcpy(&target.llVal, v.byref, sizeof(void*));
        else if (base == VT_RECORD)
            target.pvRecord = v.byref;
        else
            std::memcpy(&target.llVal, v.byref, VarTypeScalarSize(base));
        return ToPython(target); // borrowed: nothing in target is owned
    }
    if ((v.vt & VT_ARRAY) != 0)
        return v.parray != nullptr ? ArrayToPython(v.parray) : py::none();
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return py::none();
    case VT_I1:
        return py::int_(v.cVal);
    case VT_I2:
        return py::int_(v.iVal);
    case VT_I4:
        return py::int_(v.lVal);
    case VT_INT:
        return py::int_(v.intVal);
    case VT_I8:
        return py::int_(v.llVal);
    case VT_UI1:
        return py::int_(v.bVal);
    case VT_UI2:
        return py::int_(v.uiVal);
    case VT_UI4:
        return py::int_(v.ulVal);
    case VT_UINT:
        return py::int_(v.uintVal);
    case VT_UI8:
        return py::int_(v.ullVal);
    case VT_R4:
        return py::float_(v.fltVal);
    case VT_R8:
        return py::float_(v.dblVal);
    case VT_BOOL:
        return py::bool_(v.boolVal != VARIANT_FALSE);
    case VT_CY:
        // Shifting the exponent of an integer keeps the amount exact, with no float in between:
        // 123400 becomes Decimal 12.3400.
        return py::module_::import("decimal").attr("Decimal")(v.cyVal.int64).attr("scaleb")(-4);
    case VT_DATE:
        return PyTime::DatetimeFromUnixMicroseconds(PyTime::UnixMillisecondsFromDate(v.date) *
                                                    1000);
    case VT_BSTR:
        return py::str(BstrToUtf8(v.bstrVal));
    case VT_ERROR:
        // The code for an omitted argument becomes PyMissing again, the reverse of FromPython.
        // Other codes are returned unsigned, so 0x80004005 reads as 2147500037 rather than as a
        // negative number.
        if (v.scode == DISP_E_PARAMNOTFOUND)
            return PyMissing::Get();
        return py::int_(static_cast<ULONG>(v.scode));
    case VT_HRESULT:
        return py::int_(static_cast<ULONG>(v.lVal));
    case VT_DISPATCH:
        return v.pdispVal != nullptr ? PyDispatch::Wrap(v.pdispVal) : py::object(py::none());
    case VT_UNKNOWN: {
        if (v.punkVal == nullptr)
            return py::none();
        // An object that also answers IDispatch is wrapped as one, so that its members can be
        // used. The Release below drops the reference QueryInterface added.
        IDispatch* dispatch = nullptr;
        if (SUCCEEDED(
                v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
            py::object wrapped = PyDispatch::Wrap(dispatch);
            dispatch->Release();
            return wrapped;
        }
        return py::cast(PyUnknown(v.punkVal));
    }
    // The time is copied out as ticks, so the result does not depend on the record's lifetime. A
    // null record or one of another size leaves the switch and raises the type_error.
    case VT_RECORD:
        // The one record type the object model hands out is the file-time record.
        if (v.pvRecord != nullptr && (v.wReserved1 == sizeof(FILETIME) || v.wReserved1 == 0))
            return py::cast(PyFileTime(FileTimeToTicks(*static_cast<FILETIME*>(v.pvRecord))));
        break;
    default:
        break;
    }
    throw py::type_error("the variant type " + TypeName(v.vt) + " has no Python form");
}

py::object PyVariant::ElementToPython(SAFEARRAY* array, const void* element) {
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(array, &vt);
    if (vt == VT_VARIANT)
        return ToPython(*static_cast<const VARIANT*>(element));
    // Lends the element's bytes to a VARIANT so that ToPython can convert it. It must not be
    // cleared, since a string or object in it still belongs to the array.
    VARIANT borrowed;
    VariantInit(&borrowed);
    borrowed.vt = vt;
    std::memcpy(&borrowed.llVal, element, SafeArrayGetElemsize(array));
    return ToPython(borrowed);
}

// Plain numbers, booleans and dates become a numpy array of their own memory, and other element
// types become nested lists. Lower bounds are not kept: an array with indices 1 to 3 is indexed 0
// to 2 in Python.
py::object PyVariant::ArrayToPython(SAFEARRAY* array) {
    const UINT dims = SafeArrayGetDim(array);
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(array, &vt);
    std::vector<py::ssize_t> shape;
    size_t count = 1;
    for (UINT d = 1; d <= dims; ++d) {
        // These starting values describe an empty dimension, which also has an upper bound one
        // below its lower bound. Bounds of 1 and 3 give a length of 3.
        LONG low = 0, high = -1;
        SafeArrayGetLBound(array, d, &low);
        SafeArrayGetUBound(array, d, &high);
        shape.push_back(high >= low ? static_cast<py::ssize_t>(high - low + 1) : 0);
        count *= static_cast<size_t>(shape.back());
    }
    const UINT size = SafeArrayGetElemsize(array);
    ArrayData data(array);
    const auto* bytes = static_cast<const char*>(data.Data());
    // The leftmost index varies fastest in memory: Fortran strides.
    std::vector<py::ssize_t> strides;
    // Counted in bytes: a 2 by 3 array of doubles has strides 8 and 16, so element (1, 2) lies at
    // 8 + 32 = 40, the last of the six.
    py::ssize_t stride = size;
    for (py::ssize_t n : shape) {
        strides.push_back(stride);
        stride *= n;
    }
    if (const char* plain = NumpyTypeOf(vt)) {
        py::array result(py::dtype(plain), shape, strides);
        std::memcpy(result.mutable_data(), bytes, count * size);
        return py::object(std::move(result));
    }
    if (vt == VT_BOOL || vt == VT_DATE) {
        std::vector<py::ssize_t> itemStrides;
        // The strides are worked out again with numpy's item size, as a bool takes one byte and a
        // VARIANT_BOOL two. Both sides keep the same element order, so one running index serves
        // for source and target.
        py::ssize_t s = vt == VT_BOOL ? 1 : 8;
        for (py::ssize_t n : shape) {
            itemStrides.push_back(s);
            s *= n;
        }
        if (vt == VT_BOOL) {
            py::array result(py::dtype("bool"), shape, itemStrides);
            auto* target = static_cast<bool*>(result.mutable_data());
            for (size_t i = 0; i < count; ++i)
                target[i] = reinterpret_cast<const VARIANT_BOOL*>(bytes)[i] != VARIANT_FALSE;
            return py::object(std::move(result));
        }
        py::array result(py::dtype("datetime64[ms]"), shape, itemStrides);
        auto* target = static_cast<LONGLONG*>(result.mutable_data());
        // Dates are read to the millisecond, which the dtype reflects, and a single date out of
        // range fails the whole array.
        for (size_t i = 0; i < count; ++i)
            target[i] = PyTime::UnixMillisecondsFromDate(reinterpret_cast<const DATE*>(bytes)[i]);
        return py::object(std::move(result));
    }
    // Nested lists, the leftmost index outermost.
    std::function<py::list(UINT, size_t, size_t)> nest = [&](UINT d, size_t offset,
                                                             size_t step) -> py::list {
        py::list items;
        const size_t n = static_cast<size_t>(shape[d]);
        for (size_t i = 0; i < n; ++i) {
            // offset and step count elements, not bytes. In a 2 by 3 array the outer step is 1 and
            // the inner one 2, so the second inner list takes elements 1, 3 and 5.
            const size_t at = offset + i * step;
            if (d + 1 == dims)
                items.append(ElementToPython(array, bytes + at * size));
            else
                items.append(nest(d + 1, at, step * n));
        }
        return items;
    };
    // Without a dimension shape is empty, and nest would read past its end.
    if (dims == 0)
        return py::list();
    return nest(0, 0, 1);
}

std::string PyVariant::TypeName(VARTYPE vt) {
    // Indexed by the type's number, so the order must not change. Number 15 is not assigned and
    // stands as plain digits, as do types beyond the table other than VT_RECORD.
    static const char* const names[] = {
        "VT_EMPTY",   "VT_NULL", "VT_I2",       "VT_I4",    "VT_R4",     "VT_R8",      "VT_CY",
        "VT_DATE",    "VT_BSTR", "VT_DISPATCH", "VT_ERROR", "VT_BOOL",   "VT_VARIANT", "VT_UNKNOWN",
        "VT_DECIMAL", "15",      "VT_I1",       "VT_UI1",   "VT_UI2",    "VT_UI4",     "VT_I8",
        "VT_UI8",     "VT_INT",  "VT_UINT",     "VT_VOID",  "VT_HRESULT"};
    std::string text;
    if ((vt & VT_BYREF) != 0)
        text += "VT_BYREF|";
    if ((vt & VT_ARRAY) != 0)
        text += "VT_ARRAY|";
    // The mask removes the flags already written out, so an array of doubles reads
    // "VT_ARRAY|VT_R8".
    const VARTYPE base = vt & VT_TYPEMASK;
    if (base < std::size(names))
        text += names[base];
    else if (base == VT_RECORD)
        text += "VT_RECORD";
    else
        text += std::to_string(base);
    return text;
}
