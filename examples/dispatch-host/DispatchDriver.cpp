/*
 * Turns a member name and arguments in reading order into one IDispatch call. Call, Get, Put and
 * GetObject differ in the flags and the form of the arguments, and all pass through Invoke, which
 * keeps the ids found for this object in m_ids. The static helpers only wrap a value, so a text or
 * object inside stays the caller's.
 */
#include "DispatchDriver.h"

#include <algorithm>
#include <vector>

DispatchDriver::DispatchDriver(IDispatch* object) : m_object(object) {
    m_object->AddRef();
}

DispatchDriver::~DispatchDriver() {
    m_object->Release();
}

HRESULT DispatchDriver::Invoke(const std::u16string& name, WORD flags,
                               std::initializer_list<VARIANT> args, bool namedPut,
                               VARIANT* result) {
    auto found = m_ids.find(name);
    // A failed lookup is not stored, so the next call asks again. It also returns before result is
    // initialised.
    if (found == m_ids.end()) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
        DISPID id = DISPID_UNKNOWN;
        const HRESULT hr = m_object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        if (FAILED(hr))
            return hr;
        found = m_ids.emplace(name, id).first;
    }
    // Only the VARIANT structs are copied, not the texts or objects they point to. For (from, to)
    // the array holds to, then from.
    std::vector<VARIANT> reversed(args.begin(), args.end());
    std::reverse(reversed.begin(), reversed.end());
    // A property put must pass its new value as a named argument with this id; other calls name
    // none.
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), namedPut ? &putId : nullptr,
                      static_cast<UINT>(reversed.size()), namedPut ? 1u : 0u};
    // Initialising does not free an earlier value, so result must not own one on entry.
    if (result)
        VariantInit(result);
    UINT argErr = 0;
    return m_object->Invoke(found->second, IID_NULL, 0, flags, &params, result, nullptr, &argErr);
}

HRESULT DispatchDriver::Call(const std::u16string& name, std::initializer_list<VARIANT> args,
                             VARIANT* result) {
    return Invoke(name, DISPATCH_METHOD, args, false, result);
}

HRESULT DispatchDriver::Get(const std::u16string& name, VARIANT* result,
                            std::initializer_list<VARIANT> index) {
    return Invoke(name, DISPATCH_PROPERTYGET, index, false, result);
}

HRESULT DispatchDriver::Put(const std::u16string& name, const VARIANT& value) {
    return Invoke(name, DISPATCH_PROPERTYPUT, {value}, true, nullptr);
}

HRESULT DispatchDriver::GetObject(const std::u16string& name, IDispatch** object,
                                  std::initializer_list<VARIANT> args) {
    *object = nullptr;
    VARIANT value{};
    // Both flags let one call serve a property such as Markers and a method such as Add.
    HRESULT hr = Invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, false, &value);
    if (SUCCEEDED(hr) && (value.vt != VT_DISPATCH || value.pdispVal == nullptr))
        hr = DISP_E_TYPEMISMATCH;
    if (SUCCEEDED(hr)) {
        *object = value.pdispVal; // the reference passes to the caller
        return hr;
    }
    // Frees a value of the wrong type; on success it is skipped, since the caller now owns the
    // reference.
    VariantClear(&value);
    return hr;
}

VARIANT DispatchDriver::Number(double v) {
    VARIANT x{};
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}

VARIANT DispatchDriver::Integer(LONG v) {
    VARIANT x{};
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

VARIANT DispatchDriver::Date(DATE v) {
    VARIANT x{};
    x.vt = VT_DATE;
    x.date = v;
    return x;
}

VARIANT DispatchDriver::Text(BSTR v) {
    VARIANT x{};
    x.vt = VT_BSTR;
    x.bstrVal = v;
    return x;
}

VARIANT DispatchDriver::Boolean(bool v) {
    VARIANT x{};
    x.vt = VT_BOOL;
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}

VARIANT DispatchDriver::Object(IDispatch* v) {
    VARIANT x{};
    x.vt = VT_DISPATCH;
    x.pdispVal = v;
    return x;
}
