/*
 * Builds the exception the API throws and gives HRESULT values readable names. Both text lookups
 * go through Find, which searches a fixed table; a code it lacks gets its hexadecimal form as a
 * name and an empty meaning.
 */
#include "plotvia/Chart.h"

#include "plotvia/WinError.h"

#include <cstdio>

namespace plotvia {

namespace {

// The texts are string literals, so Find's pointers and these members stay valid for the whole
// run.
struct Known {
    HRESULT hr;
    const char* name;
    const char* meaning;
};

// Names and values must stay paired in a row, as nothing checks them against each other. S_OK has
// no row, so it comes out as a number.
constexpr Known kKnown[] = {
    {E_NOTIMPL, "E_NOTIMPL", "not implemented"},
    {E_NOINTERFACE, "E_NOINTERFACE", "no such interface"},
    {E_POINTER, "E_POINTER", "a missing pointer"},
    {E_ABORT, "E_ABORT", "aborted"},
    {E_FAIL, "E_FAIL", "the call failed"},
    {E_UNEXPECTED, "E_UNEXPECTED", "not possible in this state"},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "access denied"},
    {E_HANDLE, "E_HANDLE", "an unknown handle"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "out of memory"},
    {E_INVALIDARG, "E_INVALIDARG", "an invalid argument"},
    {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE", "an unknown interface"},
    {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND", "no such member for this kind of access"},
    {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND", "no such parameter"},
    {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH", "a value of the wrong type"},
    {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME", "an unknown name"},
    {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS", "named arguments are not accepted"},
    {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE", "an invalid variant type"},
    {DISP_E_EXCEPTION, "DISP_E_EXCEPTION", "the member raised an exception"},
    {DISP_E_OVERFLOW, "DISP_E_OVERFLOW", "a value out of range"},
    {DISP_E_BADINDEX, "DISP_E_BADINDEX", "an index out of range"},
    {DISP_E_ARRAYISLOCKED, "DISP_E_ARRAYISLOCKED", "the array is locked"},
    {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT", "the wrong number of arguments"},
    {DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL", "a required argument is missing"},
    {DISP_E_NOTACOLLECTION, "DISP_E_NOTACOLLECTION", "not a collection"},
    {DISP_E_DIVBYZERO, "DISP_E_DIVBYZERO", "division by zero"},
    {TYPE_E_ELEMENTNOTFOUND, "TYPE_E_ELEMENTNOTFOUND", "no such element"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE", "the class is not available"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG", "the class is not registered"},
    {CO_E_CLASSSTRING, "CO_E_CLASSSTRING", "not a programmatic or class identifier"},
    {RPC_E_WRONG_THREAD, "RPC_E_WRONG_THREAD", "called on the wrong thread"},
    {CONNECT_E_NOCONNECTION, "CONNECT_E_NOCONNECTION", "no such connection"},
    {CONNECT_E_ADVISELIMIT, "CONNECT_E_ADVISELIMIT", "the connection point is full"},
    {CONNECT_E_CANNOTCONNECT, "CONNECT_E_CANNOTCONNECT", "the sink cannot connect"},
    {STG_E_CANTSAVE, "STG_E_CANTSAVE", "cannot save"},
    {CTL_E_INVALIDPICTURE, "CTL_E_INVALIDPICTURE", "not a picture"},
};

// A linear search, the first match winning if a code were listed twice; null means the code has no
// row.
const Known* Find(HRESULT hr) {
    for (const Known& k : kKnown)
        if (k.hr == hr)
            return &k;
    return nullptr;
}

} // namespace

// The message becomes what(); the status is kept beside it and is not worked into the text here.
Error::Error(HRESULT hr, const std::string& message) : std::runtime_error(message), m_hr(hr) {}

std::string Error::statusName(HRESULT hr) {
    if (const Known* k = Find(hr))
        return k->name;
    char text[16];
    // The cast gives %X the unsigned value it expects: 0x80070002 prints as those ten characters,
    // which with the terminator take 11 of the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Callers can tell an unlisted code by the empty result.
std::string Error::statusMeaning(HRESULT hr) {
    const Known* k = Find(hr);
    return k != nullptr ? k->meaning : "";
}

} // namespace plotvia
