/*
 * Maps Python attribute reads, writes and calls to IDispatch calls on the wrapped object. A name
 * becomes a DISPID through IdOf, which remembers it per wrapper, and the member table, if the
 * object has one, decides which kind of access is meant. Nearly all accesses then meet in Invoke,
 * which fills a PyInvocation and runs it; only a read without a table entry probes the object
 * directly. The entry points do this work inside InApartment, and IdOf and Invoke are called from
 * within it. Wrappers own one reference each, so code that makes one adds a reference first or
 * hands its own over.
 */
#include "PyDispatch.h"

#include "PyBoundMember.h"
#include "PyComError.h"
#include "PyEntry.h"
#include "PyInvocation.h"
#include "PySampleSource.h"

#include "kvsamples/KvMemorySampleSource.h"
#include "platform/ole/VarTypeSize.h"
#include "platform/sys/WideText.h"
#include "plotvia/ComApi.h"

#include <algorithm>
#include <set>

namespace {

// Changes ASCII letters only; the bytes of multi-byte UTF-8 characters lie outside A to Z and pass
// through untouched.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

// COM guarantees the same IUnknown pointer for the same object, whereas its other interface
// pointers may differ, so this is the one to compare. If the query fails, the given pointer itself
// serves as the identity; null stays null.
IUnknown* IdentityOf(IDispatch* object) {
    IUnknown* identity = nullptr;
    if (object == nullptr ||
        FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))))
        return object;
    identity->Release(); // only compared, never used
    return identity;
}

// How a signature names a declared type.
std::string TypeText(VARTYPE vt) {
    switch (vt) {
    case VT_R4:
    case VT_R8:
        return "float";
    case VT_BOOL:
        return "bool";
    case VT_DATE:
        return "datetime";
    case VT_BSTR:
        return "str";
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return "object";
    case VT_RECORD:
        return "FileTime";
    case VT_CY:
        return "Decimal";
    case VT_VARIANT:
        return "value";
    default: // the other plain types are the integers
        // A type that has no scalar size, such as an array, is named "value" rather than "int".
        return VarTypeScalarSize(vt) > 0 ? "int" : "value";
    }
}

// Writes the default as a Python literal. An optional parameter without one shows as Missing, the
// marker a caller passes to leave it out.
std::string DefaultText(const DispParamInfo& p) {
    if (!p.hasDefault)
        return "Missing";
    switch (p.defaultVt) {
    case VT_BSTR:
        return "'" + Utf8FromWide(p.defaultText) + "'";
    case VT_BOOL:
        return p.defaultNumber != 0 ? "True" : "False";
    case VT_I4:
        // Printed as an integer, so a default of 0 reads "0" and not "0.0" as the float branch
        // below would give.
        return std::to_string(static_cast<long long>(p.defaultNumber));
    default:
        return py::str(py::float_(p.defaultNumber)).cast<std::string>();
    }
}

} // namespace

// Takes over the caller's reference through m_ref. If the object reports no type information, or
// any step of asking for it fails, m_table stays null and the other methods work without it;
// construction itself does not fail for that reason.
PyDispatch::PyDispatch(IDispatch* owned) : m_ref(owned) {
    UINT count = 0;
    ITypeInfo* info = nullptr;
    if (owned != nullptr && SUCCEEDED(owned->GetTypeInfoCount(&count)) && count > 0 &&
        SUCCEEDED(owned->GetTypeInfo(0, 0, &info)) && info != nullptr) {
        m_table = info->GetDispInterface(); // a table lives as long as the program
        info->Release();
    }
}

// The object must not be null. The reference added here is the one the new wrapper takes over, so
// the caller still owns its own and has to release it.
py::object PyDispatch::Wrap(IDispatch* object) {
    object->AddRef();
    auto* target = CCmdTarget::FromIDispatch(object);
    if (target != nullptr && dynamic_cast<KvMemorySampleSource*>(target) != nullptr)
        return py::cast(std::make_unique<PySampleSource>(object));
    return py::cast(std::make_unique<PyDispatch>(object));
}

// Another Dispatch yields a new wrapper of the same object; a string creates a new object.
py::object PyDispatch::Create(py::handle what) {
    return InApartment([&]() -> py::object {
        if (py::isinstance<PyDispatch>(what))
            return Wrap(what.cast<PyDispatch&>().Get());
        if (!py::isinstance<py::str>(what))
            throw py::type_error("Dispatch takes a programmatic identifier, a class identifier "
                                 "in braces or another Dispatch");
        const std::string text = what.cast<std::string>();
        const std::u16string wide = WideFromUtf8(text);
        CLSID clsid{};
        // An opening brace selects the class identifier form, anything else is looked up as a
        // programmatic identifier. An empty string takes the second path, and the length test
        // keeps wide[0] from being read for it.
        HRESULT hr = !wide.empty() && wide[0] == u'{' ? CLSIDFromString(wide.c_str(), &clsid)
                                                      : CLSIDFromProgID(wide.c_str(), &clsid);
        IDispatch* object = nullptr;
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&object));
        // A creation that reports success but delivers no pointer is raised as E_NOINTERFACE, so a
        // null never reaches Wrap.
        if (FAILED(hr) || object == nullptr) {
            PyComError::Failure failure;
            failure.hr = FAILED(hr) ? hr : E_NOINTERFACE;
            failure.member = "plotvia.Dispatch('" + text + "')";
            PyComError::Raise(failure);
        }
        // Wrap added a reference for the wrapper, so the one from CoCreateInstance is given back
        // right after.
        py::object wrapped = Wrap(object);
        object->Release();
        return wrapped;
    });
}

// Callers fetch the pointer here at the time of use instead of keeping it, so a call made after
// the reference was given back ends in a RuntimeError and not in a released object.
IDispatch* PyDispatch::Get() const {
    IDispatch* object = m_ref.Get();
    if (object == nullptr)
        throw std::runtime_error("the object was given back (plotvia has shut down)");
    return object;
}

std::string PyDispatch::InterfaceName() const {
    return m_table != nullptr ? Utf8FromWide(m_table->GetName()) : std::string("IDispatch");
}

std::string PyDispatch::Where(const std::string& name) const {
    return InterfaceName() + "." + name;
}

// Keyed by the lower-case name, so LineWidth and linewidth share one entry and the object is asked
// once. Failures raise before the emplace and are therefore not remembered; the next attempt asks
// again.
DISPID PyDispatch::IdOf(const std::string& name) {
    const std::string key = Lower(name);
    auto known = m_ids.find(key);
    if (known != m_ids.end())
        return known->second;
    std::u16string wide = WideFromUtf8(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = Get()->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) {
        PyComError::Failure failure;
        failure.hr = hr;
        failure.member = Where(name);
        PyComError::Raise(failure);
    }
    m_ids.emplace(key, id);
    return id;
}

// One name can have separate entries for get, put and method, so the kind has to match as well as
// the name. Any one of the bits in flags is enough. Null means either no such entry or no table.
const CDispMember* PyDispatch::FindMember(const std::string& name, WORD flags) const {
    if (m_table == nullptr)
        return nullptr;
    const std::u16string wide = WideFromUtf8(name);
    for (const CDispMember& m : m_table->GetMembers())
        if ((static_cast<WORD>(m.kind) & flags) != 0 && DispNamesEqual(m.name, wide))
            return &m;
    return nullptr;
}

// Matches the name whatever its kind, which lets callers tell a known member used the wrong way
// from an unknown name.
bool PyDispatch::HasMember(const std::string& name) const {
    return m_table != nullptr && m_table->FindMember(WideFromUtf8(name)) != nullptr;
}

// Performs one call: positional arguments, then keywords, then the value of a put. An empty
// putValue handle means the call is not a put. member may be null, in which case PyInvocation gets
// no declared types.
py::object PyDispatch::Invoke(const std::string& name, DISPID dispid, WORD flags, py::args args,
                              py::kwargs kwargs, py::handle putValue) {
    const CDispMember* member = m_table != nullptr ? m_table->FindMember(dispid, flags) : nullptr;
    PyInvocation call(Get(), Where(name), dispid, flags, member);
    for (py::handle value : args)
        call.Positional(value);
    if (kwargs && !kwargs.empty()) {
        // GetIDsOfNames expects the member's name first and its parameter names after it, so
        // keyword k has its id at k + 1. For Add(Handle=3) the names are Add and Handle, and
        // ids[1] belongs to Handle.
        std::vector<std::u16string> names{WideFromUtf8(name)};
        std::vector<std::string> keywords;
        for (auto item : kwargs) {
            keywords.push_back(py::str(item.first).cast<std::string>());
            names.push_back(WideFromUtf8(keywords.back()));
        }
        // The pointers are collected only once names is complete; a later push_back could move the
        // strings and leave earlier pointers dangling.
        std::vector<LPOLESTR> pointers;
        for (std::u16string& n : names)
            pointers.push_back(n.data());
        // Filled with DISPID_UNKNOWN beforehand, so a lookup that fails without writing to the
        // array still counts the keywords as unresolved.
        std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
        const HRESULT hr = Get()->GetIDsOfNames(IID_NULL, pointers.data(),
                                                static_cast<UINT>(pointers.size()), 0, ids.data());
        for (size_t k = 0; k < keywords.size(); ++k) {
            // On failure the ids show which name was at fault, and the first unresolved keyword is
            // the one reported.
            if (FAILED(hr) && ids[k + 1] == DISPID_UNKNOWN) {
                PyComError::Failure failure;
                failure.hr = hr;
                failure.member = Where(name);
                failure.argument = py::str(keywords[k]);
                failure.argumentText = "keyword '" + keywords[k] + "', no parameter of that name";
                PyComError::Raise(failure);
            }
            call.Named(ids[k + 1], kwargs[py::str(keywords[k])], keywords[k]);
        }
    }
    if (putValue)
        call.PutValue(putValue);
    return call.Run();
}

// With a table, the entry decides: a method or a property with parameters comes back as a bound
// member to be called later, a plain property is read at once. Python calls this only after its
// ordinary attribute lookup has failed, so attributes of the wrapper class take precedence over
// members of the object.
py::object PyDispatch::GetAttribute(py::handle self, const std::string& name) {
    if (name.rfind("__", 0) == 0) // Python's own protocol names are never members
        throw py::attribute_error(name);
    return InApartment([&]() -> py::object {
        auto bound = [&](WORD flags) {
            return py::cast(PyBoundMember(py::reinterpret_borrow<py::object>(self), name, flags));
        };
        if (m_table != nullptr) {
            if (FindMember(name, DISPATCH_METHOD) != nullptr)
                return bound(DISPATCH_METHOD);
            const CDispMember* get = FindMember(name, DISPATCH_PROPERTYGET);
            if (get != nullptr && !get->params.empty())
                return bound(DISPATCH_PROPERTYGET);
            if (get != nullptr)
                return Invoke(name, IdOf(name), DISPATCH_PROPERTYGET, py::args(), py::kwargs(),
                              py::handle());
            // A put-only member is refused here. A name the table lacks altogether goes on to the
            // probe below, where IdOf raises if the object does not know it either.
            if (HasMember(name))
                throw py::attribute_error(Where(name) + " can be set but not read");
        }
        // Without type information the object itself tells a property from a method.
        PyInvocation call(Get(), Where(name), IdOf(name), DISPATCH_PROPERTYGET, nullptr);
        // Invoke hands back the status instead of raising, because some failures here only say
        // what sort of member this is.
        const HRESULT hr = call.Invoke();
        if (SUCCEEDED(hr))
            return call.Results();
        // The name exists but cannot be read as a property, so it is taken for a method; nothing
        // is called until Python calls the bound member.
        if (hr == DISP_E_MEMBERNOTFOUND)
            return bound(DISPATCH_METHOD);
        // The member can be read but wants arguments. Both kinds are kept in the flags, since the
        // refusal does not rule out a method.
        if (hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTOPTIONAL)
            return bound(DISPATCH_METHOD | DISPATCH_PROPERTYGET);
        call.Fail(hr);
    });
}

// A name missing from the table is not refused here but passed on to IdOf, so the object itself
// has the last word on whether it exists.
void PyDispatch::SetAttribute(const std::string& name, py::handle value) {
    InApartment([&] {
        WORD flags = DISPATCH_PROPERTYPUT;
        if (m_table != nullptr) {
            const CDispMember* put = FindMember(name, DISPATCH_PROPERTYPUT);
            const CDispMember* putRef = FindMember(name, DISPATCH_PROPERTYPUTREF);
            if (put == nullptr && putRef == nullptr && HasMember(name))
                throw py::attribute_error(Where(name) + " can be read but not set");
            // By reference if that is the only way to set the member, or if both ways exist and
            // the value is a Dispatch. With both, assigning a number is an ordinary put.
            if (putRef != nullptr && (put == nullptr || py::isinstance<PyDispatch>(value)))
                flags = DISPATCH_PROPERTYPUTREF;
        }
        Invoke(name, IdOf(name), flags, py::args(), py::kwargs(), value);
    });
}

// For a put, the last positional argument is the value and those before it are indexes: arguments
// (2, 7) set index 2 to 7.
py::object PyDispatch::Call(const std::string& name, WORD flags, py::args args, py::kwargs kwargs) {
    return InApartment([&] {
        if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
            // Has to come before the slice, because size() - 1 would wrap around for an empty
            // tuple.
            if (args.empty())
                throw py::type_error(Where(name) + ": a put needs the value as its last argument");
            py::tuple index = args[py::slice(0, args.size() - 1, 1)];
            return Invoke(name, IdOf(name), flags, py::args(index), std::move(kwargs),
                          args[args.size() - 1]);
        }
        return Invoke(name, IdOf(name), flags, std::move(args), std::move(kwargs), py::handle());
    });
}

// Both kinds are passed because the default member may be a method or a property with parameters.
// The DISPID is fixed, so no lookup is needed; the name serves error messages and the keyword
// lookup in Invoke.
py::object PyDispatch::CallDefault(py::args args, py::kwargs kwargs) {
    return InApartment([&] {
        const WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
        const CDispMember* member =
            m_table != nullptr ? m_table->FindMember(DISPID_VALUE, flags) : nullptr;
        const std::string name = member != nullptr ? Utf8FromWide(member->name) : "(value)";
        return Invoke(name, DISPID_VALUE, flags, std::move(args), std::move(kwargs), py::handle());
    });
}

// With a table, an object lacking Count is refused with TypeError, the error Python itself gives
// for len() of something without a length. Without a table the object is simply asked.
LONG PyDispatch::Count() {
    if (m_table != nullptr && FindMember("Count", DISPATCH_PROPERTYGET) == nullptr)
        throw py::type_error(InterfaceName() + " is no collection (it has no Count)");
    return InApartment([&] {
        return Invoke("Count", IdOf("Count"), DISPATCH_PROPERTYGET, py::args(), py::kwargs(),
                      py::handle())
            .cast<LONG>();
    });
}

py::list PyDispatch::Members(py::handle self) const {
    // Calls the __dir__ of the built-in object type directly; dir(self) would lead back to this
    // method and recurse without end.
    py::list names = py::module_::import("builtins").attr("object").attr("__dir__")(self);
    // The set sorts the names and merges the entries of a member that has both a get and a put, so
    // it is listed once.
    std::set<std::string> members;
    if (m_table != nullptr)
        for (const CDispMember& m : m_table->GetMembers())
            if (!m.hidden && m.call)
                members.insert(Utf8FromWide(m.name));
    for (const std::string& name : members)
        names.append(name);
    return names;
}

// Prefers the method entry to the property get. Out parameters move from the argument list to the
// results, after the return value: a member Hit with X, an optional integer Y of default 0, an out
// parameter Top and a Boolean return value reads "Hit(X, Y=0) -> (bool, Top)".
std::string PyDispatch::Signature(const std::string& name) const {
    const CDispMember* m = FindMember(name, DISPATCH_METHOD);
    if (m == nullptr)
        m = FindMember(name, DISPATCH_PROPERTYGET);
    if (m == nullptr)
        return std::string();
    std::string text = Utf8FromWide(m->name) + "(";
    std::vector<std::string> outs;
    bool first = true;
    for (const DispParamInfo& p : m->params) {
        if (p.out) {
            outs.push_back(Utf8FromWide(p.name));
            continue;
        }
        text += (first ? "" : ", ") + Utf8FromWide(p.name);
        if (p.optional)
            text += "=" + DefaultText(p);
        // Cleared only after a listed parameter, so an out parameter in front does not leave a
        // stray comma.
        first = false;
    }
    text += ")";
    std::vector<std::string> results;
    if (m->hasRetval)
        results.push_back(TypeText(m->retvalVt));
    results.insert(results.end(), outs.begin(), outs.end());
    // A single result stands without parentheses, and a member with none gets no arrow.
    if (results.size() == 1)
        text += " -> " + results[0];
    else if (!results.empty()) {
        text += " -> (";
        for (size_t k = 0; k < results.size(); ++k)
            text += (k ? ", " : "") + results[k];
        text += ")";
    }
    return text;
}

// __setattr__ receives every assignment on a wrapper, so none lands in a Python attribute of its
// own. __bool__ is defined because Python would otherwise ask __len__, which makes an empty
// collection false and fails for objects without Count.
void PyDispatch::Register(py::module_& m) {
    py::class_<PyDispatch>(m, "Dispatch", R"(An automation object, late bound by member names.

Attribute reads and writes are property gets and puts, calls are method calls, all through
GetIDsOfNames and Invoke. Out parameters left out come back after the member's value; pass
plotvia.Ref(value) for an argument by reference and plotvia.Missing to leave an optional
argument out in the middle. Objects that come back are wrapped again. dir() lists the members
from the object's type information. Failures raise ComError.

Dispatch(progid) creates an object by programmatic identifier, e.g.
Dispatch("Norvane.ChartTimeScale.1").)")
        .def(py::init([](py::object what) {
                 // Create may return the sample source wrapper, but this constructor has to
                 // deliver a plain PyDispatch. The object is therefore taken out and given a
                 // second reference for the new wrapper, while the temporary one drops its own.
                 py::object made = PyDispatch::Create(what);
                 IDispatch* object = made.cast<PyDispatch&>().Get();
                 object->AddRef();
                 return std::make_unique<PyDispatch>(object);
             }),
             py::arg("progid"))
        .def("__getattr__",
             [](py::object self, const std::string& name) {
                 return self.cast<PyDispatch&>().GetAttribute(self, name);
             })
        .def("__setattr__", &PyDispatch::SetAttribute)
        .def("__dir__", [](py::object self) { return self.cast<PyDispatch&>().Members(self); })
        .def("__call__", &PyDispatch::CallDefault,
             "Calls the default member (DISPID 0, e.g. Item).")
        .def("__len__", &PyDispatch::Count, "The collection's Count.")
        .def(
            "__iter__",
            [](PyDispatch& self) {
                // The items are fetched before the loop starts, so Python iterates over a
                // snapshot, and adding or removing items in the loop body does not shift
                // positions. With a Count of 3, positions 1, 2 and 3 are read.
                py::list items;
                const LONG count = self.Count();
                for (LONG i = 1; i <= count; ++i)
                    items.append(self.CallDefault(py::make_tuple(i), py::kwargs()));
                return py::iter(items);
            },
            "The items of a collection, from position 1 to Count.")
        .def("__bool__", [](const PyDispatch&) { return true; })
        .def("__eq__",
             [](const PyDispatch& a, py::handle b) {
                 // Two wrappers are equal when they stand for the same object, even if they were
                 // made separately; comparing with anything else gives False.
                 return py::isinstance<PyDispatch>(b) &&
                        IdentityOf(a.Get()) == IdentityOf(b.cast<PyDispatch&>().Get());
             })
        .def("__hash__",
             [](const PyDispatch& a) {
                 // Built from the same identity as __eq__, since equal wrappers must have equal
                 // hashes to work as dictionary keys.
                 return reinterpret_cast<std::uintptr_t>(IdentityOf(a.Get()));
             })
        .def("__repr__",
             [](const PyDispatch& a) { return "<plotvia.Dispatch " + a.InterfaceName() + ">"; })
        .def_property_readonly("_interface", &PyDispatch::InterfaceName,
                               "The name of the object's interface from its type information.")
        .def(
            "_invoke",
            [](PyDispatch& self, const std::string& name, py::args args, py::kwargs kwargs) {
                WORD flags = DISPATCH_METHOD;
                if (kwargs.contains("kind")) {
                    const std::string kind = py::str(kwargs["kind"]);
                    // Removed so that it is not sent on as a named argument. A parameter of the
                    // member spelled exactly "kind" thus cannot be named through here, though
                    // "Kind" still reaches the object.
                    PyDict_DelItemString(kwargs.ptr(), "kind");
                    flags = kind == "get"      ? DISPATCH_PROPERTYGET
                            : kind == "put"    ? DISPATCH_PROPERTYPUT
                            : kind == "putref" ? DISPATCH_PROPERTYPUTREF
                            : kind == "method" ? DISPATCH_METHOD
                                               : 0;
                    // Zero is no valid kind and marks a word that matched none of the four.
                    if (flags == 0)
                        throw py::value_error("kind is 'method', 'get', 'put' or 'putref', not '" +
                                              kind + "'");
                }
                return self.Call(name, flags, std::move(args), std::move(kwargs));
            },
            py::arg("name"),
            "_invoke(name, *args, kind='method', **named): one Invoke of the given kind; for "
            "'put' and 'putref' the last argument is the value.");
}
