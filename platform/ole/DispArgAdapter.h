// How one C++ parameter type of an interface method travels through a variant, for the member
// tables. An adapter names the variant type it expects (after the dispatcher converted the
// argument) and moves the value between the variant and the C++ call:
//   Load(v)  takes the value from the prepared variant (an out parameter gets a by-reference
//            variant pointing at storage of the declared type); may fail (DISP_E_TYPEMISMATCH)
//   Pass()   the value given to the method
//   Store(v) writes an out value back through the by-reference variant; releases what Load took
// Supported: SHORT (VT_I2 or VT_BOOL), LONG/INT, long and enumerations (VT_I4), ULONG/DWORD
// (VT_UI4, also OLE_COLOR), LONGLONG (VT_I8), ULONGLONG (VT_UI8), BYTE, float, double (VT_R8 or
// VT_DATE), CY, BSTR, VARIANT, IDispatch*, IUnknown*, pointers to interfaces declared with
// PLV_DECLARE_IID, pointers to each of these for out parameters, and pointers to plain records
// (VT_RECORD, passed through unchanged).
#pragma once

#include "plotvia/IDispatch.h"

#include <cstring>
#include <type_traits>

namespace plv_disp {

template <class T> struct ScalarVt;
template <> struct ScalarVt<SHORT> { static constexpr VARTYPE vt = VT_I2; };
template <> struct ScalarVt<LONG> { static constexpr VARTYPE vt = VT_I4; };
template <> struct ScalarVt<ULONG> { static constexpr VARTYPE vt = VT_UI4; };
template <> struct ScalarVt<USHORT> { static constexpr VARTYPE vt = VT_UI2; };
template <> struct ScalarVt<BYTE> { static constexpr VARTYPE vt = VT_UI1; };
template <> struct ScalarVt<float> { static constexpr VARTYPE vt = VT_R4; };
template <> struct ScalarVt<double> { static constexpr VARTYPE vt = VT_R8; };
template <> struct ScalarVt<LONGLONG> { static constexpr VARTYPE vt = VT_I8; };
template <> struct ScalarVt<ULONGLONG> { static constexpr VARTYPE vt = VT_UI8; };
template <> struct ScalarVt<CY> { static constexpr VARTYPE vt = VT_CY; };

template <class T>
concept Scalar = requires {
    ScalarVt<T>::vt;
};
template <class T>
concept Enum = std::is_enum_v<T> && sizeof(T) == sizeof(LONG);
template <class T>
concept DeclaredInterface = std::is_base_of_v<IUnknown, T> && requires {
    PlvInterfaceId<T>::Get();
};
template <class T>
concept Record =
    std::is_class_v<T> && std::is_trivially_copyable_v<T> && !std::is_base_of_v<IUnknown, T> &&
    !Scalar<T> && !std::is_same_v<T, VARIANT>;

// Storage of a by-reference variant's target.
template <class T> T* Target(VARIANT& v) {
    return static_cast<T*>(v.byref);
}

template <class T> struct Adapter; // unsupported parameter type: no specialisation

// ---- in parameters ---------------------------------------------------------------------------
template <Scalar T> struct Adapter<T> {
    static constexpr VARTYPE vt = ScalarVt<T>::vt;
    static constexpr bool out = false;
    T value{};
    HRESULT Load(VARIANT& v) {
        std::memcpy(&value, &v.llVal, sizeof(T));
        return S_OK;
    }
    T Pass() const { return value; }
    void Store(VARIANT&) {}
};
// C++ long (64 bits here) travels as a 32-bit VT_I4, as interfaces written with `long` expect.
template <> struct Adapter<long> {
    static constexpr VARTYPE vt = VT_I4;
    static constexpr bool out = false;
    long value = 0;
    HRESULT Load(VARIANT& v) {
        value = v.lVal;
        return S_OK;
    }
    long Pass() const { return value; }
    void Store(VARIANT&) {}
};
template <Enum T> struct Adapter<T> {
    static constexpr VARTYPE vt = VT_I4;
    static constexpr bool out = false;
    T value{};
    HRESULT Load(VARIANT& v) {
        value = static_cast<T>(v.lVal);
        return S_OK;
    }
    T Pass() const { return value; }
    void Store(VARIANT&) {}
};
template <> struct Adapter<BSTR> {
    static constexpr VARTYPE vt = VT_BSTR;
    static constexpr bool out = false;
    BSTR value = nullptr;
    HRESULT Load(VARIANT& v) {
        value = v.bstrVal;
        return S_OK;
    }
    BSTR Pass() const { return value; }
    void Store(VARIANT&) {}
};
template <> struct Adapter<LPCOLESTR> : Adapter<BSTR> {};
// A VARIANT parameter receives the argument as the caller passed it (by-reference kept).
template <> struct Adapter<VARIANT> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static constexpr bool out = false;
    VARIANT value{};
    HRESULT Load(VARIANT& v) {
        value = v;
        return S_OK;
    }
    VARIANT Pass() const { return value; }
    void Store(VARIANT&) {}
};
template <> struct Adapter<IUnknown*> {
    static constexpr VARTYPE vt = VT_UNKNOWN;
    static constexpr bool out = false;
    IUnknown* value = nullptr;
    HRESULT Load(VARIANT& v) {
        value = v.punkVal;
        return S_OK;
    }
    IUnknown* Pass() const { return value; }
    void Store(VARIANT&) {}
};
template <> struct Adapter<IDispatch*> {
    static constexpr VARTYPE vt = VT_DISPATCH;
    static constexpr bool out = false;
    IDispatch* value = nullptr;
    HRESULT Load(VARIANT& v) {
        value = v.pdispVal;
        return S_OK;
    }
    IDispatch* Pass() const { return value; }
    void Store(VARIANT&) {}
};
// Any other interface arrives as a dispatch pointer and is queried for the interface.
template <DeclaredInterface I>
requires(!std::is_same_v<I, IDispatch> && !std::is_same_v<I, IUnknown>) struct Adapter<I*> {
    static constexpr VARTYPE vt = VT_DISPATCH;
    static constexpr bool out = false;
    I* value = nullptr;
    HRESULT Load(VARIANT& v) {
        if (v.pdispVal == nullptr)
            return S_OK;
        void* p = nullptr;
        if (FAILED(v.pdispVal->QueryInterface(PlvIidOf<I>(), &p)))
            return DISP_E_TYPEMISMATCH;
        value = static_cast<I*>(p);
        return S_OK;
    }
    I* Pass() const { return value; }
    void Store(VARIANT&) {
        if (value != nullptr)
            value->Release();
        value = nullptr;
    }
};

// ---- out parameters (the variant is VT_BYREF | vt, pointing at storage) ---------------------
template <Scalar T> struct Adapter<T*> {
    static constexpr VARTYPE vt = ScalarVt<T>::vt;
    static constexpr bool out = true;
    T value{};
    HRESULT Load(VARIANT& v) {
        value = *Target<T>(v);
        return S_OK;
    }
    T* Pass() { return &value; }
    void Store(VARIANT& v) { *Target<T>(v) = value; }
};
template <> struct Adapter<long*> {
    static constexpr VARTYPE vt = VT_I4;
    static constexpr bool out = true;
    long value = 0;
    HRESULT Load(VARIANT& v) {
        value = *Target<LONG>(v);
        return S_OK;
    }
    long* Pass() { return &value; }
    void Store(VARIANT& v) { *Target<LONG>(v) = static_cast<LONG>(value); }
};
template <Enum T> struct Adapter<T*> {
    static constexpr VARTYPE vt = VT_I4;
    static constexpr bool out = true;
    T value{};
    HRESULT Load(VARIANT& v) {
        value = static_cast<T>(*Target<LONG>(v));
        return S_OK;
    }
    T* Pass() { return &value; }
    void Store(VARIANT& v) { *Target<LONG>(v) = static_cast<LONG>(value); }
};
template <> struct Adapter<BSTR*> {
    static constexpr VARTYPE vt = VT_BSTR;
    static constexpr bool out = true;
    BSTR value = nullptr;
    HRESULT Load(VARIANT& v) {
        value = *Target<BSTR>(v);
        return S_OK;
    }
    BSTR* Pass() { return &value; }
    void Store(VARIANT& v) { *Target<BSTR>(v) = value; }
};
template <> struct Adapter<VARIANT*> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static constexpr bool out = true;
    VARIANT* value = nullptr;
    HRESULT Load(VARIANT& v) {
        value = v.pvarVal;
        return S_OK;
    }
    VARIANT* Pass() { return value; }
    void Store(VARIANT&) {}
};
template <DeclaredInterface I> struct Adapter<I**> {
    static constexpr VARTYPE vt = std::is_same_v<I, IUnknown> ? VT_UNKNOWN : VT_DISPATCH;
    static constexpr bool out = true;
    I* value = nullptr;
    HRESULT Load(VARIANT&) { return S_OK; }
    I** Pass() { return &value; }
    void Store(VARIANT& v) {
        if constexpr (std::is_same_v<I, IUnknown>)
            *Target<IUnknown*>(v) = value;
        else
            *Target<IDispatch*>(v) = value;
    }
};
// Records travel as VT_RECORD (or VT_RECORD | VT_BYREF) with their address in pvRecord; no
// record information is kept. By value: copied from the caller's record. By pointer: the
// caller's record is passed through (in and out). As a return value the dispatcher hands an
// empty variant, which receives VT_RECORD with a copy from CoTaskMemAlloc and its size in
// wReserved1 (so VariantCopy can copy it and VariantClear frees it).
void* AllocRecordCopy(const void* data, size_t size);
template <Record R> struct Adapter<R> {
    static constexpr VARTYPE vt = VT_RECORD;
    static constexpr bool out = false;
    R value{};
    HRESULT Load(VARIANT& v) {
        if (v.pvRecord == nullptr)
            return DISP_E_TYPEMISMATCH;
        std::memcpy(&value, v.pvRecord, sizeof(R));
        return S_OK;
    }
    R Pass() const { return value; }
    void Store(VARIANT&) {}
};
template <Record R> struct Adapter<R*> {
    static constexpr VARTYPE vt = VT_RECORD;
    static constexpr bool out = true;
    R local{};
    R* value = nullptr;
    bool result = false;
    HRESULT Load(VARIANT& v) {
        result = v.vt == VT_EMPTY;
        value = result ? &local : static_cast<R*>(v.pvRecord);
        return value != nullptr ? S_OK : DISP_E_TYPEMISMATCH;
    }
    R* Pass() { return value; }
    void Store(VARIANT& v) {
        if (!result)
            return;
        static_assert(sizeof(R) <= 0xFFFF, "records travel with their size in 16 bits");
        v.pvRecord = AllocRecordCopy(&local, sizeof(R));
        v.vt = v.pvRecord != nullptr ? VT_RECORD : VT_EMPTY;
        v.wReserved1 = v.pvRecord != nullptr ? static_cast<WORD>(sizeof(R)) : 0;
    }
};

} // namespace plv_disp
