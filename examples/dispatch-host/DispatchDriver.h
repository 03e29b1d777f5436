// Calls members of an automation object by name through its IDispatch, as a script host does:
// names are looked up once with GetIDsOfNames, arguments are passed last-first to Invoke.
#pragma once

#include <plotvia/IDispatch.h>
#include <plotvia/OleAuto.h>

#include <initializer_list>
#include <string>
#include <unordered_map>

class DispatchDriver {
public:
    // Takes a reference of its own on object.
    explicit DispatchDriver(IDispatch* object);
    ~DispatchDriver();
    DispatchDriver(const DispatchDriver&) = delete;
    DispatchDriver& operator=(const DispatchDriver&) = delete;

    // Each returns the status of the call; result (when given) receives the member's value and
    // must be cleared by the caller.
    HRESULT Call(const std::u16string& name, std::initializer_list<VARIANT> args,
                 VARIANT* result = nullptr);
    HRESULT Get(const std::u16string& name, VARIANT* result,
                std::initializer_list<VARIANT> index = {});
    HRESULT Put(const std::u16string& name, const VARIANT& value);
    // A property or method result that is an object: *object receives its IDispatch (one
    // reference) or null; DISP_E_TYPEMISMATCH when the member answers something else.
    HRESULT GetObject(const std::u16string& name, IDispatch** object,
                      std::initializer_list<VARIANT> args = {});

    // Variants for arguments (the driver does not free them; texts are freed by the caller).
    static VARIANT Number(double v);
    static VARIANT Integer(LONG v);
    static VARIANT Date(DATE v);
    static VARIANT Text(BSTR v);
    static VARIANT Boolean(bool v);
    static VARIANT Object(IDispatch* v); // no reference taken

private:
    HRESULT Invoke(const std::u16string& name, WORD flags, std::initializer_list<VARIANT> args,
                   bool namedPut, VARIANT* result);

    IDispatch* m_object;
    std::unordered_map<std::u16string, DISPID> m_ids;
};
