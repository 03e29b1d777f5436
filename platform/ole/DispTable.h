// Member tables: what an interface offers to late binding. Each entry names a member, its
// DISPID, its kind (get, put, method), its parameters with their names, types, optional flags
// and defaults, and binds to the interface's C++ method, so Invoke calls the very method an
// early-bound caller calls. Parameter types come from the method's signature; a table entry may
// override a type where C++ cannot tell (VARIANT_BOOL and SHORT are one type: .Type(VT_BOOL);
// DATE and double likewise: .Type(VT_DATE)).
//
//     const CDispInterface kvChartScaleTable(IID_IKvChartScale, u"IKvChartScale", {
//         DispGet(1, u"Start", &IKvChartScale::get_Start),
//         DispGet(4, u"IsVisible", &IKvChartScale::get_IsVisible).Type(VT_BOOL),
//         DispPut(4, u"IsVisible", &IKvChartScale::put_IsVisible).Type(VT_BOOL),
//         DispMethod(10, u"SetRange", &IKvChartScale::SetRange, {u"StartVal", u"StopVal"}),
//         DispMethod(24, u"UnZoom", &IKvPlotvia::UnZoom, {DispOptional(u"NumLevels", 0)}),
//     });
//
// Parameter names are listed for the method's parameters in order. When the method has exactly
// one parameter more than names are listed and that last parameter is a pointer, it is the
// return value ([out, retval]); other pointer parameters are by-reference out parameters.
// A get lists only its index parameters (usually none); a put lists its index parameters and
// the value comes last, unnamed.
#pragma once

#include "platform/ole/DispArgAdapter.h"

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

enum class DispKind : WORD {
    Method = DISPATCH_METHOD,
    Get = DISPATCH_PROPERTYGET,
    Put = DISPATCH_PROPERTYPUT,
    PutRef = DISPATCH_PROPERTYPUTREF,
};

// Member and parameter names compare without regard to ASCII letter case.
bool DispNamesEqual(std::u16string_view a, std::u16string_view b);

// One parameter as a table declares it.
struct DispArg {
    DispArg(const WCHAR* argName) : name(argName) {}
    DispArg& Type(VARTYPE t) {
        vt = t;
        return *this;
    }
    std::u16string name;
    VARTYPE vt = VT_EMPTY; // VT_EMPTY: the type of the C++ parameter
    bool optional = false;
    bool hasDefault = false;
    VARTYPE defaultVt = VT_EMPTY; // VT_I4, VT_R8, VT_BOOL or VT_BSTR
    double defaultNumber = 0.0;
    std::u16string defaultText;
};
// Optional without a default: a VARIANT parameter then receives VT_ERROR with
// DISP_E_PARAMNOTFOUND; any other type receives the type's zero.
inline DispArg DispOptional(const WCHAR* name) {
    DispArg a(name);
    a.optional = true;
    return a;
}
inline DispArg DispOptionalWith(const WCHAR* name, VARTYPE vt, double number,
                                const WCHAR* text = u"") {
    DispArg a = DispOptional(name);
    a.hasDefault = true;
    a.defaultVt = vt;
    a.defaultNumber = number;
    a.defaultText = text;
    return a;
}
inline DispArg DispOptional(const WCHAR* name, int defaultValue) {
    return DispOptionalWith(name, VT_I4, defaultValue);
}
inline DispArg DispOptional(const WCHAR* name, double defaultValue) {
    return DispOptionalWith(name, VT_R8, defaultValue);
}
inline DispArg DispOptional(const WCHAR* name, bool defaultValue) {
    return DispOptionalWith(name, VT_BOOL, defaultValue ? -1 : 0);
}
inline DispArg DispOptional(const WCHAR* name, const WCHAR* defaultValue) {
    return DispOptionalWith(name, VT_BSTR, 0, defaultValue);
}

// One parameter as the type information holds it.
struct DispParamInfo {
    std::u16string name;
    VARTYPE vt = VT_EMPTY; // declared type, without VT_BYREF
    bool out = false;      // by-reference out parameter
    bool optional = false;
    bool hasDefault = false;
    VARTYPE defaultVt = VT_EMPTY;
    double defaultNumber = 0.0;
    std::u16string defaultText;
};

class CDispMember {
public:
    // Calls the bound method: self is the interface pointer, args one prepared variant per C++
    // parameter (by-reference variants for out parameters and the return value).
    using Call = std::function<HRESULT(void* self, VARIANT* args)>;

    CDispMember& Hidden() {
        hidden = true;
        return *this;
    }
    // For a method that reads its out value on entry: a late-bound caller may preset the result
    // variant with a number, which reaches the method converted to the result type (anything
    // else reaches it as the type's zero).
    CDispMember& SeedsResult() {
        seedsResult = true;
        return *this;
    }
    // Overrides the type of the property value (get: result, put: value) or a method's result.
    CDispMember& Type(VARTYPE vt);

    DISPID dispid = DISPID_UNKNOWN;
    std::u16string name;
    DispKind kind = DispKind::Method;
    std::vector<DispParamInfo> params; // without the return value
    bool hasRetval = false;
    VARTYPE retvalVt = VT_EMPTY;
    bool hidden = false;
    bool seedsResult = false;
    Call call; // empty for members declared only (event interfaces)
};

namespace plv_disp {

template <class T> using AdapterOf = Adapter<std::remove_cvref_t<T>>;

template <class... A, size_t... Is>
HRESULT CallWith(auto&& invoke, VARIANT* args, std::index_sequence<Is...>) {
    std::tuple<AdapterOf<A>...> ad;
    HRESULT hr = S_OK;
    ((SUCCEEDED(hr) ? (void)(hr = std::get<Is>(ad).Load(args[Is])) : (void)0), ...);
    if (SUCCEEDED(hr))
        hr = invoke(std::get<Is>(ad).Pass()...);
    (std::get<Is>(ad).Store(args[Is]), ...);
    return hr;
}

// Builds the parameter list and the call of a member from a method pointer and its names.
CDispMember MakeMember(DISPID dispid, const WCHAR* name, DispKind kind,
                       std::initializer_list<DispArg> args, std::vector<VARTYPE> cppTypes,
                       std::vector<bool> cppOut, CDispMember::Call call);

template <class I, class... A>
CDispMember Bind(DISPID dispid, const WCHAR* name, DispKind kind, HRESULT (I::*pmf)(A...),
                 std::initializer_list<DispArg> args) {
    CDispMember::Call call = [pmf](void* self, VARIANT* vargs) -> HRESULT {
        I* target = static_cast<I*>(self);
        auto invoke = [target, pmf](auto&&... values) -> HRESULT {
            return (target->*pmf)(std::forward<decltype(values)>(values)...);
        };
        return CallWith<A...>(invoke, vargs, std::index_sequence_for<A...>{});
    };
    return MakeMember(dispid, name, kind, args, {AdapterOf<A>::vt...}, {AdapterOf<A>::out...},
                      std::move(call));
}

} // namespace plv_disp

template <class I, class... A>
CDispMember DispGet(DISPID dispid, const WCHAR* name, HRESULT (I::*pmf)(A...),
                    std::initializer_list<DispArg> indexArgs = {}) {
    return plv_disp::Bind(dispid, name, DispKind::Get, pmf, indexArgs);
}
template <class I, class... A>
CDispMember DispPut(DISPID dispid, const WCHAR* name, HRESULT (I::*pmf)(A...),
                    std::initializer_list<DispArg> indexArgs = {}) {
    return plv_disp::Bind(dispid, name, DispKind::Put, pmf, indexArgs);
}
template <class I, class... A>
CDispMember DispPutRef(DISPID dispid, const WCHAR* name, HRESULT (I::*pmf)(A...),
                       std::initializer_list<DispArg> indexArgs = {}) {
    return plv_disp::Bind(dispid, name, DispKind::PutRef, pmf, indexArgs);
}
template <class I, class... A>
CDispMember DispMethod(DISPID dispid, const WCHAR* name, HRESULT (I::*pmf)(A...),
                       std::initializer_list<DispArg> args = {}) {
    return plv_disp::Bind(dispid, name, DispKind::Method, pmf, args);
}
// A member described without a C++ method: the methods of an event interface, which sinks
// receive through IDispatch::Invoke. Every argument needs its type (DispArg::Type).
CDispMember DispDeclare(DISPID dispid, const WCHAR* name, std::initializer_list<DispArg> args,
                        VARTYPE retvalVt = VT_EMPTY);

// The member table of one interface. Construct it once (a namespace-scope constant in the .cpp
// next to the implementing class); it registers itself under its interface identifier so that
// dispatch parts find it, and carries the type information built from it.
class CDispInterface {
public:
    CDispInterface(REFIID iid, const WCHAR* name, std::initializer_list<CDispMember> members);
    ~CDispInterface();
    CDispInterface(const CDispInterface&) = delete;
    CDispInterface& operator=(const CDispInterface&) = delete;

    const IID& GetIID() const { return m_iid; }
    const std::u16string& GetName() const { return m_name; }
    const std::vector<CDispMember>& GetMembers() const { return m_members; }
    // The member with that DISPID whose kind is among flags (get and method both answer a
    // DISPATCH_METHOD | DISPATCH_PROPERTYGET call), or null.
    const CDispMember* FindMember(DISPID dispid, WORD flags) const;
    // Case-insensitive: the first member of that name, or null.
    const CDispMember* FindMember(std::u16string_view name) const;
    // The type information of this table, one reference added.
    ITypeInfo* GetTypeInfo() const;

    // The table registered for iid, or null.
    static const CDispInterface* Lookup(REFIID iid);

private:
    IID m_iid;
    std::u16string m_name;
    std::vector<CDispMember> m_members;
    ITypeInfo* m_typeInfo;
};
