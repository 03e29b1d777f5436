// plotvia.Dispatch: any automation object, late bound as a script host binds it. Attribute reads,
// writes and calls go through GetIDsOfNames and Invoke; the member table of the object's type
// information (ITypeInfo::GetDispInterface) tells properties from methods, gives the parameter
// types and the out parameters, and lists the members for dir() and tab completion. Objects
// that come back are wrapped again (the in-memory sample source as plotvia.SampleSource).
//
//     trends = chart.control.Trends          # a property get
//     trend = trends.Add()                   # a method; the optional Handle left out
//     trend.LineWidth = 2                    # a property put
//     trend.Markers.Setup(0xFF, 3, 5, True)
//     len(trends), list(trends), trends(1)   # Count, the items, the default member (Item)
//
// Names are case-insensitive. A name the object does not know raises UnknownMemberError (an
// AttributeError); a failed call raises ComError.
#pragma once

#include "PyComRef.h"

#include "platform/ole/DispTable.h"
#include "plotvia/IDispatch.h"

#include <pybind11/pybind11.h>

#include <map>
#include <string>

namespace py = pybind11;

class PyDispatch {
public:
    // ---- construction ------------------------------------------------------------------------
    // Takes over a reference the caller owns.
    explicit PyDispatch(IDispatch* owned);
    virtual ~PyDispatch() = default;
    // A wrapper of the object with a reference of its own: SampleSource for the in-memory sample
    // source, Dispatch for any other.
    static py::object Wrap(IDispatch* object);
    // From a programmatic identifier ("Norvane.ChartTimeScale.1"), a class identifier in braces
    // or another Dispatch (the same object).
    static py::object Create(py::handle what);
    static void Register(py::module_& m);

    // ---- the object -----------------------------------------------------------------------------
    // The interface; throws once it was given back.
    IDispatch* Get() const;
    // The member table, or null when the object has no type information.
    const CDispInterface* Table() const { return m_table; }
    std::string InterfaceName() const;

    // ---- late binding -------------------------------------------------------------------------
    py::object GetAttribute(py::handle self, const std::string& name);
    void SetAttribute(const std::string& name, py::handle value);
    // Calls name with the given kind (DISPATCH_METHOD, ..._PROPERTYGET, ..._PROPERTYPUT with the
    // value last).
    py::object Call(const std::string& name, WORD flags, py::args args, py::kwargs kwargs);
    py::object CallDefault(py::args args, py::kwargs kwargs);
    py::list Members(py::handle self) const;
    // "Add(Handle=0)" from the type information; empty without it.
    std::string Signature(const std::string& name) const;

private:
    DISPID IdOf(const std::string& name);
    const CDispMember* FindMember(const std::string& name, WORD flags) const;
    bool HasMember(const std::string& name) const;
    std::string Where(const std::string& name) const;
    py::object Invoke(const std::string& name, DISPID dispid, WORD flags, py::args args,
                      py::kwargs kwargs, py::handle putValue);
    LONG Count();

    PyComRef<IDispatch> m_ref;
    const CDispInterface* m_table = nullptr;
    std::map<std::string, DISPID> m_ids; // by lower-case name
};
